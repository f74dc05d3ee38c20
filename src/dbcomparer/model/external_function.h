/*
 * Models an external function: its arguments, return value, entry point and module, with a writer
 * that declares, alters or drops it. Arguments and return value are full field objects, so their
 * types are written by their own writers.
 */
#pragma once

#include <memory>
#include <vector>

#include "dbcomparer/model/column.h"

namespace dbc {

class ExternalFunctionDdl;

// A function declared from an external module.
class TUdfData : public TDbObj {
 public:
  explicit TUdfData(TObjs* owner);
  const ExternalFunctionDdl& Ddl() const;
  ExternalFunctionDdl& Ddl();

  // The order counts: comparison and DECLARE both use the arguments joined in this order, so
  // swapping two of different types is a difference.
  std::vector<std::unique_ptr<TFldData>> Arguments;
  // Made in the constructor and must stay non-null, since comparison and writers dereference it
  // unchecked.
  std::unique_ptr<TFldData> ReturnValue;
  std::string EntryPoint;
  std::string ModuleName;
  bool FreeIt = false;

  TFldData* AddArgument(std::unique_ptr<TFldData> argument);

  void MarkDependents() override;
  // osCompared here means: can be altered in place.
  TDiffSet CompareWith(const TDbObj* other) override;
};

// The statements of an external function.
class ExternalFunctionDdl : public ObjectDdl {
 public:
  explicit ExternalFunctionDdl(TUdfData& function) : ObjectDdl(function), function_(function) {}

  std::string GetArgumentsSQL() const;
  std::string GetCreateSQL() const override;
  std::string CreateSQL(const DdlStyle& style) const override;
  std::string GetDropSQL() const override { return "DROP EXTERNAL FUNCTION " + GetFormattedName(); }
  std::string GetAlterSQLFrom(TDbObj& master, bool restoring) override;

 private:
  TUdfData& function_;
};

inline const ExternalFunctionDdl& TUdfData::Ddl() const {
  return DdlAs<ExternalFunctionDdl>();
}
inline ExternalFunctionDdl& TUdfData::Ddl() {
  return DdlAs<ExternalFunctionDdl>();
}

}  // namespace dbc
