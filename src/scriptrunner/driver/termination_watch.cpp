#include "scriptrunner/driver/termination_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <system_error>

#include "base/process/child_process.h"

namespace qvs {
namespace {

sigset_t TerminationSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

// Waits up to `timeout` for the eventfd to be written; true when it was.
bool WaitForWake(int wake_fd, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd wake{wake_fd, POLLIN, 0};
    const int ready = ::poll(&wake, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    return ready > 0 && (wake.revents & POLLIN) != 0;
  }
}

// A program the run waits for ends with it: it gets SIGTERM at once, and SIGKILL when it has not
// ended a second later, unless the process has ended first.
void StopChildren(int wake_fd) {
  if (base::SignalChildrenInOwnGroup(SIGTERM) == 0) {
    return;
  }
  if (!WaitForWake(wake_fd, std::chrono::seconds(1))) {
    base::SignalChildrenInOwnGroup(SIGKILL);
  }
}

}  // namespace

TerminationWatch::TerminationWatch() {
  const sigset_t set = TerminationSet();
  if (const int error = ::pthread_sigmask(SIG_BLOCK, &set, nullptr); error != 0) {
    throw std::system_error(error, std::generic_category(), "pthread_sigmask");
  }
  signal_fd_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signal_fd_ < 0) {
    throw std::system_error(errno, std::generic_category(), "signalfd");
  }
  wake_fd_ = ::eventfd(0, EFD_CLOEXEC);
  if (wake_fd_ < 0) {
    const int error = errno;
    ::close(signal_fd_);
    throw std::system_error(error, std::generic_category(), "eventfd");
  }
  // Started after the mask is set, so the watcher blocks the signals too.
  watcher_ = std::thread([this] { Watch(); });
}

TerminationWatch::~TerminationWatch() {
  const std::uint64_t one = 1;
  if (::write(wake_fd_, &one, sizeof one) != static_cast<ssize_t>(sizeof one)) {
    // an eventfd write fails only when its counter is full, which wakes the watcher as well
  }
  watcher_.join();
  ::close(wake_fd_);
  ::close(signal_fd_);
}

void TerminationWatch::SetOnSignal(std::function<void()> on_signal) {
  const std::lock_guard lock(on_signal_mutex_);
  on_signal_ = std::move(on_signal);
}

void TerminationWatch::SetStopTimeout(std::chrono::milliseconds timeout) {
  const std::lock_guard lock(stop_timeout_mutex_);
  stop_timeout_ = timeout;
}

void TerminationWatch::SetLastWords(std::function<void(int)> last_words) {
  const std::lock_guard lock(stop_timeout_mutex_);
  last_words_ = std::move(last_words);
}

void TerminationWatch::Cancel() {
  {
    const std::lock_guard lock(on_signal_mutex_);
    if (on_signal_) {
      on_signal_();
    }
  }
  StopChildren(wake_fd_);
}

void TerminationWatch::GiveUp(int signal) {
  {
    const std::lock_guard lock(stop_timeout_mutex_);
    if (last_words_) {
      last_words_(signal);
    }
  }
  // Nothing of this process may run on: its threads wait for the silent server.
  ::_exit(128 + signal);
}

// Waits for the first signal; the later ones stay pending, as only the first counts.
void TerminationWatch::Watch() {
  pollfd fds[2] = {{signal_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  signalfd_siginfo info{};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;
    }
    if ((fds[1].revents & POLLIN) != 0) {
      return;
    }
    if ((fds[0].revents & POLLIN) != 0 &&
        ::read(signal_fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      break;
    }
  }
  const int signal = static_cast<int>(info.ssi_signo);
  received_.store(signal, std::memory_order_relaxed);
  canceller_ = std::thread([this] { Cancel(); });
  std::chrono::milliseconds timeout{};
  {
    const std::lock_guard lock(stop_timeout_mutex_);
    timeout = stop_timeout_;
  }
  if (!WaitForWake(wake_fd_, timeout)) {
    GiveUp(signal);
  }
  // The process ends: the run let go of the cancel before it went, and the children's wait wakes too.
  canceller_.join();
}

}  // namespace qvs
