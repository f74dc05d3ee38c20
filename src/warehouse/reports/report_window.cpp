/*
 * Gives the report windows their common machinery: combo boxes filled from the database, and a
 * base class that creates datasets and grids, and reads them again without losing the column
 * layout. A derived constructor calls NewDataSet, then NewGrid on the result, and later passes
 * each new set of parameters through Reopen. Reopen ends in LoadSettings, which gives the grids of
 * open datasets their columns. The `applied` flag of a grid entry links the two: it tells Reopen
 * whether the layout on screen is worth saving.
 */
#include "warehouse/reports/report_window.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <algorithm>

#include "base/time/date_serial.h"
#include "common/core/program/abort.h"
#include "common/ui/host/main_host.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/grid_view.h"

namespace warehouse {
namespace {

// The place_type by which get_places_tree marks a storage; FillDepartmentChoice treats other types
// as cash desks.
constexpr int kStoragePlace = 1;
// Room around a column title: the sort mark and the margins.
constexpr int kTitlePadding = 14;
const QString kIndent = QStringLiteral("    ");

QString Text(const fb::Statement& row, std::size_t column) {
  return row.IsNull(column) ? QString() : QString::fromStdString(row.Get(column).AsString());
}

}  // namespace

// Widens the shown columns whose titles (each line of a two-line one) do not fit their width.
void FitColumnTitles(gui::DataGrid& grid) {
  const QFontMetrics metrics = grid.view()->horizontalHeader()->fontMetrics();
  for (int column = 0; column < grid.ColumnCount(); ++column) {
    if (!grid.ColumnVisible(column)) {
      continue;
    }
    // The widest line decides, and columns are never narrowed. Lines of 40 and 62 pixels want 62 +
    // 14 = 76: a column of 60 grows to 76, one of 100 stays.
    int wanted = 0;
    for (const QString& line : grid.ColumnTitle(column).split(QLatin1Char('|'))) {
      wanted = std::max(wanted, metrics.horizontalAdvance(line) + kTitlePadding);
    }
    if (grid.ColumnWidth(column) < wanted) {
      grid.SetColumnWidth(column, wanted);
    }
  }
}

double DaySerial(const QDate& day) {
  return base::EncodeDate(day.year(), day.month(), day.day());
}

// Callers may rely on this not returning: ShowGoodsHistory goes on to read a row that exists only
// if the refusal was not reached.
void RefuseReport(const QString& message) {
  gui::CurrentPrompter().ShowError(message);
  throw common::AbortError();
}

void FillStorageChoice(QComboBox& choice, const QString& all, bool short_names, bool by_name) {
  choice.clear();
  if (!all.isEmpty()) {
    choice.addItem(all, 0);
  }
  fb::Transaction read(common::MainHost().fdbMain(), fb::TransactionParams::ReadCommitted());
  // The order is by column position: 2 is the text shown, so short names sort by alias where there
  // is one, and 1 is the id.
  fb::Statement storages(read, std::string("select id, ") + (short_names ? "coalesce(alias, name)" : "name") +
                                   " from r_storages where deleted = 0 order by " + (by_name ? "2" : "1"));
  storages.Execute();
  while (storages.Fetch()) {
    choice.addItem(Text(storages, 1), static_cast<int>(storages.Get(0).AsInt64()));
  }
}

// Having nothing chosen gives the same 0 as the entry for all storages, so callers can't tell the
// two apart.
int ChosenId(const QComboBox& choice) {
  return choice.currentIndex() < 0 ? 0 : choice.currentData().toInt();
}

// When the id is missing, the current choice stays as it was.
bool ChooseId(QComboBox& choice, int id) {
  const int index = choice.findData(id);
  if (index < 0) {
    return false;
  }
  choice.setCurrentIndex(index);
  return true;
}

void FillDepartmentChoice(QComboBox& choice) {
  choice.clear();
  choice.addItem(QStringLiteral("Всі відділи"), QVariant::fromValue(QPair<int, int>(0, 0)));
  fb::Transaction read(common::MainHost().fdbMain(), fb::TransactionParams::ReadCommitted());
  // The join leaves out places of type 1, because storages and cash desks have separate ids:
  // storage 7 must not pick up the storage_id of cash desk 7.
  fb::Statement places(
      read,
      "select p.place_type, p.place_id, p.place_name, d.storage_id from get_places_tree(null) p "
      "left join r_cachedesks d on p.place_type <> 1 and d.id = p.place_id");
  places.Execute();
  while (places.Fetch()) {
    const int type = static_cast<int>(places.Get(0).AsInt64());
    const int id = static_cast<int>(places.Get(1).AsInt64());
    if (type == kStoragePlace) {
      choice.addItem(Text(places, 2), QVariant::fromValue(QPair<int, int>(id, 0)));
    } else {
      // Cash desk 7 of storage 3 is kept as (3, 7), storage 3 itself as (3, 0). A desk without a
      // storage gets (0, 7).
      const int storage = places.IsNull(3) ? 0 : static_cast<int>(places.Get(3).AsInt64());
      choice.addItem(kIndent + Text(places, 2), QVariant::fromValue(QPair<int, int>(storage, id)));
    }
  }
  choice.setCurrentIndex(0);
}

QPair<int, int> ChosenDepartment(const QComboBox& choice) {
  return choice.currentIndex() < 0 ? QPair<int, int>(0, 0) : choice.currentData().value<QPair<int, int>>();
}

// --- the window ---------------------------------------------------------------------------------------

TfrmReportBase::TfrmReportBase(const char* class_name, const QString& caption, QWidget* parent)
    : common::TfrmParentChild(QString::fromLatin1(class_name), QString::fromLatin1(class_name).mid(1),
                              parent),
      caption_(caption) {
  setWindowTitle(caption);
}

TfrmReportBase::~TfrmReportBase() = default;

// The dataset lives on the heap, so the returned reference stays valid when later calls make the
// vector grow.
data::SqlDataSet& TfrmReportBase::NewDataSet(const char* name, const std::string& select_sql) {
  datasets_.push_back(std::make_unique<data::SqlDataSet>(name));
  data::SqlDataSet& dataset = *datasets_.back();
  dataset.SetSelectSql(select_sql);
  RegisterDataSet(dataset);
  return dataset;
}

// The entry keeps a span, not a copy, so the label array must outlive the window; the reports pass
// constant arrays of static lifetime. The returned grid is on the heap and stays put when `grids_`
// grows.
TMoneyGrid& TfrmReportBase::NewGrid(data::SqlDataSet& dataset, const char* grid_name,
                                    std::span<const common::TFieldLabel> labels) {
  grids_.push_back({std::make_unique<TMoneyGrid>(dataset, grid_name), &dataset, labels});
  TMoneyGrid& grid = *grids_.back().grid;
  grid.grid->SetFooterVisible(true);
  return grid;
}

QWidget* TfrmReportBase::NewBar(std::initializer_list<TButtonEntry> buttons) {
  return NewButtonRow(buttons);
}

// Inserts at the front of the bar, so a second choice lands before the first one. The bar must
// have a QHBoxLayout, as the cast is not checked.
QComboBox* TfrmReportBase::AddChoice(QWidget* bar, const char* name, const QString& label, int width) {
  auto* layout = static_cast<QHBoxLayout*>(bar->layout());
  auto* choice = new QComboBox(bar);
  choice->setObjectName(QString::fromLatin1(name));
  choice->setMinimumWidth(width);
  int at = 0;
  if (!label.isEmpty()) {
    layout->insertWidget(at++, new QLabel(label, bar));
  }
  layout->insertWidget(at, choice);
  return choice;
}

QLabel* TfrmReportBase::AddLabel(QWidget* bar, const char* name) {
  auto* label = new QLabel(bar);
  label->setObjectName(QString::fromLatin1(name));
  static_cast<QHBoxLayout*>(bar->layout())->addWidget(label);
  return label;
}

void TfrmReportBase::LoadSettings() {
  TfrmParentChild::LoadSettings();
  // Settings without a title of their own keep the window's.
  if (windowTitle().isEmpty()) {
    setWindowTitle(caption_);
  }
  for (TGridEntry& entry : grids_) {
    // Grids of closed datasets are passed over; their turn comes when Reopen has opened the
    // dataset and calls this again.
    if (entry.dataset->Active()) {
      const bool defaults = FormSettings().Node(entry.grid->grid->objectName().toStdString()).IsNil();
      ApplyMoneyColumns(*entry.grid, *entry.dataset, entry.labels, FormSettings());
      // Titles are fitted once, and only for a grid with no stored node, so widths the user has
      // saved are not overridden.
      if (defaults && !entry.applied) {
        FitColumnTitles(*entry.grid->grid);
      }
      entry.applied = true;
    }
  }
}

std::vector<gui::DataGrid*> TfrmReportBase::Grids() const {
  std::vector<gui::DataGrid*> grids;
  for (const TGridEntry& entry : grids_) {
    grids.push_back(entry.grid->grid.get());
  }
  return grids;
}

void TfrmReportBase::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  for (const TGridEntry& entry : grids_) {
    common::AddFieldLabelDefaults(form_node, entry.grid->grid->objectName().toStdString(), entry.labels);
  }
}

// On the first read the dataset is closed, so nothing is saved: parameters are set, the rows read
// and the columns set up. Later reads save the layout before Close and load it again after Open.
// `set_params` need only set what has changed; the callers count on the other parameters keeping
// their values.
void TfrmReportBase::Reopen(data::SqlDataSet& dataset, const std::function<void()>& set_params) {
  const TSqlWaitCursor wait(windowTitle());
  // A grid shown before its columns were set up would store the bare layout over their defaults.
  const bool all_applied = std::all_of(grids_.begin(), grids_.end(), [](const TGridEntry& entry) {
    return entry.applied || !entry.dataset->Active();
  });
  if (dataset.Active()) {
    if (all_applied) {
      SaveSettings();
    }
    dataset.Close();
  }
  set_params();
  dataset.Open();
  LoadSettings();
}

void TfrmReportBase::SetPeriodParams(data::SqlDataSet& dataset, const char* start, const char* stop) {
  dataset.SetParam(start, DateParam(StartDate()));
  dataset.SetParam(stop, DateParam(StopDate()));
}

}  // namespace warehouse
