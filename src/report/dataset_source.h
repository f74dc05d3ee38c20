#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "data/dataset.h"
#include "report/data_source.h"

namespace report {

struct DataSetRows;

// A program's dataset read by a report. A band gets the visible rows (after the dataset's filter, in
// its sort order, a record being edited as it stands in the editor), copied when the band opens them.
// The dataset is never moved, edited or notified, so the window showing it stays exactly as it was.
class DataSetSource : public DataSource {
 public:
  explicit DataSetSource(const data::DataSet& dataset) : dataset_(dataset) {}
  DataSetSource(const DataSetSource&) = delete;
  DataSetSource& operator=(const DataSetSource&) = delete;

  const data::DataSet& dataset() const { return dataset_; }

  // For a detail SqlDataSet: `master` reads its master dataset in the same report. The detail then
  // gives the rows of the master row the report is on: its own rows when that is the row the window
  // shows them for, otherwise the rows its select returns for that row (with its sort and filter).
  // Without a master source the detail follows the master's current record. The detail's filter
  // handler then runs on another dataset with the same fields, so it must read the one it is given.
  void FollowMaster(const DataSetSource* master) { master_ = master; }

  // Band parameters keep the rows whose field of the same name equals the value.
  std::unique_ptr<DataCursor> Open(const DataParams& params) override;
  // The record the window is on.
  std::unique_ptr<DataCursor> OpenCurrent() override;

 private:
  class Cursor;
  // The row a band of this report is on; none outside the bands that go through the dataset.
  struct Position {
    std::shared_ptr<const DataSetRows> rows;
    std::size_t index = 0;
  };

  // Rows for the report, and whether they are the dataset's own (so that its position applies).
  std::shared_ptr<const DataSetRows> ReadRows(bool& own) const;
  std::optional<fb::Value> ReportValue(std::string_view field) const;

  const data::DataSet& dataset_;
  const DataSetSource* master_ = nullptr;
  Position position_;
};

}  // namespace report
