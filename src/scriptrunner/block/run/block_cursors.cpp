// Declared cursors: OPEN, FETCH and CLOSE.
#include <string>
#include <string_view>

#include "base/text/ascii_case.h"
#include "scriptrunner/block/run/block_executors.h"
#include "scriptrunner/block/run/block_query.h"
#include "scriptrunner/block/run/block_statement_kinds.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/run/row_into_vars.h"
#include "scriptrunner/block/vm/byte_code.h"

namespace qvs {
namespace {

TSQLCursor& CursorOf(const TQVSProcStatement& statement) {
  if (statement.cursor == nullptr) {
    throw EQVSBlockError(&statement, Description(statement), "Unknown cursor: " + statement.name);
  }
  return *statement.cursor;
}

}  // namespace

void ExecuteOpenCursor(TQVSBlock& block, TQVSProcStatement& statement) {
  TSQLCursor& cursor = CursorOf(statement);
  TQVSBlockConnection* connection = block.Connections().Active();
  if (connection == nullptr || !connection->Connected()) {
    throw EQVSBlockError(&statement, Description(statement),
                         "Cannot open cursor. There is no active connection");
  }
  auto* query = dynamic_cast<TBlockQuery*>(cursor.query.get());
  if (query == nullptr || &query->Connection() != connection) {
    block.Flow().last_statement_text = cursor.sql_text;
    cursor.query = NewBlockQuery(*connection, cursor.sql_text,
                                 cursor.scroll ? QueryMode::kScrollable : QueryMode::kForward);
    query = static_cast<TBlockQuery*>(cursor.query.get());
  }
  // The cursor's variables take their values at each OPEN.
  BindByName(block, *query);
  connection->SetRowsAffected(0);
  connection->EnsureTransaction();
  query->Open();
  block.Flow().cursor_runs[&cursor] = BlockFlow::CursorRun{};
  block.Flow().current = NextBlockStatement(block, statement);
}

namespace {

// The FETCH direction words; a FETCH without one moves to the next row.
constexpr struct {
  std::string_view word;
  fb::FetchMove move;
} kFetchMoves[] = {
    {"", fb::FetchMove::kNext},
    {"NEXT", fb::FetchMove::kNext},
    {"PRIOR", fb::FetchMove::kPrior},
    {"FIRST", fb::FetchMove::kFirst},
    {"LAST", fb::FetchMove::kLast},
    {"ABSOLUTE", fb::FetchMove::kAbsolute},
    {"RELATIVE", fb::FetchMove::kRelative},
};

// Moves the cursor as the FETCH asks; true when it found a row. The server's cursor starts before
// the first row, so NEXT right after OPEN reads the first one.
bool MoveCursor(const TQVSProcStatement& statement, TBlockQuery& query, long count, bool scroll) {
  if (!scroll) {
    return query.Next();
  }
  const std::string direction = base::AsciiUpper(statement.marker_text);
  for (const auto& [word, move] : kFetchMoves) {
    if (direction == word) {
      return query.Scroll(move, count);
    }
  }
  return false;
}

}  // namespace

void ExecuteFetchCursor(TQVSBlock& block, TQVSProcStatement& statement) {
  TSQLCursor& cursor = CursorOf(statement);
  BlockFlow::CursorRun& run = block.Flow().cursor_runs[&cursor];
  if (!statement.main_code.Empty()) {
    run.count = static_cast<long>(EvaluateValue(block, statement, statement.main_code).ToInt64());
  }
  auto* query = dynamic_cast<TBlockQuery*>(cursor.query.get());
  // A cursor that is not open changes nothing.
  if (query != nullptr && query->IsOpen()) {
    const bool found = MoveCursor(statement, *query, run.count, cursor.scroll);
    if (TQVSBlockConnection* active = block.Connections().Active()) {
      active->SetRowsAffected(found ? 1 : 0);  // ROW_COUNT tells whether FETCH found a row
    }
    if (found) {
      FetchIntoVars(statement.target_vars, query->Row());
    }
  }
  block.Flow().current = NextBlockStatement(block, statement);
}

void ExecuteCloseCursor(TQVSBlock& block, TQVSProcStatement& statement) {
  TSQLCursor& cursor = CursorOf(statement);
  if (cursor.query) {
    cursor.query->Close();
    cursor.query.reset();
  }
  block.Flow().cursor_runs.erase(&cursor);
  block.Flow().current = NextBlockStatement(block, statement);
}

}  // namespace qvs
