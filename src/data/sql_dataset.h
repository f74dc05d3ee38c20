#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/dataset.h"
#include "data/macro.h"
#include "data/scheduler.h"

#include "fb/kept_statements.h"
#include "fb/statement.h"

namespace fb {
class Transaction;
}  // namespace fb

namespace data {

enum class GeneratorApply {
  kOnNewRecord,  // the value is taken when the record is created
  kOnPost,       // just before a new record is posted, when the field is still empty
};

// The result of a select read apart from its dataset (on a worker thread): columns and rows.
struct FetchedRows {
  std::vector<fb::ColumnInfo> columns;
  RowStore rows;
};

struct MasterOptions {
  bool open_with_master = true;     // opens and closes with the master
  bool wait_end_of_scroll = false;  // reopen only after the master cursor rests for `delay`
  std::chrono::milliseconds delay{300};
};

// A dataset over a select statement. All rows are fetched on Open through the read transaction;
// posts and deletes run the modification statements through the write transaction, one savepoint
// each (or, auto-committed in a transaction of their own, none), so a failed post leaves the database
// as it was and the record in edit state.
//
// Modification statements take ":FIELD" for the new value of a field and ":OLD_FIELD" for the value
// it had before the edit; other names are the select's parameters (or master fields of a detail).
// With an update table and key they are generated: the insert sends the columns that have a value,
// the update only the changed columns.
class SqlDataSet : public DataSet {
 public:
  explicit SqlDataSet(std::string name = {});
  ~SqlDataSet() override;

  fb::Transaction* transaction() const { return transaction_; }
  void set_transaction(fb::Transaction* transaction) { transaction_ = transaction; }
  // Where posts go; the read transaction when not set.
  fb::Transaction* update_transaction() const { return update_transaction_; }
  void set_update_transaction(fb::Transaction* transaction) { update_transaction_ = transaction; }
  // Commit the write transaction after each post and delete.
  bool auto_commit() const { return auto_commit_; }
  void set_auto_commit(bool auto_commit) { auto_commit_ = auto_commit; }
  // After a delete, read the row again; when it still exists (a delete that only marks it) it stays.
  void set_refresh_deleted_rows(bool refresh) { refresh_deleted_rows_ = refresh; }
  // An update statement that changes no row raises StaleRecordError: its WHERE compares the values as
  // read (":OLD_FIELD"), so another user's change since then is not overwritten.
  void set_refuse_stale_updates(bool refuse) { refuse_stale_updates_ = refuse; }
  // Keeps the modification, refresh and generator statements prepared from one use to the next: a post
  // over a view costs the server more to prepare than to run. Only for an attachment that runs no DDL
  // on what they read (see fb::KeptStatements).
  void set_keep_prepared(bool keep) {
    if (!keep) {
      kept_.reset();
    } else if (!kept_) {
      kept_.emplace();
    }
  }

  // Statements. Changing the select closes the dataset.
  void SetSelectSql(std::string sql);
  const std::string& select_sql() const { return select_sql_; }
  void SetRefreshSql(std::string sql) { refresh_sql_ = std::move(sql); }
  void SetInsertSql(std::string sql) { insert_sql_ = std::move(sql); }
  void SetUpdateSql(std::string sql) { update_sql_ = std::move(sql); }
  void SetDeleteSql(std::string sql) { delete_sql_ = std::move(sql); }
  // Generates the statements not given explicitly for the table's columns, addressed by the key.
  void SetUpdateTable(std::string table, std::vector<std::string> key_fields);
  // Key of a record for FullRefresh and generated statements; "ID" when not set.
  void set_key_fields(std::vector<std::string> fields) { key_fields_ = std::move(fields); }
  std::vector<std::string> KeyFields() const;

  // Parameters of the select (after macro expansion). Values are used at the next Open.
  std::vector<std::string> ParamNames() const;
  bool HasParam(std::string_view name) const;
  void SetParam(std::string_view name, fb::Value value);
  const fb::Value& Param(std::string_view name) const;

  void SetMacro(std::string_view name, MacroValue value);
  void ResetMacro(std::string_view name);
  std::string ExpandedSql() const;

  // The field takes the next value of the generator at the given moment.
  void SetGenerator(std::string field, std::string generator, GeneratorApply when, std::int64_t step = 1);

  // Detail of `master`: parameters named after master fields take the master's values and the
  // detail reopens when they change. A delayed reopen needs a scheduler. nullptr unlinks.
  void SetMaster(DataSet* master, MasterOptions options = {}, Scheduler* scheduler = nullptr);
  DataSet* master() const { return master_; }
  // Switches the waiting for the end of a master scroll; switching it off applies a pending reopen.
  void SetWaitEndMasterScroll(bool wait);
  // A reopen waits for the master's cursor to rest: the rows do not follow the master yet.
  bool ReopenPending() const { return pending_ != 0; }

  // Reads the rows as Open would, through `transaction`, without touching the dataset: a worker
  // thread may run it while the main thread leaves the select and its parameters alone.
  FetchedRows Fetch(fb::Transaction& transaction) const;
  // Opens with rows read by Fetch instead of reading them again.
  void OpenWith(FetchedRows fetched);

  // Reads the current record again; it disappears when the database no longer returns it.
  void Refresh();
  // Reopens and returns to the record with the same key.
  void FullRefresh();
  // Reads the record with these key values again (in the order of KeyFields) wherever it is, also
  // while a filter hides it: a record changed elsewhere shows its change, a new one joins the records
  // and one the database no longer returns leaves them. The cursor stays.
  void RefreshByKey(const std::vector<fb::Value>& key);
  // Takes the record with these key values out of the records, the database keeping it: one the select
  // no longer returns. The cursor stays, unless on that record.
  void DropByKey(const std::vector<fb::Value>& key);

 protected:
  void DoOpen() override;
  void InitNewRecord() override;
  void PreparePost(bool inserting) override;
  void ApplyInsert(std::vector<fb::Value>& values) override;
  void ApplyUpdate(const std::vector<fb::Value>& old_values, std::vector<fb::Value>& values) override;
  bool ApplyDelete(std::vector<fb::Value>& values) override;
  void RereadCurrent() override;

 private:
  struct Generator {
    std::string field;
    std::string name;
    GeneratorApply when;
    std::int64_t step;
  };
  struct Prepared {
    std::string sql;
    std::vector<fb::Value> params;  // for "?" markers of generated statements
  };

  fb::Transaction& ReadTransaction() const;
  void DefineFields(const std::vector<fb::ColumnInfo>& columns);
  fb::Transaction& WriteTransaction() const;
  void AssignGenerators(GeneratorApply when, bool only_empty);
  void RunInSavepoint(const std::function<void(fb::Transaction&)>& action);
  void RunInSavepointOnce(const std::function<void(fb::Transaction&)>& action);
  // Returns the rows affected.
  std::uint64_t Execute(fb::Transaction& tx, const std::string& sql, const std::vector<fb::Value>& old_values,
                        const std::vector<fb::Value>& values);
  // Returns the rows affected.
  std::uint64_t Execute(fb::Transaction& tx, const Prepared& statement);
  // The statement of `sql`: a kept one, or one prepared into `own` for this use.
  fb::Statement& StatementFor(fb::Transaction& tx, std::optional<fb::Statement>& own, const std::string& sql,
                              fb::StatementOptions options = {});
  void BindByName(fb::Statement& st, const std::vector<fb::Value>& old_values,
                  const std::vector<fb::Value>& values) const;
  // Runs the refresh statement for a record; false when it returns no row.
  bool RefreshValues(fb::Transaction& tx, std::vector<fb::Value>& values);
  bool HasRefresh() const;
  std::vector<const Field*> TableFields() const;
  std::vector<const Field*> KeyFieldList() const;
  std::vector<int> KeyIndices(std::size_t key_values) const;
  void OnMasterEvent(const DataEvent& event);
  void MasterChanged(bool scrolled);
  void ReopenFromMaster();
  std::vector<std::pair<std::string, fb::Value>> MasterValues() const;
  void CancelPending();
  void Unlink();

  fb::Transaction* transaction_ = nullptr;
  fb::Transaction* update_transaction_ = nullptr;
  bool auto_commit_ = false;
  bool refresh_deleted_rows_ = false;
  bool refuse_stale_updates_ = false;
  std::string select_sql_;
  std::string refresh_sql_;
  std::string insert_sql_;
  std::string update_sql_;
  std::string delete_sql_;
  std::string update_table_;
  std::vector<std::string> key_fields_;
  bool duplicate_names_ = false;             // the select repeats a column name
  std::map<std::string, fb::Value> params_;  // upper-case names
  std::map<std::string, MacroValue> macros_;
  std::vector<Generator> generators_;

  DataSet* master_ = nullptr;
  int master_listener_ = 0;
  MasterOptions master_options_;
  Scheduler* scheduler_ = nullptr;
  Scheduler::TaskId pending_ = 0;
  std::vector<std::pair<std::string, fb::Value>> master_values_;  // those of the last open
  std::optional<FetchedRows> prefetched_;                         // for the next DoOpen
  // The modification, refresh and generator statements when kept prepared (the select is prepared at
  // each open: Fetch may run apart).
  std::optional<fb::KeptStatements> kept_;
};

}  // namespace data
