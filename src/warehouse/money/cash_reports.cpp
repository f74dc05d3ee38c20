/*
 * Presents reports on cash, working time, the fiscal register and repairs, most of them for a
 * period. Constructors tie stored procedure selects to grids, and InitChild binds the parameters
 * and opens the data sets through Reopen. A later change of period repeats that step, and is
 * ignored while the window's main data set is closed. In the register and repairer windows a
 * second list follows the current row of the first, so its other parameters must be in place
 * before the first is opened. The cash and repairer windows also lead on to other documents
 * through the main host.
 */
#include "warehouse/money/cash_reports.h"

#include <QComboBox>
#include <QLabel>
#include <QLocale>

#include "common/core/shop/shop_codes.h"
#include "common/core/sql/own_transaction.h"
#include "common/ui/host/main_host.h"
#include "fb/statement.h"
#include "gui/grid/data_grid.h"
#include "gui/widgets/align_container.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

// The document type under which OpenDayReport asks the host for the report of one day.
constexpr int kCashReport = 17;
// Taken from the shared list of document types, so GotoRepair follows that list if the code
// changes there.
constexpr int kRepairDocument = common::CodeOf(common::DocType::kRepair);

common::TMainHost& Main() {
  return common::MainHost();
}

// Reduces a date or a timestamp to its calendar day: 14 May at 18:40 becomes 14 May. Null or a
// value of another type gives an invalid QDate.
QDate DayOf(const fb::Value& value) {
  if (value.Is<fb::Date>()) {
    const fb::Date d = value.Get<fb::Date>();
    return QDate(d.year, d.month, d.day);
  }
  if (value.Is<fb::Timestamp>()) {
    const fb::Date d = value.Get<fb::Timestamp>().date;
    return QDate(d.year, d.month, d.day);
  }
  return {};
}

// Rows that leave out the last number get the default that TFieldLabel has for that member.
// TOTAL_SUM and DOC_DATE are also used by name, in ShowEllipsis and OpenDayReport.
constexpr common::TFieldLabel kCashLabels[] = {
    {"STORAGE_ID", "ІД складу", false, 50},
    {"STORAGE_NAME", "Склад", true, 100},
    {"CASHDESK_ID", "ІД каси", false, 50},
    {"CASHDESK_NAME", "Каса", false, 90},
    {"DOC_DATE", "Дата", true, 100},
    {"CHECK_COUNT", "К-ть чеків", true, 70},
    {"TOTAL_SUM", "Всього", false, 100},
    {"PRICE_SUM", "Виручка за день", true, 100},
    {"REDUCE_SUM", "Сума знижок", true},
    {"CASHE_SUMM", "Здано за день", true, 100},
    {"REST_SUMM", "Залишено на завтра", false},
    {"INC_MONEY", "Прихід готівки", true},
    {"OUT_MONEY", "Розхід готівки", true},
    {"INC_SUMM", "Сума в прихід.цінах", false, 100},
    {"YIELD_SUMM", "Дохід", true, 100},
    {"RCPT_CASH", "Готівкові чеки", false, 100},
    {"RCPT_CARD", "Термінал", false, 100},
    {"FISCAL_CASH", "Фіскальна готівка", false, 100},
    {"FISCAL_CARD", "Фіскальний термінал", false, 100},
};

constexpr common::TFieldLabel kTimeLabels[] = {
    {"WORKER_ID", "ІД працівника", false, 50},  {"WORKER_NAME", "Працівник", true, 180},
    {"WORKER_DATE", "Дата", true, 100},         {"TIME_START", "Початок роботи", true, 115},
    {"TIME_STOP", "Кінець роботи", true, 110},  {"TIME_TOTAL", "Всього", true, 80},
    {"HOURS_TOTAL", "Всього годин", true, 105},
};

constexpr common::TFieldLabel kCrossLabels[] = {
    {"WORKER_ID", "ІД працівника", false, 50}, {"WORKER_NAME", "Працівник", true, 180},
    {"WORKER_DATE", "Дата", true, 100},        {"TIME_OUT", "Кінець", false, 80},
    {"STR_INC", "Прийшов", true, 80},          {"STR_OUT", "Пішов", true, 70},
    {"STR_TOT", "Всього", true, 70},
};

constexpr common::TFieldLabel kEcrLabels[] = {
    {"ID", "ІД", false, 50},
    {"ECR_ID", "ІД ЕККР", true, 75},
    {"REPORT_ID", "Номер звіту", true, 110},
    {"REPORT_TS", "Час здачі звіту", true, 165},
    {"TOTAL_SUMM", "Загальна сума", true, 120},
    {"GROUP1_SUMM", "Сума по групі 1", true, 125},
    {"GROUP2_SUMM", "Сума по групі 2", true, 125},
    {"GROUP3_SUMM", "Сума по групі 3", true, 125},
    {"GROUP4_SUMM", "Сума по групі 4", true, 125},
    {"GROUP5_SUMM", "Сума по групі 5", true, 125},
};

// ID and CHECK_ID are marked false but identify the line that RemoveLine takes out, through the
// delete statement's parameters.
constexpr common::TFieldLabel kEcrLineLabels[] = {
    {"ID", "ІД позиції", false, 60},     {"CHECK_ID", "ІД чеку", false, 60},
    {"NUMBER", "Номер чеку", true, 100}, {"DOC_TIME", "Час чеку", true, 80},
    {"NAME", "Назва товару", true, 240}, {"AMOUNT", "Кількість", true},
    {"OUT_PRICE", "Ціна", true},         {"OUT_SUMM", "Сума", true, 100},
};

constexpr common::TFieldLabel kGeneralLabels[] = {
    {"REPORT_DESC", "Показник", true, 260},
    {"REPORT_VALUE", "Значення", true, 100},
};

constexpr common::TFieldLabel kProductLabels[] = {
    {"PRODUCT_CODE", "Код товару", true, 110},   {"PRODUCT_NAME", "Назва товару", true, 220},
    {"INC_SUMM", "Закуп.сума", true, 100},       {"OUT_SUMM", "Відпускна сума", true, 100},
    {"SLL_SUMM", "Сума продаж", true, 100},      {"REPAIR_ID", "ІД ремонту", false, 60},
    {"REPAIR_NUMBER", "№ квитанції", false, 80}, {"REPAIR_DEFECT", "Заявлений дефект", false, 200},
};

constexpr common::TFieldLabel kDetailLabels[] = {
    {"DETAIL_ID", "ІД компонента", false, 60},      {"DETAIL_CODE", "Код компонента", true, 110},
    {"DETAIL_NAME", "Назва компонента", true, 220}, {"DETAIL_AMOUNT", "Кількість", true, 70},
    {"INC_SUMM", "Прихід.сума", true, 100},         {"OUT_SUMM", "Відпуск.сума", true, 100},
    {"SLL_SUMM", "Сума продажу", true, 100},
};

// REPARER_ID is what the list of repairs takes from the current row, so the query must return it.
constexpr common::TFieldLabel kReparerLabels[] = {
    {"REPARER_ID", "ІД майстра", false, 60},     {"REPARER_NAME", "Майстер", true, 180},
    {"SUMM_SERVICES", "Сума послуг", true, 100}, {"SUMM_DETAILS", "Сума деталей", true, 100},
    {"SUMM_TOTAL", "Загальна сума", true, 100},
};

// These columns come from the same procedure as kProductLabels, under other captions: INC_SUMM is
// the cost of the repair here and the purchase sum there. REPAIR_ID is needed by GotoRepair.
constexpr common::TFieldLabel kReparerRepairLabels[] = {
    {"PRODUCT_CODE", "Код товару", true, 110},       {"PRODUCT_NAME", "Назва товару", true, 200},
    {"INC_SUMM", "Собівартість ремонту", true, 100}, {"OUT_SUMM", "Вартість ремонту", true, 100},
    {"SLL_SUMM", "Оплачено за ремонт", true, 100},   {"REPAIR_ID", "ІД ремонту", false, 60},
    {"REPAIR_NUMBER", "№ квитанції", true, 80},      {"REPAIR_DEFECT", "Заявлений дефект", true, 200},
};

// SummaryText looks up REPAIR_SLL_SUMM by name to add up the day's money.
constexpr common::TFieldLabel kDailyLabels[] = {
    {"TOVAR_ID", "ІД товару", false, 60},
    {"TOVAR_CODE", "Код товару", true, 110},
    {"TOVAR_NAME", "Назва товару", true, 200},
    {"TOVAR_SERIAL", "Серійний номер", true, 110},
    {"TOVAR_AMOUNT", "Кількість", false},
    {"TOVAR_OWNER", "Власник", true, 150},
    {"REPAIR_INC_SUMM", "Собівартість ремонту", false, 100},
    {"REPAIR_OUT_SUMM", "Вартість ремонту", true, 100},
    {"REPAIR_SLL_SUMM", "Оплачено за ремонт", true, 100},
    {"REPAIR_OPERATOR", "Майстер", true, 140},
    {"REPAIR_RESULT", "Результат", true, 110},
};

}  // namespace

// --- the cash of a period -----------------------------------------------------------------------------

TfrmRpCashPeriod::TfrmRpCashPeriod(QWidget* parent)
    : TfrmReportBase(window_class::kTfrmRpCashPeriod, QStringLiteral("Касовий звіт за період"), parent) {
  // NewDataSet and NewGrid return references, and the window keeps plain pointers to those objects
  // without deleting them itself.
  fds_cash_ = &NewDataSet(
      "fdsCash", "select * from get_cashreport_general(:START_DATE, :STOP_DATE, :STORAGE, :CASHDESK)");
  cash_ = &NewGrid(*fds_cash_, "egrCash", kCashLabels);
  QWidget* bar = NewBar({
      {"btnDayReport", QStringLiteral("Касовий звіт за день"), [this] { OpenDayReport(); }},
  });
  cmb_department_ = AddChoice(bar, "cmbDepartment", QStringLiteral("Відділ"), 200);
  // Qt emits activated for a choice by the user alone, so the setCurrentIndex calls in SetStorage
  // and ChooseDepartment do not start a second reread.
  connect(cmb_department_, &QComboBox::activated, this, [this](int index) { ChooseDepartment(index); });
  connect(cash_->grid.get(), &gui::DataGrid::EllipsisClicked, this, [this] { OpenDayReport(); });
  MainPanel()->AddChild(bar, gui::Align::kTop, 36);
  MainPanel()->AddChild(cash_->grid.get(), gui::Align::kClient);
  // SetStorage and PeriodChanged each bind just a part of the parameters, so the place has values
  // from the start.
  fds_cash_->SetParam("STORAGE", 0);
  fds_cash_->SetParam("CASHDESK", 0);
  FormCreate();
}

TfrmRpCashPeriod::~TfrmRpCashPeriod() = default;

// Puts the ellipsis on the TOTAL_SUM column, whose click opens the day report. Each Reopen in this
// window is followed by this call, and a new one needs it too. A grid without that column is left
// alone, since the index is then negative.
void TfrmRpCashPeriod::ShowEllipsis() {
  const int column = cash_->grid->ColumnIndex(QStringLiteral("TOTAL_SUM"));
  if (column >= 0) {
    cash_->grid->UpdateColumn(column, [](gui::GridColumn& c) { c.ellipsis = true; });
  }
}

void TfrmRpCashPeriod::InitChild() {
  DocumentType = kDocumentType;
  TfrmReportBase::InitChild();
  PrintingDS = fds_cash_;
  // The choice is filled before the first reading, which starts with storage 0 and cash desk 0.
  FillDepartmentChoice(*cmb_department_);
  Reopen(*fds_cash_, [this] {
    SetPeriodParams(*fds_cash_);
    fds_cash_->SetParam("STORAGE", 0);
    fds_cash_->SetParam("CASHDESK", 0);
  });
  ShowEllipsis();
}

void TfrmRpCashPeriod::ChooseDepartment(int index) {
  // Changes nothing after a click, when the index is already current, but ChosenDepartment reads
  // the box, so it must agree with the index passed in.
  cmb_department_->setCurrentIndex(index);
  const QPair<int, int> place = ChosenDepartment(*cmb_department_);
  // The period parameters keep the values bound earlier; the pair holds the storage first and the
  // cash desk second.
  Reopen(*fds_cash_, [&] {
    fds_cash_->SetParam("STORAGE", place.first);
    fds_cash_->SetParam("CASHDESK", place.second);
  });
  ShowEllipsis();
}

void TfrmRpCashPeriod::SetStorage(int storage_id) {
  TfrmReportBase::SetStorage(storage_id);
  for (int index = 0; index < cmb_department_->count(); ++index) {
    const auto place = cmb_department_->itemData(index).value<QPair<int, int>>();
    // Looks for the item of the storage itself, the one with cash desk 0. With items (1, 0), (1,
    // 5), (2, 0), storage 2 selects the third and storage 1 the first. A storage that is not
    // listed leaves the selection as it was.
    if (place.first == storage_id && place.second == 0) {
      cmb_department_->setCurrentIndex(index);
      break;
    }
  }
  // An open report is read again at once; a closed one just has its parameter set.
  if (fds_cash_->Active()) {
    Reopen(*fds_cash_, [&] { fds_cash_->SetParam("STORAGE", storage_id); });
    ShowEllipsis();
  } else {
    fds_cash_->SetParam("STORAGE", storage_id);
  }
}

void TfrmRpCashPeriod::PeriodChanged() {
  if (!fds_cash_->Active()) {
    return;
  }
  TfrmReportBase::PeriodChanged();
  // Storage and cash desk are not bound again, so the chosen place survives a change of period.
  Reopen(*fds_cash_, [this] { SetPeriodParams(*fds_cash_); });
  ShowEllipsis();
}

void TfrmRpCashPeriod::OpenDayReport() {
  if (!fds_cash_->Active() || fds_cash_->IsEmpty()) {
    return;
  }
  const QDate day = DayOf(fds_cash_->FieldByName("DOC_DATE").Value());
  // The same serial is given as start and stop, which makes the period a single day: the day of
  // the current row.
  Main().ShowDocument(0, kCashReport, DaySerial(day), DaySerial(day), -1);
}

// --- work times ---------------------------------------------------------------------------------------

TfrmWorkTimesReport::TfrmWorkTimesReport(QWidget* parent)
    : TfrmReportBase(window_class::kTfrmWorkTimesReport, QStringLiteral("Звіт про робочий час працівників"),
                     parent) {
  // Both procedures take the same period but neither list is the master of the other, so each has
  // to be reopened on its own.
  fds_times_ = &NewDataSet("fdsTimes", "select * from select_worktimes(:START_DATE, :STOP_DATE)");
  fds_cross_ = &NewDataSet("fdsCrossTab", "select * from select_worktimes_crosstab(:START_DATE, :STOP_DATE)");
  times_ = &NewGrid(*fds_times_, "egrTimes", kTimeLabels);
  cross_ = &NewGrid(*fds_cross_, "egrCrossTab", kCrossLabels);
  MainPanel()->AddChild(cross_->grid.get(), gui::Align::kBottom, 200);
  MainPanel()->AddSplitter(gui::Align::kBottom);
  // The client grid goes in after the bottom grid and its splitter and fills the space they leave.
  MainPanel()->AddChild(times_->grid.get(), gui::Align::kClient);
  FormCreate();
}

TfrmWorkTimesReport::~TfrmWorkTimesReport() = default;

void TfrmWorkTimesReport::InitChild() {
  DocumentType = kDocumentType;
  TfrmReportBase::InitChild();
  PrintingDS = fds_times_;
  FilteredDS = fds_cross_;
  Reopen(*fds_times_, [this] { SetPeriodParams(*fds_times_); });
  Reopen(*fds_cross_, [this] { SetPeriodParams(*fds_cross_); });
}

void TfrmWorkTimesReport::PeriodChanged() {
  // Testing one data set is enough, since InitChild opens both together.
  if (!fds_times_->Active()) {
    return;
  }
  TfrmReportBase::PeriodChanged();
  Reopen(*fds_times_, [this] { SetPeriodParams(*fds_times_); });
  Reopen(*fds_cross_, [this] { SetPeriodParams(*fds_cross_); });
}

// --- the fiscal register ------------------------------------------------------------------------------

TfrmRepECR::TfrmRepECR(QWidget* parent)
    : TfrmReportBase(window_class::kTfrmRepECR, QStringLiteral("Звіт по фіскальному реєстратору"), parent) {
  fds_reports_ = &NewDataSet("fdsReports", "select * from ecr_period_report(:START_DATE, :STOP_DATE)");
  fds_lines_ = &NewDataSet("fdsLines", "select * from ecr_report_lines(:ID)");
  // The rows come from a procedure, not from a table, so deleting a line means calling another
  // procedure. It receives the ids of the line and of its check from the current row.
  fds_lines_->SetDeleteSql("execute procedure ecr_remove_sale(:OLD_ID, :CHECK_ID, 1)");
  // Each removal is committed by itself; no other code in this window commits it.
  fds_lines_->set_auto_commit(true);
  // The :ID of the lines query comes from the current report row. That is why this window does not
  // bind or open the lines itself: moving through the reports brings up their lines.
  fds_lines_->SetMaster(fds_reports_);
  reports_ = &NewGrid(*fds_reports_, "egrReports", kEcrLabels);
  lines_ = &NewGrid(*fds_lines_, "egrLines", kEcrLineLabels);
  // The column is ignored, so the whole row of a report turns red.
  reports_->grid->SetCellStyler([this](int row, int) {
    gui::CellStyle style;
    if (Disagrees(row)) {
      style.foreground = QColor(255, 0, 0);
    }
    return style;
  });
  QWidget* bar = NewBar({
      {"btnRemoveLine", QStringLiteral("Вилучити позицію зі звіту"), [this] { RemoveLine(); }},
  });
  MainPanel()->AddChild(reports_->grid.get(), gui::Align::kTop, 260);
  MainPanel()->AddSplitter(gui::Align::kTop);
  MainPanel()->AddChild(bar, gui::Align::kBottom, 36);
  MainPanel()->AddChild(lines_->grid.get(), gui::Align::kClient);
  FormCreate();
}

TfrmRepECR::~TfrmRepECR() = default;

void TfrmRepECR::InitChild() {
  DocumentType = kDocumentType;
  DocumentName = "Звіт по фіскальному реєстратору";
  TfrmReportBase::InitChild();
  PrintingDS = fds_reports_;
  // Opening the reports is enough, because the lines follow as their detail.
  Reopen(*fds_reports_, [this] { SetPeriodParams(*fds_reports_); });
}

void TfrmRepECR::PeriodChanged() {
  if (!fds_reports_->Active()) {
    return;
  }
  TfrmReportBase::PeriodChanged();
  Reopen(*fds_reports_, [this] { SetPeriodParams(*fds_reports_); });
}

// Compares a report's total with the sum of its five groups. A total of 100.00 against groups of
// 60.00, 30.00 and 9.50 differs by 0.50, so the row is marked. A row number outside the data set
// gives false.
bool TfrmRepECR::Disagrees(int row) const {
  const data::SqlDataSet& rows = *fds_reports_;
  if (row < 0 || row >= rows.RecordCount()) {
    return false;
  }
  // A null amount counts as zero, so a report that leaves some groups empty can still agree with
  // its total.
  const auto value = [&](const char* name) {
    const fb::Value& v = rows.ValueAt(row, rows.FieldByName(name).index());
    return v.IsNull() ? 0.0 : v.AsDouble();
  };
  const double groups = value("GROUP1_SUMM") + value("GROUP2_SUMM") + value("GROUP3_SUMM") +
                        value("GROUP4_SUMM") + value("GROUP5_SUMM");
  // The amounts are doubles, whose sums are not exact: 0.1 + 0.2 is not quite 0.3. The tolerance
  // keeps such rounding from marking a row.
  return std::abs(value("TOTAL_SUMM") - groups) > 0.01;
}

void TfrmRepECR::RemoveLine() {
  if (!fds_lines_->Active() || fds_lines_->IsEmpty()) {
    return;
  }
  fds_lines_->Delete();
  // Rereading the reports after the removal brings in their current totals, on which the red
  // marking depends.
  fds_reports_->Refresh();
}

// --- repairs ------------------------------------------------------------------------------------------

TfrmRpRepairs::TfrmRpRepairs(QWidget* parent)
    : TfrmReportBase(window_class::kTfrmRpRepairs, QStringLiteral("Звіт про проведені ремонтні роботи"),
                     parent) {
  fds_general_ = &NewDataSet("fdsGeneral", "select * from get_repairreport_general(:START_DATE, :STOP_DATE)");
  // The null stands where TfrmRpReparers passes a repairer, so this list is not tied to one. The
  // statement then has the same two parameters as its neighbours, which lets Reread treat all
  // three alike.
  fds_products_ =
      &NewDataSet("fdsProducts", "select * from get_repairreport_products(:START_DATE, :STOP_DATE, null)");
  fds_details_ = &NewDataSet("fdsDetails", "select * from get_repairreport_details(:START_DATE, :STOP_DATE)");
  general_ = &NewGrid(*fds_general_, "egrGeneral", kGeneralLabels);
  products_ = &NewGrid(*fds_products_, "egrProducts", kProductLabels);
  details_ = &NewGrid(*fds_details_, "egrDetails", kDetailLabels);
  MainPanel()->AddChild(general_->grid.get(), gui::Align::kLeft, 380);
  MainPanel()->AddSplitter(gui::Align::kLeft);
  MainPanel()->AddChild(details_->grid.get(), gui::Align::kBottom, 220);
  MainPanel()->AddSplitter(gui::Align::kBottom);
  MainPanel()->AddChild(products_->grid.get(), gui::Align::kClient);
  FormCreate();
}

TfrmRpRepairs::~TfrmRpRepairs() = default;

// Used for the first opening and for each change of period. The three selects share the names
// START_DATE and STOP_DATE, so one loop serves them; a data set with further parameters would not
// fit in here.
void TfrmRpRepairs::Reread() {
  for (data::SqlDataSet* dataset : {fds_general_, fds_products_, fds_details_}) {
    Reopen(*dataset, [this, dataset] { SetPeriodParams(*dataset); });
  }
}

void TfrmRpRepairs::InitChild() {
  DocumentType = kDocumentType;
  TfrmReportBase::InitChild();
  // The three lists go to the base class in separate roles, so exchanging them would change what
  // it works with under each role.
  PrintingDS = fds_general_;
  FilteredDS = fds_products_;
  HeaderDS = fds_details_;
  Reread();
}

void TfrmRpRepairs::PeriodChanged() {
  // The general list stands for all three, since Reread opens them together.
  if (!fds_general_->Active()) {
    return;
  }
  TfrmReportBase::PeriodChanged();
  Reread();
}

TfrmRpReparers::TfrmRpReparers(QWidget* parent)
    : TfrmReportBase(window_class::kTfrmRpReparers, QStringLiteral("Звіт про проведені ремонтні роботи"),
                     parent) {
  fds_reparers_ =
      &NewDataSet("fdsReparers", "select * from get_repairreport_reparers(:START_DATE, :STOP_DATE)");
  // The repairer comes from the current row of the master, while the two dates are this data set's
  // own and must be bound by the window.
  fds_repairs_ = &NewDataSet("fdsRepairs",
                             "select * from get_repairreport_products(:START_DATE, :STOP_DATE, :REPARER_ID)");
  fds_repairs_->SetMaster(fds_reparers_);
  reparers_ = &NewGrid(*fds_reparers_, "egrReparers", kReparerLabels);
  repairs_ = &NewGrid(*fds_repairs_, "egrRepairs", kReparerRepairLabels);
  // First and last move within the repairs of the current repairer, not within the list of
  // repairers.
  QWidget* bar = NewBar({
      {"btnFirst", QStringLiteral("Перший запис"), [this] { fds_repairs_->First(); }},
      {"btnLast", QStringLiteral("Останній запис"), [this] { fds_repairs_->Last(); }},
      {"btnGotoDoc", QStringLiteral("Перейти до виділеного документу"), [this] { GotoRepair(); }},
  });
  MainPanel()->AddChild(reparers_->grid.get(), gui::Align::kTop, 200);
  MainPanel()->AddSplitter(gui::Align::kTop);
  MainPanel()->AddChild(bar, gui::Align::kBottom, 36);
  MainPanel()->AddChild(repairs_->grid.get(), gui::Align::kClient);
  FormCreate();
}

TfrmRpReparers::~TfrmRpReparers() = default;

void TfrmRpReparers::InitChild() {
  DocumentType = kDocumentType;
  TfrmReportBase::InitChild();
  // The detail list is the one given for printing here, and the repairers serve as its header.
  PrintingDS = fds_repairs_;
  HeaderDS = fds_reparers_;
  // The dates are bound without opening this list. Opening the repairers makes the detail follow
  // their current row, and by then its period has to be set.
  SetPeriodParams(*fds_repairs_);
  Reopen(*fds_reparers_, [this] { SetPeriodParams(*fds_reparers_); });
}

void TfrmRpReparers::PeriodChanged() {
  if (!fds_reparers_->Active()) {
    return;
  }
  TfrmReportBase::PeriodChanged();
  // Same order as in InitChild: if the repairers were reopened first, their repairs would be read
  // for the previous period.
  SetPeriodParams(*fds_repairs_);
  Reopen(*fds_reparers_, [this] { SetPeriodParams(*fds_reparers_); });
}

void TfrmRpReparers::GotoRepair() {
  // A repairer may have no repairs in the period, and then there is no document to go to.
  if (fds_repairs_->Active() && !fds_repairs_->IsEmpty()) {
    Main().ShowDocument(static_cast<int>(fds_repairs_->FieldByName("REPAIR_ID").AsInteger()), kRepairDocument,
                        0, 0, -1);
  }
}

TfrmRpRepairsDaily::TfrmRpRepairsDaily(QWidget* parent)
    : TfrmReportBase(window_class::kTfrmRpRepairsDaily, QStringLiteral("Денний звіт про ремонтні роботи"),
                     parent) {
  // The procedure takes one day rather than a period, and the window gives it the start date.
  fds_repairs_ =
      &NewDataSet("fdsRepairs", "select * from get_repairreport(:CACHEDESK, :STORAGE, :REPORT_DATE)");
  repairs_ = &NewGrid(*fds_repairs_, "egrRepairs", kDailyLabels);
  // The bar has no buttons and is there to hold the department choice.
  QWidget* bar = NewBar({});
  cmb_department_ = AddChoice(bar, "cmbDepartment", QStringLiteral("Виберіть відділ"), 200);
  connect(cmb_department_, &QComboBox::activated, this, [this](int index) { ChooseDepartment(index); });
  lbl_summary_ = new QLabel(QStringLiteral("Зведені результати"));
  lbl_summary_->setObjectName(QStringLiteral("lblSummary"));
  MainPanel()->AddChild(bar, gui::Align::kTop, 36);
  MainPanel()->AddChild(lbl_summary_, gui::Align::kBottom, 110);
  MainPanel()->AddChild(repairs_->grid.get(), gui::Align::kClient);
  FormCreate();
}

TfrmRpRepairsDaily::~TfrmRpRepairsDaily() = default;

void TfrmRpRepairsDaily::InitChild() {
  DocumentType = kDocumentType;
  TfrmReportBase::InitChild();
  PrintingDS = fds_repairs_;
  FillDepartmentChoice(*cmb_department_);
  // The report starts on today whatever period the base set. The data set is still closed here, so
  // PeriodChanged would return without reading; the first reading comes from ChooseDepartment
  // below.
  SetStartDate(QDate::currentDate());
  SetStopDate(QDate::currentDate());
  // The first cash desk of the first storage, when there is one.
  ChooseDepartment(cmb_department_->count() >= 3 ? 2 : -1);
}

// Called for the user's choice and for the first opening. InitChild passes -1 when the list has
// fewer than three items, which clears the selection.
void TfrmRpRepairsDaily::ChooseDepartment(int index) {
  cmb_department_->setCurrentIndex(index);
  const QPair<int, int> place = ChosenDepartment(*cmb_department_);
  Reopen(*fds_repairs_, [&] {
    fds_repairs_->SetParam("STORAGE", place.first);
    // A storage without a cash desk is passed as null: (3, 0) gives null, (3, 7) gives 7, and (0,
    // 0) stays 0. Zero and null are thus different requests to the procedure.
    fds_repairs_->SetParam("CACHEDESK",
                           place.second == 0 && place.first != 0 ? fb::Value() : fb::Value(place.second));
    fds_repairs_->SetParam("REPORT_DATE", DateParam(StartDate()));
  });
  // The text is built after the reopening because its sum is taken from the rows just read.
  lbl_summary_->setText(SummaryText());
}

void TfrmRpRepairsDaily::PeriodChanged() {
  if (!fds_repairs_->Active()) {
    return;
  }
  TfrmReportBase::PeriodChanged();
  // Storage and cash desk keep the values from the last ChooseDepartment.
  Reopen(*fds_repairs_, [this] { fds_repairs_->SetParam("REPORT_DATE", DateParam(StartDate())); });
  lbl_summary_->setText(SummaryText());
}

// Joins two sources: the counts come from a query on int_repair for the start date, and the money
// from the rows already loaded in the grid's data set. It must therefore run after that data set
// is opened.
QString TfrmRpRepairsDaily::SummaryText() {
  // Sorts the day's repairs into three groups that do not overlap: successful with a non-zero
  // price, successful with a zero price, and unsuccessful. A successful repair with a null price
  // falls into none of them. The cast drops the time, so any hour of the day matches, and coalesce
  // turns the null sum of a day without repairs into 0.
  fb::Statement counts(
      Main().ftrRead(),
      "select coalesce(sum(iif(success = 1 and sll_price <> 0, 1, 0)), 0), "
      "coalesce(sum(iif(success = 1 and sll_price = 0, 1, 0)), 0), "
      "coalesce(sum(iif(success = 0, 1, 0)), 0) from int_repair where commited = 1 and deleted = 0 "
      "and cast(out_repair_time as date) = :DAY");
  counts.SetParam("DAY", DateParam(StartDate()));
  counts.Execute();
  // An aggregate without grouping returns exactly one row even if nothing matches, so the result
  // of the fetch is not tested.
  counts.Fetch();
  const qint64 paid = counts.Get(0).AsInt64();
  const qint64 free = counts.Get(1).AsInt64();
  const qint64 rejected = counts.Get(2).AsInt64();
  double sum = 0;
  const int column = fds_repairs_->FieldByName("REPAIR_SLL_SUMM").index();
  // Rows are read by number. A repair with no payment recorded adds nothing to the sum.
  for (int row = 0; row < fds_repairs_->RecordCount(); ++row) {
    const fb::Value& value = fds_repairs_->ValueAt(row, column);
    sum += value.IsNull() ? 0 : value.AsDouble();
  }
  // The number handed out is the sum of the three groups: 5 paid, 2 free and 1 rejected give 8.
  // The money is rounded to two decimals here, in the format of the default locale.
  return QStringLiteral("Всього за день оплачено телефонів:\t%1\r\n").arg(paid) +
         QStringLiteral("Безкоштовно видано телефонів за день:\t%1\r\n").arg(free) +
         QStringLiteral("Всього за день відхилено телефонів:\t%1\r\n").arg(rejected) +
         QStringLiteral("Всього за день видано телефонів:\t%1\r\n").arg(paid + free + rejected) +
         QStringLiteral("Сума за день:\t\t\t\t%1 грн.").arg(QLocale().toString(sum, 'f', 2));
}

}  // namespace warehouse
