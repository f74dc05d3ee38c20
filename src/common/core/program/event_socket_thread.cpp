/*
 * Keeps a connection to a line-based service alive on a thread of its own. Execute repeats
 * Connect, Serve and a pause until Terminate is called; Serve passes received bytes to on_data and
 * gives up when the peer closes or pings stop. The owner reports pings through NotifyPingReceived
 * and may send through SendData. fd_ is -1 while there is no connection, and send_mutex_ keeps
 * sending and closing apart.
 */
#include "common/core/program/event_socket_thread.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/numbers/format.h"

namespace common {

// Connected at 0 with pings at 10, 20 and 30 s, the average is 10 s and the limit 25 s, so the
// timeout comes after 55 s. With fewer than three pings it does not apply.
bool PingTimedOut(double now, double connected_at, double last_ping_at, int ping_count) {
  if (ping_count < 3) {
    return false;
  }
  // The average is taken up to the last ping: counting the silence itself in would stretch the limit
  // (to 150 s after three pings ten seconds apart).
  return now - last_ping_at > (last_ping_at - connected_at) / ping_count * 2.5;
}

TSocketThread::TSocketThread(std::string address, std::string port, Callbacks callbacks, TSocketTiming timing)
    : address_(std::move(address)),
      port_(std::move(port)),
      callbacks_(std::move(callbacks)),
      timing_(timing) {
  // Without a pipe both ends are -1, and the polls then watch the socket alone.
  if (pipe2(wake_pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    wake_pipe_[0] = wake_pipe_[1] = -1;
  }
  // Started last, since Execute uses the other members at once.
  thread_ = std::thread([this] { Execute(); });
}

TSocketThread::~TSocketThread() {
  // The thread must have ended before the pipe is closed, because it may still be polling it.
  Terminate();
  if (thread_.joinable()) {
    thread_.join();
  }
  for (const int fd : wake_pipe_) {
    if (fd >= 0) {
      close(fd);
    }
  }
}

// Sets the flag first, then wakes both kinds of wait: the byte ends a poll, the notification ends
// Sleep. The byte is not read back, so later polls return at once too.
void TSocketThread::Terminate() {
  terminated_ = true;
  if (wake_pipe_[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(wake_pipe_[1], &byte, 1);
  }
  // Taking the mutex after setting the flag closes the gap between Sleep's check and its wait,
  // where a notification would be lost.
  const std::lock_guard lock(wait_mutex_);
  wake_.notify_all();
}

void TSocketThread::Log(const std::string& line) const {
  if (callbacks_.on_log) {
    callbacks_.on_log(line);
  }
}

double TSocketThread::Seconds(Clock::time_point at) const {
  return std::chrono::duration<double>(at - epoch_).count();
}

// True when the full time has passed, false when the thread is to end.
bool TSocketThread::Sleep(int ms) {
  std::unique_lock lock(wait_mutex_);
  return !wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return terminated_.load(); });
}

void TSocketThread::NotifyPingReceived() {
  ping_count_ += 1;
  last_ping_at_ = Seconds(Clock::now());
}

// The lock is held for the whole line, so lines from several threads do not mix and CloseSocket
// cannot close the descriptor in mid-send. Without a connection the data is dropped silently.
void TSocketThread::SendData(const std::string& data) {
  const std::lock_guard lock(send_mutex_);
  const int fd = fd_.load();
  if (fd < 0) {
    return;
  }
  const std::string line = data + "\r\n";
  std::size_t sent = 0;
  while (sent < line.size()) {
    // MSG_NOSIGNAL turns a broken connection into an error return instead of a SIGPIPE that would
    // end the process.
    const ssize_t n = send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      Log("Error sending data: " + std::string(std::strerror(errno)));
      return;
    }
    sent += static_cast<std::size_t>(n);
  }
}

void TSocketThread::CloseSocket() {
  const std::lock_guard lock(send_mutex_);
  const int fd = fd_.exchange(-1);
  if (fd >= 0) {
    close(fd);
  }
}

bool TSocketThread::ConnectInterruptibly(int fd, const addrinfo& address, std::string& error) {
  // Non-blocking, so that terminating the thread does not wait for a host that never answers.
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  if (connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) {
      error = std::strerror(errno);
      return false;
    }
    // Waits without a time limit for the connection to be decided or for the wake byte from
    // Terminate.
    pollfd fds[2] = {{fd, POLLOUT, 0}, {wake_pipe_[0], POLLIN, 0}};
    while (poll(fds, wake_pipe_[0] >= 0 ? 2 : 1, -1) < 0 && errno == EINTR) {
    }
    if (terminated_ || (fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) == 0) {
      error = "terminated";
      return false;
    }
    // A writable socket only means that the attempt is over; SO_ERROR tells whether it succeeded.
    int result = 0;
    socklen_t size = sizeof result;
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &size);
    if (result != 0) {
      error = std::strerror(result);
      return false;
    }
  }
  // Back to blocking mode, so that send in SendData waits for room instead of failing when the
  // buffer is full.
  fcntl(fd, F_SETFL, flags);
  return true;
}

bool TSocketThread::Connect() {
  CloseSocket();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int resolved = getaddrinfo(address_.c_str(), port_.c_str(), &hints, &found);
  std::string error = resolved != 0 ? gai_strerror(resolved) : "";
  // Tries the resolved addresses in turn until one connects. If none does, the log shows the error
  // of the last attempt; if the name did not resolve, the list is empty and the resolver's error
  // is shown.
  for (addrinfo* at = found; at != nullptr && fd_.load() < 0; at = at->ai_next) {
    const int fd = socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
    if (fd < 0) {
      error = std::strerror(errno);
      continue;
    }
    if (!ConnectInterruptibly(fd, *at, error)) {
      close(fd);
      continue;
    }
    fd_ = fd;
  }
  if (found != nullptr) {
    freeaddrinfo(found);
  }
  if (fd_.load() < 0) {
    Log(base::Format("Connection to socket %s:%s failed: %s", address_, port_, error));
    return false;
  }
  Log(base::Format("Connected to socket %s:%s.", address_, port_));
  return true;
}

void TSocketThread::Serve() {
  const double now = Seconds(Clock::now());
  // Each connection starts its own ping statistics, so pings of an earlier one do not affect the
  // timeout.
  connected_at_ = now;
  last_ping_at_ = now;
  ping_count_ = 0;
  SendData(R"({"type":"act"})");
  char buffer[4096];
  while (!terminated_) {
    pollfd fds[2] = {{fd_.load(), POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    const int ready = poll(fds, wake_pipe_[0] >= 0 ? 2 : 1, timing_.poll_ms);
    if (terminated_) {
      return;
    }
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t n = recv(fds[0].fd, buffer, sizeof buffer, 0);
      if (n <= 0) {
        Log("Error: " + std::string(n == 0 ? "Connection closed by the service." : std::strerror(errno)));
        // Closed before the callback runs, so a SendData from there finds no socket and does
        // nothing.
        CloseSocket();
        if (callbacks_.on_disconnected) {
          callbacks_.on_disconnected();
        }
        return;
      }
      if (callbacks_.on_data) {
        callbacks_.on_data(std::string(buffer, static_cast<std::size_t>(n)));
      }
      // Arriving data skips the ping check, which therefore runs only in rounds where nothing
      // could be read.
      continue;
    }
    if (PingTimedOut(Seconds(Clock::now()), connected_at_, last_ping_at_, ping_count_)) {
      Log("Ping timeout: no ping received for 2.5× average interval. Disconnecting.");
      CloseSocket();
      if (callbacks_.on_disconnected) {
        callbacks_.on_disconnected();
      }
      return;
    }
  }
}

void TSocketThread::Execute() {
  while (!terminated_) {
    if (Connect()) {
      Serve();
    }
    if (terminated_) {
      break;
    }
    Log("Retrying connection in 5 seconds...");
    if (!Sleep(timing_.retry_ms)) {
      break;
    }
  }
  // Serve leaves the socket open when it returns because of termination, so it is closed here.
  CloseSocket();
}

}  // namespace common
