/*
 * Asks iconv for the UTF-8 form of each of the 256 byte values once, then converts text by table
 * lookup alone. Load must succeed before there is an object to convert with, and the converter
 * does not outlive Load.
 */
#include "base/text/single_byte_codepage.h"

#include <iconv.h>

#include <cstring>
#include <memory>

#include "base/text/codepage.h"

namespace base {

std::optional<SingleByteCodePage> SingleByteCodePage::Load(std::string_view name) {
  SingleByteCodePage page;
  page.name_ = std::string(name);
  const iconv_t handle = iconv_open("UTF-8", page.name_.c_str());
  if (handle == reinterpret_cast<iconv_t>(-1)) {
    return std::nullopt;
  }
  const std::unique_ptr<void, int (*)(iconv_t)> closer(handle, iconv_close);
  for (int byte = 0; byte < 256; ++byte) {
    char in = static_cast<char>(byte);
    char utf8[8];
    char* in_ptr = &in;
    std::size_t in_left = 1;
    char* out_ptr = utf8;
    std::size_t out_left = sizeof(utf8);
    // Resets the converter's state, so that a byte refused earlier cannot affect how this one is
    // read.
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    if (iconv(handle, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) {
      continue;  // a byte without a character
    }
    const std::size_t size = sizeof(utf8) - out_left;
    if (size == 0 || size > sizeof(Char::utf8)) {
      return std::nullopt;  // a byte that only starts a character, or one beyond the table
    }
    Char& c = page.chars_[static_cast<std::size_t>(byte)];
    std::memcpy(c.utf8, utf8, size);
    c.size = static_cast<std::uint8_t>(size);
    // One low byte that maps to something other than itself turns off the direct copy in ToUtf8
    // for the whole page.
    if (byte < 0x80 && (size != 1 || utf8[0] != in)) {
      page.ascii_low_half_ = false;
    }
  }
  return page;
}

std::string SingleByteCodePage::ToUtf8(std::string_view bytes) const {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80 && ascii_low_half_) {
      out.push_back(static_cast<char>(byte));
      continue;
    }
    const Char& c = chars_[byte];
    // Load leaves size at 0 for a byte iconv refused, and the error carries that byte's index in
    // the input.
    if (c.size == 0) {
      throw CodePageError("text cannot be converted from " + name_ + " to UTF-8 at byte " + std::to_string(i),
                          i);
    }
    out.append(c.utf8, c.size);
  }
  return out;
}

}  // namespace base
