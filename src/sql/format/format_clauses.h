#pragma once

#include <array>
#include <string_view>

namespace qvs {

// One clause of a statement form, as a row of that form's clause table: the keyword that starts it,
// the state the form is in while writing it, and the options that lay it out. The keyword starts a
// line (break_before) at `indent`; its items start a line of their own (break_after) at
// `items_indent`, one per line when one_per_line is set. A member left null is never set. Lines the
// clause continues on (a wrapped list, a line after a comment) take the clause's indent, unless
// keeps_indent is off.
template <class State, class Options>
struct Clause {
  std::string_view keyword;
  State state;
  bool Options::*break_before = nullptr;
  int Options::*indent = nullptr;
  bool Options::*break_after = nullptr;
  int Options::*items_indent = nullptr;
  bool Options::*one_per_line = nullptr;
  bool keeps_indent = true;

  bool BreakBefore(const Options& options) const { return break_before != nullptr && options.*break_before; }
  bool BreakAfter(const Options& options) const { return break_after != nullptr && options.*break_after; }
  int Indent(const Options& options) const { return indent != nullptr ? options.*indent : 0; }
  int ItemsIndent(const Options& options) const {
    return items_indent != nullptr ? options.*items_indent : 0;
  }
  bool OnePerLine(const Options& options) const { return one_per_line != nullptr && options.*one_per_line; }
  // The indent of the clause's items and continuation lines: the keyword's indent when it starts a
  // line, then the items' indent when they start one, else `align` (the column after the keyword).
  int LineIndent(const Options& options, int align) const {
    if (!keeps_indent) {
      return 0;
    }
    return (BreakBefore(options) ? Indent(options) : 0) +
           (BreakAfter(options) ? ItemsIndent(options) : align);
  }
};

// The row of an upper-cased keyword; nullptr when the keyword starts no clause.
template <class Row, std::size_t N>
const Row* FindClause(const std::array<Row, N>& rows, std::string_view upper) {
  for (const Row& row : rows) {
    if (row.keyword == upper) {
      return &row;
    }
  }
  return nullptr;
}

// The row of a state; nullptr for a state no clause starts.
template <class Row, std::size_t N, class State>
const Row* ClauseOf(const std::array<Row, N>& rows, State state) {
  for (const Row& row : rows) {
    if (row.state == state) {
      return &row;
    }
  }
  return nullptr;
}

}  // namespace qvs
