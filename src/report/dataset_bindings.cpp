/*
 * Keeps a source for each bound dataset and tells the engine its name. Bind registers a source,
 * stores it and works out the master links anew; the destructor takes the names back, so the
 * engine must outlive this object.
 */
#include "report/dataset_bindings.h"

#include "data/sql_dataset.h"
#include "report/engine.h"
#include "report/expression.h"

namespace report {

DataSetBindings::~DataSetBindings() {
  for (const auto& [name, source] : sources_) {
    engine_.Unbind(name);
  }
}

void DataSetBindings::Bind(const std::string& name, const data::DataSet& dataset) {
  auto source = std::make_unique<DataSetSource>(dataset);
  // The engine is switched to the new source before the old one is destroyed below.
  engine_.Bind(name, *source);
  const std::string upper = UpperAscii(name);
  bool replaced = false;
  for (auto& [bound, existing] : sources_) {
    if (UpperAscii(bound) == upper) {
      existing = std::move(source);
      replaced = true;
      break;
    }
  }
  if (!replaced) {
    sources_.emplace_back(name, std::move(source));
  }
  // All links are set again, since a replaced source may have been another's master.
  LinkMasters();
}

void DataSetBindings::LinkMasters() {
  for (const auto& [name, source] : sources_) {
    const auto* detail = dynamic_cast<const data::SqlDataSet*>(&source->dataset());
    const DataSetSource* master = nullptr;
    for (const auto& [other_name, other] : sources_) {
      if (detail != nullptr && detail->master() == &other->dataset()) {
        master = other.get();
        break;
      }
    }
    source->FollowMaster(master);
  }
}

}  // namespace report
