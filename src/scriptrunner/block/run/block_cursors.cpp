// Declared cursors: OPEN, FETCH and CLOSE.
#include <cstdlib>
#include <string>

#include "base/ascii_case.h"
#include "scriptrunner/block/run/block_query.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/run/row_into_vars.h"
#include "scriptrunner/block/vm/byte_code.h"

namespace qvs {
namespace {

TSQLCursor& CursorOf(const TQVSProcStatement& statement) {
  if (statement.cursor == nullptr) {
    throw EQVSBlockError(&statement, statement.GetDescription(), "Unknown cursor: " + statement.name);
  }
  return *statement.cursor;
}

}  // namespace

void TQVSBlock::ExecuteOpenCursor(TQVSProcStatement& statement) {
  TSQLCursor& cursor = CursorOf(statement);
  TQVSBlockConnection* connection = connections_.Active();
  if (connection == nullptr || !connection->Connected()) {
    throw EQVSBlockError(&statement, statement.GetDescription(),
                         "Cannot open cursor. There is no active connection");
  }
  auto* query = dynamic_cast<TBlockQuery*>(cursor.query.get());
  if (query == nullptr || &query->Connection() != connection) {
    last_statement_text_ = cursor.sql_text;
    fb::Statement prepared(connection->Transaction(), cursor.sql_text);
    cursor.query = std::make_shared<TBlockQuery>(*connection, std::move(prepared), cursor.scroll);
    query = static_cast<TBlockQuery*>(cursor.query.get());
  }
  // The cursor's variables take their values at each OPEN.
  BindByName(query->Statement());
  connection->SetRowsAffected(0);
  connection->Transaction();
  query->Open();
  cursor_runs_[&cursor] = CursorRun{};
  current_ = NextBlockStatement(statement);
}

// Moves the cursor as the FETCH asks; true when it stands on a row afterwards.
bool TQVSBlock::MoveCursor(TQVSProcStatement& statement, TBlockQuery& query, CursorRun& run, bool scroll) {
  if (!scroll) {
    return query.Next();
  }
  const std::string direction = base::AsciiUpper(statement.marker_text);
  if (direction.empty() || direction == "NEXT") {
    if (run.just_opened) {
      return query.First();
    }
    return query.Next();
  }
  if (direction == "PRIOR") {
    return query.Prior();
  }
  if (direction == "FIRST") {
    return query.First();
  }
  if (direction == "LAST") {
    return query.Last();
  }
  if (query.RecordCount() == 0) {
    return false;
  }
  long count = run.count;
  if (direction == "ABSOLUTE") {
    if (count == 0) {
      return false;  // there is no row 0
    }
    if (count > 0) {
      query.First();
      --count;
    } else {
      query.Last();
      ++count;
    }
    return query.MoveBy(count) == static_cast<std::size_t>(std::labs(count));
  }
  if (direction == "RELATIVE") {
    return query.MoveBy(count) == static_cast<std::size_t>(std::labs(count));
  }
  return false;
}

void TQVSBlock::ExecuteFetchCursor(TQVSProcStatement& statement) {
  TSQLCursor& cursor = CursorOf(statement);
  CursorRun& run = cursor_runs_[&cursor];
  if (!statement.main_code.Empty()) {
    run.count = static_cast<long>(EvaluateValue(statement, statement.main_code).ToInt64());
  }
  auto* query = dynamic_cast<TBlockQuery*>(cursor.query.get());
  // A cursor that is not open changes nothing.
  if (query != nullptr && query->IsOpen()) {
    const bool found = MoveCursor(statement, *query, run, cursor.scroll);
    run.just_opened = false;
    if (TQVSBlockConnection* active = connections_.Active()) {
      active->SetRowsAffected(found ? 1 : 0);  // ROW_COUNT tells whether FETCH found a row
    }
    if (found) {
      FetchIntoVars(statement.target_vars, query->Row());
    }
  }
  current_ = NextBlockStatement(statement);
}

void TQVSBlock::ExecuteCloseCursor(TQVSProcStatement& statement) {
  TSQLCursor& cursor = CursorOf(statement);
  if (cursor.query) {
    cursor.query->Close();
    cursor.query.reset();
  }
  cursor_runs_.erase(&cursor);
  current_ = NextBlockStatement(statement);
}

}  // namespace qvs
