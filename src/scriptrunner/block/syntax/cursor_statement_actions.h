#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "scriptrunner/block/syntax/block_semantic.h"

namespace qvs {

class ParserState;
class TQVSProcStatement;

// OPEN, FETCH and CLOSE of a declared cursor: the cursor must be declared, the server must know
// the form, and the open cursors are the names a record reference may use.
class CursorStatementActions {
 public:
  explicit CursorStatementActions(ParserState& st) : st_(st) {}

  void OpenCursor(const BlockSemantic& word, const BlockSemantic& name, const BlockSemantic& last);
  void FetchCursor(const BlockSemantic& name);
  void FetchDirection(const BlockSemantic& direction, const BlockSemantic& name);
  void FetchOffset(const BlockSemantic& direction, const BlockSemantic& offset, const BlockSemantic& name);
  void EndFetch(const BlockSemantic& last, bool directed, bool has_into);
  void CloseCursor(const BlockSemantic& word, const BlockSemantic& name, const BlockSemantic& last);

 private:
  TQVSProcStatement& Statement();

  ParserState& st_;
  BlockSemantic fetch_cursor_{};  // the cursor of the FETCH being read
};

}  // namespace qvs
