/*
 * Builds and runs a window with one read-only list, or two, filled by the SQL statements it is
 * given. Construction registers the datasets and lays out the grids; InitChild then sets the
 * parameters, opens the lists and applies captions and formats. A change of period or a reload
 * goes through Reopen, which repeats the reading between saving and loading the layout. The second
 * list is optional, so the code tests second_ before touching its dataset, model or grid.
 */
#include "warehouse/cafe/cafe_report_window.h"
#include "warehouse/widgets/tool_button.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "data/field.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/widgets/align_container.h"

namespace warehouse {
namespace {

constexpr int kBarHeight = 34;
// Starting height of the first list when a second one lies below it; a single list takes the whole
// panel and ignores this.
constexpr int kReportHeight = 260;

fb::Date DateOf(const QDate& date) {
  return {date.year(), date.month(), date.day()};
}

// Sums with two decimals, amounts with up to three.
void FormatNumbers(data::DataSet& dataset) {
  // Only decimal fields without a format are touched, so a format set earlier survives and
  // repeated calls change nothing. With scale 3 an amount of 1.250 shows as 1.25; at other scales
  // a sum of 12.5 shows as 12.50.
  for (int i = 0; i < dataset.FieldCount(); ++i) {
    data::Field& field = dataset.GetField(i);
    if (field.kind() == data::FieldKind::kBcd && field.display_format().empty()) {
      field.set_display_format(field.scale() == 3 ? "0.###" : "0.00");
    }
  }
}

}  // namespace

// The relation passed on has no effect, as it is looked at only when there is a second list.
TfrmCafeReport::TfrmCafeReport(QString class_name, const QString& form_name, const QString& title,
                               int doc_type, TReportList report)
    : TfrmCafeReport(std::move(class_name), form_name, title, doc_type, std::move(report), std::nullopt,
                     TSecondList::kBeside) {}

TfrmCafeReport::TfrmCafeReport(QString class_name, const QString& form_name, const QString& title,
                               int doc_type, TReportList report, TReportList second, TSecondList relation)
    : TfrmCafeReport(std::move(class_name), form_name, title, doc_type, std::move(report),
                     std::optional<TReportList>(std::move(second)), relation) {}

// fds_report_ takes its name from report_, which works because report_ is declared before it in
// the class. Reordering those members would read the name before it is set.
TfrmCafeReport::TfrmCafeReport(QString class_name, const QString& form_name, const QString& title,
                               int doc_type, TReportList report, std::optional<TReportList> second,
                               TSecondList relation)
    : common::TfrmParentChild(std::move(class_name), form_name),
      doc_type_(doc_type),
      report_(std::move(report)),
      second_(std::move(second)),
      fds_report_(report_.dataset_name) {
  setWindowTitle(title);
  fds_report_.SetSelectSql(report_.select);
  RegisterDataSet(fds_report_);
  if (second_) {
    fds_second_.set_name(second_->dataset_name);
    fds_second_.SetSelectSql(second_->select);
    // As a detail, the second list follows the current row of the first; beside it, the list
    // depends only on its own parameters.
    if (relation == TSecondList::kDetail) {
      fds_second_.SetMaster(&fds_report_);
    }
    RegisterDataSet(fds_second_);
  }
  BuildControls();
}

// Defined here, where the grid and model types are complete; the header only declares them, and
// unique_ptr needs the full type to delete.
TfrmCafeReport::~TfrmCafeReport() = default;

// The models are created here but not yet given to the grids; LoadSettings does that once the
// datasets are open.
void TfrmCafeReport::BuildControls() {
  pnl_bar_ = std::make_unique<QWidget>();
  pnl_bar_->setObjectName(QStringLiteral("pnlTop"));
  bar_ = new QHBoxLayout(pnl_bar_.get());
  bar_->setContentsMargins(4, 2, 4, 2);
  bar_->addStretch(1);
  edb_report_ = std::make_unique<gui::DataGrid>();
  edb_report_->setObjectName(QString::fromLatin1(report_.grid_name));
  edb_report_->SetReadOnly(true);
  report_model_ = std::make_unique<gui::DataSetModel>(fds_report_);
  MainPanel()->AddChild(pnl_bar_.get(), gui::Align::kTop, kBarHeight);
  if (!second_) {
    MainPanel()->AddChild(edb_report_.get(), gui::Align::kClient);
    return;
  }
  edb_second_ = std::make_unique<gui::DataGrid>();
  edb_second_->setObjectName(QString::fromLatin1(second_->grid_name));
  edb_second_->SetReadOnly(true);
  second_model_ = std::make_unique<gui::DataSetModel>(fds_second_);
  // The order of these calls sets the layout: first list, splitter, then the second list in the
  // space that is left.
  MainPanel()->AddChild(edb_report_.get(), gui::Align::kTop, kReportHeight);
  MainPanel()->AddSplitter(gui::Align::kTop);
  MainPanel()->AddChild(edb_second_.get(), gui::Align::kClient);
}

QWidget* TfrmCafeReport::AddBarButton(const char* name, const char* icon, const char* hint,
                                      std::function<void()> action) {
  QToolButton* button = NewButton(name, icon, hint, pnl_bar_.get());
  connect(button, &QToolButton::clicked, this, std::move(action));
  // Before the stretch that ends the bar.
  bar_->insertWidget(bar_->count() - 1, button);
  return button;
}

// The order matters: the base prepares the window, BeforeFirstRead may still adjust it, and
// parameters are set before the lists open. LoadSettings comes last because it needs open
// datasets.
void TfrmCafeReport::InitChild() {
  DocumentType = doc_type_;
  TfrmParentChild::InitChild();
  BeforeFirstRead();
  PrintingDS = &fds_report_;
  if (second_) {
    FilteredDS = &fds_second_;
  }
  SetParams();
  fds_report_.Open();
  // Opening the first list may already have opened its detail, so the second is opened only if it
  // is still closed.
  if (second_ && !fds_second_.Active()) {
    fds_second_.Open();
  }
  LoadSettings();
}

// A statement that names just one of the dates, or neither, is accepted; only the parameters it
// has are set.
void TfrmCafeReport::SetPeriod(data::SqlDataSet& dataset) {
  if (dataset.HasParam("START_DATE")) {
    dataset.SetParam("START_DATE", DateOf(StartDate()));
  }
  if (dataset.HasParam("STOP_DATE")) {
    dataset.SetParam("STOP_DATE", DateOf(StopDate()));
  }
}

void TfrmCafeReport::SetParams() {
  SetPeriod(fds_report_);
  if (second_) {
    SetPeriod(fds_second_);
  }
}

// The layout is saved before anything closes. The second list closes before the first, and the
// parameters change while both are closed.
void TfrmCafeReport::Reopen() {
  SaveSettings();
  if (second_) {
    fds_second_.Close();
  }
  fds_report_.Close();
  SetParams();
  fds_report_.Open();
  if (second_ && !fds_second_.Active()) {
    fds_second_.Open();
  }
  LoadSettings();
}

void TfrmCafeReport::PeriodChanged() {
  TfrmParentChild::PeriodChanged();
  // Before the first opening there is nothing to reread; InitChild will pick up the period itself.
  if (fds_report_.Active()) {
    Reopen();
  }
}

// Returns to the same position, not the same record. From position 7, a reread list of 8 rows goes
// back to 7, while one of 5 rows is left where opening put it.
void TfrmCafeReport::ReloadForm() {
  const fb::Value kept = fds_report_.Active() && !fds_report_.IsEmpty() && fds_report_.RecNo() >= 0
                             ? fb::Value(fds_report_.RecNo())
                             : fb::Value();
  Reopen();
  if (!kept.IsNull() && kept.AsInt64() < fds_report_.RecordCount()) {
    fds_report_.SetRecNo(static_cast<int>(kept.AsInt64()));
  }
}

// Runs after every reading, since captions and formats have to be applied again to the reopened
// datasets. A model is attached only once, when its grid has none and the dataset is open.
void TfrmCafeReport::LoadSettings() {
  TfrmParentChild::LoadSettings();
  common::ApplyFieldLabels(fds_report_, report_.labels);
  FormatNumbers(fds_report_);
  if (edb_report_->source_model() == nullptr && fds_report_.Active()) {
    edb_report_->SetModel(report_model_.get());
  }
  ApplyDefaultColumns(*edb_report_, report_.labels);
  if (second_) {
    common::ApplyFieldLabels(fds_second_, second_->labels);
    FormatNumbers(fds_second_);
    if (edb_second_->source_model() == nullptr && fds_second_.Active()) {
      edb_second_->SetModel(second_model_.get());
    }
    ApplyDefaultColumns(*edb_second_, second_->labels);
  }
}

// Defaults are stored under the grid names, the same ones BuildControls gives the grids as object
// names.
void TfrmCafeReport::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, report_.grid_name, report_.labels);
  if (second_) {
    common::AddFieldLabelDefaults(form_node, second_->grid_name, second_->labels);
  }
}

}  // namespace warehouse
