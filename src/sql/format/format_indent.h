#pragma once

namespace qvs {

// Where the formatter's lines start: base + level + extra spaces. The statement formatters raise
// and restore the parts as they enter and leave nested forms.
struct FormatIndent {
  int base = 0;             // the indent of the whole piece
  int level = 0;            // blocks and nested statements
  int else_indent = 0;      // what an ELSE added to `level`, taken back at the end of its statement
  int extra = 0;            // a statement's own continuation indent
  bool single = false;      // a single statement after THEN, ELSE or DO: dedented at its ";"
  bool in_package = false;  // a package header or body: its routines start lines

  int Total() const { return base + level + extra; }
  void ResetLevel() {
    level = 0;
    else_indent = 0;
  }
  void Dedent(int amount, bool with_else) {
    level -= amount;
    if (with_else && else_indent != 0) {
      level -= else_indent;
      else_indent = 0;
    }
  }
};

}  // namespace qvs
