/*
 * Serves rows held in memory through the cursor interface. The constructor refuses a row whose
 * number of values differs from the number of fields, so a field position is a valid index into
 * each row later on. Open turns parameter names into such positions, picks the rows that match and
 * hands their addresses to a cursor. The cursor copies no values before Fetch and refers back to
 * the source, so the source has to outlive it.
 */
#include "report/data_source.h"

#include "report/expression.h"

namespace report {
namespace {

class MemoryCursor : public DataCursor {
 public:
  MemoryCursor(const std::vector<std::string>& fields, std::vector<const std::vector<Value>*> rows)
      : fields_(fields), rows_(std::move(rows)) {}

  const std::vector<std::string>& Fields() const override { return fields_; }

  bool Fetch(std::vector<Value>& row) override {
    if (next_ >= rows_.size()) {
      return false;
    }
    row = *rows_[next_++];
    return true;
  }

 private:
  const std::vector<std::string>& fields_;
  std::vector<const std::vector<Value>*> rows_;
  std::size_t next_ = 0;
};

}  // namespace

MemoryDataSource::MemoryDataSource(std::vector<std::string> fields, std::vector<std::vector<Value>> rows)
    : fields_(std::move(fields)), rows_(std::move(rows)) {
  for (const auto& row : rows_) {
    if (row.size() != fields_.size()) {
      throw ReportError("a row has " + std::to_string(row.size()) + " values for " +
                        std::to_string(fields_.size()) + " fields");
    }
  }
}

std::unique_ptr<DataCursor> MemoryDataSource::Open(const DataParams& params) {
  std::vector<std::pair<std::size_t, const Value*>> filters;
  for (const auto& [name, value] : params) {
    std::size_t i = 0;
    while (i < fields_.size() && UpperAscii(fields_[i]) != UpperAscii(name)) {
      ++i;
    }
    if (i == fields_.size()) {
      throw ReportError("no field '" + name + "' to filter on");
    }
    filters.emplace_back(i, &value);
  }
  std::vector<const std::vector<Value>*> selected;
  for (const auto& row : rows_) {
    bool match = true;
    // Without parameters there is nothing to compare, `match` stays true and the cursor gets each
    // row.
    for (const auto& [index, value] : filters) {
      match = match && Compare(row[index], *value) == 0;
    }
    if (match) {
      selected.push_back(&row);
    }
  }
  return std::make_unique<MemoryCursor>(fields_, std::move(selected));
}

}  // namespace report
