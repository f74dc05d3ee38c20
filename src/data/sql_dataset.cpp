/*
 * Reads a select into a dataset, writes edits back and follows a master dataset. Opening runs
 * Fetch, or takes rows fetched beforehand, then defines the fields and adopts the rows. The Apply
 * methods use the statement given or generate one from the fields' origin columns, run it through
 * RunInSavepoint and read the record again in the same transaction, so that what triggers wrote
 * shows up. Master events lead through MasterChanged to a reopen, at once or after a delay;
 * master_values_ remembers what the rows were read for.
 */
#include "data/sql_dataset.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "data/data_error.h"
#include "data/value_compare.h"
#include "fb/error.h"
#include "fb/sql_params.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace data {
namespace {

// Param returns a reference, so the NULL for an unset parameter has to outlive the call.
const fb::Value kNull;
constexpr std::string_view kSavepoint = "TORNEL_DATA_POST";
constexpr auto kLockWait = std::chrono::seconds(2);
constexpr auto kLockRetryPause = std::chrono::milliseconds(20);

using fb::SqlType;

FieldKind KindOf(const fb::ColumnInfo& c) {
  switch (c.type) {
    case SqlType::kShort:
      // A negative scale means a decimal number kept as an integer: 12.34 arrives as 1234 with
      // scale -2.
      return c.scale < 0 ? FieldKind::kBcd : FieldKind::kSmallInt;
    case SqlType::kLong:
      return c.scale < 0 ? FieldKind::kBcd : FieldKind::kInteger;
    case SqlType::kInt64:
      return c.scale < 0 ? FieldKind::kBcd : FieldKind::kLargeInt;
    case SqlType::kFloat:
    case SqlType::kDouble:
    case SqlType::kDFloat:
      return FieldKind::kFloat;
    case SqlType::kTimestamp:
      return FieldKind::kTimestamp;
    case SqlType::kTime:
      return FieldKind::kTime;
    case SqlType::kDate:
      return FieldKind::kDate;
    case SqlType::kBoolean:
      return FieldKind::kBoolean;
    case SqlType::kBlob:
      return c.sub_type == 1 ? FieldKind::kMemo : FieldKind::kBlob;
    default:
      return FieldKind::kString;
  }
}

int SizeOf(const fb::ColumnInfo& c) {
  if (c.type != SqlType::kText && c.type != SqlType::kVarying) {
    return 0;
  }
  // The length is in bytes and the field size in characters: 40 bytes give 10 characters with
  // charset 4, 13 with charset 3 and 40 otherwise.
  const unsigned bytes_per_char = c.charset == 4 ? 4 : c.charset == 3 ? 3 : 1;
  return static_cast<int>(c.length / bytes_per_char);
}

// A name written as a plain identifier, upper-cased and quoted.
std::string QuoteName(std::string_view name, std::string_view what) {
  // The name becomes part of the SQL text, where no parameter can stand, so anything but a plain
  // identifier is refused. The cast matters: std::isalpha is undefined for negative chars.
  if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) {
    throw Error("not a valid " + std::string(what) + " name: '" + std::string(name) + "'");
  }
  for (const char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$') {
      throw Error("not a valid " + std::string(what) + " name: '" + std::string(name) + "'");
    }
  }
  return "\"" + UpperText(name) + "\"";
}

// A stored name (from the metadata) as a quoted identifier.
std::string QuoteStored(std::string_view name) {
  // The case is kept, as the name is stored that way. A quote inside is doubled: A"B becomes
  // "A""B".
  std::string out = "\"";
  for (const char c : name) {
    out += c;
    if (c == '"') {
      out += '"';
    }
  }
  return out + "\"";
}

bool SameName(std::string_view a, std::string_view b) {
  return UpperText(a) == UpperText(b);
}

}  // namespace

SqlDataSet::SqlDataSet(std::string name) : DataSet(std::move(name)) {}

SqlDataSet::~SqlDataSet() {
  // The master's listener and a scheduled reopen both hold this object's address, so they have to
  // go first.
  Unlink();
}

fb::Transaction& SqlDataSet::ReadTransaction() const {
  if (transaction_ == nullptr) {
    throw Error(name() + ": no transaction");
  }
  return *transaction_;
}

fb::Transaction& SqlDataSet::WriteTransaction() const {
  // Without an update transaction, reads and writes share one.
  return update_transaction_ != nullptr ? *update_transaction_ : ReadTransaction();
}

void SqlDataSet::SetSelectSql(std::string sql) {
  // The open rows and fields belong to the old statement.
  Close();
  select_sql_ = std::move(sql);
}

void SqlDataSet::SetUpdateTable(std::string table, std::vector<std::string> key_fields) {
  // Called for its check alone; a bad name throws before anything is changed.
  QuoteName(table, "table");
  update_table_ = std::move(table);
  key_fields_ = std::move(key_fields);
}

std::vector<std::string> SqlDataSet::KeyFields() const {
  return key_fields_.empty() ? std::vector<std::string>{"ID"} : key_fields_;
}

std::string SqlDataSet::ExpandedSql() const {
  return ExpandMacros(select_sql_, macros_);
}

std::vector<std::string> SqlDataSet::ParamNames() const {
  std::vector<std::string> names;
  // Macros are expanded first because their text can bring parameters of its own. The statement is
  // parsed at every call, so the names follow the macros as they are now.
  for (const std::string& name : fb::ParseNamedParams(ExpandedSql()).names) {
    if (!name.empty()) {
      names.push_back(UpperText(name));
    }
  }
  return names;
}

bool SqlDataSet::HasParam(std::string_view name) const {
  const auto names = ParamNames();
  return std::find(names.begin(), names.end(), UpperText(name)) != names.end();
}

void SqlDataSet::SetParam(std::string_view name, fb::Value value) {
  // Checked against the current macros: a parameter that comes from a macro can be set only after
  // that macro.
  if (!HasParam(name)) {
    throw Error(this->name() + ": Parameter '" + std::string(name) + "' not found");
  }
  params_[UpperText(name)] = std::move(value);
}

const fb::Value& SqlDataSet::Param(std::string_view name) const {
  const auto it = params_.find(UpperText(name));
  return it == params_.end() ? kNull : it->second;
}

void SqlDataSet::SetMacro(std::string_view name, MacroValue value) {
  macros_.insert_or_assign(UpperText(name), std::move(value));
}

void SqlDataSet::ResetMacro(std::string_view name) {
  macros_.erase(UpperText(name));
}

void SqlDataSet::SetGenerator(std::string field, std::string generator, GeneratorApply when,
                              std::int64_t step) {
  QuoteName(generator, "generator");
  generators_.push_back({std::move(field), std::move(generator), when, step});
}

void SqlDataSet::DoOpen() {
  // Rows from OpenWith are used up by one open; neither a transaction nor the select is needed
  // here.
  if (prefetched_) {
    FetchedRows fetched = std::move(*prefetched_);
    prefetched_.reset();
    DefineFields(fetched.columns);
    AdoptRows(std::move(fetched.rows));
    return;
  }
  if (master_ != nullptr && master_->Active()) {
    // Kept for MasterChanged, which skips the reopen while the master still gives the same values.
    master_values_ = MasterValues();
    for (const auto& [param, value] : master_values_) {
      // These names come from ParamNames, already upper-cased and known to exist, so SetParam's
      // check is not needed.
      params_[param] = value;
    }
  }
  FetchedRows fetched = Fetch(ReadTransaction());
  DefineFields(fetched.columns);
  AdoptRows(std::move(fetched.rows));
}

// Changes nothing in the dataset; the result goes to DoOpen or, through OpenWith, to a later open.
FetchedRows SqlDataSet::Fetch(fb::Transaction& transaction) const {
  if (select_sql_.empty()) {
    throw Error(name() + ": no select statement");
  }
  fb::Statement st(transaction, ExpandedSql());
  const auto& names = st.ParamNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty()) {
      throw Error(name() + ": the select statement has an unnamed parameter");
    }
    st.SetParam(i, Param(names[i]));
  }
  st.Execute();
  FetchedRows fetched;
  fetched.columns = st.Columns();
  const std::size_t count = st.ColumnCount();
  fetched.rows.Reset(count);
  // One buffer serves all rows, since Add packs its contents into the store.
  std::vector<fb::Value> values(count);
  while (st.Fetch()) {
    for (std::size_t i = 0; i < count; ++i) {
      values[i] = st.Get(i);
    }
    fetched.rows.Add(values);
  }
  return fetched;
}

void SqlDataSet::OpenWith(FetchedRows fetched) {
  if (Active()) {
    Close();
  }
  prefetched_ = std::move(fetched);
  try {
    Open();
  } catch (...) {
    // Otherwise rows left by a failed open would be taken by the next plain Open instead of fresh
    // ones.
    prefetched_.reset();
    throw;
  }
}

void SqlDataSet::DefineFields(const std::vector<fb::ColumnInfo>& columns) {
  BeginFields();
  duplicate_names_ = false;
  for (const fb::ColumnInfo& c : columns) {
    std::string field_name = c.alias.empty() ? c.name : c.alias;
    // A repeated name gets a number: three columns named ID become ID, ID_1 and ID_2. The flag
    // makes RefreshValues avoid wrapping the select.
    for (int n = 1; FindField(field_name) != nullptr; ++n) {
      duplicate_names_ = true;
      field_name = (c.alias.empty() ? c.name : c.alias) + "_" + std::to_string(n);
    }
    Field& f = DefineField(field_name, KindOf(c), SizeOf(c), c.scale < 0 ? -c.scale : 0);
    // A computed column has no relation and so gets no origin column, which keeps it out of
    // generated statements.
    f.set_origin(c.relation, c.relation.empty() ? std::string() : c.name);
  }
  EndFields();
}

void SqlDataSet::AssignGenerators(GeneratorApply when, bool only_empty) {
  for (const Generator& g : generators_) {
    if (g.when != when) {
      continue;
    }
    const Field& field = FieldByName(g.field);
    fb::Value& slot = EditBuffer()[static_cast<std::size_t>(field.index())];
    // On post a value already entered wins over the generator; for a new record the slot is
    // overwritten in any case.
    if (only_empty && !slot.IsNull()) {
      continue;
    }
    fb::Transaction& tx = WriteTransaction();
    std::optional<fb::Statement> own;
    // RDB$DATABASE has exactly one row, so GEN_ID steps the generator once. Generators stand
    // outside transactions: a number taken is not given back by a rollback.
    fb::Statement& st = StatementFor(tx, own,
                                     "SELECT GEN_ID(" + QuoteName(g.name, "generator") + ", " +
                                         std::to_string(g.step) + ") FROM RDB$DATABASE");
    st.Execute(tx);
    if (!st.Fetch()) {
      throw Error(name() + ": generator " + g.name + " gave no value");
    }
    slot = field.Convert(st.Get(std::size_t{0}));
    // The statement may be a kept one, so its cursor is closed for the next use.
    st.Close();
  }
}

void SqlDataSet::InitNewRecord() {
  AssignGenerators(GeneratorApply::kOnNewRecord, false);
}

void SqlDataSet::PreparePost(bool inserting) {
  if (inserting) {
    AssignGenerators(GeneratorApply::kOnPost, true);
  }
}

std::vector<const Field*> SqlDataSet::TableFields() const {
  std::vector<const Field*> fields;
  for (int i = 0; i < FieldCount(); ++i) {
    const Field& f = GetField(i);
    // The fields that generated statements may write: real columns whose origin is the update
    // table. Joined and computed columns drop out.
    if (!f.origin_column().empty() && SameName(f.origin_table(), update_table_)) {
      fields.push_back(&f);
    }
  }
  return fields;
}

std::vector<const Field*> SqlDataSet::KeyFieldList() const {
  std::vector<const Field*> keys;
  for (const std::string& name : KeyFields()) {
    const Field& f = FieldByName(name);
    // A key from a joined table would pick the wrong record in a generated WHERE. Without an
    // update table there is nothing to check against.
    if (!update_table_.empty() && (f.origin_column().empty() || !SameName(f.origin_table(), update_table_))) {
      throw Error(this->name() + ": key field '" + name + "' is not a column of " + update_table_);
    }
    keys.push_back(&f);
  }
  return keys;
}

void SqlDataSet::BindByName(fb::Statement& st, const std::vector<fb::Value>& old_values,
                            const std::vector<fb::Value>& values) const {
  const auto& names = st.ParamNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string name = UpperText(names[i]);
    if (name.empty()) {
      throw Error(this->name() + ": a modification statement has an unnamed parameter");
    }
    // A parameter is looked for first among the dataset's own fields, then as OLD_ plus a field,
    // then among the dataset's parameters, and last in the master. A field really named OLD_PRICE
    // therefore wins over the old value of PRICE.
    if (const Field* f = FindField(name)) {
      st.SetParam(i, values[static_cast<std::size_t>(f->index())]);
    } else if (const Field* old = name.starts_with("OLD_") ? FindField(name.substr(4)) : nullptr) {
      // An insert passes no old values, so its OLD_ parameters are NULL.
      st.SetParam(i, old_values.empty() ? fb::Value() : old_values[static_cast<std::size_t>(old->index())]);
    } else if (params_.contains(name) || HasParam(name)) {
      st.SetParam(i, Param(name));
    } else if (const Field* m = master_ != nullptr ? master_->FindField(name) : nullptr) {
      st.SetParam(i, m->Value());
    } else {
      throw Error(this->name() + ": parameter '" + names[i] + "' matches no field");
    }
  }
}

// Gives a statement from kept_ when there is one, otherwise builds it in the caller's `own`. The
// reference may point into `own`, which therefore has to live as long as the statement is used.
fb::Statement& SqlDataSet::StatementFor(fb::Transaction& tx, std::optional<fb::Statement>& own,
                                        const std::string& sql, fb::StatementOptions options) {
  if (kept_) {
    return kept_->Get(tx, sql, options);
  }
  return own.emplace(tx, sql, options);
}

std::uint64_t SqlDataSet::Execute(fb::Transaction& tx, const std::string& sql,
                                  const std::vector<fb::Value>& old_values,
                                  const std::vector<fb::Value>& values) {
  std::optional<fb::Statement> own;
  fb::Statement& st = StatementFor(tx, own, sql);
  BindByName(st, old_values, values);
  st.Execute(tx);
  return st.RowsAffected();
}

std::uint64_t SqlDataSet::Execute(fb::Transaction& tx, const Prepared& statement) {
  std::optional<fb::Statement> own;
  // Generated SQL has bare ? markers, so the values are bound by position, in the order they were
  // collected.
  fb::Statement& st = StatementFor(tx, own, statement.sql, fb::StatementOptions{.named_params = false});
  for (std::size_t i = 0; i < statement.params.size(); ++i) {
    st.SetParam(i, statement.params[i]);
  }
  st.Execute(tx);
  return st.RowsAffected();
}

void SqlDataSet::RunInSavepoint(const std::function<void(fb::Transaction&)>& action) {
  // Posts of two workstations that touch one row (a goods item's stock total) meet for a moment;
  // an auto-committed post is its own transaction and waits the other's commit out.
  const auto give_up = std::chrono::steady_clock::now() + kLockWait;
  // The action may run more than once, so it has to bear a repeat. The Apply methods build their
  // SQL outside it and change the values only after the statement has gone through.
  for (;;) {
    try {
      RunInSavepointOnce(action);
      return;
    } catch (const fb::Error& error) {
      // Everything but a lock conflict in auto-commit mode goes straight to the caller, as does a
      // conflict that outlasts kLockWait.
      if (!auto_commit_ || !fb::IsLockConflict(error) || std::chrono::steady_clock::now() >= give_up) {
        throw;
      }
    }
    // Blocks the calling thread; with the constants above there are about a hundred tries at most.
    std::this_thread::sleep_for(kLockRetryPause);
  }
}

void SqlDataSet::RunInSavepointOnce(const std::function<void(fb::Transaction&)>& action) {
  fb::Transaction& tx = WriteTransaction();
  if (auto_commit_ && !tx.IsActive()) {
    // A post that is a transaction of its own needs no savepoint: undoing it is a rollback.
    try {
      action(tx);
      tx.Commit();
    } catch (...) {
      try {
        // The action may fail before the transaction has started, when there is nothing to roll
        // back.
        if (tx.IsActive()) {
          tx.Rollback();
        }
      } catch (...) {
        // The original error says more than a failed undo.
      }
      throw;
    }
    return;
  }
  // SAVEPOINT needs a running transaction, which outside auto-commit may not have started yet.
  tx.EnsureStarted();
  tx.ExecuteImmediate("SAVEPOINT " + std::string(kSavepoint));
  try {
    action(tx);
  } catch (...) {
    try {
      // Undoes this post alone; earlier work in the transaction stays. The release then removes
      // the savepoint itself, which a rollback to it leaves standing.
      tx.ExecuteImmediate("ROLLBACK TO SAVEPOINT " + std::string(kSavepoint));
      tx.ExecuteImmediate("RELEASE SAVEPOINT " + std::string(kSavepoint) + " ONLY");
    } catch (...) {
      // The original error says more than a failed undo.
    }
    throw;
  }
  tx.ExecuteImmediate("RELEASE SAVEPOINT " + std::string(kSavepoint) + " ONLY");
  // Reached when the transaction was already active: the commit takes in whatever else was done in
  // it.
  if (auto_commit_) {
    try {
      tx.Commit();
    } catch (...) {
      try {
        // The savepoint is released by now, so a failed commit can be undone only as a whole.
        tx.Rollback();
      } catch (...) {
      }
      throw;
    }
  }
}

bool SqlDataSet::HasRefresh() const {
  if (!refresh_sql_.empty()) {
    return true;
  }
  const std::vector<std::string> keys = KeyFields();
  // The select can be narrowed to one record if its column names are unique; if not, the update
  // table has to be known. In both cases every key field must be among the fields.
  return !select_sql_.empty() && (!duplicate_names_ || !update_table_.empty()) &&
         std::all_of(keys.begin(), keys.end(),
                     [this](const std::string& k) { return FindField(k) != nullptr; });
}

// Reads one record again, with the key taken from `values`, and writes the result over them.
// Returns false and leaves them as they were when there is no such record. There are three
// sources: the refresh statement, the select narrowed by key, or the update table alone.
bool SqlDataSet::RefreshValues(fb::Transaction& tx, std::vector<fb::Value>& values) {
  std::optional<fb::Statement> own;
  fb::Statement* st = nullptr;
  std::vector<int> targets;  // field of each result column; empty: match by name
  const auto keys = KeyFields();
  if (!refresh_sql_.empty()) {
    st = &StatementFor(tx, own, refresh_sql_);
    // Old and new values are the same here, so ID and OLD_ID in a refresh statement mean the same.
    BindByName(*st, values, values);
  } else if (!duplicate_names_) {
    // The select itself, narrowed to the key, so joined and computed columns are read again too.
    std::string sql = "SELECT * FROM (" + ExpandedSql() + ") TORNEL_ROW WHERE ";
    // For the key ID this gives WHERE TORNEL_ROW."ID" = ?, with one marker for each key field.
    for (std::size_t i = 0; i < keys.size(); ++i) {
      sql += (i == 0 ? "" : " AND ") + std::string("TORNEL_ROW.") + QuoteStored(FieldByName(keys[i]).name()) +
             " = ?";
    }
    st = &StatementFor(tx, own, sql);
    const auto& names = st->ParamNames();
    std::size_t key = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The select's own parameters have names and the markers added above have none, so the first
      // unnamed one takes the first key, the second the next.
      if (names[i].empty()) {
        st->SetParam(i, values[static_cast<std::size_t>(FieldByName(keys.at(key++)).index())]);
      } else {
        st->SetParam(i, Param(names[i]));
      }
    }
  } else {
    // Column names repeat in the select, which a derived table refuses: read the table's own columns.
    std::string columns;
    for (const Field* f : TableFields()) {
      columns += (columns.empty() ? "" : ", ") + QuoteStored(f->origin_column());
      // The result is put back by position, since a column's own name may differ from its field's:
      // a second ID is held as ID_1. Joined fields are not read this way and keep their values.
      targets.push_back(f->index());
    }
    std::string where;
    std::vector<fb::Value> key_values;
    for (const Field* key : KeyFieldList()) {
      where += (where.empty() ? "" : " AND ") + QuoteStored(key->origin_column()) + " = ?";
      key_values.push_back(values[static_cast<std::size_t>(key->index())]);
    }
    st = &StatementFor(tx, own,
                       "SELECT " + columns + " FROM " + QuoteName(update_table_, "table") + " WHERE " + where,
                       fb::StatementOptions{.named_params = false});
    for (std::size_t i = 0; i < key_values.size(); ++i) {
      st->SetParam(i, key_values[i]);
    }
  }
  st->Execute(tx);
  if (!st->Fetch()) {
    return false;
  }
  for (std::size_t c = 0; c < st->ColumnCount(); ++c) {
    // Without targets a column goes to the field of its alias or name; one that matches no field
    // is ignored.
    if (!targets.empty()) {
      values[static_cast<std::size_t>(targets[c])] = st->Get(c);
    } else if (const Field* f = FindField(st->Columns()[c].alias.empty() ? st->Columns()[c].name
                                                                         : st->Columns()[c].alias)) {
      values[static_cast<std::size_t>(f->index())] = st->Get(c);
    }
  }
  st->Close();
  return true;
}

void SqlDataSet::ApplyInsert(std::vector<fb::Value>& values) {
  // Built once, before the savepoint, so a missing statement or a wrong key is reported before the
  // database is touched.
  Prepared generated;
  if (insert_sql_.empty()) {
    if (update_table_.empty()) {
      throw Error(name() + ": Cannot insert: no insert statement");
    }
    std::string columns;
    std::string markers;
    for (const Field* f : TableFields()) {
      const fb::Value& v = values[static_cast<std::size_t>(f->index())];
      if (v.IsNull()) {
        continue;  // leave defaults and triggers their say
      }
      columns += (columns.empty() ? "" : ", ") + QuoteStored(f->origin_column());
      markers += markers.empty() ? "?" : ", ?";
      generated.params.push_back(v);
    }
    // With only ID and NAME filled in this is INSERT INTO "T" ("ID", "NAME") VALUES (?, ?); with
    // nothing filled in it is DEFAULT VALUES, as an empty column list is not valid SQL.
    generated.sql = "INSERT INTO " + QuoteName(update_table_, "table") +
                    (columns.empty() ? " DEFAULT VALUES" : " (" + columns + ") VALUES (" + markers + ")");
  }
  RunInSavepoint([&](fb::Transaction& tx) {
    if (insert_sql_.empty()) {
      Execute(tx, generated);
    } else {
      Execute(tx, insert_sql_, {}, values);
    }
    if (HasRefresh()) {
      // Found by the key in `values`, so a key that only a trigger fills in finds nothing here;
      // the values then stay as entered.
      RefreshValues(tx, values);
    }
  });
}

void SqlDataSet::ApplyUpdate(const std::vector<fb::Value>& old_values, std::vector<fb::Value>& values) {
  Prepared generated;
  if (update_sql_.empty()) {
    if (update_table_.empty()) {
      throw Error(name() + ": Cannot modify a read-only dataset");
    }
    std::string assignments;
    for (const Field* f : TableFields()) {
      const auto i = static_cast<std::size_t>(f->index());
      // Only changed columns are written, so what others wrote to the remaining ones meanwhile is
      // not overwritten.
      if (values[i] == old_values[i]) {
        continue;
      }
      assignments += (assignments.empty() ? "" : ", ") + QuoteStored(f->origin_column()) + " = ?";
      generated.params.push_back(values[i]);
    }
    // Leaves before any transaction is started; an UPDATE with an empty SET would not be valid
    // either.
    if (assignments.empty()) {
      return;  // nothing changed
    }
    std::string where;
    for (const Field* key : KeyFieldList()) {
      where += (where.empty() ? "" : " AND ") + QuoteStored(key->origin_column()) + " = ?";
      // The old key, because the edit may have changed it. These values follow those of SET, as
      // the markers do: a new price for record 7 binds the price, then 7.
      generated.params.push_back(old_values[static_cast<std::size_t>(key->index())]);
    }
    generated.sql = "UPDATE " + QuoteName(update_table_, "table") + " SET " + assignments + " WHERE " + where;
  }
  RunInSavepoint([&](fb::Transaction& tx) {
    if (update_sql_.empty()) {
      // Without this the edit would be lost without a word.
      if (Execute(tx, generated) == 0) {
        // Thrown inside the action, so the savepoint or the transaction is undone as for a
        // database error.
        throw Error(name() + ": Record not found: it was deleted or its key changed by another user");
      }
    } else if (Execute(tx, update_sql_, old_values, values) == 0 && refuse_stale_updates_) {
      // A given statement may rightly touch no row, so this is an error only when
      // refuse_stale_updates_ asks for it.
      throw StaleRecordError(
          "Запис змінив інший користувач, поки він був відкритий у вас: вашу зміну не збережено. "
          "Показано запис, як він є тепер; внесіть зміну знову, якщо вона ще потрібна.");
    }
    if (HasRefresh()) {
      RefreshValues(tx, values);
    }
  });
}

bool SqlDataSet::ApplyDelete(std::vector<fb::Value>& values) {
  Prepared generated;
  if (delete_sql_.empty()) {
    if (update_table_.empty()) {
      throw Error(name() + ": Cannot delete: no delete statement");
    }
    std::string where;
    for (const Field* key : KeyFieldList()) {
      where += (where.empty() ? "" : " AND ") + QuoteStored(key->origin_column()) + " = ?";
      generated.params.push_back(values[static_cast<std::size_t>(key->index())]);
    }
    generated.sql = "DELETE FROM " + QuoteName(update_table_, "table") + " WHERE " + where;
  }
  bool stays = false;
  RunInSavepoint([&](fb::Transaction& tx) {
    if (delete_sql_.empty()) {
      // The row count is not looked at: a record someone else has already deleted counts as
      // deleted.
      Execute(tx, generated);
    } else {
      Execute(tx, delete_sql_, values, values);
    }
    // A delete statement may only mark the record, which can then still be read. In that case
    // `values` holds it as it is now and the caller is told that it stays.
    stays = refresh_deleted_rows_ && HasRefresh() && RefreshValues(tx, values);
  });
  return stays;
}

void SqlDataSet::Refresh() {
  if (!Active() || IsEmpty()) {
    return;
  }
  CheckBrowseMode();
  if (!HasRefresh()) {
    throw Error(name() + ": no refresh statement");
  }
  // Uncommitted posts are visible only to the write transaction.
  fb::Transaction& tx = update_transaction_ != nullptr && update_transaction_->IsActive()
                            ? *update_transaction_
                            : ReadTransaction();
  std::vector<fb::Value> values = CurrentValues();
  // A record that can no longer be read leaves the dataset.
  if (RefreshValues(tx, values)) {
    ReplaceCurrentRow(std::move(values));
  } else {
    RemoveCurrentRow();
  }
}

std::vector<int> SqlDataSet::KeyIndices(std::size_t key_values) const {
  const std::vector<const Field*> keys = KeyFieldList();
  // Key values are matched to the key fields by position, so the counts have to agree.
  if (keys.size() != key_values) {
    throw Error(name() + ": " + std::to_string(key_values) + " key values for " +
                std::to_string(keys.size()) + " key fields");
  }
  std::vector<int> indices;
  for (const Field* key : keys) {
    indices.push_back(key->index());
  }
  return indices;
}

void SqlDataSet::RefreshByKey(const std::vector<fb::Value>& key) {
  if (!Active()) {
    return;
  }
  CheckBrowseMode();
  if (!HasRefresh()) {
    throw Error(name() + ": no refresh statement");
  }
  const std::vector<int> key_fields = KeyIndices(key.size());
  // All fields but the key are NULL, so a refresh statement that binds any other field gets NULL
  // for it here, unlike in Refresh.
  std::vector<fb::Value> values(static_cast<std::size_t>(FieldCount()));
  for (std::size_t i = 0; i < key_fields.size(); ++i) {
    values[static_cast<std::size_t>(key_fields[i])] = key[i];
  }
  fb::Transaction& tx = update_transaction_ != nullptr && update_transaction_->IsActive()
                            ? *update_transaction_
                            : ReadTransaction();
  std::optional<std::vector<fb::Value>> read;
  if (RefreshValues(tx, values)) {
    read = std::move(values);
  }
  // An empty `read` tells StoreRecord that the database has no such record.
  StoreRecord(key_fields, key, std::move(read));
}

void SqlDataSet::DropByKey(const std::vector<fb::Value>& key) {
  if (!Active()) {
    return;
  }
  CheckBrowseMode();
  // Takes the record out of the dataset without asking the database.
  StoreRecord(KeyIndices(key.size()), key, std::nullopt);
}

void SqlDataSet::FullRefresh() {
  if (!Active()) {
    Open();
    return;
  }
  CheckBrowseMode();
  std::vector<std::string> keys;
  std::vector<fb::Value> values;
  for (const std::string& key : KeyFields()) {
    // The key is noted before Close, while there is still a current record to take it from.
    if (const Field* f = FindField(key); f != nullptr && !IsEmpty()) {
      keys.push_back(key);
      values.push_back(f->Value());
    }
  }
  const int row = RecNo();
  DisableControls();
  try {
    Close();
    Open();
    // Back to the same record by its key; if it is gone, or there was none, to the same row
    // number.
    if (keys.empty() || !Locate(keys, values)) {
      SetRecNo(row);
    }
  } catch (...) {
    // Both ways out have to undo DisableControls.
    EnableControls();
    throw;
  }
  EnableControls();
}

void SqlDataSet::SetMaster(DataSet* master, MasterOptions options, Scheduler* scheduler) {
  // Runs while scheduler_ still names the scheduler that holds the pending reopen.
  Unlink();
  master_ = master;
  master_options_ = options;
  scheduler_ = scheduler;
  if (master_ != nullptr) {
    master_listener_ = master_->AddListener([this](const DataEvent& e) { OnMasterEvent(e); });
  }
}

void SqlDataSet::SetWaitEndMasterScroll(bool wait) {
  master_options_.wait_end_of_scroll = wait;
  // Nothing is left to wait for, so a reopen that was put off happens now.
  if (!wait && pending_ != 0) {
    CancelPending();
    ReopenFromMaster();
  }
}

void SqlDataSet::Unlink() {
  CancelPending();
  if (master_ != nullptr) {
    master_->RemoveListener(master_listener_);
    master_ = nullptr;
  }
}

void SqlDataSet::CancelPending() {
  if (pending_ != 0 && scheduler_ != nullptr) {
    scheduler_->Cancel(pending_);
  }
  // 0 means that no reopen is scheduled.
  pending_ = 0;
}

void SqlDataSet::OnMasterEvent(const DataEvent& event) {
  switch (event.kind) {
    case DataEvent::Kind::kDestroyed:
      CancelPending();
      // Forgotten without RemoveListener, since the master is going away; Unlink then has nothing
      // to detach from.
      master_ = nullptr;
      break;
    case DataEvent::Kind::kCurrentChanged:
      // Only a move of the cursor counts as scrolling and may be delayed; the events below act at
      // once.
      MasterChanged(true);
      break;
    case DataEvent::Kind::kReset:
    case DataEvent::Kind::kInserted:
    case DataEvent::Kind::kRemoved:
      MasterChanged(false);
      break;
    case DataEvent::Kind::kRowChanged:
      // Another row does not matter to the detail, and a record still being edited may yet be
      // cancelled.
      if (event.row == master_->RecNo() && !master_->IsEditing()) {
        MasterChanged(false);
      }
      break;
    default:
      break;
  }
}

std::vector<std::pair<std::string, fb::Value>> SqlDataSet::MasterValues() const {
  std::vector<std::pair<std::string, fb::Value>> values;
  for (const std::string& param : ParamNames()) {
    if (const Field* f = master_->FindField(param)) {
      // An empty master gives NULLs rather than leaving the values of its last record in force.
      // Parameters without a master field of that name are not listed and keep what was set.
      values.emplace_back(param, master_->IsEmpty() ? fb::Value() : f->Value());
    }
  }
  return values;
}

void SqlDataSet::MasterChanged(bool scrolled) {
  if (!master_->Active()) {
    CancelPending();
    if (master_options_.open_with_master) {
      Close();
    }
    return;
  }
  if (!Active() && !master_options_.open_with_master) {
    return;
  }
  // The master is back where the rows were read, as after going from record 5 to 6 and back to 5
  // within the delay. The reopen still pending for 6 is dropped.
  if (Active() && MasterValues() == master_values_) {
    CancelPending();
    return;
  }
  if (scrolled && master_options_.wait_end_of_scroll && scheduler_ != nullptr) {
    // Each step of the scroll starts the delay anew, so a fast scroll ends in one reopen.
    CancelPending();
    pending_ = scheduler_->Schedule(master_options_.delay, [this] {
      // The task is already running, so its id must not be cancelled later.
      pending_ = 0;
      ReopenFromMaster();
    });
    return;
  }
  CancelPending();
  ReopenFromMaster();
}

void SqlDataSet::ReopenFromMaster() {
  // The master may have closed between the scheduling and now.
  if (master_ == nullptr || !master_->Active()) {
    return;
  }
  CheckBrowseMode();
  Close();
  Open();
}

void SqlDataSet::RereadCurrent() {
  if (Active() && !IsEmpty()) {
    Refresh();
  }
}

}  // namespace data
