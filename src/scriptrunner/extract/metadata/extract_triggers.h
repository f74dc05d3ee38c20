#pragma once

#include <functional>
#include <string>

#include "dbcomparer/model/ddl_style.h"

namespace qvs {

class TpFIBExtract;

// The triggers of an extraction: database and DDL triggers, those of updatable views and those of
// tables.
class TriggerExtraction {
 public:
  explicit TriggerExtraction(TpFIBExtract& extractor) : extractor_(extractor) {}

  void ExtractTriggers(bool for_recreate);
  // The ALTER TRIGGER ... ACTIVE statements of database and DDL triggers held back to the end.
  void WriteDelayedActivation();
  void Reset() { delayed_activation_.clear(); }

 private:
  struct TriggerRow;
  std::string TriggerQuery(const std::string& condition) const;
  void ForEachTrigger(const std::string& condition, const std::function<void(const TriggerRow&)>& visit);
  std::string TriggerStatement(const TriggerRow& trigger, dbc::DdlVerb verb, const std::string& body,
                               bool delayed, bool terminate = true);
  void WriteTrigger(const std::string& name, const std::string& text);

  TpFIBExtract& extractor_;
  std::string delayed_activation_;
};

}  // namespace qvs
