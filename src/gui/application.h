#pragma once

#include <QApplication>
#include <QPointer>
#include <exception>
#include <functional>

namespace gui {

// The programs' application object: every exception that leaves an event handler ends up in one
// policy instead of terminating the program.
class Application : public QApplication {
  Q_OBJECT
 public:
  using ExceptionPolicy = std::function<void(std::exception_ptr)>;

  Application(int& argc, char** argv);

  // The policy gets every exception that an event handler let through (the programs install theirs:
  // silent aborts, database errors, lost connections); the default one writes it to the Qt log and
  // shows its message through the prompter.
  void SetExceptionPolicy(ExceptionPolicy policy);
  bool notify(QObject* receiver, QEvent* event) override;

  // The running application, or null when it is not a gui::Application.
  static Application* Instance();

 private:
  ExceptionPolicy policy_;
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
