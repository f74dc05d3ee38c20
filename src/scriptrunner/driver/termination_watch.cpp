#include "scriptrunner/driver/termination_watch.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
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
  signalfd_siginfo info{};
  while (received_ == 0 && ::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    received_ = static_cast<int>(info.ssi_signo);
  }
  return received_;
}

}  // namespace qvs
