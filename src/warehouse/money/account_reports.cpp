/*
 * Shows two accounting windows over a chosen period: the turnover sheet of the accounts and the
 * entries of a single account. Both bind the period to a stored procedure's select, open it, and
 * then lay out the columns from the settings. A changed period takes the same path again, after
 * the current settings are saved and the data set is closed. The sheet leads to the entry list
 * through the main host, which gets the account id and the period as day serials. The entry list
 * leads on to the document behind an entry, or to a dialog filled from the current row.
 */
#include "warehouse/money/account_reports.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>

#include "common/ui/host/main_host.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/widgets/align_container.h"
#include "warehouse/money/chart_of_accounts.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

constexpr int kBarHeight = 36;

// ACC_ID and ACC_PARENT are marked false here, yet the code depends on them: DetailedAccInfo reads
// the first, the bold rows and the totals read the second. The procedure has to go on returning
// both.
constexpr common::TFieldLabel kSheetLabels[] = {
    {"ACC_CODE", "Код рахунку", true, 110},     {"ACC_NAME", "Назва рахунку", true, 320},
    {"STARTDT", "Початковий дебет", true, 140}, {"STARTKT", "Початковий кредит", true, 140},
    {"PERIODDT", "Дебет за період", true, 140}, {"PERIODKT", "Кредит за період", true, 140},
    {"FINDT", "Кінцевий дебет", true, 140},     {"FINKT", "Кінцевий кредит", true, 140},
    {"ACC_ID", "ІД рахунку", false, 60},        {"ACC_PARENT", "ІД синтетичного рахунку", false, 60},
};

// The columns marked false are still read by name: DOC_ID and DOC_TYPE in GotoDoc, DT_ID and KT_ID
// in EditEntry.
constexpr common::TFieldLabel kEntryLabels[] = {
    {"ID", "Ідентифікатор", false, 60},
    {"DOC_NAME", "Назва документу", true, 220},
    {"DATE_OP", "Дата операції", true, 130},
    {"DT_ID", "ІД дебету", false, 60},
    {"DT_CODE", "Дебет", true, 80},
    {"KT_ID", "ІД кредиту", false, 60},
    {"KT_CODE", "Кредит", true, 80},
    {"DOC_ID", "ІД документу", false, 60},
    {"DOC_TYPE", "Тип документу", false, 60},
    {"A_SUMM", "Сума", true, 120},
    {"R_SUMM", "Наростаючий підсумок", true, 180},
};

// Counts days from 30 December 1899, the zero day of OLE dates, so 1 January 1900 gives 2.0. An
// invalid date gives 0, because daysTo returns 0 for it.
double Serial(const QDate& date) {
  return static_cast<double>(QDate(1899, 12, 30).daysTo(date));
}

// Sums a money column over the rows of synthetic accounts, exactly.
fb::Numeric SyntheticSum(const data::DataSet& sheet, const char* field) {
  // The total is a whole number of hundredths: 123.45 is held as 12345 with scale -2. Integer
  // addition keeps it exact, which lets TotalsText compare two sums with ==.
  fb::Numeric total{0, -2};
  const data::Field* value = sheet.FindField(field);
  const data::Field* parent = sheet.FindField("ACC_PARENT");
  // A missing field yields a zero sum instead of an error.
  if (value == nullptr || parent == nullptr) {
    return total;
  }
  for (int row = 0; row < sheet.RecordCount(); ++row) {
    const fb::Value& p = sheet.ValueAt(row, parent->index());
    const fb::Value& v = sheet.ValueAt(row, value->index());
    // A row counts when its ACC_PARENT is present and 0. A null parent is not taken for 0, and a
    // null amount adds nothing.
    if (!p.IsNull() && p.AsInt64() == 0 && !v.IsNull()) {
      // Raw values may be added once they share a scale: 5 with scale 0 becomes 500 with scale -2.
      // Without the rescaling, units would be added to hundredths.
      total.value += v.AsNumeric().Rescaled(-2).value;
    }
  }
  return total;
}

// Swaps the decimal point for a comma, so 1234.50 reads 1234,50. It is for display; comparisons
// are made on the Numeric values.
QString Money(const fb::Numeric& value) {
  return QString::fromStdString(value.ToString()).replace(QLatin1Char('.'), QLatin1Char(','));
}

}  // namespace

TfrmRepBalanceSheet::TfrmRepBalanceSheet(QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmRepBalanceSheet),
                              QStringLiteral("frmRepBalanceSheet"), parent) {
  setWindowTitle(QStringLiteral("Оборотно-сальдова відомість"));
  fds_balance_sheet_.SetSelectSql("select * from select_balance_sheet(:DATE_START, :DATE_STOP)");
  fds_balance_sheet_.set_key_fields({"ACC_ID"});
  RegisterDataSet(fds_balance_sheet_);
  // Bold marks the same rows that SyntheticSum adds up, those with ACC_PARENT equal to 0. The
  // field is looked up on each call and the row is checked against the current record count,
  // because Reopen closes and refills the data set under the grid.
  sheet_.grid->SetCellStyler([this](int row, int) {
    gui::CellStyle style;
    const data::Field* parent_field = fds_balance_sheet_.FindField("ACC_PARENT");
    if (parent_field != nullptr && row >= 0 && row < fds_balance_sheet_.RecordCount()) {
      const fb::Value& value = fds_balance_sheet_.ValueAt(row, parent_field->index());
      style.bold = !value.IsNull() && value.AsInt64() == 0;
    }
    return style;
  });
  QWidget* buttons =
      NewButtonRow({{"btnRegenerageEntries", QStringLiteral("Перегенерувати проводки за обраний період"),
                     [this] { RegenerateEntries(); }},
                    {"btnDetailedAccInfo", QStringLiteral("Детальна інформація по рахунку"),
                     [this] { DetailedAccInfo(); }}});
  lbl_totals_ = new QLabel(buttons);
  lbl_totals_->setObjectName(QStringLiteral("lblTotals"));
  // The cast relies on NewButtonRow giving its widget a QHBoxLayout; with another layout type it
  // would be undefined behaviour. The label goes after the buttons.
  static_cast<QHBoxLayout*>(buttons->layout())->addWidget(lbl_totals_);
  MainPanel()->AddChild(buttons, gui::Align::kTop, kBarHeight);
  MainPanel()->AddChild(sheet_.grid.get(), gui::Align::kClient);
  FormCreate();
}

TfrmRepBalanceSheet::~TfrmRepBalanceSheet() = default;

void TfrmRepBalanceSheet::InitChild() {
  DocumentType = kDocumentType;
  PrintingDS = &fds_balance_sheet_;
  TfrmParentChild::InitChild();
  // The parameters are bound before Open because the select depends on them. LoadSettings then
  // works on an open data set, and ShowTotals comes last since it adds up the rows just read.
  fds_balance_sheet_.SetParam("DATE_START", DateParam(StartDate()));
  fds_balance_sheet_.SetParam("DATE_STOP", DateParam(StopDate()));
  fds_balance_sheet_.Open();
  LoadSettings();
  ShowTotals();
}

void TfrmRepBalanceSheet::LoadSettings() {
  TfrmParentChild::LoadSettings();
  ApplyMoneyColumns(sheet_, fds_balance_sheet_, kSheetLabels, FormSettings());
}

void TfrmRepBalanceSheet::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  // The grid name is the one sheet_ is constructed with in the header; the two must stay equal for
  // the defaults to belong to that grid.
  common::AddFieldLabelDefaults(form_node, "egrBalanceSheet", kSheetLabels);
}

// Settings are saved while the data set is still open, because LoadSettings further down applies
// the stored ones again; without the save, column changes made since the last load would be lost.
void TfrmRepBalanceSheet::Reopen() {
  SaveSettings();
  fds_balance_sheet_.Close();
  fds_balance_sheet_.SetParam("DATE_START", DateParam(StartDate()));
  fds_balance_sheet_.SetParam("DATE_STOP", DateParam(StopDate()));
  fds_balance_sheet_.Open();
  LoadSettings();
  ShowTotals();
}

void TfrmRepBalanceSheet::PeriodChanged() {
  // Until InitChild has opened the sheet there is nothing to reread, and InitChild takes the dates
  // itself.
  if (!fds_balance_sheet_.Active()) {
    return;
  }
  TfrmParentChild::PeriodChanged();
  Reopen();
}

// Checks the three debit and credit pairs in order and stops at the first that differs. With
// 100,00 on both sides at the start and 50,00 against 40,00 for the period, the text names the
// period with those two sums, and the closing pair is not examined.
QString TfrmRepBalanceSheet::TotalsText() const {
  struct Pair {
    const char* dt;
    const char* kt;
    const char* what;
  };
  QStringList parts;
  for (const Pair& pair : {Pair{"STARTDT", "STARTKT", "на початок"},
                           Pair{"PERIODDT", "PERIODKT", "за період"}, Pair{"FINDT", "FINKT", "на кінець"}}) {
    const fb::Numeric dt = SyntheticSum(fds_balance_sheet_, pair.dt);
    const fb::Numeric kt = SyntheticSum(fds_balance_sheet_, pair.kt);
    if (!(dt == kt)) {
      return QStringLiteral(
                 "Відомість не збалансована: %1 дебет %2, кредит %3. Є проводки без дебету або кредиту.")
          .arg(QString::fromUtf8(pair.what), Money(dt), Money(kt));
    }
    // Both sides are equal at this point, so the debit sum stands for the pair.
    parts << QStringLiteral("%1: %2").arg(QString::fromUtf8(pair.what), Money(dt));
  }
  return QStringLiteral("Разом ") + parts.join(QStringLiteral("; "));
}

void TfrmRepBalanceSheet::ShowTotals() {
  lbl_totals_->setText(TotalsText());
}

void TfrmRepBalanceSheet::RegenerateEntries() {
  const QLocale locale;
  gui::Question question;
  question.kind = gui::MessageKind::kConfirmation;
  question.buttons = gui::Buttons::kYesNo;
  question.text = QStringLiteral("Ви справді хочете перегенерувати проводки\r\nза період з ") +
                  locale.toString(StartDate(), QLocale::ShortFormat) + QStringLiteral(" по ") +
                  locale.toString(StopDate(), QLocale::ShortFormat) + QLatin1Char('?');
  // Any answer other than yes leaves the entries as they are.
  if (gui::CurrentPrompter().Ask(question) != gui::Answer::kYes) {
    return;
  }
  fb::Transaction write(Host()->fdbMain(), fb::TransactionParams::WriteReadCommitted());
  fb::Statement reset(write, "execute procedure reset_acc_entries(:DATE_START, :DATE_STOP)");
  reset.SetParam("DATE_START", DateParam(StartDate()));
  reset.SetParam("DATE_STOP", DateParam(StopDate()));
  reset.Execute();
  // The commit has to come before Reopen: the sheet does not read through this local transaction,
  // and Firebird does not show uncommitted changes to other transactions.
  write.Commit();
  Reopen();
}

void TfrmRepBalanceSheet::DetailedAccInfo() {
  if (!fds_balance_sheet_.Active() || fds_balance_sheet_.IsEmpty()) {
    return;
  }
  // The account id takes the place where GotoDoc passes a document id, and the document type
  // selects the entry list window.
  Host()->ShowDocument(static_cast<int>(fds_balance_sheet_.FieldByName("ACC_ID").AsInteger()),
                       TfrmRpBuhAccState::kDocumentType, Serial(StartDate()), Serial(StopDate()), -1);
}

// The dialog is borrowed: it must outlive the window, which does not delete it.
TfrmRpBuhAccState::TfrmRpBuhAccState(TdlgEditEntry* edit_entry, TModalRunner run_modal, QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmRpBuhAccState),
                              QStringLiteral("frmRpBuhAccState"), parent),
      dlg_edit_entry_(edit_entry),
      run_modal_(std::move(run_modal)) {
  setWindowTitle(QStringLiteral("Проводки по бухгалтерському рахунку"));
  fds_account_info_.SetSelectSql("select * from select_account_report(:DATE_START, :DATE_STOP, :ACC_ID)");
  RegisterDataSet(fds_account_info_);
  QWidget* buttons =
      NewButtonRow({{"btnFirst", QStringLiteral("Перший запис"), [this] { fds_account_info_.First(); }},
                    {"btnLast", QStringLiteral("Останній запис"), [this] { fds_account_info_.Last(); }},
                    {"btnGotoDoc", QStringLiteral("Перейти до обраного документу"), [this] { GotoDoc(); }},
                    {"btnEditEntry", QStringLiteral("Редагувати проводку"), [this] { EditEntry(); }}});
  cmb_account_ = new QComboBox(buttons);
  cmb_account_->setObjectName(QStringLiteral("cmbAccount"));
  QFont fixed(QStringLiteral("Monospace"));
  // The hint makes Qt choose another fixed-width face if no family of that name is installed.
  fixed.setStyleHint(QFont::TypeWriter);
  cmb_account_->setFont(fixed);
  cmb_account_->setMinimumWidth(320);
  static_cast<QHBoxLayout*>(buttons->layout())->insertWidget(0, cmb_account_);
  // Qt emits activated for a choice by the user and not for setCurrentIndex, so FillAccounts,
  // InitChild and SetAccID can move the selection without starting another reopen.
  connect(cmb_account_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0) {
      SetAccID(cmb_account_->itemData(index).toInt());
    }
  });
  MainPanel()->AddChild(buttons, gui::Align::kTop, kBarHeight);
  MainPanel()->AddChild(entries_.grid.get(), gui::Align::kClient);
  FormCreate();
}

TfrmRpBuhAccState::~TfrmRpBuhAccState() = default;

void TfrmRpBuhAccState::FillAccounts() {
  cmb_account_->clear();
  fb::Transaction read(Host()->fdbMain(), fb::TransactionParams::ReadCommitted());
  fb::Statement tree(read, "select id, code, name from select_account_tree");
  tree.Execute();
  while (tree.Fetch()) {
    cmb_account_->addItem(AccountItemText(QString::fromStdString(tree.Get(1).AsString()),
                                          QString::fromStdString(tree.Get(2).AsString())),
                          static_cast<int>(tree.Get(0).AsInt64()));
  }
  // If acc_id_ is not in the list, as with the initial -1, findData returns -1 and the box shows
  // no selection.
  cmb_account_->setCurrentIndex(cmb_account_->findData(acc_id_));
}

void TfrmRpBuhAccState::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  PrintingDS = &fds_account_info_;
  FillAccounts();
  // Opened from the menu the report starts on the first account.
  if (acc_id_ < 0 && cmb_account_->count() > 0) {
    // An id that was set earlier through SetAccID is not negative and is kept. If there are no
    // accounts, acc_id_ stays -1 and the report is opened with that.
    acc_id_ = cmb_account_->itemData(0).toInt();
    cmb_account_->setCurrentIndex(0);
  }
  Reopen();
}

void TfrmRpBuhAccState::LoadSettings() {
  TfrmParentChild::LoadSettings();
  ApplyMoneyColumns(entries_, fds_account_info_, kEntryLabels, FormSettings());
}

void TfrmRpBuhAccState::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "egrAccountInfo", kEntryLabels);
}

void TfrmRpBuhAccState::Reopen() {
  // Serves the first opening as well as later ones. On the first there is no loaded layout yet, so
  // saving is skipped to keep the stored settings from being overwritten.
  if (fds_account_info_.Active()) {
    SaveSettings();
    fds_account_info_.Close();
  }
  fds_account_info_.SetParam("DATE_START", DateParam(StartDate()));
  fds_account_info_.SetParam("DATE_STOP", DateParam(StopDate()));
  fds_account_info_.SetParam("ACC_ID", acc_id_);
  fds_account_info_.Open();
  LoadSettings();
}

// Reached from the account box and, as an override, from outside the window. An id missing from
// the box clears the selection, but the report is still read for it.
void TfrmRpBuhAccState::SetAccID(int id) {
  acc_id_ = id;
  cmb_account_->setCurrentIndex(cmb_account_->findData(id));
  Reopen();
}

void TfrmRpBuhAccState::PeriodChanged() {
  if (!fds_account_info_.Active()) {
    return;
  }
  TfrmParentChild::PeriodChanged();
  Reopen();
}

void TfrmRpBuhAccState::GotoDoc() {
  if (!fds_account_info_.Active() || fds_account_info_.IsEmpty()) {
    return;
  }
  const data::Field& doc_type = fds_account_info_.FieldByName("DOC_TYPE");
  // An entry without a document type has no window to open, so the call does nothing.
  if (doc_type.IsNull()) {
    return;
  }
  Host()->ShowDocument(static_cast<int>(fds_account_info_.FieldByName("DOC_ID").AsInteger()),
                       static_cast<int>(doc_type.AsInteger()), 0, 0, -1);
}

void TfrmRpBuhAccState::EditEntry() {
  // A row without a debit account cannot be edited here, while a missing credit account is allowed
  // and is passed on as -1.
  if (!fds_account_info_.Active() || fds_account_info_.IsEmpty() ||
      fds_account_info_.FieldByName("DT_ID").IsNull()) {
    return;
  }
  // The dialog keeps its account lists between calls, so they are read once. This comes before
  // SetDtID and SetKtID so that the ids have items to match.
  if (dlg_edit_entry_->cmbDt()->count() == 0) {
    dlg_edit_entry_->FillAccounts(Host()->fdbMain());
  }
  dlg_edit_entry_->SetDtID(static_cast<int>(fds_account_info_.FieldByName("DT_ID").AsInteger()));
  const data::Field& kt = fds_account_info_.FieldByName("KT_ID");
  dlg_edit_entry_->SetKtID(kt.IsNull() ? -1 : static_cast<int>(kt.AsInteger()));
  // The sum is handed over as a Numeric, which avoids rounding through a double.
  dlg_edit_entry_->SetAccSumm(fds_account_info_.FieldByName("A_SUMM").Value().AsNumeric());
  dlg_edit_entry_->SetReason(QString::fromStdString(fds_account_info_.FieldByName("DOC_NAME").AsString()));
  run_modal_(*dlg_edit_entry_);
}

}  // namespace warehouse
