#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fb/value.h"

namespace qvs {

// An INSERT whose VALUES list holds only plain literals (numbers, quoted texts, NULL), split into
// the text around the literals and the literals as values of the types the server gives them:
// INTEGER, BIGINT, an exact NUMERIC of the literal's scale, text.
struct LiteralInsert {
  std::vector<std::string> pieces;  // one more than values: the text before, between and after them
  std::vector<fb::Value> values;
};

// The split of a dialect 3 statement; nullopt for anything else (a column list or VALUES holding
// an expression, a typed or prefixed literal, a comment, RETURNING, ...), which then runs as
// written.
std::optional<LiteralInsert> SplitLiteralInsert(std::string_view sql);

}  // namespace qvs
