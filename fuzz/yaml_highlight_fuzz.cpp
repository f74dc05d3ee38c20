// Colours arbitrary text line by line as the YAML editors do: the tokens of a line must cover it end to
// end without gaps or overlaps; the caret key, value replacement, escape decoding and line ends must
// hold up on any text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text/line_ends.h"
#include "common/core/text/yaml_highlight.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) {
    return 0;
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string_view rest = text;
  while (true) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    std::size_t at = 0;
    for (const common::TYamlToken& token : common::YamlLineTokens(line)) {
      FUZZ_CHECK(token.start == at);
      FUZZ_CHECK(token.length > 0);
      at += token.length;
    }
    FUZZ_CHECK(at == line.size());
    const std::size_t colon = common::YamlKeyColon(line);
    FUZZ_CHECK(colon == std::string_view::npos || (colon < line.size() && line[colon] == ':'));
    for (std::size_t caret : {std::size_t{0}, line.size() / 2, line.size()}) {
      FUZZ_CHECK(common::YamlCaretKey(line, caret).size() <= line.size());
    }
    FUZZ_CHECK(common::ReplaceYamlValue(line, "v").size() <= line.size() + 1);
    if (end == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(end + 1);
  }
  const std::string decoded = common::DecodeConfigEscapes(text);
  if (text.find('\\') == std::string_view::npos) {
    FUZZ_CHECK(decoded == text);
  }
  const std::string crlf = base::WithCrLf(text);
  FUZZ_CHECK(base::WithCrLf(crlf) == crlf);
  return 0;
}
