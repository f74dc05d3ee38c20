/*
 * Keeps the chart of accounts as a tree in r_accounts and provides the dialogs for editing an
 * account and a ledger entry. TfrmRAccounts shows the accounts that are not deleted in one grid,
 * where changes to a cell go through the data set's update statement. New accounts take another
 * path: both add buttons end in AddUnder, which runs the account dialog, inserts in its own
 * transaction and then rereads the grid. TdlgEditEntry works apart from that window and needs
 * FillAccounts before its debit and credit can be set by id.
 */
#include "warehouse/money/chart_of_accounts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "common/core/sql/own_transaction.h"
#include "common/ui/host/main_host.h"
#include "common/ui/money/payment_dialog.h"
#include "common/ui/windows/input_error.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/widgets/align_container.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

// Numeric scales are negative here, so four decimals are passed as -4: a sum of 12.5 is held as
// 125000 with scale -4.
constexpr int kSummDecimals = 4;
constexpr int kButtonsHeight = 36;

// Deleted accounts stay in the walk, so that the accounts below them keep their place.
constexpr const char* kAccountsSelect =
    "with recursive tree as ("
    "  select a.id, a.parent_id, a.code, a.name, a.note, a.deleted, cast(lpad(a.code, 10) as varchar(1000)) "
    "as path,"
    "         0 as lvl from r_accounts a where a.parent_id = 0"
    "  union all"
    "  select a.id, a.parent_id, a.code, a.name, a.note, a.deleted, t.path || lpad(a.code, 10), t.lvl + 1"
    "    from r_accounts a join tree t on a.parent_id = t.id where t.lvl < 50)"
    "select id, parent_id, code, name, note from tree where deleted = 0 order by path";

// Both the grid columns and the stored defaults are built from this table. The field names are
// upper case because Firebird folds the unquoted column names of the select that way.
constexpr common::TFieldLabel kAccountLabels[] = {
    {"ID", "Ідентифікатор", false, 60}, {"PARENT_ID", "ІД предка", false, 60},
    {"CODE", "Код рахунку", true, 100}, {"NAME", "Назва рахунку", true, 320},
    {"NOTE", "Примітка", true, 240},
};

// Gives -1 for an id that is not in the list. Passed on to setCurrentIndex, that clears the
// selection, and DtID or KtID then answer -1 as well.
int ItemOf(const QComboBox& combo, int id) {
  return combo.findData(id);
}

}  // namespace

TdlgEditAccount::TdlgEditAccount(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgEditAccount), QStringLiteral("dlgEditAccount"),
                            parent),
      lbl_parent_acc_(new QLabel(this)),
      edt_code_(new QLineEdit(this)),
      edt_name_(new QLineEdit(this)),
      edt_note_(new QLineEdit(this)),
      chb_make_sub_accounts_(
          new QCheckBox(QStringLiteral("Створити окремі субрахунки для всіх відділів"), this)) {
  setWindowTitle(QStringLiteral("Редагування рахунку"));
  lbl_parent_acc_->setObjectName(QStringLiteral("lblParentAcc"));
  edt_code_->setObjectName(QStringLiteral("edtCode"));
  // The same 32 characters as the cast of the code in AddUnder's insert for the storages.
  edt_code_->setMaxLength(32);
  edt_name_->setObjectName(QStringLiteral("edtName"));
  edt_note_->setObjectName(QStringLiteral("edtNote"));
  edt_note_->setMaxLength(256);
  chb_make_sub_accounts_->setObjectName(QStringLiteral("chbMakeSubAccounts"));
  ContentLayout()->addWidget(lbl_parent_acc_);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Код рахунку"), edt_code_);
  form->addRow(QStringLiteral("Назва рахунку"), edt_name_);
  form->addRow(QStringLiteral("Примітка"), edt_note_);
  ContentLayout()->addLayout(form);
  ContentLayout()->addWidget(chb_make_sub_accounts_);
  FormCreate();
}

QString TdlgEditAccount::AccCode() const {
  return edt_code_->text().trimmed();
}
void TdlgEditAccount::SetAccCode(const QString& code) {
  edt_code_->setText(code);
}
QString TdlgEditAccount::AccName() const {
  return edt_name_->text().trimmed();
}
void TdlgEditAccount::SetAccName(const QString& name) {
  edt_name_->setText(name);
}
QString TdlgEditAccount::AccNote() const {
  return edt_note_->text();
}
void TdlgEditAccount::SetAccNote(const QString& note) {
  edt_note_->setText(note);
}
void TdlgEditAccount::SetAccParent(const QString& text) {
  lbl_parent_acc_->setText(text);
}
bool TdlgEditAccount::MakeSubAccounts() const {
  return chb_make_sub_accounts_->isChecked();
}

// The dialog object is used again for each account, so the tick is cleared on every showing;
// otherwise one account's choice would create sub-accounts for the next. The texts are not reset
// here, since AddUnder fills them before the dialog runs.
void TdlgEditAccount::FormShow() {
  TfrmParentDlg::FormShow();
  edt_code_->setFocus();
  chb_make_sub_accounts_->setChecked(false);
}

// The code and name are compared after trimming, so a field holding only spaces counts as empty.
// The first failing check throws with its own edit attached, and the name is not looked at until
// the code is present.
void TdlgEditAccount::btnOKClick() {
  TfrmParentDlg::btnOKClick();
  if (AccCode().isEmpty()) {
    throw common::TInputError(edt_code_, QStringLiteral("Вкажіть код рахунку."));
  }
  if (AccName().isEmpty()) {
    throw common::TInputError(edt_name_, QStringLiteral("Вкажіть назву рахунку."));
  }
}

TdlgEditEntry::TdlgEditEntry(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgEditEntry), QStringLiteral("dlgEditEntry"),
                            parent),
      cmb_dt_(new QComboBox(this)),
      cmb_kt_(new QComboBox(this)),
      edt_summ_(new QLineEdit(this)),
      lbl_reason_(new QLabel(this)) {
  setWindowTitle(QStringLiteral("Редагування проводки"));
  cmb_dt_->setObjectName(QStringLiteral("cmbDt"));
  cmb_kt_->setObjectName(QStringLiteral("cmbKt"));
  edt_summ_->setObjectName(QStringLiteral("edtSumm"));
  lbl_reason_->setObjectName(QStringLiteral("lblReason"));
  QFont fixed(QStringLiteral("Monospace"));
  // Lets Qt pick another fixed-pitch font where no family called Monospace is installed.
  fixed.setStyleHint(QFont::TypeWriter);
  cmb_dt_->setFont(fixed);
  cmb_kt_->setFont(fixed);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Дебет"), cmb_dt_);
  form->addRow(QStringLiteral("Кредит"), cmb_kt_);
  form->addRow(QStringLiteral("Сума"), edt_summ_);
  form->addRow(QStringLiteral("Причина"), lbl_reason_);
  ContentLayout()->addLayout(form);
  FormCreate();
}

// Both lists get the same accounts in the same order, with the account id as item data. Clearing
// drops any earlier choice, so SetDtID and SetKtID must be called after this. Until then Qt leaves
// the first account added as the current one in each list.
void TdlgEditEntry::FillAccounts(fb::Attachment& attachment) {
  cmb_dt_->clear();
  cmb_kt_->clear();
  fb::Transaction read(attachment, fb::TransactionParams::ReadCommitted());
  fb::Statement tree(read, "select id, code, name from select_account_tree");
  tree.Execute();
  while (tree.Fetch()) {
    const int id = static_cast<int>(tree.Get(0).AsInt64());
    const QString text = AccountItemText(QString::fromStdString(tree.Get(1).AsString()),
                                         QString::fromStdString(tree.Get(2).AsString()));
    cmb_dt_->addItem(text, id);
    cmb_kt_->addItem(text, id);
  }
}

// Without the check an empty selection would turn into 0, which the chart uses as the parent of
// top-level accounts; -1 keeps "nothing chosen" apart from it.
int TdlgEditEntry::DtID() const {
  return cmb_dt_->currentIndex() < 0 ? -1 : cmb_dt_->currentData().toInt();
}
void TdlgEditEntry::SetDtID(int id) {
  cmb_dt_->setCurrentIndex(ItemOf(*cmb_dt_, id));
}
int TdlgEditEntry::KtID() const {
  return cmb_kt_->currentIndex() < 0 ? -1 : cmb_kt_->currentData().toInt();
}
void TdlgEditEntry::SetKtID(int id) {
  cmb_kt_->setCurrentIndex(ItemOf(*cmb_kt_, id));
}

// Text that cannot be read as an amount gives zero at the same scale instead of an exception, so a
// caller cannot tell it from a typed zero.
fb::Numeric TdlgEditEntry::AccSumm() const {
  try {
    return common::PaymentAmount(edt_summ_->text()).Rescaled(-kSummDecimals);
  } catch (const fb::Error&) {
    return fb::Numeric{0, -kSummDecimals};
  }
}

// The number is written with a point and shown with a comma, so 12.5000 appears as 12,5000.
void TdlgEditEntry::SetAccSumm(const fb::Numeric& summ) {
  edt_summ_->setText(QString::fromStdString(summ.ToString()).replace(QLatin1Char('.'), QLatin1Char(',')));
}

void TdlgEditEntry::SetReason(const QString& reason) {
  lbl_reason_->setText(reason);
}

// The account dialog comes from the caller and is kept for later, so it must stay alive for as
// long as accounts can be added from this window.
TfrmRAccounts::TfrmRAccounts(TdlgEditAccount* edit_account, TModalRunner run_modal, QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmRAccounts), QStringLiteral("frmRAccounts"),
                              parent),
      dlg_edit_account_(edit_account),
      run_modal_(std::move(run_modal)) {
  setWindowTitle(QStringLiteral("План рахунків"));
  // The walk starts at parent_id 0 and orders by a path of codes, each padded on the left to ten
  // characters. That puts a parent right before its sub-accounts, and among siblings code 9 before
  // code 10, which plain text order would reverse.
  fds_accounts_.SetSelectSql(kAccountsSelect);
  fds_accounts_.SetRefreshSql("select id, parent_id, code, name, note from r_accounts where id = :ID");
  fds_accounts_.SetUpdateSql(
      "update r_accounts set parent_id = :PARENT_ID, code = :CODE, name = :NAME, note = :NOTE where id = "
      ":OLD_ID");
  // An account stays in the chart, marked: entries keep referring to it.
  fds_accounts_.SetDeleteSql("update r_accounts set deleted = 1 where id = :OLD_ID");
  fds_accounts_.set_key_fields({"ID"});
  // Nothing in this class commits a grid edit or a deletion itself; both rely on this flag.
  fds_accounts_.set_auto_commit(true);
  RegisterDataSet(fds_accounts_);
  accounts_.grid->SetReadOnly(false);
  // Top-level accounts, those with parent 0, are drawn bold. The styler may run when the field or
  // the row is absent, so both are checked before the value is read; a null parent stays plain.
  accounts_.grid->SetCellStyler([this](int row, int) {
    gui::CellStyle style;
    const data::Field* parent_field = fds_accounts_.FindField("PARENT_ID");
    if (parent_field != nullptr && row >= 0 && row < fds_accounts_.RecordCount()) {
      const fb::Value& value = fds_accounts_.ValueAt(row, parent_field->index());
      style.bold = !value.IsNull() && value.AsInt64() == 0;
    }
    return style;
  });
  QWidget* buttons =
      NewButtonRow({{"btnAddAccount", QStringLiteral("Додати рахунок"), [this] { AddAccount(); }},
                    {"btnAddSubAccount", QStringLiteral("Додати субрахунок"), [this] { AddSubAccount(); }},
                    {"btnDelAccount", QStringLiteral("Видалити рахунок"), [this] { DeleteAccount(); }}});
  MainPanel()->AddChild(buttons, gui::Align::kTop, kButtonsHeight);
  MainPanel()->AddChild(accounts_.grid.get(), gui::Align::kClient);
  FormCreate();
}

TfrmRAccounts::~TfrmRAccounts() = default;

// The document type and the printing data set are assigned before the base class initialises. The
// accounts are opened before LoadSettings, which sets up the grid columns from the data set, and a
// set already open is left as it is.
void TfrmRAccounts::InitChild() {
  DocumentType = kDocumentType;
  PrintingDS = &fds_accounts_;
  TfrmParentChild::InitChild();
  if (!fds_accounts_.Active()) {
    fds_accounts_.Open();
  }
  LoadSettings();
}

void TfrmRAccounts::LoadSettings() {
  TfrmParentChild::LoadSettings();
  ApplyMoneyColumns(accounts_, fds_accounts_, kAccountLabels, FormSettings());
  const int id_column = accounts_.grid->ColumnIndex(QStringLiteral("ID"));
  if (id_column >= 0) {
    // The update statement finds the row by OLD_ID and never writes id, so an id typed into the
    // grid could not be stored.
    accounts_.grid->UpdateColumn(id_column, [](gui::GridColumn& column) { column.read_only = true; });
  }
}

void TfrmRAccounts::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "egrAccounts", kAccountLabels);
}

void TfrmRAccounts::AddAccount() {
  AddUnder(0, QStringLiteral("Синтетичний рахунок"));
}

// The new account goes under the grid's current row; with no rows there is no parent to take and
// nothing happens.
void TfrmRAccounts::AddSubAccount() {
  if (!fds_accounts_.Active() || fds_accounts_.IsEmpty()) {
    return;
  }
  const QString code = QString::fromStdString(fds_accounts_.FieldByName("CODE").AsString());
  const QString name = QString::fromStdString(fds_accounts_.FieldByName("NAME").AsString());
  AddUnder(static_cast<int>(fds_accounts_.FieldByName("ID").AsInteger()),
           QStringLiteral("Субрахунок рахунку ") + code + QLatin1Char(' ') + Quoted(name));
}

// Parent 0 makes a top-level account. Cancelling the dialog returns before the database is
// touched.
void TfrmRAccounts::AddUnder(int parent_id, const QString& parent_text) {
  dlg_edit_account_->SetAccCode(QString());
  dlg_edit_account_->SetAccName(QString());
  dlg_edit_account_->SetAccNote(QString());
  dlg_edit_account_->SetAccParent(parent_text);
  if (!run_modal_(*dlg_edit_account_)) {
    return;
  }
  const std::string code = dlg_edit_account_->AccCode().toStdString();
  const std::string name = dlg_edit_account_->AccName().toStdString();
  const std::string note = dlg_edit_account_->AccNote().toStdString();
  const bool per_storage = dlg_edit_account_->MakeSubAccounts();
  // The account and its sub-accounts per storage are stored together.
  const int id = common::InOwnTransaction(Host()->fdbMain(), [&](fb::Transaction& transaction) {
    fb::Statement insert(
        transaction,
        "insert into r_accounts (parent_id, code, name, note) values (:PARENT_ID, :CODE, :NAME, "
        ":NOTE) returning id");
    insert.SetParam("PARENT_ID", parent_id);
    insert.SetParam("CODE", code);
    insert.SetParam("NAME", name);
    // An empty note is stored as null, not as an empty string.
    insert.SetParam("NOTE", note.empty() ? fb::Value() : fb::Value(note));
    insert.Execute();
    const int new_id = static_cast<int>(insert.Get(0).AsInt64());
    if (per_storage) {
      // One sub-account is added for each storage not deleted, its code being the parent's code
      // followed by the storage id: code 301 and storage 2 give 3012. The casts are needed because
      // Firebird cannot infer the type of a bare parameter in a select list.
      fb::Statement storages(transaction,
                             "insert into r_accounts (parent_id, code, name) "
                             "select :PARENT_ID, cast(:CODE as varchar(32)) || s.id, "
                             "cast(:NAME as varchar(256)) || ' - ' || s.name from r_storages s "
                             "where s.deleted = 0 order by s.id");
      storages.SetParam("PARENT_ID", new_id);
      storages.SetParam("CODE", code);
      storages.SetParam("NAME", name);
      storages.Execute();
    }
    return new_id;
  });
  // The inserts bypassed the data set, so it has to be reread before the new id can be located and
  // made current.
  fds_accounts_.FullRefresh();
  fds_accounts_.Locate("ID", id);
}

// After a yes, Delete runs the update that marks the current account only. Its sub-accounts keep
// their own mark and stay listed.
void TfrmRAccounts::DeleteAccount() {
  if (!fds_accounts_.Active() || fds_accounts_.IsEmpty()) {
    return;
  }
  const QString text =
      QStringLiteral("Ви справді хочете видалити рахунок\r\n") +
      QString::fromStdString(fds_accounts_.FieldByName("CODE").AsString()) + QLatin1Char(' ') +
      QString::fromStdString(fds_accounts_.FieldByName("NAME").AsString()) + QLatin1Char('?');
  gui::Question question;
  question.kind = gui::MessageKind::kConfirmation;
  question.text = text;
  question.buttons = gui::Buttons::kYesNo;
  if (gui::CurrentPrompter().Ask(question) == gui::Answer::kYes) {
    fds_accounts_.Delete();
  }
}

}  // namespace warehouse
