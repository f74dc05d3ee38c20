#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qvs {

// How the bytes of a script file become the UTF-8 text the engine works with: byte by byte in the
// character set the session names, as isql hands its bytes to the server in the connection's set.
// A WIN1251 script is read as WIN1251 also where its bytes happen to be well-formed UTF-8 ("Рі" is
// D0 B3, which UTF-8 reads as "г").
class ScriptEncoding {
 public:
  // Text that is UTF-8 already (the engine's ScriptLines): nothing is converted.
  ScriptEncoding() = default;
  // The bytes of a file.
  static ScriptEncoding OfFile() {
    ScriptEncoding encoding;
    encoding.file_ = true;
    return encoding;
  }

  // Converts the text to UTF-8. charset is the Firebird name of the set a file that is not UTF-8 is
  // read in; empty, NONE, OCTETS or an unknown name leave the bytes as they are, for the server to
  // take as the connection's. Returns the offset of the first byte that is no text of that set; the
  // text is then left as it was.
  std::optional<std::size_t> Decode(std::string& text, std::string_view charset) const;

 private:
  bool file_ = false;
};

}  // namespace qvs
