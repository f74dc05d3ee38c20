#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/dataset.h"
#include "report/dataset_source.h"

namespace report {

class ReportEngine;

// A window's datasets bound to the engine under the names templates use, for as long as this object
// lives. A bound detail SqlDataSet follows its master when that is bound too.
class DataSetBindings {
 public:
  explicit DataSetBindings(ReportEngine& engine) : engine_(engine) {}
  DataSetBindings(const DataSetBindings&) = delete;
  DataSetBindings& operator=(const DataSetBindings&) = delete;
  ~DataSetBindings();

  // Names compare case-insensitively; binding a name again replaces its dataset. The dataset must
  // outlive the reports prepared while it is bound.
  void Bind(const std::string& name, const data::DataSet& dataset);

 private:
  void LinkMasters();

  ReportEngine& engine_;
  std::vector<std::pair<std::string, std::unique_ptr<DataSetSource>>> sources_;
};

}  // namespace report
