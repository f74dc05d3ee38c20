/*
 * Moves lines and counted bytes over a TCP socket, in plain text or through TLS. Connect opens the
 * descriptor, StartTls puts a TLS session on top of it, and from then on Write and Fill go by
 * whether ssl_ is set. ReadLine and ReadBytes both take from buffer_, which Fill tops up, so bytes
 * that arrive beyond one answer wait there for the next read. A failed read, write or handshake
 * closes the connection before the exception leaves.
 */
#include "net/line_socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace net {
namespace {

// The bound on what ReadLine lets pile up without a line end. It is tested before each Fill, so
// the buffer can pass it by up to one chunk.
constexpr std::size_t kMaxLine = 1 << 20;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what);
}

// Takes the oldest error in OpenSSL's queue and clears the others, which would otherwise turn up
// as the reason of a later failure. An empty queue gives the general text.
std::string TlsReason() {
  const unsigned long code = ERR_get_error();
  char text[256] = {};
  if (code != 0) {
    ERR_error_string_n(code, text, sizeof text);
  }
  ERR_clear_error();
  return code != 0 ? text : "the TLS handshake failed";
}

// Connects within the time-out; the socket is blocking again afterwards.
bool ConnectWithin(int fd, const sockaddr* address, socklen_t length, int timeout_seconds) {
  const int flags = fcntl(fd, F_GETFL, 0);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int result = ::connect(fd, address, length);
  if (result != 0 && errno == EINPROGRESS) {
    // The socket turns writable when the attempt is over, whether it succeeded or not, so SO_ERROR
    // has to be asked for the outcome. A poll that reports nothing in time becomes ETIMEDOUT for
    // the caller's message.
    pollfd waiting{fd, POLLOUT, 0};
    result = ::poll(&waiting, 1, timeout_seconds * 1000) == 1 ? 0 : -1;
    int error = 0;
    socklen_t size = sizeof error;
    if (result == 0 && (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)) {
      errno = error;
      result = -1;
    } else if (result != 0) {
      errno = ETIMEDOUT;
    }
  }
  fcntl(fd, F_SETFL, flags);
  return result == 0;
}

}  // namespace

LineSocket::~LineSocket() {
  Close();
}

void LineSocket::Connect(const std::string& host, const std::string& port, int timeout_seconds,
                         const std::function<void()>& resolved) {
  // A connection still open is dropped together with its unread bytes, so they cannot pass for
  // answers of the new host.
  Close();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int error = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); error != 0) {
    Fail("Cannot find the host " + host + ": " + gai_strerror(error));
  }
  if (resolved) {
    resolved();
  }
  int last_error = 0;
  // The addresses are tried in turn until one connects. Each gets the full time-out, so three
  // silent addresses at 60 seconds can take 180.
  for (addrinfo* at = found; at != nullptr && fd_ < 0; at = at->ai_next) {
    const int fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
    if (fd < 0) {
      continue;
    }
    if (ConnectWithin(fd, at->ai_addr, at->ai_addrlen, timeout_seconds)) {
      fd_ = fd;
    } else {
      // Kept before close, which may change errno.
      last_error = errno;
      ::close(fd);
    }
  }
  ::freeaddrinfo(found);
  if (fd_ < 0) {
    Fail("Cannot connect to " + host + " on port " + port + ": " + std::strerror(last_error));
  }
  // With the socket blocking again, these limits end a stalled transfer: recv or send then returns
  // -1, which Fill and Write treat as a broken connection.
  const timeval timeout{timeout_seconds, 0};
  setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

void LineSocket::StartTls(const std::string& host, bool verify_peer) {
  context_ = SSL_CTX_new(TLS_client_method());
  if (context_ == nullptr) {
    Fail(TlsReason());
  }
  SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION);
  SSL_CTX_set_default_verify_paths(context_);
  SSL_CTX_set_verify(context_, verify_peer ? SSL_VERIFY_PEER : SSL_VERIFY_NONE, nullptr);
  ssl_ = SSL_new(context_);
  if (ssl_ == nullptr) {
    Fail(TlsReason());
  }
  SSL_set_tlsext_host_name(ssl_, host.c_str());
  // SSL_VERIFY_PEER checks the certificate's chain but not whose it is; this ties it to the host
  // name. The name sent above just lets the server choose its certificate.
  if (verify_peer) {
    SSL_set1_host(ssl_, host.c_str());
  }
  SSL_set_fd(ssl_, fd_);
  if (SSL_connect(ssl_) != 1) {
    const std::string reason = TlsReason();
    Close();
    Fail("TLS with " + host + " failed: " + reason);
  }
  // Bytes received before the handshake came in plain text. Left in the buffer, they would be read
  // as if they had come through TLS.
  buffer_.clear();
}

// Frees the session, its context and the descriptor, and resets each, so a second call does
// nothing more. The destructor, Connect and the failure paths rely on that.
void LineSocket::Close() {
  if (ssl_ != nullptr) {
    SSL_free(ssl_);
    ssl_ = nullptr;
  }
  if (context_ != nullptr) {
    SSL_CTX_free(context_);
    context_ = nullptr;
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  buffer_.clear();
}

void LineSocket::Write(std::string_view bytes) {
  if (fd_ < 0) {
    Fail("The connection is closed");
  }
  while (!bytes.empty()) {
    // One call may take just a part of the bytes, so the loop goes on with the rest. MSG_NOSIGNAL
    // turns a broken pipe into an error return instead of a SIGPIPE that would end the process.
    const long written = ssl_ != nullptr ? SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()))
                                         : ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (written <= 0) {
      Close();
      Fail("The connection broke off while sending");
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

bool LineSocket::Fill() {
  if (fd_ < 0) {
    return false;
  }
  char chunk[16384];
  const long got =
      ssl_ != nullptr ? SSL_read(ssl_, chunk, sizeof chunk) : ::recv(fd_, chunk, sizeof chunk, 0);
  // Zero is the end of the stream and a negative value an error or a time-out; callers get false
  // for both and close.
  if (got <= 0) {
    return false;
  }
  buffer_.append(chunk, static_cast<std::size_t>(got));
  return true;
}

std::string LineSocket::ReadLine() {
  std::size_t end = 0;
  while ((end = buffer_.find('\n')) == std::string::npos) {
    // Closing also empties the buffer, so a line begun but not finished is lost.
    if (buffer_.size() > kMaxLine || !Fill()) {
      Close();
      Fail("The connection broke off while reading");
    }
  }
  std::string line = buffer_.substr(0, end);
  buffer_.erase(0, end + 1);
  // Both "+OK\r\n" and "+OK\n" give "+OK".
  if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  return line;
}

// Waits until enough bytes are buffered and leaves any surplus for the next read. A count of zero
// returns at once without touching the socket.
std::string LineSocket::ReadBytes(std::size_t count) {
  while (buffer_.size() < count) {
    if (!Fill()) {
      Close();
      Fail("The connection broke off while reading");
    }
  }
  std::string bytes = buffer_.substr(0, count);
  buffer_.erase(0, count);
  return bytes;
}

}  // namespace net
