#pragma once

#include <memory>
#include <string_view>

#include "scriptrunner/block/syntax/parse_context.h"
#include "scriptrunner/block/syntax/parser_state.h"

namespace qvs {

// Each turns a text into a parse context owned by the caller. Parse findings are in the context's
// error list; only a parser stack overflow (ParserOverflowError) raises, and for a block it is a
// finding too. One parse at a time.

// A block of the block language (EXECUTE QVSBLOCK ... or DECLARE QVSBLOCK ...). Names of
// `builtins` compile to calls and constants; without them every call is left to the server.
std::unique_ptr<TParseContext> ParseBlock(std::string_view text, int dialect, ServerCode server_code,
                                          BlockBuiltins builtins = {});
// A stored procedure, trigger, function or package text.
std::unique_ptr<TParseContext> ParsePSQLObject(std::string_view text, int dialect, ServerCode server_code);
// An EXECUTE BLOCK text.
std::unique_ptr<TParseContext> ParseExecuteBlock(std::string_view text, int dialect, ServerCode server_code);

}  // namespace qvs
