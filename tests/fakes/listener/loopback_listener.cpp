/*
 * Gives the fakes their TCP server. The constructor binds and listens before it starts the thread,
 * so a client can connect as soon as the object exists; Serve then polls, accepts and hands each
 * client to the session, which reads through ReadMore.
 */
#include "loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace fakes {
namespace {

// How long a stop waits at most for the serving thread to notice it.
constexpr int kStopPollMs = 50;
constexpr int kSilenceMs = 10000;

}  // namespace

LoopbackListener::LoopbackListener(const std::string& service, Session session)
    : session_(std::move(session)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The address leaves the port at 0, which makes bind pick a free one; getsockname then reads
  // back which.
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 8) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener_ >= 0) {
      ::close(listener_);
    }
    throw std::runtime_error("the " + service + " fake cannot listen");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

LoopbackListener::~LoopbackListener() {
  // Serve looks at the flag only between connections, so the join also waits for a running session
  // to return. The socket is closed after that, when the thread can no longer use it.
  stop_ = true;
  thread_.join();
  ::close(listener_);
}

void LoopbackListener::Serve() {
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, kStopPollMs) <= 0) {
      continue;
    }
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client >= 0) {
      session_(client);
      ::close(client);
    }
  }
}

bool ReadMore(int client, std::string& buffer) {
  pollfd p{client, POLLIN, 0};
  if (::poll(&p, 1, kSilenceMs) <= 0) {
    return false;
  }
  char chunk[8192];
  const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
  if (n <= 0) {
    return false;
  }
  buffer.append(chunk, static_cast<std::size_t>(n));
  return true;
}

}  // namespace fakes
