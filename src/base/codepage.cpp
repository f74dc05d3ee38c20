/*
 * Converts text between code pages through iconv and, independently of that, checks bytes for
 * well-formed UTF-8. ConvertText opens a converter for each call, held by a handle that closes it
 * on the error path too. An unsupported pair of pages and unconvertible bytes both raise
 * CodePageError, while IsValidUtf8 only answers true or false.
 */
#include "base/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

namespace base {
namespace {

struct IconvCloser {
  void operator()(iconv_t handle) const { iconv_close(handle); }
};
using IconvHandle = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

IconvHandle OpenConverter(std::string_view from, std::string_view to) {
  const std::string from_name(from);
  const std::string to_name(to);
  iconv_t handle = iconv_open(to_name.c_str(), from_name.c_str());
  // iconv_open reports failure as -1, not null, so the test must come before the unique_ptr takes
  // the handle and would later close it.
  if (handle == reinterpret_cast<iconv_t>(-1)) {
    throw CodePageError("unsupported code page conversion from " + from_name + " to " + to_name);
  }
  return IconvHandle(handle);
}

}  // namespace

std::string ConvertText(std::string_view text, std::string_view from, std::string_view to) {
  if (text.empty()) {
    return {};
  }
  const IconvHandle converter = OpenConverter(from, to);
  std::string out;
  // A first guess at the size; the loop doubles it on E2BIG.
  out.resize(text.size() * 4 + 16);
  char* in_ptr = const_cast<char*>(text.data());
  size_t in_left = text.size();
  size_t done = 0;
  while (in_left > 0) {
    char* out_ptr = out.data() + done;
    size_t out_left = out.size() - done;
    // iconv advances the input pointer and count even when it stops early, so the next round
    // resumes there. The output position is kept as an offset because resize may move the buffer.
    const size_t rc = iconv(converter.get(), &in_ptr, &in_left, &out_ptr, &out_left);
    done = out.size() - out_left;
    if (rc != static_cast<size_t>(-1)) {
      continue;
    }
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    const size_t offset = text.size() - in_left;
    throw CodePageError("text cannot be converted from " + std::string(from) + " to " + std::string(to) +
                        " at byte " + std::to_string(offset));
  }
  out.resize(done);
  return out;
}

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    char32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      code = lead & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) {
      return false;
    }
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) {
        return false;
      }
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // The bytes C0 80 decode to 0, below the two-byte minimum of 0x80, and are refused.
    if (code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

}  // namespace base
