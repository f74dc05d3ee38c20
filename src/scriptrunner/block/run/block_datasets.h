#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/mem_table.h"
#include "fb/statement.h"
#include "scriptrunner/block/run/block_objects.h"

namespace qvs {

namespace odbc {
class OdbcStatement;
}  // namespace odbc

// A query result a block keeps in memory under a name (SELECT ... AS DATASET).
class TQVSBlockDataset {
 public:
  TQVSBlockDataset(std::string name, std::int32_t handle) : name_(std::move(name)), handle_(handle) {}

  const std::string& Name() const { return name_; }
  // What the variable of the dataset's name holds, and what the dataset built-ins take for it.
  std::int32_t Handle() const { return handle_; }
  data::MemTable& Table() { return *table_; }
  // What qvsc_SetUserProp stores on the dataset.
  TQVSBlockObject& UserProps() { return user_props_; }
  bool Unicode() const { return unicode_; }
  // The SQL type text of each field as the query described it; empty for fields of a loaded file.
  const std::vector<std::string>& TypeTexts() const { return type_texts_; }

  // Replaces the fields and rows with those of the executed `query`, which it reads to the end,
  // and stands on the first row.
  void LoadFrom(fb::Statement& query, bool unicode);
  void LoadFrom(odbc::OdbcStatement& query);
  // Replaces the table (a file read back) and its type texts.
  void Replace(std::unique_ptr<data::MemTable> table, std::vector<std::string> type_texts);

 private:
  std::string name_;  // upper case
  std::int32_t handle_;
  TQVSBlockObject user_props_;
  std::unique_ptr<data::MemTable> table_ = std::make_unique<data::MemTable>();
  std::vector<std::string> type_texts_;
  bool unicode_ = false;
};

// The named datasets of a block; names compare in upper case.
class TQVSBlockDatasets {
 public:
  // The dataset of that name, or a new one; LoadFrom then refills it.
  TQVSBlockDataset& Prepare(std::string_view name);
  TQVSBlockDataset* Find(std::string_view name) const;
  // The live dataset of a handle; null for any other value.
  TQVSBlockDataset* FindByHandle(const Variant& handle) const;
  bool Remove(std::string_view name);
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TQVSBlockDataset>> items_;
  // Far from the ids of connections, block objects and the built-ins' objects, so that a handle
  // of another kind never names a dataset.
  std::int32_t next_handle_ = 0x20000000;
};

// The executed `query` read to its end into a new open table, standing on its first row. Values
// print with "." as the decimal separator, as block values do.
std::unique_ptr<data::MemTable> TableOf(fb::Statement& query);
// The same for a statement of an ODBC connection.
std::unique_ptr<data::MemTable> TableOf(odbc::OdbcStatement& query);
// The same fields and values read as the cursor reaches them, one record held at a time, for a
// single pass over more rows than memory holds; open, on its first row. The query must stay
// open while the dataset is read.
std::unique_ptr<data::DataSet> RecordsOf(fb::Statement& query);
std::unique_ptr<data::DataSet> RecordsOf(odbc::OdbcStatement& query);

}  // namespace qvs
