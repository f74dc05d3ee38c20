/*
 * A toolbar that drives a dataset and keeps its buttons in step with the dataset's state. A click
 * goes through Run, which edits the dataset directly and hands movement to Move; with a grid set,
 * Move steps through the rows as shown, otherwise through the dataset. UpdateButtons derives the
 * enabled state afresh each time and is called after a click, on dataset events and on changes in
 * the grid or its proxy model. The bar owns neither dataset nor grid and copes with either being
 * destroyed first.
 */
#include "gui/widgets/navigator_bar.h"

#include <QAction>

#include "data/dataset.h"
#include "gui/grid/data_grid.h"
#include "gui/app/icons.h"

namespace gui {

namespace {

struct ButtonText {
  const char* text;  // shown when the icon theme lacks the picture
  const char* hint;
  const char* icon;
};

// Pictures keep the bar narrow; the hints say what they do.
constexpr ButtonText kButtons[] = {
    {"|◀", "Перший запис", "go-first"},       {"◀", "Попередній запис", "go-previous"},
    {"▶", "Наступний запис", "go-next"},      {"▶|", "Останній запис", "go-last"},
    {"+", "Додати запис", "list-add"},        {"−", "Видалити запис", "list-remove"},
    {"✓", "Зберегти зміни", "document-save"}, {"✗", "Скасувати зміни", "edit-undo"},
    {"↻", "Оновити дані", "view-refresh"},
};

}  // namespace

NavigatorBar::NavigatorBar(QWidget* parent) : QToolBar(parent) {
  setObjectName(QStringLiteral("navigator"));
  // The index doubles as the Button value here and in action(), so kButtons must keep the order of
  // the enum: index 4 is "+" and Button::kInsert.
  for (int i = 0; i < static_cast<int>(std::size(kButtons)); ++i) {
    QAction* a = addAction(ThemeIcon(kButtons[i].icon), QString::fromUtf8(kButtons[i].text));
    a->setToolTip(QString::fromUtf8(kButtons[i].hint));
    connect(a, &QAction::triggered, this, [this, i] { Run(static_cast<Button>(i)); });
    actions_.push_back(a);
  }
  // Comes after the loop because action() uses at(), which throws while actions_ is short. Without
  // a dataset it disables the whole bar.
  UpdateButtons();
}

// The listener captures this bar, so it must be gone before the bar is.
NavigatorBar::~NavigatorBar() {
  if (dataset_ != nullptr) {
    dataset_->RemoveListener(listener_);
  }
}

// The old listener is removed before dataset_ changes, since listener_ means something only to the
// dataset that issued it. Calling without `refresh` also clears an earlier one.
void NavigatorBar::SetDataSet(data::DataSet* dataset, std::function<void()> refresh) {
  if (dataset_ != nullptr) {
    dataset_->RemoveListener(listener_);
  }
  dataset_ = dataset;
  refresh_ = std::move(refresh);
  if (dataset_ != nullptr) {
    listener_ = dataset_->AddListener([this](const data::DataEvent& event) {
      if (event.kind == data::DataEvent::Kind::kDestroyed) {
        dataset_ = nullptr;  // it drops its listeners itself
      }
      // Runs after dataset_ is cleared on destruction, so UpdateButtons does not touch the dying
      // dataset.
      UpdateButtons();
    });
  }
  UpdateButtons();
}

// Null returns the bar to the dataset's own order.
void NavigatorBar::SetGrid(DataGrid* grid) {
  // A destroyed grid reads as null through the QPointer, and Qt has already cut its connections.
  if (grid_ != nullptr) {
    disconnect(grid_, nullptr, this, nullptr);
    disconnect(grid_->proxy(), nullptr, this, nullptr);
  }
  grid_ = grid;
  if (grid != nullptr) {
    // Sorting and filtering move the current row among the shown ones.
    connect(grid, &DataGrid::CurrentRowChanged, this, &NavigatorBar::UpdateButtons);
    QAbstractItemModel* shown = grid->proxy();
    connect(shown, &QAbstractItemModel::layoutChanged, this, &NavigatorBar::UpdateButtons);
    connect(shown, &QAbstractItemModel::modelReset, this, &NavigatorBar::UpdateButtons);
    connect(shown, &QAbstractItemModel::rowsInserted, this, &NavigatorBar::UpdateButtons);
    connect(shown, &QAbstractItemModel::rowsRemoved, this, &NavigatorBar::UpdateButtons);
  }
  UpdateButtons();
}

QAction* NavigatorBar::action(Button button) const {
  return actions_.at(static_cast<std::size_t>(button));
}

void NavigatorBar::SetVisibleButtons(std::initializer_list<Button> buttons) {
  for (QAction* a : actions_) {
    a->setVisible(false);
  }
  for (const Button b : buttons) {
    action(b)->setVisible(true);
  }
}

// Moving, inserting, deleting and refreshing need an open dataset that is not being edited; post
// and cancel need one that is. Positions count from 0, and -1 means no current row. With 3 rows,
// position 2 is the last, since 2 >= 3 - 1. Position -1 disables first and prior but leaves next
// enabled, which then leads to row 0.
void NavigatorBar::UpdateButtons() {
  const bool active = dataset_ != nullptr && dataset_->Active();
  const bool editing = active && dataset_->IsEditing();
  const bool browse = active && !editing;
  const bool has_rows = active && !dataset_->IsEmpty();
  const int position = grid_ != nullptr ? grid_->CurrentShownRow() : (has_rows ? dataset_->RecNo() : -1);
  const int count = grid_ != nullptr ? grid_->RowCount() : (has_rows ? dataset_->RecordCount() : 0);
  const bool at_first = count == 0 || position <= 0;
  const bool at_last = count == 0 || position >= count - 1;
  action(Button::kFirst)->setEnabled(browse && !at_first);
  action(Button::kPrior)->setEnabled(browse && !at_first);
  action(Button::kNext)->setEnabled(browse && !at_last);
  action(Button::kLast)->setEnabled(browse && !at_last);
  action(Button::kInsert)->setEnabled(browse);
  action(Button::kDelete)->setEnabled(browse && has_rows);
  action(Button::kPost)->setEnabled(editing);
  action(Button::kCancel)->setEnabled(editing);
  action(Button::kRefresh)->setEnabled(browse);
}

void NavigatorBar::Run(Button button) {
  if (dataset_ == nullptr) {
    return;
  }
  // A failed post or delete leaves the dataset as it was; the buttons say so before the error goes on
  // to the application's handling.
  struct Refresh {
    // The destructor runs on a normal return and while an exception unwinds. UpdateButtons also
    // handles a dataset that vanished in between.
    NavigatorBar* bar;
    ~Refresh() { bar->UpdateButtons(); }
  } refresh_buttons{this};
  switch (button) {
    case Button::kFirst:
    case Button::kPrior:
    case Button::kNext:
    case Button::kLast:
      Move(button);
      break;
    case Button::kInsert:
      dataset_->Insert();
      break;
    case Button::kDelete:
      dataset_->Delete();
      break;
    case Button::kPost:
      dataset_->Post();
      break;
    case Button::kCancel:
      dataset_->Cancel();
      break;
    case Button::kRefresh:
      if (refresh_) {
        refresh_();
      } else {
        dataset_->Close();
        dataset_->Open();
      }
      break;
  }
}

// Needs a dataset: Run has checked it. `default` stands for kLast, as Run passes just the four
// movement buttons.
void NavigatorBar::Move(Button button) {
  if (grid_ == nullptr) {
    switch (button) {
      case Button::kFirst:
        dataset_->First();
        return;
      case Button::kPrior:
        dataset_->Prior();
        return;
      case Button::kNext:
        dataset_->Next();
        return;
      default:
        dataset_->Last();
        return;
    }
  }
  const int position = grid_->CurrentShownRow();
  switch (button) {
    case Button::kFirst:
      grid_->SetCurrentShownRow(0);
      return;
    case Button::kPrior:
      // Not checked against the ends here: UpdateButtons disables prior at the first row and next
      // at the last.
      grid_->SetCurrentShownRow(position - 1);
      return;
    case Button::kNext:
      grid_->SetCurrentShownRow(position + 1);
      return;
    default:
      grid_->SetCurrentShownRow(grid_->RowCount() - 1);
      return;
  }
}

}  // namespace gui
