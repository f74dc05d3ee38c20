#pragma once

#include <QApplication>
#include <QPointer>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace gui {

class BusySign;
class TerminationSignals;

// The programs' application object: every exception that leaves an event handler ends up in one
// policy instead of terminating the program.
class Application : public QApplication {
  Q_OBJECT
 public:
  using ExceptionPolicy = std::function<void(std::exception_ptr)>;

  Application(int& argc, char** argv);
  ~Application() override;

  // The policy gets every exception that an event handler let through (the programs install theirs:
  // silent aborts, database errors, lost connections); the default one writes it to the Qt log and
  // shows its message through the prompter.
  void SetExceptionPolicy(ExceptionPolicy policy);
  // Also drops the user's input that a busy sign finds stale, before any filter sees it.
  bool notify(QObject* receiver, QEvent* event) override;
  // Called by the busy sign itself.
  void WatchInput(BusySign* sign);
  void UnwatchInput(const BusySign* sign);
  // The window system's stamp of the last key press dropped as stale, 0 for none: the keys of a scan
  // that follow it closely are the rest of a scan that was dropped.
  unsigned long LastDroppedKeyStamp() const { return last_dropped_key_; }

  // From now on SIGTERM and SIGINT call `handler` on the main thread; with an empty handler they take
  // their default action again (or whatever handler a library installed meanwhile).
  void HandleTerminationSignals(std::function<void(int signal_number)> handler);

  // The running application, or null when it is not a gui::Application.
  static Application* Instance();

 private:
  // The sign that finds the user's `event` stale, null when it goes on.
  BusySign* StaleInputSign(const QEvent& event) const;

  ExceptionPolicy policy_;
  std::function<void(int)> termination_handler_;
  std::unique_ptr<TerminationSignals> termination_signals_;
  std::vector<QPointer<BusySign>> busy_signs_;
  unsigned long last_dropped_key_ = 0;
};

// Runs `work` on the main thread: at once when called there, else queued into the main event loop.
void RunOnMainThread(std::function<void()> work);
// The same, but waits until `work` has run (never call it while the main thread waits for the caller).
void RunOnMainThreadAndWait(std::function<void()> work);

// Runs the event loop for up to `milliseconds` while `keep_waiting` holds. Returns false when `guard`
// was destroyed meanwhile, so a caller whose window closed during the wait does not touch it.
bool ProcessEventsWhile(const std::function<bool()>& keep_waiting, int milliseconds,
                        const QPointer<QObject>& guard);

}  // namespace gui
