#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace common {

// One line of the hardware service's event socket, as the program acts on it. The "type" is
// compared in lower case; a line that is no JSON object (in the ANSI code page) is kNotJson.
struct TEventMessage {
  enum class Kind { kNotJson, kStatus, kPing, kShutdown, kScan, kOther };
  Kind kind = Kind::kOther;
  // kStatus: the message as JSON text in UTF-8; kScan: the scanned code, characters 32..127 only;
  // kNotJson: the line with every other character removed (for the log).
  std::string text;
};

TEventMessage ParseEventMessage(const std::string& line);

// Cuts what a socket delivers into lines ended by CR LF, across reads.
class TEventLineBuffer {
 public:
  // Text that never brings its line end is dropped beyond this.
  static constexpr std::size_t kMaxLineBytes = 1 << 20;

  // The lines completed by `data`, without their CR LF. `dropped` tells how many bytes of an
  // endless line were thrown away (0 mostly).
  std::vector<std::string> Take(const std::string& data, std::size_t& dropped);
  // Half a line of a broken connection must not join the next one's first line.
  void Clear() { pending_.clear(); }
  std::size_t Pending() const { return pending_.size(); }

 private:
  std::string pending_;
};

}  // namespace common
