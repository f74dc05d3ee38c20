/*
 * Turns log lines into syslog text and sends each as one UDP datagram. The first Send makes Open
 * resolve the host and connect a socket; later calls reuse that socket, or return at once if the
 * first attempt failed. The message text is built from arguments alone, so formatting works
 * without a sender or a network.
 */
#include "common/core/program/syslog_sender.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <ctime>

#include "base/text/utf8.h"

namespace common {

namespace {

constexpr std::size_t kMaxDatagram = 1024;

std::string LocalHostName() {
  std::array<char, 256> name{};
  // One byte of the zeroed buffer is held back, so the name stays terminated even if gethostname
  // truncates it.
  if (::gethostname(name.data(), name.size() - 1) != 0 || name[0] == '\0')
    return "localhost";
  std::string host(name.data());
  // RFC 3164 wants the name without the domain.
  return host.substr(0, host.find('.'));
}

// Cuts at a character boundary so that the datagram stays valid UTF-8.
std::string CutUtf8(std::string text, std::size_t limit) {
  if (text.size() <= limit)
    return text;
  text.resize(base::Utf8BoundaryAtOrBefore(text, limit));
  return text;
}

}  // namespace

int SyslogSeverity(int log_level) {
  switch (log_level) {
    case 1:
      return 2;
    case 2:
      return 4;
    default:
      return 5;
  }
}

std::string FormatSyslogMessage(int severity, std::chrono::system_clock::time_point time,
                                std::string_view host_name, std::string_view tag, std::string_view message) {
  // Fixed English names, since the month in the header must not follow the process locale.
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char head[64];
  // The number in brackets packs facility and severity: 16 * 8 + 2 = 130 gives "<130>". The day is
  // padded with a blank, not a zero, as RFC 3164 asks.
  std::snprintf(head, sizeof head, "<%d>%s %2d %02d:%02d:%02d ", kSyslogFacility * 8 + severity,
                kMonths[local.tm_mon], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::string datagram = head;
  datagram.append(host_name).append(" ").append(tag).append(": ").append(message);
  // The limit counts the header too, and a long message loses its tail.
  return CutUtf8(std::move(datagram), kMaxDatagram);
}

SyslogSender::SyslogSender(std::string host, int port)
    : host_(std::move(host)), port_(port), host_name_(LocalHostName()) {}

SyslogSender::~SyslogSender() {
  if (socket_ >= 0)
    ::close(socket_);
}

bool SyslogSender::Open() {
  if (tried_)
    return socket_ >= 0;
  // Set before the lookup so that a failure is remembered as well: an unresolvable host costs one
  // getaddrinfo wait, not one for each log line.
  tried_ = true;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port_);
  if (::getaddrinfo(host_.c_str(), service.c_str(), &hints, &found) != 0)
    return false;
  // The first address that yields a connected socket wins. Connecting UDP sends nothing, so
  // success does not show that a server listens there.
  for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
    const int fd = ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
    if (fd < 0)
      continue;
    // A connected datagram socket keeps the resolved address for every later line.
    if (::connect(fd, entry->ai_addr, entry->ai_addrlen) == 0) {
      socket_ = fd;
      break;
    }
    ::close(fd);
  }
  ::freeaddrinfo(found);
  return socket_ >= 0;
}

void SyslogSender::Send(int severity, std::string_view tag, std::string_view message,
                        std::chrono::system_clock::time_point time) {
  if (!Open())
    return;
  const std::string datagram = FormatSyslogMessage(severity, time, host_name_, tag, message);
  [[maybe_unused]] const auto sent = ::send(socket_, datagram.data(), datagram.size(), MSG_NOSIGNAL);
}

}  // namespace common
