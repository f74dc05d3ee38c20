/*
 * Shows two read-only grids, the containers to choose from and the bar's report, each in a dialog
 * that owns its dataset, model and grid. The constructors set the SQL and register the dataset,
 * but the query runs in FormShow, which then applies the labels and columns. The container list is
 * opened once and keeps its rows, while the report is closed and opened again at each showing. A
 * caller takes the chosen container from ContainerID.
 */
#include "bar/day_dialogs.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "bar/window_classes.h"
#include "common/core/shop/field_labels.h"
#include "common/ui/host/main_host.h"
#include "data/field.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"

namespace bar {
namespace {

constexpr common::TFieldLabel kContainerLabels[] = {
    {"T_CONTAINER", "ІД контейнера", false},
    {"NAME", "Назва", true, 320},
};
constexpr common::TFieldLabel kReportLabels[] = {
    {"OUT_STR", "Позиція", true, 360},
    {"OUT_AMN", "Кількість", true, 100},
    {"OUT_MON", "Сума", true, 120},
};

}  // namespace

TdlgContainers::TdlgContainers(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgContainers), QStringLiteral("dlgContainers"),
                            parent),
      model_(std::make_unique<gui::DataSetModel>(fds_containers_)),
      edb_containers_(std::make_unique<gui::DataGrid>()) {
  setWindowTitle(QStringLiteral("Виберіть контейнер"));
  // The left join keeps a container whose goods row is not found; its NAME is then null.
  fds_containers_.SetSelectSql(
      "select t_container, cast(name as varchar(256)) as NAME from cbr_containers "
      "left join r_tovar t on t.id = t_container");
  RegisterDataSet(fds_containers_);
  edb_containers_->setObjectName(QStringLiteral("edbContainers"));
  edb_containers_->SetReadOnly(true);
  // The layout makes the dialog the grid's Qt parent, though a unique_ptr owns it. That is sound
  // because members are destroyed before the QWidget base deletes its children, and a deleted grid
  // has by then left the child list.
  ContentLayout()->addWidget(edb_containers_.get(), 1);
  resize(480, 360);
  FormCreate();
}

// Defined here because the unique_ptr members need the complete grid and model types, which the
// header only declares.
TdlgContainers::~TdlgContainers() = default;

void TdlgContainers::FormShow() {
  TfrmParentDlg::FormShow();
  // A second showing skips all of this, so the rows are not read again.
  if (!fds_containers_.Active()) {
    fds_containers_.Open();
    common::ApplyFieldLabels(fds_containers_, kContainerLabels);
    edb_containers_->SetModel(model_.get());
    LoadSettings();
    ApplyDefaultColumns(*edb_containers_, kContainerLabels);
  }
}

// Gives 0 for a closed or empty dataset, a missing field or a null value, so a caller has one case
// to test.
int TdlgContainers::ContainerID() const {
  const data::Field* field = fds_containers_.Active() && !fds_containers_.IsEmpty()
                                 ? fds_containers_.FindField("T_CONTAINER")
                                 : nullptr;
  return field == nullptr || field->IsNull() ? 0 : static_cast<int>(field->AsInteger());
}

TdlgBarDailyReport::TdlgBarDailyReport(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgBarDailyReport),
                            QStringLiteral("dlgBarDailyReport"), parent),
      model_(std::make_unique<gui::DataSetModel>(fds_report_)),
      edb_report_(std::make_unique<gui::DataGrid>()) {
  setWindowTitle(QStringLiteral("Звіт по барі за зміну"));
  // The report of the day being worked: the latest cash day, not the day the program started on.
  fds_report_.SetSelectSql(
      "select OUT_STR, OUT_AMN, OUT_MON from cbr_get_dailyreport_general(:REPORT_DATE, :CAFFEE_ID)");
  RegisterDataSet(fds_report_);
  edb_report_->setObjectName(QStringLiteral("edbReport"));
  edb_report_->SetReadOnly(true);
  ContentLayout()->addWidget(edb_report_.get(), 1);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // The available size leaves out the taskbar: 1920 by 1040 gives a dialog of 1536 by 832.
    const QSize size = screen->availableSize();
    resize(qRound(size.width() * 0.8), qRound(size.height() * 0.8));
  }
  FormCreate();
}

TdlgBarDailyReport::~TdlgBarDailyReport() = default;

void TdlgBarDailyReport::FormShow() {
  TfrmParentDlg::FormShow();
  // Closed first, so that Open runs the query anew with the parameters set below.
  fds_report_.Close();
  // A null date leaves the choice of the day to the stored procedure.
  fds_report_.SetParam("REPORT_DATE", fb::Value());
  fds_report_.SetParam("CAFFEE_ID", Host()->StorageID());
  fds_report_.Open();
  common::ApplyFieldLabels(fds_report_, kReportLabels);
  // Counts are whole; a weight sold keeps its grams.
  fds_report_.FieldByName("OUT_AMN").set_display_format("0.###");
  fds_report_.FieldByName("OUT_MON").set_display_format("0.00");
  // The model stays attached between showings, so it is set just once.
  if (edb_report_->source_model() == nullptr) {
    edb_report_->SetModel(model_.get());
  }
  LoadSettings();
  ApplyDefaultColumns(*edb_report_, kReportLabels);
}

}  // namespace bar
