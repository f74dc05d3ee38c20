#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "scriptrunner/block/vm/block_functions.h"
#include "scriptrunner/block/vm/variant.h"

namespace qvs {

// SQL functions of the server that the block computes itself, so that a loop calling them needs
// no statement a pass: MOD, ABS, SIGN, UPPER, LOWER, CHAR_LENGTH, CHARACTER_LENGTH, OCTET_LENGTH,
// SUBSTRING, TRIM, POSITION, LPAD, RPAD, REPLACE, LEFT, RIGHT, REVERSE, ASCII_VAL, ASCII_CHAR, the
// day parts of EXTRACT, NULLIF, COALESCE and IIF. Each computes the values whose result it knows to
// be the server's, as the server would type it, and hands every other call to the server: values
// of other kinds, text beyond ASCII in a character set it does not follow, calls the server refuses
// (so that the error is the server's own) and names the database has declared a function of its
// own for. When the block verifies its fast roads, the server computes each call the block did too
// and the two values must be the same.
struct TSqlFunction {
  std::string_view name;  // the server's, and the compiled call's
  int min_args;
  int max_args;
  // The local value over the arguments (first first) on a connection of character set
  // `charset_id` (-1: no connection); none where the server must compute it.
  std::optional<Variant> (*compute)(std::span<const Variant> args, int charset_id);
  // The call as the server reads it, with a "?" for each argument: with the fewest arguments and
  // with the most.
  std::string_view calls[2];
  // The database may declare a function of the same name, which the server then calls instead.
  bool name_can_be_declared;

  std::string_view CallText(std::size_t count) const {
    return count > static_cast<std::size_t>(min_args) ? calls[1] : calls[0];
  }
};

// The one of `name` (any case), or null. TRIM is three: "TRIM BOTH", "TRIM LEADING" and
// "TRIM TRAILING", each with the trimmed text last; EXTRACT one a part: "EXTRACT YEAR" and so on.
const TSqlFunction* FindSqlFunction(std::string_view name);

// The table the compiler finds these in: each a built-in of the function's name whose count of
// arguments is fixed, or at least the smallest (the machine then pushes the count).
const TQVSBlockFunctions& SqlFunctionRegistry();

}  // namespace qvs
