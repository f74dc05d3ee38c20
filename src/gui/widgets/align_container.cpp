/*
 * Lays out child widgets by docking them to the sides of the container and giving the client what
 * remains. The items are kept in the order they were added, and that order decides both who gets
 * space first and which child a splitter resizes. Mouse events of splitters and collapsible
 * children arrive through eventFilter, which turns them into sizes for SetDockedSize; that stores
 * the size, calls Relayout and emits the change. A splitter must therefore be added after the
 * child it is to resize.
 */
#include "gui/widgets/align_container.h"

#include <QMouseEvent>
#include <stdexcept>

namespace gui {

namespace {
bool Vertical(Align align) {
  return align == Align::kTop || align == Align::kBottom;
}
}  // namespace

AlignContainer::AlignContainer(QWidget* parent) : QWidget(parent) {}

void AlignContainer::AddChild(QWidget* child, Align align, int size) {
  child->setParent(this);
  items_.push_back({child, align, size});
  child->show();
  Relayout();
}

QWidget* AlignContainer::AddSplitter(Align align, int thickness) {
  if (align == Align::kClient) {
    throw std::invalid_argument("a splitter needs a side");
  }
  auto* handle = new QWidget(this);
  handle->setCursor(Vertical(align) ? Qt::SplitVCursor : Qt::SplitHCursor);
  handle->installEventFilter(this);
  // The handle is an item like the others, so Relayout places it right after the items added
  // before it, with its thickness as docked size.
  items_.push_back({handle, align, thickness, true});
  handle->show();
  Relayout();
  return handle;
}

// The child must have been added already. A positive open size turns on the click handling in
// eventFilter; the current size is left as it is.
void AlignContainer::SetCollapsible(QWidget* child, int open_size) {
  Item* item = Find(child);
  if (item == nullptr) {
    throw std::invalid_argument("not a docked child");
  }
  item->open_size = open_size;
  child->installEventFilter(this);
}

AlignContainer::Item* AlignContainer::Find(const QWidget* child) {
  for (Item& item : items_) {
    if (item.widget == child) {
      return &item;
    }
  }
  return nullptr;
}

const AlignContainer::Item* AlignContainer::Find(const QWidget* child) const {
  return const_cast<AlignContainer*>(this)->Find(child);
}

Align AlignContainer::AlignOf(const QWidget* child) const {
  const Item* item = Find(child);
  return item != nullptr ? item->align : Align::kClient;
}

int AlignContainer::DockedSize(const QWidget* child) const {
  const Item* item = Find(child);
  return item != nullptr ? item->size : 0;
}

void AlignContainer::SetDockedSize(QWidget* child, int size) {
  Item* item = Find(child);
  if (item == nullptr || item->align == Align::kClient) {
    return;
  }
  size = std::max(0, size);
  // An unchanged size causes neither a layout nor a signal, so a listener that sets the same size
  // again does not loop. Negative sizes have already become 0.
  if (item->size != size) {
    item->size = size;
    Relayout();
    Q_EMIT DockedSizeChanged(child, size);
  }
}

std::vector<QWidget*> AlignContainer::DockedChildren() const {
  std::vector<QWidget*> out;
  for (const Item& item : items_) {
    if (!item.splitter && item.align != Align::kClient && item.widget) {
      out.push_back(item.widget);
    }
  }
  return out;
}

// Each docked child cuts its strip off the free rectangle. In 800 x 600, a top child of 50 and
// then a left child of 200 leave the client 600 x 550 at (200, 50); added the other way round, the
// left child would get the full height.
void AlignContainer::Relayout() {
  QRect free = rect();
  // Docked sides first, in the order added, then the client.
  for (const Item& item : items_) {
    // A hidden child takes no space, so its neighbours close the gap at the next layout.
    if (!item.widget || item.widget->isHidden() || item.align == Align::kClient) {
      continue;
    }
    const int size = item.size;
    QRect r;
    switch (item.align) {
      case Align::kTop:
        r = QRect(free.left(), free.top(), free.width(), std::min(size, free.height()));
        // QRect's bottom and right are the last pixels inside, hence the steps of one: a top strip
        // of 50 ends at 49 and the free area starts at 50.
        free.setTop(r.bottom() + 1);
        break;
      case Align::kBottom:
        // The size is capped at the free height, so a child too large for the container is cut
        // down here while its stored size stays.
        r = QRect(free.left(), free.bottom() - std::min(size, free.height()) + 1, free.width(),
                  std::min(size, free.height()));
        free.setBottom(r.top() - 1);
        break;
      case Align::kLeft:
        r = QRect(free.left(), free.top(), std::min(size, free.width()), free.height());
        free.setLeft(r.right() + 1);
        break;
      case Align::kRight:
        r = QRect(free.right() - std::min(size, free.width()) + 1, free.top(), std::min(size, free.width()),
                  free.height());
        free.setRight(r.left() - 1);
        break;
      case Align::kClient:
        break;
    }
    item.widget->setGeometry(r);
  }
  for (const Item& item : items_) {
    if (item.widget && item.align == Align::kClient) {
      item.widget->setGeometry(free);
    }
  }
}

void AlignContainer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Relayout();
}

void AlignContainer::DragSplitter(Item& splitter, QPoint global_pos) {
  // The splitter resizes the docked child before it on the same side.
  const auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return &i == &splitter; });
  // The reverse iterator made from the splitter's position starts at the item just before it, so
  // the nearest earlier child on that side is found.
  for (auto prev = std::make_reverse_iterator(it); prev != items_.rend(); ++prev) {
    if (prev->splitter || prev->align != splitter.align || !prev->widget) {
      continue;
    }
    // The distance counts from the press, not from the last move, so rounding and clamping do not
    // add up during a drag.
    const QPoint delta = global_pos - drag_start_;
    int size = drag_start_size_;
    switch (splitter.align) {
      case Align::kTop:
        size += delta.y();
        break;
      case Align::kBottom:
        size -= delta.y();
        break;
      case Align::kLeft:
        size += delta.x();
        break;
      case Align::kRight:
        // A right-hand child grows as the splitter goes left: from 200, a move of -30 gives 230.
        // The bottom side works the same way.
        size -= delta.x();
        break;
      case Align::kClient:
        break;
    }
    SetDockedSize(prev->widget, size);
    return;
  }
}

bool AlignContainer::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  Item* item = widget != nullptr ? Find(widget) : nullptr;
  if (item == nullptr) {
    return QWidget::eventFilter(watched, event);
  }
  const auto type = event->type();
  if (item->splitter && (type == QEvent::MouseButtonPress || type == QEvent::MouseMove)) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Global coordinates are needed because the handle itself moves with each layout during the
    // drag.
    const QPoint pos = mouse->globalPosition().toPoint();
    if (type == QEvent::MouseButtonPress) {
      drag_start_ = pos;
      // The start size is that of the child before the splitter on its side, as it was at the
      // press.
      drag_start_size_ = 0;
      const auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return &i == item; });
      for (auto prev = std::make_reverse_iterator(it); prev != items_.rend(); ++prev) {
        if (!prev->splitter && prev->align == item->align) {
          drag_start_size_ = prev->size;
          break;
        }
      }
    } else if (mouse->buttons() & Qt::LeftButton) {
      DragSplitter(*item, pos);
    }
    return true;
  }
  // Size 1 stands for collapsed. With an open size of 240, a release at the child's left edge (x
  // up to 1) sets 1, and the next release on the remaining strip sets 240, whatever size the child
  // had before. The event still goes on to the child.
  if (!item->splitter && item->open_size > 0 && type == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (item->size == 1) {
      SetDockedSize(widget, item->open_size);
    } else if (mouse->position().x() <= 1) {
      SetDockedSize(widget, 1);
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace gui
