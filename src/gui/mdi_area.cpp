/*
 * Hosts forms in MDI sub-windows and reports their life in terms of the forms rather than the
 * windows around them. AddChild wraps a form in a SubWindow, whose close handler leads back to
 * FormClosed, while activation is relayed as FormActivated.
 */
#include "gui/mdi_area.h"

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
    // The base class asks the form to close and ignores the event if it refuses, so the result can
    // be read only afterwards.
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
    // Qt passes null when no sub-window is active any more; no signal goes out then.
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
  // Listeners learn of the form before it is shown maximized and made active.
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

}  // namespace gui
