/*
 * Runs one blocking call at a time on a worker thread while the window's thread keeps handling
 * events behind a modal progress window. Cancel only sets a flag for the call to look at, and Run
 * returns after the call has ended, raising its error. From inside the call, OnWindowThread runs
 * an action on the window's thread and waits for it, while PostToWindowThread leaves it there and
 * goes on.
 */
#include "cashdesk/sale/devices/service_call.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <exception>
#include <stdexcept>
#include <thread>

namespace cashdesk {

TdlgServiceProgress::TdlgServiceProgress(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlgServiceProgress"));
  setWindowTitle(QStringLiteral("Фіскальний сервіс"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  lbl_text_ = new QLabel(this);
  lbl_text_->setObjectName(QStringLiteral("lblText"));
  lbl_text_->setWordWrap(true);
  lbl_text_->setMinimumWidth(360);
  layout->addWidget(lbl_text_);
  auto* bar = new QProgressBar(this);
  bar->setObjectName(QStringLiteral("pbrBusy"));
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  layout->addWidget(bar);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  btn_cancel_ = new QPushButton(QStringLiteral("Скасувати"), this);
  btn_cancel_->setObjectName(QStringLiteral("btnCancel"));
  // Enter typed by a scanner must not cancel a fiscal document.
  btn_cancel_->setAutoDefault(false);
  buttons->addWidget(btn_cancel_);
  layout->addLayout(buttons);
  // Esc and the window's close box also end in reject, so the one override handles them together
  // with the button.
  connect(btn_cancel_, &QPushButton::clicked, this, &TdlgServiceProgress::reject);
}

void TdlgServiceProgress::SetText(const QString& text) {
  lbl_text_->setText(text);
}

QString TdlgServiceProgress::Text() const {
  return lbl_text_->text();
}

void TdlgServiceProgress::reject() {
  // The window stays until the call has ended; a cancel only asks the call to stop.
  if (cancelled_) {
    return;
  }
  cancelled_ = true;
  btn_cancel_->setEnabled(false);
  SetText(QStringLiteral("Скасування… Чекаємо, доки сервіс відповість на вже надісланий запит."));
  if (on_cancel) {
    on_cancel();
  }
}

TServiceCalls::TServiceCalls(QWidget* window) : window_(window) {}

TServiceCalls::~TServiceCalls() = default;

void TServiceCalls::Run(const QString& text, const std::function<void()>& call) {
  if (running_) {
    throw std::logic_error("a service call is running already");
  }
  running_ = true;
  cancelled_->store(false);
  std::exception_ptr error;
  {
    QEventLoop loop;
    TdlgServiceProgress progress(window_);
    progress.SetText(text);
    progress.on_cancel = [this] { cancelled_->store(true); };
    progress_ = &progress;
    // Shown at once: a modal window is what keeps the cashier's clicks from starting a second call.
    progress.show();
    std::thread worker([&] {
      try {
        call();
      } catch (...) {
        error = std::current_exception();
      }
      // Queued, so that it is handled inside exec; a direct quit from a call that ends before exec
      // starts would be lost and the loop would never end.
      QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // Joined after the loop, since waiting earlier would block the window's thread while
    // OnWindowThread needs it. From here on error can be read without a lock.
    worker.join();
    progress_ = nullptr;
    progress.hide();
  }
  running_ = false;
  if (error) {
    std::rethrow_exception(error);
  }
}

void TServiceCalls::OnWindowThread(const std::function<void()>& action) const {
  // A blocking queued call to the current thread would wait for itself forever, so the action runs
  // directly.
  if (QThread::currentThread() == window_->thread()) {
    action();
    return;
  }
  std::exception_ptr error;
  QMetaObject::invokeMethod(
      window_,
      [&] {
        // An exception must not pass through Qt's event handling, so it is carried back and raised
        // in the waiting thread.
        try {
          action();
        } catch (...) {
          error = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (error) {
    std::rethrow_exception(error);
  }
}

void TServiceCalls::PostToWindowThread(std::function<void()> action) const {
  if (QThread::currentThread() == window_->thread()) {
    action();
    return;
  }
  QMetaObject::invokeMethod(window_, std::move(action), Qt::QueuedConnection);
}

}  // namespace cashdesk
