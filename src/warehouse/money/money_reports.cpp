/*
 * Shows two read-only reports whose rows come from stored procedures: payments through a bank
 * account, and a day's cash figures with the goods sold. Each window fills a combo box whose items
 * carry the ids to filter by, and its Reopen turns the chosen item and the period into query
 * parameters. A new choice or period leads back to Reopen, which saves the column settings,
 * closes, sets parameters, opens and lays the columns out again. The combo box must be filled
 * before the first Reopen, which InitChild takes care of.
 */
#include "warehouse/money/money_reports.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include "common/core/shop/shop_codes.h"
#include "common/ui/goods/goods_history_dialog.h"
#include "common/ui/host/main_host.h"
#include "fb/statement.h"
#include "gui/grid/data_grid.h"
#include "gui/widgets/align_container.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

constexpr int kBarHeight = 36;
constexpr int kSummaryWidth = 480;
constexpr int kPaymentDoc = common::CodeOf(common::DocType::kPayment);
// The place_type of a storage in get_places_tree; FillDepartments treats every other type as a
// cash desk.
constexpr int kStoragePlace = 1;
// Sets cash desks off from storages in the flat combo box list.
const QString kIndent = QStringLiteral("    ");

// The query is a "select *", so these names must match the output columns of get_accinfo itself.
constexpr common::TFieldLabel kAccInfoLabels[] = {
    {"PAY_ID", "ІД оплати", false, 60},
    {"PAY_DATE", "Дата оплати", true, 160},
    {"PAY_CID", "ІД контрагента", false, 60},
    {"PAY_CNAME", "Контрагент", true, 220},
    {"PAY_NUMBER", "Номер оплати", true, 120},
    {"PAY_SUMM", "Сума оплати", true, 120},
    {"INC_SUMM", "Прихід", false},
    {"OUT_SUMM", "Розхід", false},
    {"PAY_REST", "Залишок", true},
    {"PAY_INC", "Напрямок", true, 100},
    {"PAY_REASON", "Причина", true, 340},
};

constexpr common::TFieldLabel kSummaryLabels[] = {
    {"OUT_NAME", "Опис", true, 260},
    {"OUT_SUMM", "Сума", true},
};

// Follows the column list of the fds_sold_ query one for one; a column added there needs an entry
// here as well.
constexpr common::TFieldLabel kSoldLabels[] = {
    {"GROUP_ID", "ІД групи", false, 60},
    {"TOVAR_ID", "ІД товару", false, 60},
    {"TOVAR_CODE", "Код товару", true, 110},
    {"TOVAR_NAME", "Назва товару", true, 240},
    {"TOVAR_PRICE", "Ціна", true},
    {"TOVAR_AMOUNT", "Кількість", true, 80},
    {"TOVAR_SUMM", "Сума", true},
    {"TOVAR_REDC", "Знижка", false},
    {"TOVAR_STORAGE", "Місце продажу", true, 130},
    {"TOVAR_CACHEDESK", "Каса", false, 100},
    {"OPERATOR_ID", "ІД оператора", false, 60},
    {"OPERATOR_NAME", "Оператор", true, 140},
};

// Puts a caption above a grid, with the stretch of 1 giving the grid all spare height. The layout
// makes the panel the grid's parent, while the panel itself has none until the caller places it.
QWidget* Labelled(const QString& title, QWidget* grid) {
  auto* panel = new QWidget;
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(title, panel));
  layout->addWidget(grid, 1);
  return panel;
}

}  // namespace

// The first query is left to InitChild, since the account parameter depends on a combo box that is
// still empty here.
TfrmRpAccountState::TfrmRpAccountState(QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmRpAccountState),
                              QStringLiteral("frmRpAccountState"), parent) {
  setWindowTitle(QStringLiteral("Стан банківських рахунків"));
  fds_acc_info_.SetSelectSql("select * from get_accinfo(:START_DATE, :STOP_DATE, :ACCOUNT)");
  RegisterDataSet(fds_acc_info_);
  QWidget* bar =
      NewButtonRow({{"btnFirst", QStringLiteral("Перший запис"), [this] { fds_acc_info_.First(); }},
                    {"btnLast", QStringLiteral("Останній запис"), [this] { fds_acc_info_.Last(); }},
                    {"btnGotoDoc", QStringLiteral("Перейти до обраного документу"), [this] { GotoDoc(); }}});
  cmb_account_ = new QComboBox(bar);
  cmb_account_->setObjectName(QStringLiteral("cmbAccount"));
  cmb_account_->setMinimumWidth(420);
  // Index 0 puts the combo box ahead of the buttons. The cast relies on NewButtonRow laying its
  // row out with a QHBoxLayout.
  static_cast<QHBoxLayout*>(bar->layout())->insertWidget(0, cmb_account_);
  // "activated" fires on a user's choice and not on setCurrentIndex. Filling the list or calling
  // ChooseAccount therefore cannot start a second Reopen.
  connect(cmb_account_, &QComboBox::activated, this, [this](int index) { ChooseAccount(index); });
  MainPanel()->AddChild(bar, gui::Align::kTop, kBarHeight);
  MainPanel()->AddChild(payments_.grid.get(), gui::Align::kClient);
  FormCreate();
}

TfrmRpAccountState::~TfrmRpAccountState() = default;

// Lists the accounts of counterparties with ctype 1, each shown as "alias. bank name, рах.
// account", with the bank row's id as item data. The first account is preselected; with no
// accounts the index is -1, which Reopen passes on as null.
void TfrmRpAccountState::FillAccounts() {
  cmb_account_->clear();
  fb::Transaction read(Host()->fdbMain(), fb::TransactionParams::ReadCommitted());
  fb::Statement banks(
      read,
      "select b.id, c.alias, b.name, b.account from r_banks b join r_contragents c on c.id = b.cagent "
      "where c.ctype = 1 order by c.alias, b.id");
  banks.Execute();
  while (banks.Fetch()) {
    cmb_account_->addItem(QString::fromStdString(banks.Get(1).AsString()) + QStringLiteral(". ") +
                              QString::fromStdString(banks.Get(2).AsString()) + QStringLiteral(", рах. ") +
                              QString::fromStdString(banks.Get(3).AsString()),
                          static_cast<int>(banks.Get(0).AsInt64()));
  }
  cmb_account_->setCurrentIndex(cmb_account_->count() > 0 ? 0 : -1);
}

// The accounts are loaded before Reopen, which reads the selected one.
void TfrmRpAccountState::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  PrintingDS = &fds_acc_info_;
  FillAccounts();
  Reopen();
}

void TfrmRpAccountState::LoadSettings() {
  TfrmParentChild::LoadSettings();
  ApplyMoneyColumns(payments_, fds_acc_info_, kAccInfoLabels, FormSettings());
}

void TfrmRpAccountState::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "egrAccInfo", kAccInfoLabels);
}

// Settings are saved while the data set is still open and its columns exist, and not at all on the
// first run. Parameters are set between Close and Open so that the new query uses them.
// LoadSettings comes last because it works on the fields of the opened set.
void TfrmRpAccountState::Reopen() {
  if (fds_acc_info_.Active()) {
    SaveSettings();
    fds_acc_info_.Close();
  }
  fds_acc_info_.SetParam("START_DATE", DateParam(StartDate()));
  fds_acc_info_.SetParam("STOP_DATE", DateParam(StopDate()));
  // No selection becomes a null account; an empty combo box has no id to convert.
  fds_acc_info_.SetParam("ACCOUNT", cmb_account_->currentIndex() < 0
                                        ? fb::Value()
                                        : fb::Value(cmb_account_->currentData().toInt()));
  fds_acc_info_.Open();
  LoadSettings();
}

// Sets the index itself so that a call from code works like a click; after a click it is already
// set and nothing changes.
void TfrmRpAccountState::ChooseAccount(int index) {
  cmb_account_->setCurrentIndex(index);
  Reopen();
}

// Ignored before the first Reopen, which reads the period on its own. The base class is not told
// either in that case.
void TfrmRpAccountState::PeriodChanged() {
  if (!fds_acc_info_.Active()) {
    return;
  }
  TfrmParentChild::PeriodChanged();
  Reopen();
}

// Each row of this report is a payment, so PAY_ID always goes with the payment document type.
void TfrmRpAccountState::GotoDoc() {
  if (fds_acc_info_.Active() && !fds_acc_info_.IsEmpty()) {
    Host()->ShowDocument(static_cast<int>(fds_acc_info_.FieldByName("PAY_ID").AsInteger()), kPaymentDoc, 0, 0,
                         -1);
  }
}

// The history dialog is only borrowed and must outlive the window. Both data sets are set up here,
// but are first opened from InitChild.
TfrmRpCashdesk::TfrmRpCashdesk(common::TdlgTovarHistory* history, TModalRunner run_modal, QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmRpCashdesk), QStringLiteral("frmRpCashdesk"),
                              parent),
      dlg_history_(history),
      run_modal_(std::move(run_modal)) {
  setWindowTitle(QStringLiteral("Касовий звіт"));
  fds_summary_.SetSelectSql("select * from get_cashreport_summary(:REP_DATE, :STORAGE, :CASHDESK)");
  // The cash desk's own columns of the procedure are not the report's.
  fds_sold_.SetSelectSql(
      "select group_id, tovar_id, tovar_code, tovar_name, tovar_price, tovar_amount, tovar_summ, tovar_redc, "
      "tovar_storage, tovar_cachedesk, operator_id, operator_name "
      "from get_cashreport_union(:CACHEDESK_ID, :STORAGE_ID, :REPORT_DATE)");
  RegisterDataSet(fds_summary_);
  RegisterDataSet(fds_sold_);
  QWidget* bar = NewButtonRow(
      {{"btnGoodsHistory", QStringLiteral("Історія документів"), [this] { ShowGoodsHistory(); }}});
  cmb_department_ = new QComboBox(bar);
  cmb_department_->setObjectName(QStringLiteral("cmbDepartment"));
  cmb_department_->setMinimumWidth(220);
  auto* row = static_cast<QHBoxLayout*>(bar->layout());
  row->insertWidget(0, cmb_department_);
  // Also inserted at 0, after the combo box, so the label ends up to the left of it.
  row->insertWidget(0, new QLabel(QStringLiteral("Виберіть відділ"), bar));
  connect(cmb_department_, &QComboBox::activated, this, [this](int index) { ChooseDepartment(index); });
  MainPanel()->AddChild(bar, gui::Align::kTop, kBarHeight);
  MainPanel()->AddChild(Labelled(QStringLiteral("Зведені показники"), summary_.grid.get()), gui::Align::kLeft,
                        kSummaryWidth);
  MainPanel()->AddSplitter(gui::Align::kLeft);
  MainPanel()->AddChild(Labelled(QStringLiteral("Продані товари"), sold_.grid.get()), gui::Align::kClient);
  FormCreate();
}

TfrmRpCashdesk::~TfrmRpCashdesk() = default;

// Gives each item a pair of storage and cash desk, where 0 means no limit. "All departments" is
// (0, 0), storage 5 is (5, 0), and cash desk 12 belonging to storage 5 is (5, 12). Items keep the
// order in which the procedure returns them.
void TfrmRpCashdesk::FillDepartments() {
  cmb_department_->clear();
  cmb_department_->addItem(QStringLiteral("Всі відділи"), QVariant::fromValue(QPair<int, int>(0, 0)));
  fb::Transaction read(Host()->fdbMain(), fb::TransactionParams::ReadCommitted());
  // The place_type test belongs in the join condition: in a "where" it would drop the storage
  // rows. It also keeps a storage from being matched with a cash desk that happens to have the
  // same id.
  fb::Statement places(
      read,
      "select p.place_type, p.place_id, p.place_name, d.storage_id from get_places_tree(null) p "
      "left join r_cachedesks d on p.place_type <> 1 and d.id = p.place_id");
  places.Execute();
  while (places.Fetch()) {
    const int type = static_cast<int>(places.Get(0).AsInt64());
    const int id = static_cast<int>(places.Get(1).AsInt64());
    const QString name = QString::fromStdString(places.Get(2).AsString());
    if (type == kStoragePlace) {
      cmb_department_->addItem(name, QVariant::fromValue(QPair<int, int>(id, 0)));
    } else {
      // A desk without a known storage gets 0 and is then filtered by its own id alone.
      const int storage = places.Get(3).IsNull() ? 0 : static_cast<int>(places.Get(3).AsInt64());
      cmb_department_->addItem(kIndent + name, QVariant::fromValue(QPair<int, int>(storage, id)));
    }
  }
  // Always valid, as the "all departments" item is added before the query runs.
  cmb_department_->setCurrentIndex(0);
}

// Starts on today's date. The dates are set before Reopen, while the summary is still closed, so a
// PeriodChanged raised by them returns at once and the report is read only one time.
void TfrmRpCashdesk::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  PrintingDS = &fds_sold_;
  FilteredDS = &fds_summary_;
  FillDepartments();
  SetStartDate(QDate::currentDate());
  SetStopDate(QDate::currentDate());
  Reopen();
}

void TfrmRpCashdesk::LoadSettings() {
  TfrmParentChild::LoadSettings();
  ApplyMoneyColumns(summary_, fds_summary_, kSummaryLabels, FormSettings());
  ShowAsMoney(fds_sold_, {"TOVAR_AMOUNT"});
  ApplyMoneyColumns(sold_, fds_sold_, kSoldLabels, FormSettings());
}

// The node names must equal those of the summary_ and sold_ grids.
void TfrmRpCashdesk::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "egrSummary", kSummaryLabels);
  common::AddFieldLabelDefaults(form_node, "egrSold", kSoldLabels);
}

// Both lists follow the chosen department: nothing is read for another place than the one shown.
void TfrmRpCashdesk::Reopen() {
  // On the first run there are no columns yet whose settings could be saved.
  if (fds_summary_.Active()) {
    SaveSettings();
  }
  fds_summary_.Close();
  fds_sold_.Close();
  const auto place = cmb_department_->currentIndex() < 0
                         ? QPair<int, int>(0, 0)
                         : cmb_department_->currentData().value<QPair<int, int>>();
  // The report covers a single day: both queries take the start date, and the stop date is not
  // used.
  fds_sold_.SetParam("REPORT_DATE", DateParam(StartDate()));
  fds_sold_.SetParam("STORAGE_ID", place.first);
  fds_sold_.SetParam("CACHEDESK_ID", place.second);
  fds_summary_.SetParam("REP_DATE", DateParam(StartDate()));
  // The two procedures are told "no limit" differently: the sold goods query gets 0, the summary
  // gets null. For (5, 0) the summary receives storage 5 and a null cash desk, while the goods
  // query receives 5 and 0.
  fds_summary_.SetParam("STORAGE", place.first > 0 ? fb::Value(place.first) : fb::Value());
  fds_summary_.SetParam("CASHDESK", place.second > 0 ? fb::Value(place.second) : fb::Value());
  fds_summary_.Open();
  fds_sold_.Open();
  LoadSettings();
}

// Called for a user's choice and usable from code; both ways end in one Reopen.
void TfrmRpCashdesk::ChooseDepartment(int index) {
  cmb_department_->setCurrentIndex(index);
  Reopen();
}

// Does nothing until the first Reopen has opened the summary.
void TfrmRpCashdesk::PeriodChanged() {
  if (!fds_summary_.Active()) {
    return;
  }
  TfrmParentChild::PeriodChanged();
  Reopen();
}

// Runs the queries again for the same department and day, since the combo box is not refilled.
void TfrmRpCashdesk::ReloadForm() {
  TfrmParentChild::ReloadForm();
  Reopen();
}

// Rows whose TOVAR_ID is null or not positive have no item to look up, so the dialog stays closed
// for them. The dialog's result is ignored because viewing the history changes nothing in the
// report.
void TfrmRpCashdesk::ShowGoodsHistory() {
  if (!fds_sold_.Active() || fds_sold_.IsEmpty()) {
    return;
  }
  const data::Field& tovar = fds_sold_.FieldByName("TOVAR_ID");
  if (tovar.IsNull() || tovar.AsInteger() <= 0) {
    return;
  }
  dlg_history_->SetTovarID(static_cast<int>(tovar.AsInteger()));
  dlg_history_->SetTovarName(QString::fromStdString(fds_sold_.FieldByName("TOVAR_NAME").AsString()));
  run_modal_(*dlg_history_);
}

}  // namespace warehouse
