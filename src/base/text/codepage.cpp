/*
 * Runs text through iconv with a converter opened for each non-empty call and closed when its
 * owning handle goes out of scope. The output buffer grows on demand, and input that iconv refuses
 * becomes a CodePageError.
 */
#include "base/text/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

#include "base/text/ascii_case.h"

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
  // iconv_open reports failure as -1, not null, so this is tested before a handle takes ownership;
  // otherwise iconv_close would run on -1.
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
  out.resize(text.size() * 4 + 16);
  char* in_ptr = const_cast<char*>(text.data());
  size_t in_left = text.size();
  size_t done = 0;
  while (in_left > 0) {
    // Growing the buffer may move it, so the write pointer is rebuilt from `done` on each pass,
    // while iconv itself advances in_ptr past the input it consumed.
    char* out_ptr = out.data() + done;
    size_t out_left = out.size() - done;
    const size_t rc = iconv(converter.get(), &in_ptr, &in_left, &out_ptr, &out_left);
    done = out.size() - out_left;
    if (rc != static_cast<size_t>(-1)) {
      continue;
    }
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    // iconv stops at the start of the sequence it cannot convert, so the consumed length is that
    // sequence's offset.
    const size_t offset = text.size() - in_left;
    throw CodePageError("text cannot be converted from " + std::string(from) + " to " + std::string(to) +
                            " at byte " + std::to_string(offset),
                        offset);
  }
  out.resize(done);
  return out;
}

bool IsUtf8CodePageName(std::string_view name) {
  return AsciiSameText(name, "UTF-8") || AsciiSameText(name, "UTF8");
}

}  // namespace base
