/*
 * Asks a serial scale for a weight and cuts the number out of its answer. The constructor opens
 * and sets up the port, Request drops old input and sends one byte, and ReadWaiting hands back the
 * bytes that have arrived, which may be only part of a reply. WeightTextOf and WeightOf keep no
 * state, so a caller can join several reads before testing them.
 */
#include "bar/serial_scale.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "base/numbers/format_settings.h"
#include "base/numbers/string_convert.h"
#include "base/text/ascii_case.h"

namespace bar {
namespace {

constexpr char kEnq = '\x05';
constexpr std::size_t kWeightLength = 7;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

// Needs at least ten bytes: two letters, the CR and seven characters. "@B\r  1.250" gives "
// 1.250" with its blanks; bytes after the tenth are ignored.
std::optional<std::string> WeightTextOf(std::string_view reply) {
  // Whole replies only: the first part of one that is still arriving is no weight yet.
  if (reply.size() < 3 + kWeightLength || reply[2] != '\r' ||
      !(reply.substr(0, 2) == "@B" || reply.substr(0, 2) == "BB")) {
    return std::nullopt;
  }
  return std::string(reply.substr(3, kWeightLength));
}

std::optional<double> WeightOf(const std::string& text) {
  std::string comma = text;
  for (char& c : comma) {
    if (c == '.') {
      c = ',';
    }
  }
  return base::TryStrToFloat(base::Trim(comma), base::UkrainianFormatSettings());
}

TSerialScale::TSerialScale(const std::string& port) {
  fd_ = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    Fail("Cannot open the scale's port " + port);
  }
  termios line{};
  if (::tcgetattr(fd_, &line) != 0) {
    // close may overwrite errno, and Fail builds its message from it.
    const int error = errno;
    ::close(fd_);
    errno = error;
    Fail("The scale's port " + port + " is no serial port");
  }
  ::cfmakeraw(&line);
  ::cfsetispeed(&line, B4800);
  ::cfsetospeed(&line, B4800);
  // CSIZE is a mask over the size bits, so it is cleared before CS7 is set.
  line.c_cflag &= ~(CSIZE | CSTOPB | CRTSCTS);
  line.c_cflag |= CS7 | PARENB | PARODD | CLOCAL | CREAD;
  line.c_iflag &= ~(IXON | IXOFF | IXANY);
  // With both at zero a read returns at once with whatever has arrived.
  line.c_cc[VMIN] = 0;
  line.c_cc[VTIME] = 0;
  if (::tcsetattr(fd_, TCSANOW, &line) != 0) {
    const int error = errno;
    ::close(fd_);
    errno = error;
    Fail("Cannot set up the scale's port " + port);
  }
}

TSerialScale::~TSerialScale() {
  ::close(fd_);
}

// The flush comes first, so a late answer to an earlier request is not taken for this one's.
void TSerialScale::Request() {
  ::tcflush(fd_, TCIFLUSH);
  if (::write(fd_, &kEnq, 1) != 1) {
    Fail("Cannot ask the scale");
  }
}

std::string TSerialScale::ReadWaiting(std::chrono::milliseconds timeout) {
  std::string reply;
  for (;;) {
    int waiting = 0;
    // An empty input queue ends the loop at once; the time-out is not spent waiting for a first
    // byte.
    if (::ioctl(fd_, FIONREAD, &waiting) != 0 || waiting <= 0) {
      return reply;
    }
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) {
      return reply;
    }
    std::string chunk(static_cast<std::size_t>(waiting), '\0');
    const ssize_t n = ::read(fd_, chunk.data(), chunk.size());
    if (n <= 0) {
      return reply;
    }
    reply.append(chunk, 0, static_cast<std::size_t>(n));
  }
}

}  // namespace bar
