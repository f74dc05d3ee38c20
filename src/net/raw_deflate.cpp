/*
 * Compresses and expands whole values in memory with zlib. Compression runs in one call into a
 * buffer sized for the worst case, while expansion cannot know the final size and grows its output
 * step by step.
 */
#include "net/raw_deflate.h"

#include <zlib.h>

#include <new>
#include <stdexcept>

namespace net {
namespace {

constexpr int kRawWindowBits = -15;  // negative: no header, no trailer
constexpr std::size_t kStep = 32768;

}  // namespace

std::string DeflateRaw(std::string_view bytes) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, kRawWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::bad_alloc();
  }
  // The bound depends on the settings made by deflateInit2, so it is asked afterwards. With this
  // much room a single Z_FINISH call can complete.
  std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) {
    throw std::runtime_error("Cannot compress the value");
  }
  return out;
}

std::string InflateRaw(std::string_view bytes) {
  z_stream stream{};
  if (inflateInit2(&stream, kRawWindowBits) != Z_OK) {
    throw std::bad_alloc();
  }
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  std::string out;
  int result = Z_OK;
  while (result == Z_OK) {
    const std::size_t used = out.size();
    out.resize(used + kStep);
    // Set anew in each round, since resize may have moved the string.
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + used);
    stream.avail_out = static_cast<uInt>(kStep);
    result = inflate(&stream, Z_NO_FLUSH);
    // Cuts off the unused room. For 40000 bytes the second round leaves 25536 of its 32768 free,
    // so 65536 - 25536 = 40000 remain.
    out.resize(used + kStep - stream.avail_out);
    if (result == Z_BUF_ERROR && stream.avail_in > 0) {
      result = Z_OK;  // only the output was full
    }
  }
  inflateEnd(&stream);
  // Input that ends early brings Z_BUF_ERROR with nothing left to read, which ends the loop and is
  // reported here like damage.
  if (result != Z_STREAM_END) {
    throw std::runtime_error("Damaged compressed data");
  }
  return out;
}

}  // namespace net
