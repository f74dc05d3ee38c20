#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/text/sql_chars.h"

namespace base {

// The end (exclusive) of the SQL comment, string literal (doubled quotes inside, q'...' included)
// or quoted name that starts at byte i; i itself when none starts there. A line comment ends before
// its line end; an unterminated one of any kind runs to the end of the text. The named-parameter
// parser, the statement log and the macro expander all step over these with this one routine, so
// that a ":name", "?" or "{{macro}}" inside one is never taken for what it looks like.
std::size_t SkipSqlInert(std::string_view sql, std::size_t i);

// Whether the text ends inside a line comment, as a stored source may ("(A + 1) -- total").
bool EndsInLineComment(std::string_view sql);
// The text, and a line break after it when it ends inside a line comment: whatever a script writes
// after a stored source (a comma, a clause, the terminator) must not become part of that comment.
std::string CloseLineComment(std::string_view sql);

}  // namespace base
