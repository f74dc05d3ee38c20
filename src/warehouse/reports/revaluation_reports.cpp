/*
 * Two report windows built on TfrmReportBase. The revaluation window reads its rows as soon as it
 * is initialised and again when the storage or the period changes, and opens history dialogs for
 * the current row. The financial results window reads nothing until the user asks for it, because
 * the query can take long, and then leads from a result line to the document window behind it.
 * Both hand their parameters to Reopen, which keeps the grid layout between reads.
 */
#include "warehouse/reports/revaluation_reports.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>

#include "base/time/date_serial.h"
#include "common/ui/goods/goods_history_dialog.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/host/main_host.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/widgets/align_container.h"
#include "warehouse/documents/price_history_dialog.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

common::TMainHost& Main() {
  return common::MainHost();
}

// NewGrid keeps a view of this array and reads it at each LoadSettings, so it must stay at static
// lifetime.
constexpr common::TFieldLabel kOffsetLabels[] = {
    {"ORD_NUMBER", "№ п/п", true, 50},      {"D_DATE", "Дата", true, 160},
    {"T_CODE", "Код товару", true, 110},    {"T_NAME", "Назва товару", true, 240},
    {"T_AMOUNT", "Кількість", true},        {"T_TOTAMNT", "Заг.к-ть", false},
    {"T_SUPPRICE", "Дооцінка", false, 100}, {"D_CAGENT", "Постачальник", true, 140},
    {"T_OUTP", "Нова ціна", true},          {"TH_OUT", "Стара ціна", true},
    {"T_INCP", "Нова вартість", false},     {"TH_INC", "Стара вартість", false},
};

constexpr common::TFieldLabel kResultLabels[] = {
    {"RES", "Показник", true, 320},      {"SUMM", "Сума", true, 110}, {"DOC_TYPE", "Тип звіту", false, 60},
    {"STORAGE_ID", "Відділ", false, 60}, {"NAME", "Звіт", true, 260},
};

}  // namespace

// --- the revaluations ---------------------------------------------------------------------------------

TfrmRpPriceOffset::TfrmRpPriceOffset(QWidget* parent)
    : TfrmReportBase(window_class::kTfrmRpPriceOffset, QStringLiteral("Звіт по дооцінці товару"), parent) {
  fds_offsets_ =
      &NewDataSet("fdsOffsets", "select * from get_price_offsets(:START_DATE, :STOP_DATE, :STORAGE)");
  offsets_ = &NewGrid(*fds_offsets_, "egrOffsets", kOffsetLabels);
  QWidget* bar = NewBar({
      {"btnGoodsHistory", QStringLiteral("Історія руху товару"), [this] { ShowGoodsHistory(); }},
      {"btnPriceHistory", QStringLiteral("Історія зміни цін"), [this] { ShowPriceHistory(); }},
  });
  cmb_storage_ = AddChoice(bar, "cmbStorage", QStringLiteral("Склад"), 160);
  // `activated` comes from the user's choice alone, so filling the list and setting the index in
  // InitChild do not start a read.
  connect(cmb_storage_, &QComboBox::activated, this, [this](int index) { ChooseStorage(index); });
  MainPanel()->AddChild(bar, gui::Align::kTop, 36);
  MainPanel()->AddChild(offsets_->grid.get(), gui::Align::kClient);
  // Comes last, when the dataset, grid and bar exist and are placed in the panel.
  FormCreate();
}

TfrmRpPriceOffset::~TfrmRpPriceOffset() = default;

// The one place that sets all three parameters. ChooseStorage and PeriodChanged later set just
// their own and rely on the values given here, so a new parameter of the query has to be set here
// too.
void TfrmRpPriceOffset::InitChild() {
  DocumentType = kDocumentType;
  TfrmReportBase::InitChild();
  PrintingDS = fds_offsets_;
  // One storage at a time: there is no entry for all of them.
  FillStorageChoice(*cmb_storage_, QString(), true, false);
  // With no storages the index is -1, ChosenId gives 0, and the query runs with STORAGE 0.
  cmb_storage_->setCurrentIndex(cmb_storage_->count() > 0 ? 0 : -1);
  Reopen(*fds_offsets_, [this] {
    SetPeriodParams(*fds_offsets_);
    fds_offsets_->SetParam("STORAGE", ChosenId(*cmb_storage_));
  });
}

void TfrmRpPriceOffset::ChooseStorage(int index) {
  // Changes nothing after a click, when the box already stands at this index; it matters when the
  // method is called from code.
  cmb_storage_->setCurrentIndex(index);
  Reopen(*fds_offsets_, [this] { fds_offsets_->SetParam("STORAGE", ChosenId(*cmb_storage_)); });
}

void TfrmRpPriceOffset::PeriodChanged() {
  // A period change before the first read needs no action, since InitChild takes the dates that
  // hold when it runs.
  if (!fds_offsets_->Active()) {
    return;
  }
  TfrmReportBase::PeriodChanged();
  Reopen(*fds_offsets_, [this] { SetPeriodParams(*fds_offsets_); });
}

// The report row carries the goods' code, while the history dialog wants the goods id. The id
// comes from the newest undeleted delivery line with that code, the one with the highest id. If
// there is no such line, or it has no goods id, the action ends with a message.
void TfrmRpPriceOffset::ShowGoodsHistory() {
  if (!fds_offsets_->Active() || fds_offsets_->IsEmpty()) {
    return;
  }
  fb::Statement goods(Main().ftrRead(),
                      "select first 1 tovar_id from inc_deliverybody where int_ean13 = :CODE and deleted = 0 "
                      "order by id desc");
  goods.SetParam("CODE", fds_offsets_->FieldByName("T_CODE").Value());
  goods.Execute();
  if (!goods.Fetch() || goods.IsNull(0)) {
    RefuseReport(QStringLiteral("Товар з кодом ") +
                 QString::fromStdString(fds_offsets_->FieldByName("T_CODE").AsString()) +
                 QStringLiteral(" не надходив прихідними накладними."));
  }
  auto& history = common::SharedDialog<common::TdlgTovarHistory>(this);
  history.SetTovarName(QString::fromStdString(fds_offsets_->FieldByName("T_NAME").AsString()));
  history.SetTovarID(static_cast<int>(goods.Get(0).AsInt64()));
  history.exec();
}

// Needs no lookup, unlike ShowGoodsHistory, because this dialog takes the code itself.
void TfrmRpPriceOffset::ShowPriceHistory() {
  if (!fds_offsets_->Active() || fds_offsets_->IsEmpty()) {
    return;
  }
  auto& prices = common::SharedDialog<TdlgPriceHistory>(this);
  prices.SetTovarName(QString::fromStdString(fds_offsets_->FieldByName("T_NAME").AsString()));
  prices.SetTovarCode(QString::fromStdString(fds_offsets_->FieldByName("T_CODE").AsString()));
  prices.exec();
}

// --- the financial results ----------------------------------------------------------------------------

TfrmRpSaleReport::TfrmRpSaleReport(QWidget* parent)
    : TfrmReportBase(window_class::kTfrmRpSaleReport, QStringLiteral("Звіт по фінансових результатах"),
                     parent) {
  // The left join keeps result lines whose doc_type is null or has no entry in r_doctypes; their
  // NAME is then null.
  fds_results_ =
      &NewDataSet("fdsResults",
                  "select r.res, r.summ, r.doc_type, r.storage_id, d.name from "
                  "getinfo_by_sales_general(:START_TS, :STOP_TS) r left join r_doctypes d on d.id = "
                  "r.doc_type");
  results_ = &NewGrid(*fds_results_, "egrResults", kResultLabels);
  // The lines are different figures: their sum means nothing.
  results_->grid->SetSumExclusions(
      {QStringLiteral("SUMM"), QStringLiteral("DOC_TYPE"), QStringLiteral("STORAGE_ID")});
  QWidget* bar = NewBar({
      {"btnBuild", QStringLiteral("Сформувати звіт"), [this] { BuildReport(); }},
      {"btnPeriod", QStringLiteral("Період…"), [this] { CorrectPeriod(); }},
      {"btnOpen", QStringLiteral("Перейти до звіту"), [this] { OpenCurrentReport(); }},
  });
  lbl_info_ = AddLabel(bar, "lblInfo");
  // The ellipsis button, a double click and the bar's button all lead to OpenCurrentReport, which
  // does its own checks of the row.
  connect(results_->grid.get(), &gui::DataGrid::EllipsisClicked, this, [this] { OpenCurrentReport(); });
  connect(results_->grid.get(), &gui::DataGrid::DoubleClicked, this, [this] { OpenCurrentReport(); });
  MainPanel()->AddChild(bar, gui::Align::kTop, 36);
  MainPanel()->AddChild(results_->grid.get(), gui::Align::kClient);
  FormCreate();
}

TfrmRpSaleReport::~TfrmRpSaleReport() = default;

// Does not call Reopen, so the grid stays empty until BuildReport runs.
void TfrmRpSaleReport::InitChild() {
  DocumentType = kDocumentType;
  TfrmReportBase::InitChild();
  PrintingDS = fds_results_;
}

// Returns false only when the user declines a long period; the rows shown before then stay as they
// are. A true result means the dataset has been read again.
bool TfrmRpSaleReport::BuildReport() {
  // daysTo leaves out one end: 1 to 31 March counts as 30 days. A count equal to the limit passes
  // without the question.
  if (StartDate().daysTo(StopDate()) > kLongPeriodDays) {
    gui::Question question;
    question.kind = gui::MessageKind::kWarning;
    question.buttons = gui::Buttons::kYesNo;
    question.text = QStringLiteral(
        "Формування звіту за такий великий період триватиме довше аніж звичайно.\r\nВи справді хочере "
        "проглянути звіт за обраний період?");
    if (gui::CurrentPrompter().Ask(question) != gui::Answer::kYes) {
      return false;
    }
  }
  lbl_info_->setText(QStringLiteral("Зачекайте, будь ласка, - формування звіту займає деякий час."));
  QElapsedTimer elapsed;
  elapsed.start();
  // Lets the window paint the waiting text now, because Reopen then keeps this thread busy until
  // the rows are in.
  QCoreApplication::processEvents();
  Reopen(*fds_results_, [this] {
    const QDate start = StartDate();
    // The bounds are midnights, so the end moves one day on to take in the whole last day: 1 to 31
    // March becomes 1 March 00:00 to 1 April 00:00.
    const QDate stop = StopDate().addDays(1);
    fds_results_->SetParam("START_TS",
                           fb::Value(fb::Timestamp{fb::Date{start.year(), start.month(), start.day()}, {}}));
    fds_results_->SetParam("STOP_TS",
                           fb::Value(fb::Timestamp{fb::Date{stop.year(), stop.month(), stop.day()}, {}}));
  });
  // Follows Reopen, which has just set up the columns anew. ColumnIndex is checked so that a grid
  // without NAME is left alone.
  const int column = results_->grid->ColumnIndex(QStringLiteral("NAME"));
  if (column >= 0) {
    results_->grid->UpdateColumn(column, [](gui::GridColumn& c) { c.ellipsis = true; });
  }
  lbl_info_->setText(QStringLiteral("Формування звіту зайняло ") +
                     QString::number(std::lround(elapsed.elapsed() / 1000.0)) + QStringLiteral(" секунд."));
  return true;
}

void TfrmRpSaleReport::OpenCurrentReport() {
  if (!fds_results_->Active() || fds_results_->IsEmpty()) {
    return;
  }
  const data::Field& type = fds_results_->FieldByName("DOC_TYPE");
  const data::Field& storage = fds_results_->FieldByName("STORAGE_ID");
  // A line without a document type has no window to lead to, so the click does nothing.
  if (type.IsNull()) {
    return;
  }
  // The last day is passed as it is, without the extra day BuildReport adds for its timestamps. A
  // line without a storage passes -1, which keeps it apart from an id of 0.
  Main().ShowDocument(0, static_cast<int>(type.AsInteger()), DaySerial(StartDate()), DaySerial(StopDate()),
                      storage.IsNull() ? -1 : static_cast<int>(storage.AsInteger()));
}

}  // namespace warehouse
