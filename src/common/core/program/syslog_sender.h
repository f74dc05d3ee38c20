#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace common {

// Facility "local use 0".
inline constexpr int kSyslogFacility = 16;

// Severity of a log level: 1 -> 2 (critical), 2 -> 4 (warning), everything else -> 5 (notice).
// Syslog filters of existing installations are keyed to this map, so it stays as it is.
int SyslogSeverity(int log_level);

// One RFC 3164 message: "<PRI>Mmm dd hh:mm:ss HOST TAG: MESSAGE", cut to 1024 bytes.
std::string FormatSyslogMessage(int severity, std::chrono::system_clock::time_point time,
                                std::string_view host_name, std::string_view tag, std::string_view message);

// Sends syslog datagrams over UDP. Best effort: nothing is reported when the host cannot be
// resolved or a datagram cannot be sent.
class SyslogSender {
 public:
  SyslogSender(std::string host, int port);
  ~SyslogSender();
  SyslogSender(const SyslogSender&) = delete;
  SyslogSender& operator=(const SyslogSender&) = delete;

  void Send(int severity, std::string_view tag, std::string_view message,
            std::chrono::system_clock::time_point time);

 private:
  bool Open();

  std::string host_;
  int port_;
  int socket_ = -1;
  bool tried_ = false;
  std::string host_name_;
};

}  // namespace common
