/*
 * Builds the café's report windows on the shared TfrmCafeReport: production, one café day, a
 * period summary and the waiters' work. The constructors hand the base a title, a document type
 * and one or two lists (dataset name, grid name, select and column labels), and end with
 * FormCreate. The production and day windows also bind parameters of their own in SetParams. The
 * day window works out its takings and shift state again after a reload or a change of period, and
 * passes the takings to the cash hand-over that must come before the shift is closed.
 */
#include "warehouse/cafe/cafe_reports.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "common/ui/host/main_host.h"
#include "data/mem_tree.h"
#include "gui/grid/data_grid.h"
#include "warehouse/cafe/cafe_store.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

using common::TFieldLabel;

// The names here and in kRawLabels must match the columns ProductionList selects. Both kinds of
// report select the same five, so the two tables differ in captions and in how PROD_CODE is set
// up.
constexpr TFieldLabel kProductLabels[] = {
    {"PROD_CODE", "Код товару", false},       {"PROD_NAME", "Назва товару", true, 260},
    {"PROD_AMOUNT", "Кількість", true, 90},   {"PROD_INCPRICE", "Собівартість", true, 100},
    {"PROD_OUTPRICE", "Вартість", true, 100},
};
constexpr TFieldLabel kRawLabels[] = {
    {"PROD_CODE", "Код сировини", true, 120}, {"PROD_NAME", "Назва", true, 260},
    {"PROD_AMOUNT", "Кількість", true, 90},   {"PROD_INCPRICE", "Собівартість", true, 100},
    {"PROD_OUTPRICE", "Ціна", true, 100},
};
constexpr TFieldLabel kDayLabels[] = {
    {"OUT_STR", "Показник", true, 300},
    {"OUT_AMN", "Кількість", true, 90},
    {"OUT_MON", "Ціна", true, 100},
};
constexpr TFieldLabel kSummaryLabels[] = {
    {"OUT_STR", "Параметр", true, 300},
    {"OUT_AMN", "Кількість", true, 90},
    {"OUT_VAL", "Сума", true, 100},
};
// The names must match the select of fdsDays in TfrmRpCaffeGen. Groups 2 to 5 carry false here but
// are still selected, so their values are in the dataset.
constexpr TFieldLabel kDaysLabels[] = {
    {"OUT_DATE", "Дата", true, 90},
    {"OUT_ORDERS", "Сума по чеках", true, 100},
    {"OUT_BAR", "В т.ч. по бару", true, 100},
    {"INC_GROUP1", "Кава, вартість", true, 100},
    {"OUT_GROUP1", "Кава, виручка", true, 100},
    {"INC_GROUP2", "Торти, вартість", false},
    {"OUT_GROUP2", "Торти, виручка", false},
    {"INC_GROUP3", "Млинці, вартість", false},
    {"OUT_GROUP3", "Млинці, виручка", false},
    {"INC_GROUP4", "Десерти, вартість", false},
    {"OUT_GROUP4", "Десерти, виручка", false},
    {"INC_GROUP5", "Алкоголь, вартість", false},
    {"OUT_GROUP5", "Алкоголь, виручка", false},
    {"OUT_COSTS", "Загальні витрати", true, 100},
    {"OUT_RECEIVED", "Здано виручки", true, 100},
};
constexpr TFieldLabel kWaiterLabels[] = {
    {"WAITER_ID", "ІД офіціанта", false},        {"WAITER_NAME", "Офіціант", true, 200},
    {"ORDERS_COUNT", "Всього чеків", true, 90},  {"ORDERS_CLOSED", "З них оплачено", true, 90},
    {"ORDERS_SUMM", "Сума по чеках", true, 100}, {"ORDERS_REDUCE", "Сума знижок", true, 100},
};
// TABLE_NAME and WAITER_NAME are not columns of cbr_order_head: the select of fdsChecks makes them
// through left joins, so an order with no matching place is still listed, with a null name. A null
// surname is replaced by '' there, because in SQL joining text with null gives null.
constexpr TFieldLabel kWaiterCheckLabels[] = {
    {"ID", "ІД", false},
    {"CLIENT_ID", "ІД клієнта", false},
    {"TABLE_ID", "ІД столика", false},
    {"TABLE_NAME", "Столик", true, 80},
    {"ORDER_NUMBER", "Номер замовлення", true, 80},
    {"ORDER_TIME", "Час замовлення", true, 130},
    {"ORDER_DONE", "Час виконання", false},
    {"ORDER_PAYED", "Час розрахунку", true, 130},
    {"ORDER_NOTE", "Примітка", true, 160},
    {"ORDER_STATE", "Стан замовлення", false},
    {"INC_SUMM", "Собівартість", false},
    {"OUT_SUMM", "Сума", true, 90},
    {"SLL_SUMM", "Оплачено", true, 90},
    {"WAITER_NAME", "Офіціант", false},
};

// An invalid QDate gives 0 for the year, month and day, so callers must pass a valid date.
fb::Date DateOf(const QDate& date) {
  return {date.year(), date.month(), date.day()};
}

// The two procedures take the same parameters and return the same columns, so the kind picks just
// the procedure name and the labels. The spans point at constexpr tables of static lifetime, so
// they stay valid after the return. MAS_OID is bound in TfrmRpProduction::SetParams.
TReportList ProductionList(TfrmRpProduction::TKind kind) {
  const bool products = kind == TfrmRpProduction::TKind::kProducts;
  return {"fdsReport", "edbReport",
          std::string("select PROD_CODE, PROD_NAME, PROD_AMOUNT, PROD_INCPRICE, PROD_OUTPRICE from ") +
              (products ? "cbr_report_product" : "cbr_report_components") +
              "(:START_DATE, :STOP_DATE, :MAS_OID)",
          products ? std::span<const TFieldLabel>(kProductLabels) : std::span<const TFieldLabel>(kRawLabels)};
}

}  // namespace

// --- production ------------------------------------------------------------------------------

TfrmRpProduction::TfrmRpProduction(TKind kind)
    : TfrmCafeReport(
          kind == TKind::kProducts ? QLatin1String(window_class::kTfrmRpProduce)
                                   : QLatin1String(window_class::kTfrmRpProduceRaw),
          kind == TKind::kProducts ? QStringLiteral("frmRpProduce") : QStringLiteral("frmRpProduceRaw"),
          kind == TKind::kProducts ? QStringLiteral("Звіт по виробництву: виготовлена продукція")
                                   : QStringLiteral("Звіт по виробництву: затрачена сировина"),
          kind == TKind::kProducts ? kProductsType : kRawMaterialsType, ProductionList(kind)),
      kind_(kind) {
  // The button is there before the report is opened, so the handler checks that the dataset is
  // active.
  AddBarButton("btnFirst", "go-first", "Перший запис", [this] {
    if (fdsReport().Active()) {
      fdsReport().First();
    }
  });
  AddBarButton("btnLast", "go-last", "Останній запис", [this] {
    if (fdsReport().Active()) {
      fdsReport().Last();
    }
  });
  // Called here and not in the base constructor, so that virtual calls made from it reach this
  // class's overrides and find kind_ set.
  FormCreate();
}

// The listener is added after the base call, so group moves made during the base's own set-up do
// not reopen the report through it.
void TfrmRpProduction::InitChild() {
  TfrmCafeReport::InitChild();
  // The report follows the group chosen in the tree.
  mteGroupTree().AddListener([this](const data::DataEvent& event) {
    // A move in the tree while the report is closed is ignored.
    if (event.kind == data::DataEvent::Kind::kCurrentChanged && fdsReport().Active()) {
      Reopen();
    }
  });
}

// Adds the chosen group to what the base binds. With OID 17 in the current tree row MAS_OID
// becomes 17; with a closed or empty tree, no current row or a null OID it becomes 0.
void TfrmRpProduction::SetParams() {
  TfrmCafeReport::SetParams();
  const data::MemTree& tree = mteGroupTree();
  const data::Field* oid = tree.Active() ? tree.FindField("OID") : nullptr;
  // The order matters: the null check on oid comes first, and the field's value is looked at after
  // the tree is known to have a current row.
  const bool chosen = oid != nullptr && !tree.IsEmpty() && tree.RecNo() >= 0 && !oid->IsNull();
  fdsReport().SetParam("MAS_OID", chosen ? static_cast<int>(oid->AsInteger()) : 0);
}

// For the raw materials a reload request does nothing; that report is read again through Reopen
// when the group changes.
void TfrmRpProduction::ReloadForm() {
  if (kind_ == TKind::kProducts) {
    TfrmCafeReport::ReloadForm();
  }
}

// --- café day --------------------------------------------------------------------------------

TfrmRpCaffeeDay::TfrmRpCaffeeDay(TCafeServices services)
    : TfrmCafeReport(
          QLatin1String(window_class::kTfrmRpCaffeeDay), QStringLiteral("frmRpCaffeeDay"),
          QStringLiteral("Звіт по кав'ярні за день"), kDocumentType,
          {"fdsReport", "edbReport",
           "select OUT_STR, OUT_AMN, OUT_MON from cbr_get_dailyreport_general(:REPORT_DATE, :CAFFEE_ID)",
           kDayLabels}),
      services_(std::move(services)) {
  // The label and the warning button must exist before InitChild runs, because its AfterRead uses
  // both pointers without a null check.
  lbl_status_ = new QLabel(QStringLiteral("Статус зміни"));
  lbl_status_->setObjectName(QStringLiteral("lblStatus"));
  QFont bold = lbl_status_->font();
  bold.setBold(true);
  lbl_status_->setFont(bold);
  Bar()->insertWidget(0, lbl_status_);
  AddBarButton("btnClose", "system-log-out", "Закрити зміну", [this] { CloseShift(); });
  // The cast is unchecked and relies on AddBarButton making a QToolButton.
  btn_warn_checks_ = static_cast<QToolButton*>(
      AddBarButton("btnWarnChecks", "dialog-warning", "Тривожні чеки", [this] { ShowWarnChecks(); }));
  FormCreate();
}

void TfrmRpCaffeeDay::InitChild() {
  TfrmCafeReport::InitChild();
  AfterRead();
}

void TfrmRpCaffeeDay::BeforeFirstRead() {
  SetStartDate(QDate::currentDate());
}

// The base is not called: this select has no period, just one day and one café, so StartDate alone
// decides the day.
void TfrmRpCaffeeDay::SetParams() {
  fdsReport().SetParam("REPORT_DATE", DateOf(StartDate()));
  fdsReport().SetParam("CAFFEE_ID", Host()->StorageID());
}

// Must run after the report's rows have been read, since the takings come from them. The takings
// are OUT_MON of the first row, so the procedure has to return that indicator first: rows of
// 1520.50 and 300 give 1520.50. A closed or empty report, or a null sum, gives 0, so an earlier
// day's sum is not left behind.
void TfrmRpCaffeeDay::AfterRead() {
  data::SqlDataSet& report = fdsReport();
  day_summ_ = 0;
  if (report.Active() && !report.IsEmpty()) {
    // Row 0 is read by number, so the row the user stands on plays no part.
    const fb::Value& first = report.ValueAt(0, report.FieldByName("OUT_MON").index());
    day_summ_ = first.IsNull() ? 0.0 : first.AsDouble();
  }
  ShowShiftStatus();
  // Enabled from a count of at least one; the count is taken afresh from the database for the day
  // shown.
  btn_warn_checks_->setEnabled(TCafeStore(Host()->fdbMain()).UnderpricedOrders(DateOf(StartDate())) > 0);
}

// The base goes first, so that AfterRead sees the rows of the new day. ReloadForm keeps the same
// order.
void TfrmRpCaffeeDay::PeriodChanged() {
  TfrmCafeReport::PeriodChanged();
  AfterRead();
}

void TfrmRpCaffeeDay::ReloadForm() {
  TfrmCafeReport::ReloadForm();
  AfterRead();
}

// Closed here means that a cash hand-over with an amount is stored for this storage and day. The
// answer is asked from the database at each call, not kept in the window.
void TfrmRpCaffeeDay::ShowShiftStatus() {
  const bool closed = TCafeStore(Host()->fdbMain()).DayHandedOver(Host()->StorageID(), DateOf(StartDate()));
  lbl_status_->setText(closed ? QStringLiteral("Зміну закрито") : QStringLiteral("Зміна не закрита"));
  lbl_status_->setStyleSheet(closed ? QStringLiteral("color: black") : QStringLiteral("color: red"));
}

// The cash is handed over first and the orders are booked after it. A cancelled dialog or rights
// of 0 leave the day untouched; rights of 1 or more go on to CloseDay.
void TfrmRpCaffeeDay::CloseShift() {
  if (!services_.hand_over) {
    return;
  }
  const std::optional<int> rights = services_.hand_over(day_summ_, StartDate());
  if (!rights || *rights <= 0) {
    return;
  }
  TCafeStore(Host()->fdbMain()).CloseDay(fb::Date(DateOf(StartDate())), Host()->StorageID());
  // The label is read back from the database, so it shows what is stored there and not merely that
  // the button was pressed.
  ShowShiftStatus();
}

void TfrmRpCaffeeDay::ShowWarnChecks() {
  if (services_.warning_checks) {
    services_.warning_checks(StartDate());
  }
}

// --- summary and waiters ---------------------------------------------------------------------

TfrmRpCaffeGen::TfrmRpCaffeGen()
    : TfrmCafeReport(QLatin1String(window_class::kTfrmRpCaffeGen), QStringLiteral("frmRpCaffeGen"),
                     QStringLiteral("Зведений звіт по кав'ярні за період"), kDocumentType,
                     {"fdsReport", "edbReport",
                      "select OUT_STR, OUT_AMN, OUT_VAL from cbr_get_general_report(:START_DATE, :STOP_DATE)",
                      kSummaryLabels},
                     {"fdsDays", "edbDays",
                      "select OUT_DATE, OUT_ORDERS, OUT_BAR, INC_GROUP1, OUT_GROUP1, INC_GROUP2, OUT_GROUP2, "
                      "INC_GROUP3, "
                      "OUT_GROUP3, INC_GROUP4, OUT_GROUP4, INC_GROUP5, OUT_GROUP5, OUT_COSTS, OUT_RECEIVED "
                      "from cbr_get_dailyreport_period(:START_DATE, :STOP_DATE)",
                      kDaysLabels},
                     TSecondList::kBeside) {
  // Both lists use just :START_DATE and :STOP_DATE, so this class needs no SetParams of its own.
  FormCreate();
}

TfrmRepWaiters::TfrmRepWaiters()
    : TfrmCafeReport(
          QLatin1String(window_class::kTfrmRepWaiters), QStringLiteral("frmRepWaiters"),
          QStringLiteral("Звіт по роботі офіціантів"), kDocumentType,
          {"fdsReport", "edbReport",
           "select WAITER_ID, WAITER_NAME, ORDERS_COUNT, ORDERS_CLOSED, ORDERS_SUMM, ORDERS_REDUCE "
           "from cbr_report_waiters(:START_DATE, :STOP_DATE)",
           kWaiterLabels},
          // Parameters named after the waiters' fields: :WAITER_ID is the current waiter's.
          {"fdsChecks", "edbChecks",
           "select o.ID, o.CLIENT_ID, o.TABLE_ID, p.place_name as TABLE_NAME, o.ORDER_NUMBER, o.ORDER_TIME, "
           "o.ORDER_DONE, o.ORDER_PAYED, o.ORDER_NOTE, o.ORDER_STATE, o.INC_SUMM, o.OUT_SUMM, o.SLL_SUMM, "
           "w.name || ' ' || coalesce(w.surname, '') as WAITER_NAME "
           "from cbr_order_head o left join r_workers w on w.id = o.waiter_id "
           "left join cbr_places p on p.id = o.table_id "
           "where o.waiter_id = :WAITER_ID and o.deleted = 0 and o.shift_date between :START_DATE and "
           ":STOP_DATE "
           "order by o.order_time desc",
           kWaiterCheckLabels},
          TSecondList::kDetail) {
  FormCreate();
}

}  // namespace warehouse
