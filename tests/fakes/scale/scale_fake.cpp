/*
 * Plays a scale on a pseudo-terminal: the program opens the slave side by its name, while a thread
 * polls the master side and writes the current reply for each ENQ byte, ignoring others.
 */
#include "scale_fake.h"

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <stdexcept>

namespace fakes {

ScaleFake::ScaleFake(std::string reply) : reply_(std::move(reply)) {
  // This process keeps the slave side open too, so the master does not report a hang-up when the
  // program closes its end.
  if (::openpty(&master_, &slave_, name_, nullptr, nullptr) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  thread_ = std::thread([this] { Serve(); });
}

ScaleFake::~ScaleFake() {
  stop_ = true;
  thread_.join();
  ::close(slave_);
  ::close(master_);
}

void ScaleFake::SetReply(std::string reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  reply_ = std::move(reply);
}

void ScaleFake::Serve() {
  while (!stop_) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) {
      continue;
    }
    char byte = 0;
    if (::read(master_, &byte, 1) == 1 && byte == '\x05') {
      ++requests_;
      std::string reply;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        reply = reply_;
      }
      (void)!::write(master_, reply.data(), reply.size());
    }
  }
}

}  // namespace fakes
