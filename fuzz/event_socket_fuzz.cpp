// What a hardware service (or anything answering at its address) sends on the event socket, cut
// into reads of any size: the lines, the messages made of them, and the status they carry. Nothing
// may crash; no line keeps its line end, no buffer grows past its cap, and a scanned code holds only
// printable ASCII.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/core/program/event_messages.h"
#include "fuzz_check.h"
#include "kelvarn/kelvarn_status.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 16384) {
    return 0;
  }
  common::TEventLineBuffer buffer;
  kelvarn::TKelvarnStatus status;
  // The first byte sets the size of the reads.
  const std::size_t read_size = 1 + data[0] % 64;
  for (std::size_t at = 1; at < size; at += read_size) {
    const std::string read(reinterpret_cast<const char*>(data) + at, std::min(read_size, size - at));
    std::size_t dropped = 0;
    for (const std::string& line : buffer.Take(read, dropped)) {
      FUZZ_CHECK(line.find("\r\n") == std::string::npos);
      const common::TEventMessage message = common::ParseEventMessage(line);
      if (message.kind == common::TEventMessage::Kind::kScan ||
          message.kind == common::TEventMessage::Kind::kNotJson) {
        for (const char c : message.text) {
          FUZZ_CHECK(static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) <= 127);
        }
      }
      if (message.kind == common::TEventMessage::Kind::kStatus) {
        status.LoadFromJSON(message.text);
        status.Gist();
        status.GetScannerRedirectURLs();
      }
    }
    FUZZ_CHECK(buffer.Pending() <= common::TEventLineBuffer::kMaxLineBytes);
  }
  return 0;
}
