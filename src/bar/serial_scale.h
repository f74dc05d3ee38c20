#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace bar {

// The weight text of a scale's reply: the seven characters after "@B" or "BB" and a CR; nothing for
// any other reply.
std::optional<std::string> WeightTextOf(std::string_view reply);
// The weight in the text ("." read as the decimal comma); nothing when it is no number.
std::optional<double> WeightOf(const std::string& text);

// The bar's scale on a serial port: 4800 baud, 7 data bits, odd parity, one stop bit, no flow
// control. A request is the single byte ENQ; the scale answers with its weight.
class TSerialScale {
 public:
  // Raises std::runtime_error with the reason when the port cannot be opened or set up.
  explicit TSerialScale(const std::string& port);
  ~TSerialScale();
  TSerialScale(const TSerialScale&) = delete;
  TSerialScale& operator=(const TSerialScale&) = delete;

  void Request();
  // The bytes waiting now, each read within the time-out.
  std::string ReadWaiting(std::chrono::milliseconds timeout);

 private:
  int fd_ = -1;
};

}  // namespace bar
