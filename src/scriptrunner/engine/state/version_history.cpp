// The version history: the texts of views, procedures, triggers, packages and functions a script
// committed, kept in QVS$VERSION_HISTORY when the database has that table.
#include <cstdio>
#include <ctime>
#include <random>
#include <string_view>

#include "base/crypto/digest.h"
#include "base/text/ascii_case.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "scriptrunner/engine/state/transaction_keeper.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

fb::Timestamp Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  return {{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
          {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 100000)}};
}

constexpr std::string_view kCheckPrefix = "QVSSCRIPT COMMIT ";
// How long the transaction of a broken run may take to end on the server; after that the
// database cannot tell and the user is asked.
constexpr int kCheckRowWaitSeconds = 60;

// A fresh name for each commit; the part before the blank is the state file's, so that the rows of
// other state files on the same database stay.
std::string CommitCheckName(const std::string& state_file) {
  std::random_device random;
  std::string token;
  for (int i = 0; i < 3; ++i) {
    char part[9];
    std::snprintf(part, sizeof part, "%08x", random());
    token += part;
  }
  return std::string(kCheckPrefix) + base::Sha1Hex(AbsoluteScriptPath(state_file)).substr(0, 20) + " " +
         token;
}

}  // namespace

std::string TransactionKeeper::WriteCommitCheck() {
  const TransactionKeeper& owner = state_keeper_ ? *state_keeper_ : *this;
  if (owner.state_file_.Name().empty() || !session_->history_enabled || !InTransaction()) {
    return {};
  }
  const std::string name = CommitCheckName(owner.state_file_.Name());
  try {
    fb::Transaction& transaction = *session_->transaction;
    fb::Statement drop(transaction,
                       "DELETE FROM QVS$VERSION_HISTORY WHERE QVS$VH_OBJECT_TYPE = 0 AND "
                       "QVS$VH_OBJECT_NAME STARTING WITH :P");
    drop.SetParam("P", fb::Value(name.substr(0, name.rfind(' ') + 1)));
    drop.Execute();
    fb::Statement insert(
        transaction,
        "INSERT INTO QVS$VERSION_HISTORY (QVS$VH_ID, QVS$VH_OBJECT_TYPE, QVS$VH_OBJECT_NAME, "
        "QVS$VH_USER_NAME, QVS$VH_MODIFY_DATE)\n"
        "VALUES (GEN_ID(QVS$VERSION_HISTORY_ID_GEN, 1), 0, :N, USER, :MD)");
    insert.SetParam("N", fb::Value(name));
    insert.SetParam("MD", fb::Value(Now()));
    insert.Execute();
  } catch (const std::exception&) {
    return {};  // the commit goes on; a resumed run then asks what the user knows
  }
  return name;
}

std::optional<bool> TransactionKeeper::PendingCommitDone() {
  const std::string& name = state_file_.Data().PendingCheck;
  if (name.empty() || !state_file_.Data().Pending || !database_->Connected() ||
      database_->DatabaseName() != state_file_.Data().DatabaseName) {
    return std::nullopt;
  }
  try {
    // The broken run's commit may still be under way on the server (its client is gone, its last
    // request not): a row of a transaction still active is waited for, not read as missing.
    fb::TransactionParams params{"read", "read_committed", "no_rec_version", "wait"};
    params.Add("lock_timeout=" + std::to_string(kCheckRowWaitSeconds));
    fb::Transaction transaction(database_->Attachment(), params);
    fb::Statement query(transaction,
                        "SELECT COUNT(*) FROM QVS$VERSION_HISTORY WHERE QVS$VH_OBJECT_TYPE = 0 AND "
                        "QVS$VH_OBJECT_NAME = :N");
    query.SetParam("N", fb::Value(name));
    query.Execute();
    const bool found = query.Fetch() && query.Get(0).AsInt64() > 0;
    query.Close();
    transaction.Commit();
    return found;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void TransactionKeeper::CheckVersionHistory() {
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
  std::erase_if(queue, [](const TVersionHistoryItem& item) { return item.Committed; });
}

void TransactionKeeper::AddVersionHistory(const TVersionHistoryItem& item) {
  if (!database_->Connected()) {
    return;
  }
  try {
    fb::Transaction transaction(database_->Attachment(), fb::TransactionParams::WriteReadCommitted());
    fb::Statement next(transaction, "SELECT GEN_ID(QVS$VERSION_HISTORY_ID_GEN,1), USER FROM RDB$DATABASE");
    next.Execute();
    if (!next.Fetch()) {
      return;
    }
    const std::int64_t id = next.Get(0).AsInt64();
    const std::string user = base::Trim(next.Get(1).AsString());
    next.Close();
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
    transaction.Commit();
  } catch (const std::exception&) {
    // A history row that cannot be written never stops the script.
  }
}

}  // namespace qvs
