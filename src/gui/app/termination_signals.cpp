#include "gui/app/termination_signals.h"

#include <sys/signalfd.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <system_error>

namespace gui {
namespace {

sigset_t TerminationSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

void ChangeMask(int how) {
  const sigset_t set = TerminationSet();
  // pthread_sigmask returns its error code and leaves errno alone, so the exception is built from
  // the result.
  if (const int error = ::pthread_sigmask(how, &set, nullptr); error != 0) {
    throw std::system_error(error, std::generic_category(), "pthread_sigmask");
  }
}

}  // namespace

void TerminationSignals::BlockInThisThread() {
  ChangeMask(SIG_BLOCK);
}

void TerminationSignals::UnblockInThisThread() {
  ChangeMask(SIG_UNBLOCK);
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  BlockInThisThread();
  const sigset_t set = TerminationSet();
  fd_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd_ < 0) {
    throw std::system_error(errno, std::generic_category(), "signalfd");
  }
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::ReadPending);
}

TerminationSignals::~TerminationSignals() {
  ::close(fd_);
  // Unblocking comes last; a signal still pending at this point takes its default action at once.
  UnblockInThisThread();
}

void TerminationSignals::ReadPending() {
  signalfd_siginfo info{};
  // Several signals may wait behind one activation. The descriptor is non-blocking, so the read
  // after the last one fails and ends the loop.
  while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    Q_EMIT Received(static_cast<int>(info.ssi_signo));
  }
}

}  // namespace gui
