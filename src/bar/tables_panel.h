#pragma once

#include <QColor>
#include <QDateTime>
#include <QWidget>
#include <optional>
#include <vector>

#include "bar/bar_orders.h"

class QPushButton;
class QVBoxLayout;

namespace bar {

// How an order state shows: in the grids and on the table cells, and in the legend.
struct TStateLook {
  const char* legend;
  QColor colour;
  QColor legend_colour;
};
inline constexpr int kStateCount = 6;
const TStateLook& StateLook(int state);
// The state when it is one of the known ones 0..5.
std::optional<int> KnownState(std::optional<int> state);
// The legend of the states, one label each, `lblState0` and on; the state buttons stand for the
// later ones, whose labels stay hidden.
QVBoxLayout* StateLegend(QWidget& parent);

// The bar's tables as square cells, a row for each hall (and another where a row is full), coloured
// by their state and showing how long their oldest unpaid order has waited. A cell tells which mouse
// button pressed it: the right one, or the left one with Ctrl, asks to move there.
class TTablesPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TTablesPanel(QWidget* parent = nullptr);

  // Lays the cells out again for the tables as they are now.
  void ShowTables(const std::vector<TTableState>& tables);
  // The waits as times on the cells; a cell without a row of its own is marked.
  void ShowWaits(const std::vector<TTableWait>& waits, const QDateTime& now);
  QPushButton* Cell(int table_id) const;

 Q_SIGNALS:
  void TableClicked(int table_id, bool move);
  void Resized();

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

}  // namespace bar
