/*
 * Upper-cases the first character after decoding, so letters of several bytes work too; empty text
 * stays empty.
 */
#include "common/core/text/unicode_text.h"

#include "base/text/utf8.h"

namespace common {

std::string UpperFirst(std::string_view text) {
  std::u32string chars = base::DecodeUtf8(text);
  if (!chars.empty())
    chars.front() = base::UpperChar(chars.front());
  return base::EncodeUtf8(chars);
}

}  // namespace common
