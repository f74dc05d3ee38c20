/*
 * Reads one list for the window's working period and shows it in a read-only grid. Opening, a
 * period change and a reload all go through ReadList, which saves the layout, reopens the dataset
 * with fresh parameters and loads the layout again. Derived windows take part through SetOwnParams
 * and FormatFields.
 */
#include "warehouse/widgets/period_list_window.h"

#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/widgets/align_container.h"

namespace warehouse {
namespace {

fb::Date DateOf(const QDate& date) {
  return {date.year(), date.month(), date.day()};
}

}  // namespace

// The member order in the header matters: list_ takes its name from parts_ and model_ refers to
// list_; destruction runs in reverse, grid first.
TfrmPeriodList::TfrmPeriodList(QString class_name, const QString& form_name, TListParts parts,
                               QWidget* parent)
    : common::TfrmParentChild(std::move(class_name), form_name, parent),
      parts_(std::move(parts)),
      list_(parts_.dataset_name),
      model_(std::make_unique<gui::DataSetModel>(list_)),
      grid_(std::make_unique<gui::DataGrid>()) {
  list_.SetSelectSql(parts_.select);
  RegisterDataSet(list_);
  grid_->setObjectName(QString::fromLatin1(parts_.grid_name));
  grid_->SetReadOnly(true);
}

TfrmPeriodList::~TfrmPeriodList() = default;

void TfrmPeriodList::PlaceList(QWidget* bar, int bar_height) {
  MainPanel()->AddChild(bar, gui::Align::kTop, bar_height);
  MainPanel()->AddChild(grid_.get(), gui::Align::kClient);
}

void TfrmPeriodList::InitChild() {
  DocumentType = parts_.doc_type;
  TfrmParentChild::InitChild();
  ReadList();
}

void TfrmPeriodList::ReadList() {
  // On the first read nothing is open, so there is no layout to save yet.
  if (list_.Active()) {
    SaveSettings();
    list_.Close();
  }
  list_.SetParam("START_DATE", DateOf(StartDate()));
  list_.SetParam("STOP_DATE", DateOf(StopDate()));
  SetOwnParams();
  list_.Open();
  LoadSettings();
}

void TfrmPeriodList::PeriodChanged() {
  TfrmParentChild::PeriodChanged();
  // Before the first read a new period needs no query, since InitChild reads the list with the
  // dates then current.
  if (list_.Active()) {
    ReadList();
  }
}

void TfrmPeriodList::ReloadForm() {
  ReadList();
}

void TfrmPeriodList::LoadSettings() {
  TfrmParentChild::LoadSettings();
  common::ApplyFieldLabels(list_, parts_.labels);
  FormatFields();
  // The model is attached once, after captions and formats are set and only with the list open;
  // later reads reuse it.
  if (grid_->source_model() == nullptr && list_.Active()) {
    grid_->SetModel(model_.get());
  }
  ApplyDefaultColumns(*grid_, parts_.labels);
}

void TfrmPeriodList::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, parts_.grid_name, parts_.labels);
}

}  // namespace warehouse
