#include "scriptrunner/driver/termination_watch.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <system_error>

namespace qvs {
namespace {

sigset_t TerminationSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

TerminationWatch::TerminationWatch() {
  const sigset_t set = TerminationSet();
  if (const int error = ::pthread_sigmask(SIG_BLOCK, &set, nullptr); error != 0) {
    throw std::system_error(error, std::generic_category(), "pthread_sigmask");
  }
  fd_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd_ < 0) {
    throw std::system_error(errno, std::generic_category(), "signalfd");
  }
}

TerminationWatch::~TerminationWatch() {
  ::close(fd_);
  const sigset_t set = TerminationSet();
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

int TerminationWatch::Received() {
  // Asked between every two statements: a read each time would cost a block's tight loop a third of
  // its time. The coarse clock costs next to nothing and moves every few milliseconds, and a signal
  // that waits that long after a fast statement changes nothing.
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  if (received_ != 0 || (now.tv_sec == last_read_.tv_sec && now.tv_nsec == last_read_.tv_nsec)) {
    return received_;
  }
  last_read_ = now;
  signalfd_siginfo info{};
  while (received_ == 0 && ::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    received_ = static_cast<int>(info.ssi_signo);
  }
  return received_;
}

}  // namespace qvs
