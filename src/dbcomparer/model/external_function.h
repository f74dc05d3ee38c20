#pragma once

#include <memory>
#include <vector>

#include "dbcomparer/model/column.h"

namespace dbc {

// A function declared from an external module.
class TUdfData : public TDbObj {
 public:
  explicit TUdfData(TObjs* owner);

  std::vector<std::unique_ptr<TFldData>> Arguments;
  std::unique_ptr<TFldData> ReturnValue;
  std::string EntryPoint;
  std::string ModuleName;
  bool FreeIt = false;

  TFldData* AddArgument(std::unique_ptr<TFldData> argument);
  std::string GetArgumentsSQL() const;

  void MarkDependents() override;
  // osCompared here means: can be altered in place.
  TDiffSet CompareWith(const TDbObj* other) override;
  std::string GetCreateSQL() const override;
  std::string CreateSQL(const DdlStyle& style) const override;
  std::string GetDropSQL() const override { return "DROP EXTERNAL FUNCTION " + GetFormattedName(); }
  std::string GetAlterSQLFrom(TDbObj& master, bool restoring) override;
};

}  // namespace dbc
