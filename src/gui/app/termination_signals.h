#pragma once

#include <QObject>

class QSocketNotifier;

namespace gui {

// Turns SIGTERM and SIGINT into a Received call on the main thread, so that the program can close its
// database and log before it ends. The signals are read from a signalfd while every thread blocks
// them: the Firebird client installs handlers of its own that swallow both, and a handler that runs
// on one of the engine's threads can leave a later detach waiting forever.
class TerminationSignals : public QObject {
  Q_OBJECT

 public:
  // Blocks both signals in the calling thread; threads it starts afterwards inherit the block. Call
  // on the main thread before any other thread exists.
  static void BlockInThisThread();
  // Unblocks them in the calling thread, which then takes them with their default action.
  static void UnblockInThisThread();

  // Blocks the signals in this thread and reads them from then on.
  explicit TerminationSignals(QObject* parent = nullptr);
  // Unblocks them in this thread again.
  ~TerminationSignals() override;
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 Q_SIGNALS:
  void Received(int signal_number);

 private:
  void ReadPending();

  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace gui
