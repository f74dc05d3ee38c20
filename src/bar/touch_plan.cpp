/*
 * Draws the plan as child widgets and lets the user rearrange them. Build puts table buttons into
 * hall panels and counters on the plan itself, and each piece goes through Watch, so eventFilter
 * sees its mouse and menu events first. The object name keys a piece in the stored layout, while
 * the "tag" property carries its id for lookups. edit_allowed_ picks the mode: off, a click emits
 * PlaceClicked; on, the filter drags and resizes, and Layout reads the result back.
 */
#include "bar/touch_plan.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <algorithm>

#include "base/numbers/format_float.h"
#include "base/numbers/format_settings.h"

namespace bar {
namespace {

constexpr int kGap = 8;
constexpr int kHallTitle = 22;
// A press this close to a piece's lower right corner resizes it; farther than the drag margin
// from both edges it moves it.
constexpr int kResizeCorner = 5;
constexpr int kDragMargin = 10;
const QColor kSelected(0xFF, 0xD7, 0x00);

QString SumText(double sum) {
  return QString::fromStdString(base::FloatToStrF(sum, base::FloatFormat::kFixed, 15, 2, base::UkrainianFormatSettings()));
}

QString PieceName(const char* kind, int id) {
  return QString::fromLatin1(kind) + QString::number(id);
}

}  // namespace

TTouchPlan::TTouchPlan(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnlPlot"));
  setMinimumSize(400, 300);
}

void TTouchPlan::Watch(QWidget& piece) {
  piece.installEventFilter(this);
  // Without tracking, moves arrive only while a button is held, and the resize cursor could not
  // appear on hover.
  piece.setMouseTracking(true);
}

QPushButton* TTouchPlan::NewPlaceButton(QWidget& parent, const QString& name, int place_id, const QString& caption) {
  auto* button = new QPushButton(caption, &parent);
  button->setObjectName(name);
  button->setProperty("tag", place_id);
  button->setProperty("placeName", caption);
  button->resize(kTableSize, kTableSize);
  QFont font = button->font();
  font.setPointSize(11);
  font.setBold(true);
  button->setFont(font);
  // The caption may carry a sum on its second line, so only the first line goes out: "Table
  // 5\n120,00" gives "Table 5".
  connect(button, &QPushButton::clicked, this, [this, button, place_id] {
    if (!edit_allowed_) {
      Q_EMIT PlaceClicked(place_id, button->text().section(QLatin1Char('\n'), 0, 0));
    }
  });
  Watch(*button);
  // A child added to a parent already on screen stays hidden until it is shown.
  button->show();
  return button;
}

QPushButton* TTouchPlan::AddTableButton(QWidget& hall, int table_id, const QString& name) {
  QPushButton* button = NewPlaceButton(hall, PieceName("Table", table_id), table_id, name);
  button->move(22, 22);
  return button;
}

void TTouchPlan::Build(const std::vector<TPlanPlace>& places, const TPlanLayout& layout) {
  // Direct children only: deleting a hall deletes its title and tables too, and a recursive list
  // would still hold pointers to them.
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    delete child;
  }
  const int width = std::max(this->width(), 600);
  int y = kGap;
  QFrame* hall = nullptr;
  // Differs from the 0 of a table without a hall, so such a table opens a panel too.
  int hall_id = -1;
  int x = kGap;
  int row_y = kHallTitle;
  // Sizes a hall without stored geometry to its rows, one row giving 22 + 64 + 8 = 94, then sets y
  // below it. The max keeps a hall stored higher up from pulling the next one upwards.
  const auto finish_hall = [&] {
    if (hall == nullptr) {
      return;
    }
    if (!layout.geometry.contains(hall->objectName())) {
      hall->resize(width - 2 * kGap, row_y + kTableSize + kGap);
    }
    y = std::max(y, hall->geometry().bottom() + kGap);
  };
  int bar_x = kGap;
  for (const TPlanPlace& place : places) {
    if (place.bar) {
      continue;
    }
    if (place.hall_id != hall_id) {
      finish_hall();
      hall_id = place.hall_id;
      hall = new QFrame(this);
      hall->setObjectName(PieceName("Hall", hall_id));
      hall->setProperty("tag", hall_id);
      hall->setFrameShape(QFrame::StyledPanel);
      hall->setAutoFillBackground(true);
      auto* title = new QLabel(QString::fromStdString(place.hall_name), hall);
      title->setObjectName(QStringLiteral("lbl") + hall->objectName());
      title->move(6, 3);
      hall->move(kGap, y);
      if (const auto stored = layout.geometry.find(hall->objectName()); stored != layout.geometry.end()) {
        hall->setGeometry(*stored);
      }
      if (const auto colour = layout.colours.find(hall->objectName()); colour != layout.colours.end()) {
        QPalette palette = hall->palette();
        palette.setColor(QPalette::Window, *colour);
        hall->setPalette(palette);
      }
      Watch(*hall);
      hall->show();
      x = kGap;
      row_y = kHallTitle;
    }
    QPushButton* table = NewPlaceButton(*hall, PieceName("Table", place.id), place.id, QString::fromStdString(place.name));
    // At the minimum width of 600 the limit is 576: the eighth table at x = 512 ends exactly
    // there, and the ninth wraps to x = 8, row_y = 94.
    if (x + kTableSize > width - 3 * kGap) {
      x = kGap;
      row_y += kTableSize + kGap;
    }
    table->move(x, row_y);
    // The slot is used up even when a stored position follows, so the tables after it do not
    // shift.
    x += kTableSize + kGap;
    if (const auto stored = layout.geometry.find(table->objectName()); stored != layout.geometry.end()) {
      table->setGeometry(*stored);
    }
  }
  // The last hall has no successor to close it, and the counters need the y below it.
  finish_hall();
  for (const TPlanPlace& place : places) {
    if (!place.bar) {
      continue;
    }
    QPushButton* bar = NewPlaceButton(*this, PieceName("Bar", place.id), place.id, QString::fromStdString(place.name));
    bar->resize(kTableSize * 2, kTableSize);
    bar->move(bar_x, y);
    bar_x += kTableSize * 2 + kGap;
    if (const auto stored = layout.geometry.find(bar->objectName()); stored != layout.geometry.end()) {
      bar->setGeometry(*stored);
    }
  }
  setMinimumHeight(y + kTableSize + kGap);
  ShowSums(places);
}

void TTouchPlan::ShowSums(const std::vector<TPlanPlace>& places) {
  for (const TPlanPlace& place : places) {
    if (QPushButton* button = Place(place.id)) {
      const QString name = QString::fromStdString(place.name);
      button->setProperty("placeName", name);
      button->setText(place.order_summ > 0 ? name + QLatin1Char('\n') + SumText(place.order_summ) : name);
      button->setProperty("state", place.state.value_or(0));
    }
  }
}

// One pass marks the chosen button and clears the others; an id that matches none clears every
// mark.
void TTouchPlan::MarkSelected(int place_id) {
  for (QPushButton* button : PlaceButtons()) {
    const bool chosen = button->property("tag").toInt() == place_id;
    button->setStyleSheet(chosen ? QStringLiteral("background: %1").arg(kSelected.name()) : QString());
  }
}

QWidget* TTouchPlan::Hall(int hall_id) const {
  return findChild<QWidget*>(PieceName("Hall", hall_id), Qt::FindDirectChildrenOnly);
}

QPushButton* TTouchPlan::Place(int place_id) const {
  for (QPushButton* button : PlaceButtons()) {
    if (button->property("tag").toInt() == place_id) {
      return button;
    }
  }
  return nullptr;
}

std::vector<QPushButton*> TTouchPlan::PlaceButtons() const {
  std::vector<QPushButton*> buttons;
  for (QPushButton* button : findChildren<QPushButton*>()) {
    if (button->objectName().startsWith(QStringLiteral("Table")) || button->objectName().startsWith(QStringLiteral("Bar"))) {
      buttons.push_back(button);
    }
  }
  return buttons;
}

TPlanLayout TTouchPlan::Layout() const {
  TPlanLayout layout;
  for (QWidget* piece : findChildren<QWidget*>()) {
    const QString name = piece->objectName();
    if (name.startsWith(QStringLiteral("Hall")) || name.startsWith(QStringLiteral("Table")) ||
        name.startsWith(QStringLiteral("Bar"))) {
      layout.geometry.insert(name, piece->geometry());
      // isBrushSet tells a colour given to this hall from an inherited one, so an uncoloured hall
      // does not enter the layout with the theme's colour.
      if (name.startsWith(QStringLiteral("Hall")) && piece->palette().isBrushSet(QPalette::Active, QPalette::Window)) {
        layout.colours.insert(name, piece->palette().color(QPalette::Window));
      }
    }
  }
  return layout;
}

void TTouchPlan::contextMenuEvent(QContextMenuEvent* event) {
  Q_EMIT MenuAsked(this, event->globalPos());
}

bool TTouchPlan::eventFilter(QObject* watched, QEvent* event) {
  auto* piece = qobject_cast<QWidget*>(watched);
  if (piece == nullptr) {
    return QWidget::eventFilter(watched, event);
  }
  // Comes before the mode test, so menus are asked for in both modes. Returning true keeps the
  // event from going on to the parent, which would ask for a second menu.
  if (event->type() == QEvent::ContextMenu) {
    Q_EMIT MenuAsked(piece, static_cast<QContextMenuEvent*>(event)->globalPos());
    return true;
  }
  if (!edit_allowed_) {
    return QWidget::eventFilter(watched, event);
  }
  const auto near_corner = [piece](const QPoint& at) {
    // On a 64 x 64 table a press at (60, 60) leaves 4 on both sides and resizes; (59, 59) leaves 5
    // and does not.
    return piece->width() - at.x() < kResizeCorner && piece->height() - at.y() < kResizeCorner;
  };
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = mouse->position().toPoint();
      if (mouse->button() != Qt::LeftButton) {
        return false;
      }
      resizing_ = near_corner(at);
      // A press between the two margins, such as (56, 56) on the same table, starts nothing.
      if (resizing_ || (piece->width() - at.x() > kDragMargin && piece->height() - at.y() > kDragMargin)) {
        moving_ = piece;
        press_ = at;
      }
      // Swallowed in either case, so that an editing press does not become a button click.
      return true;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = mouse->position().toPoint();
      if (moving_ == nullptr) {
        piece->setCursor(near_corner(at) ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
        return false;
      }
      if (resizing_) {
        // The upper left corner stays put, so the pointer's position within the piece is its new
        // size, at least 20 x 20.
        moving_->resize(std::max(at.x(), kDragMargin * 2), std::max(at.y(), kDragMargin * 2));
      } else {
        // The position is relative to the piece, which itself moves: pressed at 20 and now at 25,
        // the piece goes 5 to the right and the pointer is at 20 in it again.
        moving_->move(moving_->pos() + at - press_);
      }
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (moving_ != nullptr) {
        moving_ = nullptr;
        resizing_ = false;
        return true;
      }
      return false;
    default:
      return QWidget::eventFilter(watched, event);
  }
}

}  // namespace bar
