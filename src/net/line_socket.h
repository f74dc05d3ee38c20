#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace net {

// A TCP connection that reads and writes lines and counted bytes, in plain text or through TLS
// (from the start or switched on later, as STARTTLS and STLS do). Certificates and host names are
// checked unless that is turned off. Every failure raises std::runtime_error with its reason.
class LineSocket {
 public:
  LineSocket() = default;
  ~LineSocket();
  LineSocket(const LineSocket&) = delete;
  LineSocket& operator=(const LineSocket&) = delete;

  // `resolved` is told when the host's addresses are known, before the connection is tried.
  void Connect(const std::string& host, const std::string& port, int timeout_seconds,
               const std::function<void()>& resolved = {});
  void StartTls(const std::string& host, bool verify_peer);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  bool IsTls() const { return ssl_ != nullptr; }

  void Write(std::string_view bytes);
  void WriteLine(std::string_view line) { Write(std::string(line) + "\r\n"); }
  // The next line without its line end.
  std::string ReadLine();
  std::string ReadBytes(std::size_t count);

 private:
  // Fills the buffer with what arrives next; false at the end of the stream.
  bool Fill();

  int fd_ = -1;
  SSL_CTX* context_ = nullptr;
  SSL* ssl_ = nullptr;
  std::string buffer_;
};

}  // namespace net
