#pragma once

#include <string>
#include <string_view>

namespace base {

// A folder or URL with exactly one "/" at its end, and one without its final "/".
inline std::string IncludeTrailingSlash(std::string_view text) {
  std::string out(text);
  if (out.empty() || out.back() != '/') {
    out.push_back('/');
  }
  return out;
}

inline std::string ExcludeTrailingSlash(std::string_view text) {
  if (!text.empty() && text.back() == '/') {
    text.remove_suffix(1);
  }
  return std::string(text);
}

}  // namespace base
