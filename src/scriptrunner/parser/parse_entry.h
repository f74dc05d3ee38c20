#pragma once

#include <memory>
#include <string_view>

#include "scriptrunner/parser/parse_context.h"

namespace qvs {

// Each turns a text into a parse context owned by the caller. Parse findings are in the context's
// error list; only a parser stack overflow (ParserOverflowError) raises. One parse at a time.

// A block of the block language (EXECUTE QVSBLOCK ... or DECLARE QVSBLOCK ...).
std::unique_ptr<TParseContext> ParseBlock(std::string_view text, int dialect, int server_code);
// A stored procedure, trigger, function or package text.
std::unique_ptr<TParseContext> ParsePSQLObject(std::string_view text, int dialect, int server_code);
// An EXECUTE BLOCK text.
std::unique_ptr<TParseContext> ParseExecuteBlock(std::string_view text, int dialect, int server_code);

}  // namespace qvs
