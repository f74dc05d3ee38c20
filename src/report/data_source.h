#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "report/report_value.h"

namespace report {

// Parameters a detail dataset is opened with, e.g. {"DOC_ID", 42} taken from the master's row.
using DataParams = std::vector<std::pair<std::string, Value>>;

// Rows of one opened dataset, read forwards.
class DataCursor {
 public:
  virtual ~DataCursor() = default;
  virtual const std::vector<std::string>& Fields() const = 0;
  // Fills `row` with one value per field; false after the last row.
  virtual bool Fetch(std::vector<Value>& row) = 0;
};

// A dataset a report reads. Each Open gives an independent cursor, so the report never moves the
// position the program's window shows.
class DataSource {
 public:
  virtual ~DataSource() = default;
  virtual std::unique_ptr<DataCursor> Open(const DataParams& params) = 0;
  // What a dataset that no band goes through shows: its first row, unless the source has a record
  // it is on (a window's dataset).
  virtual std::unique_ptr<DataCursor> OpenCurrent() { return Open({}); }
};

// Rows held in memory. Parameters filter: a row passes when each parameter equals the field of the
// same name (case-insensitive); an unknown parameter name is an error.
class MemoryDataSource : public DataSource {
 public:
  MemoryDataSource(std::vector<std::string> fields, std::vector<std::vector<Value>> rows);
  std::unique_ptr<DataCursor> Open(const DataParams& params) override;

 private:
  std::vector<std::string> fields_;
  std::vector<std::vector<Value>> rows_;
};

}  // namespace report
