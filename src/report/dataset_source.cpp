/*
 * Copies a live dataset into rows a report can walk and keeps track of the row the report is on.
 * Open and OpenCurrent get their rows from ReadRows, narrow them down and hand them to a Cursor,
 * whose Fetch publishes its row in the source's position. A detail source asks its master source
 * for the values at that position and so finds out which master row to read for. If the window
 * already shows the rows of that master row they are copied, otherwise the detail's select runs
 * again.
 */
#include "report/dataset_source.h"

#include <string>
#include <utility>
#include <vector>

#include "data/sql_dataset.h"
#include "report/expression.h"
#include "report/sql_data_source.h"

namespace report {

// The rows a band reads, copied from the dataset.
struct DataSetRows {
  std::vector<std::string> fields;
  std::vector<std::vector<fb::Value>> values;
};

// Publishes the row it fetched last as the report's row of the dataset, and gives the previous one
// back when it goes (bands over one dataset nest).
class DataSetSource::Cursor : public DataCursor {
 public:
  // Remembers the position as it is now. Cursors over one source must go in the reverse order of
  // their making, or an outer position is put back while an inner cursor still reads.
  Cursor(Position& position, std::shared_ptr<const DataSetRows> rows)
      : position_(position), saved_(position), rows_(std::move(rows)) {}
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;
  ~Cursor() override { position_ = std::move(saved_); }

  const std::vector<std::string>& Fields() const override { return rows_->fields; }

  bool Fetch(std::vector<Value>& row) override {
    if (next_ >= rows_->values.size()) {
      return false;
    }
    row.clear();
    for (const fb::Value& value : rows_->values[next_]) {
      row.push_back(FromFbValue(value));
    }
    // Stores the index of the row just copied out, then moves on: after the first Fetch the
    // position is row 0 and `next_` is 1.
    position_ = {rows_, next_++};
    return true;
  }

 private:
  Position& position_;
  Position saved_;
  std::shared_ptr<const DataSetRows> rows_;
  std::size_t next_ = 0;
};

namespace {

std::shared_ptr<DataSetRows> Copy(const data::DataSet& dataset) {
  auto rows = std::make_shared<DataSetRows>();
  if (!dataset.Active()) {
    return rows;
  }
  for (int f = 0; f < dataset.FieldCount(); ++f) {
    rows->fields.push_back(dataset.GetField(f).name());
  }
  for (int r = 0; r < dataset.RecordCount(); ++r) {
    std::vector<fb::Value>& values = rows->values.emplace_back();
    for (int f = 0; f < dataset.FieldCount(); ++f) {
      values.push_back(dataset.ValueAt(r, f));
    }
  }
  return rows;
}

fb::Value CurrentValue(const data::DataSet& dataset, const data::Field& field) {
  return dataset.Active() && !dataset.IsEmpty() ? dataset.ValueAt(dataset.RecNo(), field.index())
                                                : fb::Value();
}

// The detail's select run again for other master values, on its own dataset so that the detail's
// sort and filter apply as they do in the window.
std::shared_ptr<DataSetRows> Requery(const data::SqlDataSet& detail,
                                     const std::vector<std::pair<std::string, fb::Value>>& master_values) {
  data::SqlDataSet copy(detail.name());
  copy.set_transaction(detail.transaction());
  copy.set_format_settings(detail.format_settings());
  copy.SetSelectSql(detail.ExpandedSql());
  for (const std::string& name : detail.ParamNames()) {
    copy.SetParam(name, detail.Param(name));
  }
  // Master values come after the detail's own, so they win for a parameter set by both loops.
  for (const auto& [name, value] : master_values) {
    copy.SetParam(name, value);
  }
  copy.SetSort(detail.Sort());
  copy.SetFilterHandler(detail.FilterHandler());
  copy.SetFiltered(detail.Filtered());
  copy.Open();
  return Copy(copy);
}

}  // namespace

std::optional<fb::Value> DataSetSource::ReportValue(std::string_view field) const {
  // While a band is on a row of this source, that row counts; otherwise the record the window is
  // on. An empty optional means there is no such field, which differs from a field whose value is
  // null.
  if (position_.rows) {
    const std::string upper = UpperAscii(field);
    const DataSetRows& rows = *position_.rows;
    for (std::size_t i = 0; i < rows.fields.size(); ++i) {
      if (UpperAscii(rows.fields[i]) == upper) {
        return rows.values[position_.index][i];
      }
    }
    return std::nullopt;
  }
  if (const data::Field* f = dataset_.FindField(field)) {
    return CurrentValue(dataset_, *f);
  }
  return std::nullopt;
}

std::shared_ptr<const DataSetRows> DataSetSource::ReadRows(bool& own) const {
  own = true;
  const auto* detail = dynamic_cast<const data::SqlDataSet*>(&dataset_);
  const data::DataSet* master = detail != nullptr ? detail->master() : nullptr;
  if (master == nullptr || !master->Active() || !dataset_.Active()) {
    return Copy(dataset_);
  }
  // The link's rule: parameters named after master fields take the master's values.
  std::vector<std::pair<std::string, fb::Value>> wanted;
  bool shown = true;
  for (const std::string& name : detail->ParamNames()) {
    const data::Field* field = master->FindField(name);
    if (field == nullptr) {
      continue;
    }
    std::optional<fb::Value> value = master_ != nullptr ? master_->ReportValue(name) : std::nullopt;
    if (!value) {
      value = CurrentValue(*master, *field);
    }
    // Stays true while each master value equals the value the detail's parameter has now. If that
    // is 7, a report on master row 7 copies the rows, and one on row 8 runs the select again with
    // 8.
    shown = shown && *value == detail->Param(name);
    wanted.emplace_back(name, std::move(*value));
  }
  if (shown) {
    return Copy(dataset_);
  }
  own = false;
  return Requery(*detail, wanted);
}

std::unique_ptr<DataCursor> DataSetSource::Open(const DataParams& params) {
  bool own = false;
  std::shared_ptr<const DataSetRows> rows = ReadRows(own);
  if (!params.empty() && !rows->fields.empty()) {  // a closed dataset has neither fields nor rows
    std::vector<std::pair<std::size_t, const Value*>> filters;
    for (const auto& [name, value] : params) {
      std::size_t i = 0;
      while (i < rows->fields.size() && UpperAscii(rows->fields[i]) != UpperAscii(name)) {
        ++i;
      }
      if (i == rows->fields.size()) {
        throw ReportError("no field '" + name + "' to filter on");
      }
      filters.emplace_back(i, &value);
    }
    // Matching rows go into a new set, since the rows read are shared as const.
    auto kept = std::make_shared<DataSetRows>();
    kept->fields = rows->fields;
    for (const auto& row : rows->values) {
      bool match = true;
      for (const auto& [index, value] : filters) {
        match = match && Compare(FromFbValue(row[index]), *value) == 0;
      }
      if (match) {
        kept->values.push_back(row);
      }
    }
    rows = std::move(kept);
  }
  return std::make_unique<Cursor>(position_, std::move(rows));
}

std::unique_ptr<DataCursor> DataSetSource::OpenCurrent() {
  bool own = false;
  std::shared_ptr<const DataSetRows> rows = ReadRows(own);
  // RecNo counts in the dataset's own rows. Rows queried again have no such position, so the first
  // of them is taken; if there are none, the cursor gets the empty set and Fetch gives false.
  const std::size_t current = own && dataset_.RecNo() > 0 ? static_cast<std::size_t>(dataset_.RecNo()) : 0;
  if (current < rows->values.size()) {
    auto one = std::make_shared<DataSetRows>();
    one->fields = rows->fields;
    one->values.push_back(rows->values[current]);
    rows = std::move(one);
  }
  return std::make_unique<Cursor>(position_, std::move(rows));
}

}  // namespace report
