/*
 * Raises SIGTERM and SIGINT in the test process and checks that they come out as Qt signals from
 * the event loop, while handlers installed earlier stay uncalled. Once the TerminationSignals
 * object is gone, the thread's signal mask must be open again. The signal naming helper is checked
 * at the end.
 */
#include "gui/app/termination_signals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <csignal>
#include <string>
#include <vector>

#include "base/process/signal_name.h"

namespace gui {
namespace {

// Atomic because a signal handler can interrupt any thread at any point.
std::atomic<int> g_library_handler_calls{0};

void LibraryHandler(int) {
  ++g_library_handler_calls;
}

// Stands in for the handlers the Firebird client installs; put back when the test ends.
class LibraryHandlers {
 public:
  LibraryHandlers() {
    struct sigaction action {};
    action.sa_handler = LibraryHandler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, &previous_term_);
    sigaction(SIGINT, &action, &previous_int_);
  }
  ~LibraryHandlers() {
    sigaction(SIGTERM, &previous_term_, nullptr);
    sigaction(SIGINT, &previous_int_, nullptr);
  }

 private:
  struct sigaction previous_term_ {};
  struct sigaction previous_int_ {};
};

bool Blocked(int signal_number) {
  sigset_t mask;
  // With a null set the mask is only read, not changed; it is the mask of the calling thread.
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, signal_number) == 1;
}

TEST(TerminationSignalsTest, SignalsArriveOnTheEventLoopAndNeverReachALibraryHandler) {
  // Declared before the inner scope, so the handlers are in place when TerminationSignals starts
  // and are put back only after it has ended.
  const LibraryHandlers library;
  g_library_handler_calls = 0;
  std::vector<int> received;
  {
    TerminationSignals signals;
    QObject::connect(&signals, &TerminationSignals::Received,
                     [&received](int signal_number) { received.push_back(signal_number); });
    // Both signals are blocked at this point, so they stay pending instead of ending the process
    // or calling a handler. SIGTERM (15) is raised first, yet SIGINT (2) is received first.
    raise(SIGTERM);
    raise(SIGINT);
    QElapsedTimer timer;
    timer.start();
    // The five-second limit turns a lost signal into a failed comparison instead of an endless
    // loop.
    while (received.size() < 2 && timer.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_EQ(received, (std::vector<int>{SIGINT, SIGTERM}));  // the kernel hands them out by number
    EXPECT_TRUE(Blocked(SIGTERM));
  }
  EXPECT_EQ(g_library_handler_calls, 0);
  // Without a reader the main thread takes the signals again.
  EXPECT_FALSE(Blocked(SIGTERM));
  EXPECT_FALSE(Blocked(SIGINT));
  EXPECT_EQ(base::SignalName(SIGTERM), "SIGTERM");
  EXPECT_EQ(base::SignalName(SIGUSR1), "signal " + std::to_string(SIGUSR1));
}

}  // namespace
}  // namespace gui
