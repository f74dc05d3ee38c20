/*
 * Edits the book of storages in an upper grid and the cash desks of the current storage in a lower
 * one. The desks dataset has the storages dataset as master, and a third dataset supplies the
 * workers offered as responsible person. BuildControls creates the panels and models, InitChild
 * opens the data and connects grids and navigators, and LoadSettings then lays out the columns and
 * fills the worker choice. Before a post, hooks copy the chosen worker and the current storage
 * into the fields that are really stored.
 */
#include "warehouse/books/storages_book.h"

#include <QVBoxLayout>

#include "common/core/shop/field_labels.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/widgets/align_container.h"
#include "gui/widgets/navigator_bar.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

constexpr int kStoragesHeight = 260;

// The responsible worker is chosen by name: L_ANSWERER carries the id only while that worker exists,
// so a storage of a removed worker shows no name.
constexpr const char* kStorageColumns =
    "s.id, s.name, s.address, s.phone, s.answerer, s.alias, "
    "(select w.id from r_workers w where w.id = s.answerer) as l_answerer from r_storages s";

constexpr common::TFieldLabel kStorageLabels[] = {
    {"ID", "ІД", false, 50},
    {"NAME", "Повна назва", true, 220},
    {"ADDRESS", "Адреса", true, 220},
    {"PHONE", "Телефон", true, 130},
    {"ANSWERER", "ІД відповідальної особи", false},
    {"ALIAS", "Скорочена назва", true, 140},
    {"L_ANSWERER", "Відповідальна особа", true, 180},
};

constexpr common::TFieldLabel kCachedeskLabels[] = {
    {"ID", "ІД", false, 50},
    {"NAME", "Назва робочого місця", true, 220},
    {"STORAGE_ID", "ІД складу", false},
};

// The parent owns the navigator. It gets its dataset and grid later, in InitChild.
gui::NavigatorBar* NewNavigator(const char* name, QWidget* parent) {
  auto* navigator = new gui::NavigatorBar(parent);
  navigator->setObjectName(QString::fromLatin1(name));
  using Button = gui::NavigatorBar::Button;
  navigator->SetVisibleButtons(
      {Button::kFirst, Button::kLast, Button::kInsert, Button::kDelete, Button::kPost});
  return navigator;
}

// True when there is no current row to read from: a closed dataset, an empty one, or a record
// number below zero.
bool IsEmptyRow(const data::DataSet& dataset) {
  return !dataset.Active() || dataset.IsEmpty() || dataset.RecNo() < 0;
}

}  // namespace

TfrmRStorages::TfrmRStorages(QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmRStorages), QStringLiteral("frmRStorages"),
                              parent) {
  setWindowTitle(QStringLiteral("Довідник складів"));
  fds_storages_.SetSelectSql(std::string("select ") + kStorageColumns + " order by s.id");
  fds_storages_.SetRefreshSql(std::string("select ") + kStorageColumns + " where s.id = :ID");
  fds_storages_.SetUpdateTable("R_STORAGES", {"ID"});
  fds_storages_.SetGenerator("ID", "GEN_R_STORAGES_ID", data::GeneratorApply::kOnNewRecord);
  fds_storages_.set_auto_commit(true);
  // L_ANSWERER is a subquery and not a column of R_STORAGES, so the choice made in it has to reach
  // ANSWERER before the row is written.
  fds_storages_.before_post = [this](data::DataSet&) { TakeChosenAnswerer(); };
  RegisterDataSet(fds_storages_);

  // Parameters named after master fields: :ID is the current storage's.
  fds_cachedesks_.SetSelectSql(
      "select id, name, storage_id from r_cachedesks where storage_id = :ID order by id");
  fds_cachedesks_.SetUpdateTable("R_CACHEDESKS", {"ID"});
  fds_cachedesks_.SetGenerator("ID", "GEN_R_CACHEDESKS_ID", data::GeneratorApply::kOnNewRecord);
  fds_cachedesks_.set_auto_commit(true);
  // A new desk gets its storage here, since nobody types STORAGE_ID by hand in the usual case.
  fds_cachedesks_.before_post = [this](data::DataSet&) { TakeCurrentStorage(); };
  fds_cachedesks_.SetMaster(&fds_storages_);
  RegisterDataSet(fds_cachedesks_);

  // In SQL, joining text with a null gives null, so coalesce keeps a worker with only one of the
  // two names in the list with a readable name. Sorting is by the joined name, the second column.
  fds_workers_.SetSelectSql(
      "select id, coalesce(surname, '') || ' ' || coalesce(name, '') as name from r_workers order by 2");
  RegisterDataSet(fds_workers_);
  BuildControls();
  FormCreate();
}

// Defined here, where the model types held by the class are complete.
TfrmRStorages::~TfrmRStorages() = default;

void TfrmRStorages::BuildControls() {
  // Builds one panel and hands its navigator and grid back through the reference parameters. Both
  // are children of the panel, so those pointers are valid only as long as the panel lives.
  const auto add_panel = [this](const char* panel_name, const char* grid_name, const char* navigator_name,
                                gui::NavigatorBar*& navigator, gui::DataGrid*& grid) {
    auto panel = std::make_unique<QWidget>();
    panel->setObjectName(QString::fromLatin1(panel_name));
    auto* column = new QVBoxLayout(panel.get());
    column->setContentsMargins(0, 0, 0, 0);
    navigator = NewNavigator(navigator_name, panel.get());
    grid = new gui::DataGrid(panel.get());
    grid->setObjectName(QString::fromLatin1(grid_name));
    column->addWidget(navigator);
    column->addWidget(grid, 1);
    return panel;
  };
  pnl_storages_ = add_panel("pnlStorages", "egrStorages", "navStorages", nav_storages_, egr_storages_);
  pnl_cachedesks_ =
      add_panel("pnlCachedesks", "egrCachedesks", "navCachedesks", nav_cachedesks_, egr_cachedesks_);
  MainPanel()->AddChild(pnl_storages_.get(), gui::Align::kTop, kStoragesHeight);
  MainPanel()->AddSplitter(gui::Align::kTop);
  // The desks take the height that the storages panel and the splitter leave.
  MainPanel()->AddChild(pnl_cachedesks_.get(), gui::Align::kClient);
  storages_model_ = std::make_unique<gui::DataSetModel>(fds_storages_);
  cachedesks_model_ = std::make_unique<gui::DataSetModel>(fds_cachedesks_);
}

void TfrmRStorages::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  // The Active checks let InitChild run again without reopening data that is already open.
  if (!fds_storages_.Active()) {
    fds_storages_.Open();
  }
  if (!fds_workers_.Active()) {
    fds_workers_.Open();
  }
  common::ApplyFieldLabels(fds_storages_, kStorageLabels);
  common::ApplyFieldLabels(fds_cachedesks_, kCachedeskLabels);
  // The storages grid stands for all the wiring below: models, datasets and grids are connected
  // together, once, while it still has no model.
  if (egr_storages_->source_model() == nullptr) {
    egr_storages_->SetModel(storages_model_.get());
    egr_cachedesks_->SetModel(cachedesks_model_.get());
    nav_storages_->SetDataSet(&fds_storages_, [this] { fds_storages_.FullRefresh(); });
    nav_storages_->SetGrid(egr_storages_);
    nav_cachedesks_->SetDataSet(&fds_cachedesks_, [this] { fds_cachedesks_.FullRefresh(); });
    nav_cachedesks_->SetGrid(egr_cachedesks_);
  }
  LoadSettings();
}

void TfrmRStorages::LoadSettings() {
  TfrmParentChild::LoadSettings();
  ApplyDefaultColumns(*egr_storages_, kStorageLabels);
  ApplyDefaultColumns(*egr_cachedesks_, kCachedeskLabels);
  // Comes after the default columns are applied, because it finds its columns by their place in
  // the grid and sets their pick lists.
  FillWorkerChoice();
}

void TfrmRStorages::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "egrStorages", kStorageLabels);
  common::AddFieldLabelDefaults(form_node, "egrCachedesks", kCachedeskLabels);
}

// Offers the workers by name in the L_ANSWERER column, with their ids as keys. Both lists are
// filled in the same loop, so a name and its id share one position.
void TfrmRStorages::FillWorkerChoice() {
  const int lookup = egr_storages_->ColumnIndex(QStringLiteral("L_ANSWERER"));
  const int answerer = egr_storages_->ColumnIndex(QStringLiteral("ANSWERER"));
  if (lookup < 0 || !fds_workers_.Active()) {
    return;
  }
  QStringList ids;
  QStringList names;
  const int id_field = fds_workers_.FieldByName("ID").index();
  const int name_field = fds_workers_.FieldByName("NAME").index();
  for (int row = 0; row < fds_workers_.RecordCount(); ++row) {
    // Values are read by row number, which does not move the current record of the workers
    // dataset.
    ids << QString::number(fds_workers_.ValueAt(row, id_field).AsInt64());
    names << QString::fromStdString(fds_workers_.ValueAt(row, name_field).AsString());
  }
  egr_storages_->UpdateColumn(lookup, [&](gui::GridColumn& column) {
    column.pick_keys = ids;
    column.pick_items = names;
  });
  // The id follows the chosen name; typed apart from it the two could disagree.
  if (answerer >= 0) {
    egr_storages_->UpdateColumn(answerer, [](gui::GridColumn& column) { column.read_only = true; });
  }
}

// Copies the chosen worker only when there is one. If ANSWERER is 7 and worker 7 no longer exists,
// L_ANSWERER is null, and posting a new phone number leaves the 7 in place.
void TfrmRStorages::TakeChosenAnswerer() {
  const data::Field& chosen = fds_storages_.FieldByName("L_ANSWERER");
  if (!chosen.IsNull()) {
    fds_storages_.FieldByName("ANSWERER").SetAsInteger(chosen.AsInteger());
  }
}

void TfrmRStorages::TakeCurrentStorage() {
  data::Field& storage = fds_cachedesks_.FieldByName("STORAGE_ID");
  // Fills only an empty STORAGE_ID, so a desk that already has a storage keeps it when edited.
  // With no current storage the field stays null.
  if (storage.IsNull() && !IsEmptyRow(fds_storages_)) {
    storage.SetAsInteger(fds_storages_.FieldByName("ID").AsInteger());
  }
}

}  // namespace warehouse
