/*
 * Wraps forms in MDI sub-windows and turns their life cycle into signals that carry the form
 * instead of the sub-window. AddChild builds a SubWindow whose callback emits FormClosed, while
 * the constructor translates Qt's activation signal into FormActivated. Tiling collects the
 * visible windows and divides the viewport among them.
 */
#include "gui/app/mdi_area.h"

#include <QCloseEvent>
#include <functional>

namespace gui {

namespace {

// Reports a close only once the form has agreed to it (a form with unsaved data may refuse).
class SubWindow : public QMdiSubWindow {
 public:
  explicit SubWindow(std::function<void(QWidget*)> on_closed) : on_closed_(std::move(on_closed)) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    // The base class closes the inner form and ignores the event if the form refuses, so it has to
    // run before isAccepted() is read. The form still exists when the callback gets it, because
    // WA_DeleteOnClose frees the window later.
    QMdiSubWindow::closeEvent(event);
    if (event->isAccepted() && widget() != nullptr) {
      on_closed_(widget());
    }
  }

 private:
  std::function<void(QWidget*)> on_closed_;
};

}  // namespace

MdiArea::MdiArea(QWidget* parent) : QMdiArea(parent) {
  connect(this, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
    // Qt sends null here when no sub-window is active any more; FormActivated is not emitted then.
    if (sub != nullptr && sub->widget() != nullptr) {
      Q_EMIT FormActivated(sub->widget());
    }
  });
}

QMdiSubWindow* MdiArea::AddChild(QWidget* form) {
  auto* sub = new SubWindow([this](QWidget* closed) { Q_EMIT FormClosed(closed); });
  sub->setWidget(form);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  addSubWindow(sub);
  // Sent before the window is shown and made active below, so a listener knows the form before
  // those steps can report its activation.
  Q_EMIT FormAdded(form);
  sub->showMaximized();
  setActiveSubWindow(sub);
  return sub;
}

QWidget* MdiArea::ActiveForm() const {
  QMdiSubWindow* sub = activeSubWindow();
  return sub != nullptr ? sub->widget() : nullptr;
}

QList<QWidget*> MdiArea::Forms() const {
  QList<QWidget*> forms;
  for (QMdiSubWindow* sub : subWindowList()) {
    if (sub->widget() != nullptr) {
      forms << sub->widget();
    }
  }
  return forms;
}

void MdiArea::CloseActive() {
  if (QMdiSubWindow* sub = activeSubWindow()) {
    sub->close();
  }
}

void MdiArea::TileHorizontally() {
  Tile(TileDirection::kRows);
}

void MdiArea::TileVertically() {
  Tile(TileDirection::kColumns);
}

void MdiArea::Tile(TileDirection direction) {
  QList<QMdiSubWindow*> tiled;
  for (QMdiSubWindow* sub : subWindowList(QMdiArea::CreationOrder)) {
    if (!sub->isHidden() && !sub->isMinimized()) {
      tiled << sub;
    }
  }
  if (tiled.isEmpty()) {
    return;
  }
  const QRect area = viewport()->rect();
  const int count = static_cast<int>(tiled.size());
  for (int i = 0; i < count; ++i) {
    QMdiSubWindow* sub = tiled[i];
    // A maximised window ignores geometry until it is restored.
    sub->showNormal();
    // Edges at i * size / count: the strips fill the area exactly, without a gap at the end.
    if (direction == TileDirection::kRows) {
      // With a height of 100 and three windows the edges are 0, 33, 66 and 100, so the rows are
      // 33, 33 and 34 high.
      const int top = area.height() * i / count;
      const int bottom = area.height() * (i + 1) / count;
      sub->setGeometry(area.left(), area.top() + top, area.width(), bottom - top);
    } else {
      const int left = area.width() * i / count;
      const int right = area.width() * (i + 1) / count;
      sub->setGeometry(area.left() + left, area.top(), right - left, area.height());
    }
  }
}

}  // namespace gui
