#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace qvs {

// The fixed word lists of the layout rules, compared with upper-cased token texts.

// Words and signs after which an opening bracket keeps its space ("IN (", "= (").
inline constexpr std::array<std::string_view, 34> kOperatorWords = {
    "AND",    "AS",     "CONTAINING", "ELSE",  "FIRST",  "FOR",    "FROM",      "IF",
    "IN",     "INSERT", "MATCHING",   "ON",    "OR",     "RETURN", "RETURNING", "RETURNING_VALUES",
    "SELECT", "SKIP",   "THEN",       "USING", "VALUES", "WHEN",   "WHERE",     "WHILE",
    ">",      "<",      ">=",         "<=",    "<>",     "+",      "-",         "=",
    "*",      "/"};
// A minus after these is a subtraction, not a sign.
inline constexpr std::array<std::string_view, 3> kDateConstants = {"CURRENT_DATE", "CURRENT_TIME",
                                                                   "CURRENT_TIMESTAMP"};
// A minus after these is a sign.
inline constexpr std::array<std::string_view, 12> kOperatorSigns = {
    ",", "(", ">", "<", ">=", "<=", "<>", "+", "-", "=", "*", "/"};
// Keywords that end a WHERE condition; a JOIN or MERGE ... ON condition also ends at kJoinWords.
inline constexpr std::array<std::string_view, 9> kConditionEnders = {
    "AS", "DO", "GROUP", "INTO", "ORDER", "PLAN", "RETURNING", "THEN", "UNION"};
inline constexpr std::array<std::string_view, 8> kJoinWords = {"WHERE", "LEFT",  "RIGHT", "FULL",
                                                               "OUTER", "INNER", "CROSS", "JOIN"};
// Words that may stand before JOIN in one join clause.
inline constexpr std::array<std::string_view, 6> kJoinPrefixes = {"CROSS", "OUTER", "INNER",
                                                                  "LEFT",  "RIGHT", "FULL"};

template <std::size_t N>
bool OneOf(std::string_view word, const std::array<std::string_view, N>& words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace qvs
