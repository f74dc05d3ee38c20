#pragma once

#include <QDialog>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace cashdesk {

// What the cashier sees while the hardware service works: what is being done, a busy bar and a
// cancel button. Closing the window cancels too; it goes away only when the call has ended.
class TdlgServiceProgress : public QDialog {
  Q_OBJECT
 public:
  explicit TdlgServiceProgress(QWidget* parent = nullptr);
  void SetText(const QString& text);
  QString Text() const;
  QPushButton* btnCancel() const { return btn_cancel_; }
  // Called once when the cashier cancels.
  std::function<void()> on_cancel;

  void reject() override;

 private:
  QLabel* lbl_text_ = nullptr;
  QPushButton* btn_cancel_ = nullptr;
  bool cancelled_ = false;
};

// Runs calls to the hardware service on a worker thread so that the window stays alive: the caller
// waits in an event loop, the progress window shows after a short moment, and a cancel makes the
// service client give up at its next step. A cancelled call ends like an unanswered one: a fiscal
// document already sent stays "sent" and is resolved with the service before anything else, so
// nothing is lost or registered twice.
class TServiceCalls {
 public:
  explicit TServiceCalls(QWidget* window);
  ~TServiceCalls();

  // Runs the call and waits for it; its error is raised here. Calls do not nest.
  void Run(const QString& text, const std::function<void()>& call);
  // The flag the service client watches; set while a cancelled call winds down.
  const std::shared_ptr<std::atomic<bool>>& Cancelled() const { return cancelled_; }
  // Runs `action` on the window's thread and waits for it (a login, a message, a token read from the
  // database); on that thread itself it just runs.
  void OnWindowThread(const std::function<void()>& action) const;
  // Hands a log line to the window's thread without waiting.
  void PostToWindowThread(std::function<void()> action) const;
  // The progress window of the running call, null when none shows (tests press its button).
  TdlgServiceProgress* Progress() const { return progress_; }
  bool Running() const { return running_; }

 private:
  QWidget* window_;
  std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
  TdlgServiceProgress* progress_ = nullptr;
  bool running_ = false;
};

}  // namespace cashdesk
