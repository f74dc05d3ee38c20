/*
 * Draws the tables as a grid of small buttons and reports the presses on them. ShowTables creates,
 * places and colours the cells, and ShowWaits then replaces their captions with waiting times.
 * Both find a cell by its table_id property, so ShowTables has to run first: a wait for a table
 * without a cell is skipped. The state table at the top serves the cells, the legend and callers
 * of StateLook alike.
 */
#include "bar/tables_panel.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

namespace bar {
namespace {

constexpr int kCell = 32;

// Grid text, table cells and legend by state 0..5.
const TStateLook kStates[kStateCount] = {
    {"Невизначений стан", Qt::gray, Qt::gray},
    {"Прийнято офіціантом", Qt::black, Qt::black},
    {"Відправлено на кухню", Qt::blue, Qt::blue},
    {"Підготовлено до видачі", Qt::darkGreen, Qt::darkGreen},
    {"Подано клієнтові", Qt::darkGreen, QColor(0x80, 0x80, 0x00)},
    {"Оплачено", QColor(0x00, 0xFF, 0x00), QColor(0xC0, 0xDC, 0xC0)},
};

class TTableCell : public QPushButton {
 public:
  TTableCell(int table_id, TTablesPanel& panel) : QPushButton(&panel), table_(table_id), panel_(panel) {
    setProperty("table_id", table_id);
    setFixedSize(kCell, kCell);
  }

 protected:
  // The base handler is not called, so the button never goes down and sends no clicked signal;
  // TableClicked is sent on the press itself.
  void mousePressEvent(QMouseEvent* event) override {
    const bool move = event->button() == Qt::RightButton || (event->modifiers() & Qt::ControlModifier);
    Q_EMIT panel_.TableClicked(table_, move);
  }

 private:
  int table_;
  TTablesPanel& panel_;
};

}  // namespace

// The index is not checked here: pass 0 to 5, for instance a value that came through KnownState.
const TStateLook& StateLook(int state) {
  return kStates[state];
}

std::optional<int> KnownState(std::optional<int> state) {
  return state && *state >= 0 && *state < kStateCount ? state : std::nullopt;
}

QVBoxLayout* StateLegend(QWidget& parent) {
  auto* legend = new QVBoxLayout;
  for (int state = 0; state < kStateCount; ++state) {
    auto* label = new QLabel(QString::fromUtf8(kStates[state].legend), &parent);
    label->setObjectName(QStringLiteral("lblState%1").arg(state));
    QFont font = label->font();
    font.setPointSize(10);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1").arg(kStates[state].legend_colour.name()));
    label->setVisible(state < 2);
    legend->addWidget(label);
  }
  legend->addStretch(1);
  return legend;
}

TTablesPanel::TTablesPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnlTables"));
  setMinimumHeight(kCell);
}

QPushButton* TTablesPanel::Cell(int table_id) const {
  for (QPushButton* cell : findChildren<QPushButton*>()) {
    if (cell->property("table_id").toInt() == table_id) {
      return cell;
    }
  }
  return nullptr;
}

// The tables have to come grouped by hall, since a row breaks wherever the hall differs from the
// previous table's. In a panel 100 wide, cells stand at 0, 32 and 64; a fourth would end at 128
// and starts a new row.
void TTablesPanel::ShowTables(const std::vector<TTableState>& tables) {
  int x = 0;
  int y = 0;
  int height = kCell;
  std::optional<std::int64_t> hall;
  for (const TTableState& table : tables) {
    // The width counts as at least one cell, so a very narrow panel still takes one cell a row.
    if ((hall && *hall != table.hall) || x + kCell > std::max(width(), kCell)) {
      height += kCell;
      x = 0;
      y += kCell;
    }
    hall = table.hall;
    QPushButton* cell = Cell(table.table_id);
    // A cell is made once for a table id and afterwards only moved and recoloured; its place_name
    // stays as first given.
    if (cell == nullptr) {
      cell = new TTableCell(table.table_id, *this);
      cell->setText(QString::fromStdString(table.name));
      cell->setToolTip(cell->text());
      cell->setProperty("place_name", cell->text());
    }
    cell->move(x, y);
    cell->show();
    const int state = KnownState(table.state).value_or(0);
    cell->setProperty("state", state);
    cell->setStyleSheet(QStringLiteral("color: %1").arg(kStates[state].colour.name()));
    x += kCell;
  }
  setMinimumHeight(height);
}

void TTablesPanel::ShowWaits(const std::vector<TTableWait>& waits, const QDateTime& now) {
  std::set<int> found;
  for (const TTableWait& wait : waits) {
    QPushButton* cell = Cell(wait.table_id);
    if (cell == nullptr) {
      continue;
    }
    found.insert(wait.table_id);
    if (KnownState(wait.state) && wait.since) {
      const fb::Timestamp& since = *wait.since;
      const QDateTime start(QDate(since.date.year, since.date.month, since.date.day),
                            QTime(since.time.hour, since.time.minute, since.time.second));
      // A start later than now, as with clocks that differ, counts as no wait.
      const qint64 waited = std::max<qint64>(start.secsTo(now), 0);
      // QTime holds less than a day, so whole days drop out: 93900 seconds leave 7500 and show as
      // 2:05.
      cell->setText(QTime(0, 0).addSecs(static_cast<int>(waited % 86400)).toString(QStringLiteral("h:mm")));
    } else {
      cell->setText(cell->property("place_name").toString());
    }
  }
  for (QPushButton* cell : findChildren<QPushButton*>()) {
    const int table = cell->property("table_id").toInt();
    // Cells whose table had no row in waits show their id with the marks, such as 12!!!.
    if (found.count(table) == 0) {
      cell->setText(QString::number(table) + QStringLiteral("!!!"));
    }
  }
}

void TTablesPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Q_EMIT Resized();
}

}  // namespace bar
