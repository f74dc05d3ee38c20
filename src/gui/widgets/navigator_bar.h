#pragma once

#include <QPointer>
#include <QToolBar>
#include <functional>

namespace data {
class DataSet;
}

class QAction;

namespace gui {

class DataGrid;

// Buttons that move through and edit a dataset: first, prior, next, last, insert, delete, post,
// cancel, refresh. Buttons that make no sense in the dataset's state are disabled. Delete asks
// nothing.
class NavigatorBar : public QToolBar {
  Q_OBJECT
 public:
  enum class Button { kFirst, kPrior, kNext, kLast, kInsert, kDelete, kPost, kCancel, kRefresh };

  explicit NavigatorBar(QWidget* parent = nullptr);
  ~NavigatorBar() override;

  // A bar squeezed by the buttons beside it hid its own behind "»": it keeps the width of its buttons.
  QSize minimumSizeHint() const override { return sizeHint(); }

  // `refresh` re-reads the data (a query's refresh); without it the dataset is closed and opened.
  // A dataset destroyed before the bar leaves it with none.
  void SetDataSet(data::DataSet* dataset, std::function<void()> refresh = {});
  // The grid that shows the dataset: first, prior, next and last then move through its rows as it
  // shows them (sorted and filtered), the way the arrow keys do.
  void SetGrid(DataGrid* grid);
  QAction* action(Button button) const;
  void SetVisibleButtons(std::initializer_list<Button> buttons);
  // Enables the buttons for the dataset's state.
  void UpdateButtons();

 private:
  void Run(Button button);
  void Move(Button button);

  data::DataSet* dataset_ = nullptr;
  int listener_ = 0;
  std::function<void()> refresh_;
  QPointer<DataGrid> grid_;
  std::vector<QAction*> actions_;
};

}  // namespace gui
