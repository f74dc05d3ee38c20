/*
 * Turns the parsed parts of OPEN, FETCH and CLOSE into finished statements. Each path looks up the
 * cursor, names the current statement after it and ends the statement with its kind; an unknown
 * cursor is reported without an early return. FETCH takes two steps: FetchCursor, FetchDirection
 * or FetchOffset stores the cursor token, then EndFetch checks it and ends the statement. OPEN and
 * CLOSE also maintain the context's set of open cursor names.
 */
#include "scriptrunner/block/syntax/cursor_statement_actions.h"

#include <string>

#include "scriptrunner/block/syntax/parser_state.h"

namespace qvs {

// Dereferences without a check, so a statement must be current before an action uses it.
TQVSProcStatement& CursorStatementActions::Statement() {
  return *st_.Statement();
}

void CursorStatementActions::OpenCursor(const BlockSemantic& word, const BlockSemantic& name,
                                        const BlockSemantic& last) {
  TParseContext& context = st_.Current();
  if (!context.block_mode) {
    st_.Gate(word, kNoServer | kFirebird20Up);
  }
  if (context.FindCursorRef(Statement(), st_.Text(name)) == nullptr) {
    st_.Error(kErrUnknownCursor, name, std::string(st_.Text(name)));
  }
  st_.stmt.SetStatementName(name);
  // The key is the statement's name, not the token text; CloseCursor erases by the same field, so
  // the two must stay alike.
  context.open.names.insert(Statement().name);
  st_.stmt.EndStatement(BlockStatementKind::kOpen, last);
}

void CursorStatementActions::FetchCursor(const BlockSemantic& name) {
  fetch_cursor_ = name;
}

void CursorStatementActions::FetchDirection(const BlockSemantic& direction, const BlockSemantic& name) {
  const std::string word = st_.Upper(direction);
  if (word != "NEXT" && word != "PRIOR" && word != "FIRST" && word != "LAST") {
    st_.Error(kErrSyntax, direction,
              "NEXT/PRIOR/FIRST/LAST expected but " + std::string(st_.Text(direction)) + " found");
  }
  Statement().marker_text = word;
  st_.Gate(direction, kNoServer | kFirebird30Up);
  fetch_cursor_ = name;
}

void CursorStatementActions::FetchOffset(const BlockSemantic& direction, const BlockSemantic& offset,
                                         const BlockSemantic& name) {
  const std::string word = st_.Upper(direction);
  if (word != "ABSOLUTE" && word != "RELATIVE") {
    st_.Error(kErrSyntax, direction,
              "ABSOLUTE/RELATIVE expected but " + std::string(st_.Text(direction)) + " found");
  }
  Statement().marker_text = word;
  // The offset travels in dataset_name: ABSOLUTE 5 gives marker_text "ABSOLUTE" and dataset_name
  // "5".
  Statement().dataset_name = std::string(st_.Text(offset));
  st_.Gate(direction, kNoServer | kFirebird30Up);
  fetch_cursor_ = name;
}

void CursorStatementActions::EndFetch(const BlockSemantic& last, bool directed, bool has_into) {
  TParseContext& context = st_.Current();
  // The directed forms have already passed their stricter Firebird 3.0 gate.
  if (!directed) {
    st_.Gate(fetch_cursor_, kNoServer | kFirebird20Up);
  }
  if (context.FindCursorRef(Statement(), st_.Text(fetch_cursor_)) == nullptr) {
    st_.Error(kErrUnknownCursor, fetch_cursor_, std::string(st_.Text(fetch_cursor_)));
  }
  // Unlike the gates above, this mask leaves out kNoServer.
  if (!has_into && !st_.ServerIn(kFirebird30Up)) {
    st_.Error(kErrIntoExpected, last);
  }
  st_.stmt.SetStatementName(fetch_cursor_);
  st_.stmt.EndStatement(BlockStatementKind::kFetch, last);
}

void CursorStatementActions::CloseCursor(const BlockSemantic& word, const BlockSemantic& name,
                                         const BlockSemantic& last) {
  TParseContext& context = st_.Current();
  st_.Gate(word, kNoServer | kFirebird20Up);
  if (context.FindCursorRef(Statement(), st_.Text(name)) == nullptr) {
    st_.Error(kErrUnknownCursor, name, std::string(st_.Text(name)));
  }
  st_.stmt.SetStatementName(name);
  context.open.names.erase(Statement().name);
  st_.stmt.EndStatement(BlockStatementKind::kClose, last);
}

}  // namespace qvs
