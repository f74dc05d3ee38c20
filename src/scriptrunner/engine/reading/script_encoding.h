#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "scriptrunner/engine/reading/script_chars.h"
#include "scriptrunner/engine/reading/script_source.h"

namespace qvs {

// True when everything the source gives, restored by the filter, is well-formed UTF-8. Reads up to
// the first fault or the end.
bool IsUtf8Source(ScriptSource& source, std::size_t chunk_size, const ScriptChars::ChunkFilter& filter);

// How the bytes of a script file become the UTF-8 text the engine works with. A file that is
// well-formed UTF-8 is taken as it stands. Any other is read in the character set the session names,
// as isql hands its bytes to the server in the connection's set.
class ScriptEncoding {
 public:
  // Text that is UTF-8 already (the engine's ScriptLines): nothing is converted.
  ScriptEncoding() = default;
  // A file: the probe tells whether all of it is UTF-8. It runs once, and only when a byte outside
  // ASCII needs a reading.
  explicit ScriptEncoding(std::function<bool()> probe) : probe_(std::move(probe)) {}

  // Converts the text to UTF-8. charset is the Firebird name of the set a file that is not UTF-8 is
  // read in; empty, NONE, OCTETS or an unknown name leave the bytes as they are, for the server to
  // take as the connection's. Returns the offset of the first byte that is no text of that set; the
  // text is then left as it was.
  std::optional<std::size_t> Decode(std::string& text, std::string_view charset);

 private:
  bool FileIsUtf8();

  std::function<bool()> probe_;
  std::optional<bool> utf8_;
};

}  // namespace qvs
