/*
 * Keeps a list of wanted pane sizes and reapplies it after each resize, giving one pane the
 * remainder. SetPaneSizes and a drag of a handle replace the list; Apply only reads it, so sizes
 * squeezed by a small splitter come back when it grows.
 */
#include "gui/widgets/absorbing_splitter.h"

#include <QResizeEvent>

namespace gui {

AbsorbingSplitter::AbsorbingSplitter(Qt::Orientation orientation, int absorbing_pane, QWidget* parent)
    : QSplitter(orientation, parent), absorbing_pane_(absorbing_pane) {
  connect(this, &QSplitter::splitterMoved, this, [this] { wanted_ = sizes(); });
}

void AbsorbingSplitter::SetPaneSizes(const QList<int>& sizes) {
  wanted_ = sizes;
  Apply();
}

void AbsorbingSplitter::resizeEvent(QResizeEvent* event) {
  QSplitter::resizeEvent(event);
  Apply();
}

void AbsorbingSplitter::Apply() {
  // Sizes are applied only once they match the number of panes.
  if (wanted_.size() != count() || absorbing_pane_ >= count()) {
    return;
  }
  const bool vertical = orientation() == Qt::Vertical;
  // At width 1000 with three panes, handles of 5 and kept panes of 200 and 150, the absorbing pane
  // gets 990 - 350 = 640.
  int left = (vertical ? height() : width()) - handleWidth() * (count() - 1);
  for (int i = 0; i < count(); ++i) {
    if (i != absorbing_pane_) {
      left -= wanted_[i];
    }
  }
  const QSize minimum =
      widget(absorbing_pane_)->minimumSizeHint().expandedTo(widget(absorbing_pane_)->minimumSize());
  // Too small a splitter for the kept panes: Qt's own share-out stands until it is large enough.
  if (left < (vertical ? minimum.height() : minimum.width())) {
    return;
  }
  QList<int> sizes = wanted_;
  sizes[absorbing_pane_] = left;
  setSizes(sizes);
}

}  // namespace gui
