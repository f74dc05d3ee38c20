// The version history: the texts of views, procedures, triggers, packages and functions a script
// committed, kept in QVS$VERSION_HISTORY when the database has that table.
#include <ctime>

#include "base/ascii_case.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "scriptrunner/engine/transaction_keeper.h"
#include "scriptrunner/toolbox/sql_text.h"

namespace qvs {
namespace {

fb::Timestamp Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  // The tm fields count years from 1900 and months from 0, hence the corrections. The last part is
  // in ten-thousandths of a second: 123456789 nanoseconds give 1234.
  return {{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
          {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 100000)}};
}

}  // namespace

void TransactionKeeper::CheckVersionHistory() {
  // Switched off first, so that a closed connection leaves no answer from an earlier database
  // behind.
  session_->history_enabled = false;
  if (!database_->Connected()) {
    return;
  }
  try {
    fb::Transaction transaction(database_->Attachment(), fb::TransactionParams::ReadCommitted());
    fb::Statement query(transaction,
                        "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'QVS$VERSION_HISTORY'");
    query.Execute();
    session_->history_enabled = query.Fetch() && query.Get(0).AsInt64() > 0;
    transaction.Commit();
  } catch (const std::exception&) {
    session_->history_enabled = false;  // without the check the feature stays off
  }
}

void TransactionKeeper::QueueVersionHistory(const TScriptStatement& statement, const std::string& sql) {
  const VersionHistoryType type = KindInfo(statement.Kind).history_type;
  // Items are queued even while the history is switched off, and they start as uncommitted.
  // DropUncommittedHistory removes those that are still in that state, FlushVersionHistory writes
  // and removes the committed ones.
  if (type != VersionHistoryType::kNone) {
    session_->history.push_back({type, NormalizeObjectName(statement.ObjectName), sql, false});
  }
}

void TransactionKeeper::DropUncommittedHistory() {
  std::erase_if(session_->history, [](const TVersionHistoryItem& item) { return !item.Committed; });
}

void TransactionKeeper::FlushVersionHistory() {
  if (!session_->history_enabled) {
    return;  // kept for a later commit on a database that has the table
  }
  auto& queue = session_->history;
  for (const auto& item : queue) {
    if (item.Committed) {
      AddVersionHistory(item);
    }
  }
  // Erased only after the loop, since removing items inside it would invalidate the iteration.
  // Uncommitted items stay queued.
  std::erase_if(queue, [](const TVersionHistoryItem& item) { return item.Committed; });
}

void TransactionKeeper::AddVersionHistory(const TVersionHistoryItem& item) {
  if (!database_->Connected()) {
    return;
  }
  try {
    // The row gets a transaction of its own, so writing it neither commits nor rolls back the work
    // of the script.
    fb::Transaction transaction(database_->Attachment(), fb::TransactionParams::WriteReadCommitted());
    // One query fetches both the new id and the user, as RDB$DATABASE holds a single row.
    // Generators stand outside transaction control, so a failed insert leaves a gap in the ids.
    fb::Statement next(transaction, "SELECT GEN_ID(QVS$VERSION_HISTORY_ID_GEN,1), USER FROM RDB$DATABASE");
    next.Execute();
    if (!next.Fetch()) {
      return;
    }
    const std::int64_t id = next.Get(0).AsInt64();
    const std::string user = base::Trim(next.Get(1).AsString());
    next.Close();
    // Worked on as a copy because the queued item is const.
    std::string body = item.Body;
    RemoveLeadingEmptyLines(body);
    fb::Statement insert(transaction,
                         "INSERT INTO QVS$VERSION_HISTORY\n"
                         "(QVS$VH_ID, QVS$VH_OBJECT_TYPE, QVS$VH_OBJECT_NAME, QVS$VH_BODY, QVS$VH_USER_NAME, "
                         "QVS$VH_MODIFY_DATE)\n"
                         "VALUES (:ID, :OT, :ON, :OB, :UN, :MD)");
    insert.SetParam("ID", fb::Value(id));
    insert.SetParam("OT", fb::Value(static_cast<int>(item.ObjectType)));
    insert.SetParam("ON", fb::Value(item.ObjectName));
    insert.SetParam("OB", fb::Value(body));
    insert.SetParam("UN", fb::Value(user));
    insert.SetParam("MD", fb::Value(Now()));
    insert.Execute();
    // Reached only if each step before it succeeded. An exception skips the commit and ends in the
    // handler below, and the loop in FlushVersionHistory goes on with the next item.
    transaction.Commit();
  } catch (const std::exception&) {
    // A history row that cannot be written never stops the script.
  }
}

}  // namespace qvs
