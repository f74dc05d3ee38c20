#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace data {

// Text that replaces a macro of a select statement. It can only be built from typed values, so what
// a caller passes never changes the statement beyond the condition asked for.
class MacroValue {
 public:
  // "COLUMN in (0, 2, 5)"; an empty list gives a condition no row meets.
  static MacroValue InIntList(std::string_view column, std::span<const std::int64_t> values);
  static MacroValue InIntList(std::string_view column, std::initializer_list<std::int64_t> values) {
    return InIntList(column, std::span<const std::int64_t>(values.begin(), values.size()));
  }
  // "COLUMN = 5"
  static MacroValue IntEquals(std::string_view column, std::int64_t value);

  const std::string& text() const { return text_; }

 private:
  explicit MacroValue(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

// Reads a list of integers such as "0, 4,5" (blanks and commas or semicolons between); anything
// else raises data::Error.
std::vector<std::int64_t> ParseIntList(std::string_view text);

// Macros in SQL text: {{NAME|default text}}. Names are case-insensitive; text in string literals,
// quoted names and comments is left alone.
struct MacroRef {
  std::string name;  // upper case
  std::string default_text;
};
std::vector<MacroRef> FindMacros(std::string_view sql);
// Replaces each macro by its value from `values` (upper-case names) or by its default text.
std::string ExpandMacros(std::string_view sql, const std::map<std::string, MacroValue>& values);

}  // namespace data
