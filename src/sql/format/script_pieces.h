#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvs {

// A script cut where the formatter must not reach. Directives (SET TERM and isql's other SET words,
// CONNECT, CREATE DATABASE) pass through as written: a formatted SET TERM !! ; would no longer say
// what it says. A statement ended by a terminator other than ";" is formatted alone and its
// terminator written after it as it stood; the formatter knows only ";".
struct ScriptPiece {
  enum class Kind { kCode, kDirective, kTerminated };
  Kind kind = Kind::kCode;
  std::string text;          // a directive with its terminator; a terminated statement without it
  std::string terminator{};  // kTerminated only
  bool ends_in_line_comment = false;
  bool blank_line_before = false;  // an empty line stood between this piece and the one before
};

// One kCode piece holding the whole text when the script has neither directives nor another
// terminator.
std::vector<ScriptPiece> CutScript(std::string_view text);

}  // namespace qvs
