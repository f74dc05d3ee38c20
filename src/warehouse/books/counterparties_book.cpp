/*
 * Shows the counterparties in a grid, with an editable card, bank accounts and discounts of the
 * current one beside it. The constructor sets up the SQL, the hooks and the widgets; InitChild
 * then opens the list, ties the navigators to it and fills the card. Accounts and discounts are
 * details of the list and take its current ID. Card edits go through the list's dataset, while
 * restoring a counterparty and adding a bonus run their own statements on the host's write
 * transaction. A write to a counterparty, be it a post, a delete or a restore, first names the
 * logged-in user on the database session.
 */
#include "warehouse/books/counterparties_book.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/ui/host/main_host.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/widgets/align_container.h"
#include "gui/widgets/navigator_bar.h"
#include "warehouse/books/counterparty_dialogs.h"
#include "warehouse/widgets/record_panel.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

// The width is the starting size of the right-hand panel; the three heights are minimums, so the
// card, the accounts and the discounts can grow but not shrink below them.
constexpr int kDetailsWidth = 470;
constexpr int kCardHeight = 289;
constexpr int kBanksHeight = 80;
constexpr int kReduceHeight = 110;

// One choice of counterparty type: the key is the value kept in CTYPE, the text is what the user
// sees.
struct TCagentType {
  int key;
  const char* text;
};
// Shared by the card's combo box and the grid's pick list, so both show the same text for a key.
// The keys are stored in the database: renumbering them would change the meaning of existing rows,
// whereas reordering the lines only changes the order of the choices.
constexpr TCagentType kTypes[] = {
    {0, "Системний контрагент"}, {1, "Внутрішній контрагент"}, {2, "Постачальник"},
    {3, "Оптовий покупець"},     {4, "Постійний клієнт"},      {5, "Постачальник і клієнт"},
    {6, "Працівник (знижка)"},   {7, "Працівник (націнка)"},   {8, "Дистриб'ютор"},
    {9, "Постійний покупець"},
};

// The first member of each entry must match a column of the select below. The same table serves
// the grid's columns and the default settings.
constexpr common::TFieldLabel kCagentLabels[] = {
    {"ID", "ІД", false, 50},
    {"NAME", "Офіційна назва", true, 260},
    {"ALIAS", "Робоча назва", true, 180},
    {"ADRESS", "Адреса", false, 220},
    {"PHONE", "Телефон", true, 160},
    {"PHAX", "Факс", true, 140},
    {"EMAIL", "Е-пошта", false, 160},
    {"IPN", "ІПН", false, 120},
    {"EDRPOU", "ЄДРПОУ", false, 100},
    {"CERTIFICATE", "Номер свідоцтва", false, 120},
    {"CERTIF_PASSED", "Ким і коли видано", false, 200},
    {"STATEREG", "Номер держ.реєстр", false, 140},
    {"STATEREG_PASSED", "Ким і коли видано держ.реєстр", false, 200},
    {"LICENSE", "Номер ліцензії", false, 120},
    {"LICENSE_PASSED", "Ким і коли видана ліцензія", false, 200},
    {"PDV_PERCENT", "Відсоток ПДВ", false, 80},
    {"CTYPE", "Тип к-агента", false, 160},
    {"MEM_DATE", "Памятна дата", false, 100},
    {"CODE_EAN8", "Код", false, 130},
    {"LAST_CREATE", "Дата реєстрації у базі даних", false, 150},
    {"DELETED", "Видалено", false, 60},
    {"REDUCE_PERCENT", "Відсоток знижки", false, 80},
};

// ID and CAGENT are filled by the program when an account is posted, not typed by the user.
constexpr common::TFieldLabel kBankLabels[] = {
    {"ID", "Ідентифікатор", false, 50}, {"CAGENT", "ІД контрагента", false, 50},
    {"NAME", "Назва банку", true, 150}, {"ACCOUNT", "Рахунок", true, 230},
    {"MFO", "МФО", true, 70},           {"IS_DEFAULT", "Основний", true, 70},
};

// Names the columns returned by the discount procedure; these rows are only displayed here.
constexpr common::TFieldLabel kReduceLabels[] = {
    {"RD_ID", "Ідентифікатор", false, 50},
    {"RD_NUMBER", "Пріоритет", true, 90},
    {"RD_SUMM", "Мінімальна сума", true, 140},
    {"RD_PERCENT", "Відсоток знижки", true, 140},
    {"RD_NOTE", "Примітка", true, 160},
    {"RD_FORWHAT_ID", "Тип знижки", false, 60},
    {"RD_FORWHAT", "На що знижка", true, 160},
    {"RD_FORWHOM_ID", "Тип отримувача", false, 60},
    {"RD_FORWHOM", "Отримувач знижки", true, 160},
};

// Has no where clause, as the list and the single-row refresh each append their own. Sharing the
// column list keeps a refreshed row in the same shape as the rows of the list.
constexpr const char* kCagentColumns =
    "select id, name, alias, adress, phone, phax, email, ipn, edrpou, certificate, certif_passed, statereg, "
    "statereg_passed, license, license_passed, pdv_percent, ctype, mem_date, code_ean8, last_create, "
    "deleted, "
    "reduce_percent from vw_r_contragents";

// The assignments of the update statement. ID, LAST_CREATE and REDUCE_PERCENT are selected but
// left out here, so editing a card does not write them.
constexpr const char* kCagentValues =
    "name = :NAME, alias = :ALIAS, adress = :ADRESS, phone = :PHONE, phax = :PHAX, email = :EMAIL, ipn = "
    ":IPN, "
    "edrpou = :EDRPOU, certificate = :CERTIFICATE, certif_passed = :CERTIF_PASSED, statereg = :STATEREG, "
    "statereg_passed = :STATEREG_PASSED, license = :LICENSE, license_passed = :LICENSE_PASSED, "
    "pdv_percent = :PDV_PERCENT, ctype = :CTYPE, mem_date = :MEM_DATE, code_ean8 = :CODE_EAN8, "
    "deleted = :DELETED";

// Shows a warning and ignores the answer. It does not stop anything by itself: the caller has to
// return after it.
void Refuse(const QString& text) {
  gui::Question refusal;
  refusal.kind = gui::MessageKind::kWarning;
  refusal.text = text;
  gui::CurrentPrompter().Ask(refusal);
}

// The navigator is made without a parent; it gets one when its layout is set on a widget, which
// then owns it.
gui::NavigatorBar* NewNavigator(const char* name, std::initializer_list<gui::NavigatorBar::Button> buttons) {
  auto* navigator = new gui::NavigatorBar;
  navigator->setObjectName(QString::fromLatin1(name));
  navigator->SetVisibleButtons(buttons);
  return navigator;
}

// Looks at the given row and not at the current record, because the grid asks about each row it
// paints. A missing field or a row out of range counts as not deleted.
bool IsDeleted(const data::DataSet& dataset, int row) {
  const data::Field* deleted = dataset.FindField("DELETED");
  if (deleted == nullptr || row < 0 || row >= dataset.RecordCount()) {
    return false;
  }
  // NULL also counts as not deleted; a non-zero number marks the row as deleted.
  const fb::Value& value = dataset.ValueAt(row, deleted->index());
  return !value.IsNull() && value.AsInt64() != 0;
}

}  // namespace

// Nothing is read from the database here. The datasets get their SQL and hooks first, then the
// widgets are built on them, and FormCreate runs once both are in place.
TfrmRCagent::TfrmRCagent(TDialogs dialogs, TModalRunner run_modal, QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmRCagent), QStringLiteral("frmRCagent"),
                              parent),
      dialogs_(dialogs),
      run_modal_(std::move(run_modal)) {
  setWindowTitle(QStringLiteral("Довідник контрагентів"));
  // Negative ids never reach the list. With SHOW_DELETED = 1 the second condition holds for every
  // row; with 0 it leaves those whose deleted is exactly 0, so a row with NULL there would be
  // hidden.
  fds_cagents_.SetSelectSql(std::string(kCagentColumns) +
                            " where id >= 0 and (:SHOW_DELETED = 1 or deleted = 0) order by alias, id");
  // Must agree with the initial false of show_deleted_, since ToggleDeleted flips the flag and
  // derives the parameter from it.
  fds_cagents_.SetParam("SHOW_DELETED", 0);
  // Carries no test of the deleted mark, so a row can be read again by its id whether or not it is
  // marked.
  fds_cagents_.SetRefreshSql(std::string(kCagentColumns) + " where id = :ID");
  // A new card leaves DELETED unset, and coalesce turns that NULL into 0. Without it the new
  // counterparty would fail the test deleted = 0 and be missing from the normal list.
  fds_cagents_.SetInsertSql(
      "insert into vw_r_contragents (id, name, alias, adress, phone, phax, email, ipn, edrpou, certificate, "
      "certif_passed, statereg, statereg_passed, license, license_passed, pdv_percent, ctype, mem_date, "
      "code_ean8, deleted) values (:ID, :NAME, :ALIAS, :ADRESS, :PHONE, :PHAX, :EMAIL, :IPN, :EDRPOU, "
      ":CERTIFICATE, :CERTIF_PASSED, :STATEREG, :STATEREG_PASSED, :LICENSE, :LICENSE_PASSED, :PDV_PERCENT, "
      ":CTYPE, :MEM_DATE, :CODE_EAN8, coalesce(:DELETED, 0))");
  fds_cagents_.SetUpdateSql(std::string("update vw_r_contragents set ") + kCagentValues +
                            " where id = :OLD_ID");
  // The view keeps a deleted counterparty, marked, so that it can be shown and restored.
  fds_cagents_.SetDeleteSql("delete from vw_r_contragents where id = :OLD_ID");
  // ID identifies a row, and a new one gets its number from the generator at posting. Code that
  // needs the ID of a new counterparty therefore has to post it first.
  fds_cagents_.set_key_fields({"ID"});
  fds_cagents_.SetGenerator("ID", "GEN_R_CONTRAGENTS_ID", data::GeneratorApply::kOnPost);
  fds_cagents_.set_auto_commit(true);
  // Both hooks run before the row is written, so the session already carries the user's id when
  // the database handles the change.
  fds_cagents_.before_post = [this](data::DataSet&) { MarkSessionUser(); };
  fds_cagents_.before_delete = [this](data::DataSet&) { MarkSessionUser(); };
  // Puts the cursor in the first required field of a new card. The editor is created further down,
  // which is enough because the hook runs only on an insert.
  fds_cagents_.after_insert = [this](data::DataSet&) { edt_name_->setFocus(); };
  RegisterDataSet(fds_cagents_);

  constexpr const char* kBankColumns = "select id, cagent, name, account, mfo, is_default from r_banks";
  // :ID is the current counterparty's.
  fds_banks_.SetSelectSql(std::string(kBankColumns) + " where cagent = :ID order by id");
  // Here :ID is the account's own id, unlike in the select above.
  fds_banks_.SetRefreshSql(std::string(kBankColumns) + " where id = :ID");
  fds_banks_.SetUpdateTable("R_BANKS", {"ID"});
  fds_banks_.SetGenerator("ID", "GEN_R_BANKS_ID", data::GeneratorApply::kOnPost);
  fds_banks_.set_auto_commit(true);
  // The owner is written at posting from the current counterparty, replacing whatever CAGENT held.
  // The counterparty must have its ID by then, which is why AddBankAccount stores a pending card
  // first.
  fds_banks_.before_post = [this](data::DataSet&) {
    fds_banks_.FieldByName("CAGENT").SetAsInteger(fds_cagents_.FieldByName("ID").AsInteger());
  };
  // Reads the whole list of accounts again, not just the posted row.
  fds_banks_.after_post = [this](data::DataSet&) { fds_banks_.FullRefresh(); };
  fds_banks_.SetMaster(&fds_cagents_);
  RegisterDataSet(fds_banks_);

  // The rows come from a stored procedure called with the current counterparty's ID. No insert,
  // update or delete statement is set, so the dataset only reads.
  fds_reduce_.SetSelectSql(
      "select rd_id, rd_number, rd_summ, rd_percent, rd_note, rd_forwhat_id, rd_forwhat, rd_forwhom_id, "
      "rd_forwhom from get_reduce_system_for_cagent(:ID)");
  fds_reduce_.SetMaster(&fds_cagents_);
  RegisterDataSet(fds_reduce_);

  // The column is ignored, so a deleted counterparty is grey across its whole row.
  cagents_.grid->SetCellStyler([this](int row, int) {
    gui::CellStyle style;
    style.foreground = IsDeleted(fds_cagents_, row) ? QColor(0x80, 0x80, 0x80) : QColor(Qt::black);
    return style;
  });
  using Button = gui::NavigatorBar::Button;
  nav_cagents_ =
      NewNavigator("navCagents", {Button::kFirst, Button::kPrior, Button::kNext, Button::kLast,
                                  Button::kInsert, Button::kDelete, Button::kPost, Button::kCancel});
  QWidget* buttons =
      NewButtonRow({{"btnShowDel", QStringLiteral("Показати видалених"), [this] { ToggleDeleted(); }},
                    {"btnRestore", QStringLiteral("Відновити контрагента"), [this] { RestoreCagent(); }},
                    {"btnAddBonus", QStringLiteral("Додати бонусну суму"), [this] { AddBonus(); }},
                    {"btnHistory", QStringLiteral("Подивитись історію змін"), [this] { ShowHistory(); }}});
  // Found by object name, so the string must stay equal to the one in the button row above;
  // otherwise the result is null and the next line fails.
  btn_show_del_ = buttons->findChild<QPushButton*>(QStringLiteral("btnShowDel"));
  btn_show_del_->setToolTip(QStringLiteral("Показати видалених контрагентів"));
  auto* list = new QWidget;
  auto* list_layout = new QVBoxLayout(list);
  list_layout->setContentsMargins(0, 0, 0, 0);
  list_layout->addWidget(nav_cagents_);
  list_layout->addWidget(buttons);
  list_layout->addWidget(cagents_.grid.get(), 1);
  // The details panel takes the right edge and the splitter stands beside it; the list fills what
  // remains.
  MainPanel()->AddChild(BuildDetailsPanel(), gui::Align::kRight, kDetailsWidth);
  MainPanel()->AddSplitter(gui::Align::kRight);
  MainPanel()->AddChild(list, gui::Align::kClient);
  FormCreate();
}

TfrmRCagent::~TfrmRCagent() = default;

QWidget* TfrmRCagent::BuildCardPanel() {
  auto* panel = new QGroupBox(QStringLiteral("Інформація про контрагента"));
  panel->setObjectName(QStringLiteral("pnlCagentInfo"));
  // Must exist before the first editor is made, because each one is bound to its field through it.
  card_ = new TRecordPanel(fds_cagents_, this);
  auto* form = new QFormLayout;
  // Makes one editor with its caption and binds it to a field by name. A bold caption marks a
  // required field but enforces nothing; the check is in PostChanges. The editor is returned so
  // that the two needed later can be kept.
  const auto line = [&](const char* name, const char* field, const QString& label, const QString& hint,
                        bool required = false) {
    auto* edit = new QLineEdit(panel);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setToolTip(hint);
    card_->BindLine(edit, field);
    auto* caption = new QLabel(label, panel);
    if (required) {
      QFont bold = caption->font();
      bold.setBold(true);
      caption->setFont(bold);
    }
    form->addRow(caption, edit);
    return edit;
  };
  edt_name_ =
      line("edtName", "NAME", QStringLiteral("Назва"), QStringLiteral("Офіційна назва контрагента"), true);
  edt_alias_ = line("edtAlias", "ALIAS", QStringLiteral("Скорочено"),
                    QStringLiteral("Робоча назва контрагента"), true);
  cmb_type_ = new QComboBox(panel);
  cmb_type_->setObjectName(QStringLiteral("cmbType"));
  // Each item carries its key as data beside the text, and the list is filled before the combo box
  // is bound to CTYPE.
  for (const TCagentType& type : kTypes) {
    cmb_type_->addItem(QString::fromUtf8(type.text), type.key);
  }
  card_->BindCombo(cmb_type_, "CTYPE");
  auto* type_caption = new QLabel(QStringLiteral("Тип"), panel);
  QFont bold = type_caption->font();
  bold.setBold(true);
  type_caption->setFont(bold);
  form->addRow(type_caption, cmb_type_);
  line("edtAdress", "ADRESS", QStringLiteral("Адреса"), QStringLiteral("Адреса контрагента"));
  line("edtPhone", "PHONE", QStringLiteral("Телефон"), QStringLiteral("Контактні телефони"));
  line("edtPhax", "PHAX", QStringLiteral("Факс"), QStringLiteral("Факс"));
  line("edtEmail", "EMAIL", QStringLiteral("e-mail"), QStringLiteral("Електронна пошта"));
  line("edtIPN", "IPN", QStringLiteral("ІПН"),
       QStringLiteral("Індивідуальний податковий номер платника ПДВ"));
  line("edtEDRPOU", "EDRPOU", QStringLiteral("ЄДРПОУ"), QStringLiteral("Номер в ЄДРПОУ"));
  line("edtCertificate", "CERTIFICATE", QStringLiteral("Свідоцтво №"),
       QStringLiteral("Номер свідоцтва платника податку"));
  line("edtCertifPassed", "CERTIF_PASSED", QStringLiteral("видане"),
       QStringLiteral("Ким і коли видане свідоцтво"));
  line("edtStateReg", "STATEREG", QStringLiteral("Свідоцтво №"),
       QStringLiteral("Номер свідоцтва про державну реєстрацію"));
  line("edtStateRegPassed", "STATEREG_PASSED", QStringLiteral("видане"),
       QStringLiteral("Ким і коли видане свідоцтво про державну реєстрацію"));
  line("edtLicense", "LICENSE", QStringLiteral("Ліцензія №"),
       QStringLiteral("Номер ліцензії (для ліцензованої діяльності)"));
  line("edtLicensePassed", "LICENSE_PASSED", QStringLiteral("видана"),
       QStringLiteral("Ким, коли і на який вид діяльності видана ліцензія"));
  auto* mem_date = new QDateEdit(panel);
  mem_date->setObjectName(QStringLiteral("dtpMemDate"));
  mem_date->setCalendarPopup(true);
  mem_date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  // Qt shows the special text when the value equals the minimum, so 1 January 1900 appears as a
  // blank. The text is a space because an empty string would switch this off.
  mem_date->setMinimumDate(QDate(1900, 1, 1));
  mem_date->setSpecialValueText(QStringLiteral(" "));
  card_->BindDate(mem_date, "MEM_DATE");
  form->addRow(QStringLiteral("Пам'ятна дата"), mem_date);
  line("edtCodeEAN8", "CODE_EAN8", QStringLiteral("Код картки"), QStringLiteral("Код картки"));
  auto* column = new QVBoxLayout(panel);
  column->addLayout(form);
  column->addWidget(
      NewButtonRow({{"btnPostChanges", QStringLiteral("Записати зміни"), [this] { PostChanges(); }},
                    {"btnCancelChanges", QStringLiteral("Відхилити зміни"), [this] { CancelChanges(); }}},
                   panel));
  return panel;
}

// The two grids have stretch 1 and share the spare height equally, while the card has no stretch
// of its own.
QWidget* TfrmRCagent::BuildDetailsPanel() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("pnlDetails"));
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  QWidget* card = BuildCardPanel();
  card->setMinimumHeight(kCardHeight);
  layout->addWidget(card);
  layout->addWidget(new QLabel(QStringLiteral("Список банківських рахунків"), panel));
  using Button = gui::NavigatorBar::Button;
  nav_banks_ = NewNavigator("navBanks", {Button::kFirst, Button::kLast, Button::kDelete, Button::kPost});
  auto* add_bank = new QPushButton(QStringLiteral("Додати рахунок"), panel);
  add_bank->setObjectName(QStringLiteral("btnAddBank"));
  connect(add_bank, &QPushButton::clicked, this, [this] { AddBankAccount(); });
  auto* bank_bar = new QHBoxLayout;
  bank_bar->addWidget(nav_banks_);
  bank_bar->addWidget(add_bank);
  bank_bar->addStretch(1);
  layout->addLayout(bank_bar);
  // Accounts are edited directly in the grid, as they have no card of their own.
  banks_.grid->SetReadOnly(false);
  banks_.grid->setMinimumHeight(kBanksHeight);
  layout->addWidget(banks_.grid.get(), 1);
  auto* reduce_caption = new QLabel(QStringLiteral("Інформація про знижки"), panel);
  reduce_caption->setObjectName(QStringLiteral("pnlReduceCaption"));
  layout->addWidget(reduce_caption);
  reduce_.grid->setMinimumHeight(kReduceHeight);
  layout->addWidget(reduce_.grid.get(), 1);
  return panel;
}

// The list is opened before the navigators are attached and the columns are set up, and the card
// is filled last, from the row that is then current.
void TfrmRCagent::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  fds_cagents_.Open();
  if (data::Field* date = fds_cagents_.FindField("MEM_DATE")) {
    date->set_display_format("yyyy.mm.dd");
  }
  // The function passed along is the navigator's way to reload, and it reads the full list again.
  nav_cagents_->SetDataSet(&fds_cagents_, [this] { fds_cagents_.FullRefresh(); });
  nav_cagents_->SetGrid(cagents_.grid.get());
  nav_banks_->SetDataSet(&fds_banks_, [this] { fds_banks_.FullRefresh(); });
  nav_banks_->SetGrid(banks_.grid.get());
  HeaderDS = &fds_cagents_;
  LoadSettings();
  card_->Show();
}

// Also runs after a reload of the data, not only at the start. The pick list and the check box are
// set after the columns are applied, since they change columns that must already exist.
void TfrmRCagent::LoadSettings() {
  TfrmParentChild::LoadSettings();
  ApplyMoneyColumns(cagents_, fds_cagents_, kCagentLabels, FormSettings());
  ApplyMoneyColumns(banks_, fds_banks_, kBankLabels, FormSettings());
  ApplyMoneyColumns(reduce_, fds_reduce_, kReduceLabels, FormSettings());
  const int type = cagents_.grid->ColumnIndex(QStringLiteral("CTYPE"));
  if (type >= 0) {
    // Cleared first because this runs repeatedly: a column kept from the previous call would
    // otherwise end up with 20 choices instead of 10. Keys and texts are added in pairs and must
    // stay in step.
    cagents_.grid->UpdateColumn(type, [](gui::GridColumn& c) {
      c.pick_keys.clear();
      c.pick_items.clear();
      for (const TCagentType& t : kTypes) {
        c.pick_keys << QString::number(t.key);
        c.pick_items << QString::fromUtf8(t.text);
      }
    });
  }
  const int is_default = banks_.grid->ColumnIndex(QStringLiteral("IS_DEFAULT"));
  if (is_default >= 0) {
    banks_.grid->UpdateColumn(is_default, [](gui::GridColumn& c) { c.check_box = true; });
  }
}

// The grid names must equal those given to the three grids in the class, so that the defaults
// belong to the right grid.
void TfrmRCagent::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "egrCagents", kCagentLabels);
  common::AddFieldLabelDefaults(form_node, "egrBanks", kBankLabels);
  common::AddFieldLabelDefaults(form_node, "egrReduce", kReduceLabels);
}

// Stores the user's id as a variable of the database session, where it outlives the transaction
// that set it. It has to be called before the change it is meant to describe.
void TfrmRCagent::MarkSessionUser() {
  const common::TMainHost* main = Host();
  fb::Statement mark(Host()->ftrWrite(),
                     "select rdb$set_context('USER_SESSION', 'TORNEL_USER_ID', :USER_ID) from rdb$database");
  // An id of 0 or less is passed as NULL, which clears the variable, so no earlier user remains
  // named.
  mark.SetParam("USER_ID", main->UserID() > 0 ? fb::Value(std::to_string(main->UserID())) : fb::Value());
  mark.Execute();
  // The function is called while the row is being produced, so the row has to be fetched even
  // though its value is not used.
  mark.Fetch();
}

// A pending edit is settled before the new record is begun; the insert hook then moves the cursor
// to the name.
void TfrmRCagent::NewCagent() {
  fds_cagents_.CheckBrowseMode();
  fds_cagents_.Append();
}

// The checks run even when nothing is being edited, so true means that the current card is
// complete and stored, or that the list is not open. The first failed check shows its warning and
// ends the method, leaving the edit pending.
bool TfrmRCagent::PostChanges() {
  if (!fds_cagents_.Active()) {
    return true;
  }
  // Text made only of spaces counts as empty, as does NULL.
  const auto empty = [this](const char* field) {
    // An empty list has no record to read, unless its first one is just being entered; then the
    // fields have to be looked at.
    if (fds_cagents_.IsEmpty() && !fds_cagents_.IsEditing()) {
      return true;
    }
    const data::Field& f = fds_cagents_.FieldByName(field);
    return f.IsNull() || QString::fromStdString(f.AsString()).trimmed().isEmpty();
  };
  if (empty("NAME")) {
    Refuse(QStringLiteral("Заповніть поле \"Назва\""));
    return false;
  }
  if (empty("ALIAS")) {
    Refuse(QStringLiteral("Заповніть поле \"Скорочено\""));
    return false;
  }
  // Only NULL is refused, because 0 is a valid type key.
  if (fds_cagents_.FieldByName("CTYPE").IsNull()) {
    Refuse(QStringLiteral("Задайте тип контрагента"));
    return false;
  }
  if (fds_cagents_.IsEditing()) {
    fds_cagents_.Post();
  }
  return true;
}

// A card in edit mode but unchanged skips the checks, so a new card left blank does not hold up
// closing. If PostChanges refuses, the base class is not called and the result is false.
bool TfrmRCagent::PostPendingEdits() {
  const bool card_pending = fds_cagents_.IsEditing() && fds_cagents_.Modified();
  return (!card_pending || PostChanges()) && TfrmParentChild::PostPendingEdits();
}

// The card is filled again even when no edit was pending, so the editors match the current record.
void TfrmRCagent::CancelChanges() {
  if (fds_cagents_.IsEditing()) {
    fds_cagents_.Cancel();
  }
  card_->Show();
}

// The same button shows and hides deleted rows, and its hint names what the next click will do.
void TfrmRCagent::ToggleDeleted() {
  show_deleted_ = !show_deleted_;
  btn_show_del_->setToolTip(show_deleted_ ? QStringLiteral("Не показувати видалених контрагентів")
                                          : QStringLiteral("Показати видалених контрагентів"));
  // A pending edit is settled before the list is read anew. The settings are saved before the
  // reload and loaded after it, so that the user's column layout survives.
  fds_cagents_.CheckBrowseMode();
  SaveSettings();
  fds_cagents_.SetParam("SHOW_DELETED", show_deleted_ ? 1 : 0);
  // Shown, a counterparty just deleted stays in the list, drawn grey.
  fds_cagents_.set_refresh_deleted_rows(show_deleted_);
  fds_cagents_.FullRefresh();
  LoadSettings();
}

// Updates the table directly instead of posting through the dataset. The posting hook therefore
// does not run, and the user has to be named here.
void TfrmRCagent::RestoreCagent() {
  if (!fds_cagents_.Active() || fds_cagents_.IsEmpty()) {
    return;
  }
  fds_cagents_.CheckBrowseMode();
  MarkSessionUser();
  fb::Transaction& write = Host()->ftrWrite();
  try {
    fb::Statement restore(write, "update r_contragents set deleted = 0 where id = :ID");
    restore.SetParam("ID", fds_cagents_.FieldByName("ID").AsInteger());
    restore.Execute();
    // The retaining commit makes the change permanent but keeps the host's shared write
    // transaction usable for the next statement.
    write.CommitRetaining();
  } catch (...) {
    // Undoes the failed work before passing the error on, so that it does not stay in the shared
    // transaction.
    write.RollbackRetaining();
    throw;
  }
  // Reads the row again by its id; with its mark now 0, it is drawn black.
  fds_cagents_.Refresh();
}

// The bonus is stored as a row of its own, and the counterparty's record is not touched.
void TfrmRCagent::AddBonus() {
  if (!fds_cagents_.Active() || fds_cagents_.IsEmpty()) {
    return;
  }
  TdlgAddBonus& dialog = *dialogs_.bonus;
  dialog.SetCagentAlias(QString::fromStdString(fds_cagents_.FieldByName("ALIAS").AsString()));
  // The dialog is reused between calls, so the sum and the reason of the previous bonus are
  // cleared.
  dialog.SetBonusSumm(base::Currency());
  dialog.edtReason()->clear();
  if (!run_modal_(dialog)) {
    return;
  }
  const base::Currency summ = dialog.BonusSumm();
  // A sum of zero is refused after the dialog has closed, and nothing is written.
  if (summ == base::Currency()) {
    Refuse(QStringLiteral("Сума бонусу вказана невірно"));
    return;
  }
  fb::Transaction& write = Host()->ftrWrite();
  try {
    fb::Statement bonus(
        write,
        "insert into s_discounts (cagent_id, discount_summ, discount_note) values (:CAGENT, :SUMM, "
        ":NOTE)");
    bonus.SetParam("CAGENT", fds_cagents_.FieldByName("ID").AsInteger());
    // The raw value counts ten-thousandths, which the scale of -4 tells the database: 12.50 is
    // sent as 125000. No floating-point rounding takes place.
    bonus.SetParam("SUMM", fb::Value(fb::Numeric{summ.Raw(), -4}));
    // A blank reason is stored as NULL, not as an empty string.
    bonus.SetParam(
        "NOTE", dialog.BonusReason().isEmpty() ? fb::Value() : fb::Value(dialog.BonusReason().toStdString()));
    bonus.Execute();
    write.CommitRetaining();
  } catch (...) {
    write.RollbackRetaining();
    throw;
  }
  // Only the discounts are read again. The settings are saved and loaded around the reload, as in
  // ToggleDeleted.
  SaveSettings();
  fds_reduce_.FullRefresh();
  LoadSettings();
}

void TfrmRCagent::ShowHistory() {
  if (!fds_cagents_.Active() || fds_cagents_.IsEmpty()) {
    return;
  }
  // The dialog is told whose changes to show before it opens; its result is not needed.
  dialogs_.history->SetContragentID(static_cast<int>(fds_cagents_.FieldByName("ID").AsInteger()));
  run_modal_(*dialogs_.history);
}

void TfrmRCagent::AddBankAccount() {
  if (!fds_cagents_.Active()) {
    return;
  }
  // A new counterparty gets its ID only when posted, and the account needs that ID as its owner.
  if (fds_cagents_.IsEditing()) {
    fds_cagents_.Post();
  }
  // Tested after the post, because the first counterparty of an empty list may have just been
  // stored by it.
  if (fds_cagents_.IsEmpty()) {
    return;
  }
  fds_banks_.CheckBrowseMode();
  // The account's own ID and its owner are filled in when the row is posted, not here.
  fds_banks_.Append();
}

// A known card only moves the list to its counterparty. An unknown one is offered to the current
// counterparty and replaces the code it had, after a confirmation.
void TfrmRCagent::ScanBarcode(const QString& code) {
  if (!fds_cagents_.Active() || code.isEmpty()) {
    return;
  }
  fds_cagents_.CheckBrowseMode();
  // Searches the rows of the list, so a deleted counterparty is found by its card only while
  // deleted ones are shown.
  if (fds_cagents_.Locate("CODE_EAN8", fb::Value(code.toStdString()))) {
    return;
  }
  if (fds_cagents_.IsEmpty() ||
      !gui::CurrentPrompter().ConfirmYesNo(QStringLiteral("Ви справді хочете замінити код контрагента?"))) {
    return;
  }
  // Goes through the dataset, so the posting hook names the user for this change too.
  fds_cagents_.Edit();
  fds_cagents_.FieldByName("CODE_EAN8").SetAsString(code.toStdString());
  fds_cagents_.Post();
}

}  // namespace warehouse
