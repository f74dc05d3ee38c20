#pragma once

#include <cstdint>

#include "dbcomparer/model/db_object.h"

namespace dbc {

// A generator; with a start value or an increment it is written as a sequence.
class TGnrData : public TDbObj {
 public:
  explicit TGnrData(TObjs* owner) : TDbObj(owner) { Kind = ObjKind::Generator; }

  bool HasStartValue = false;
  bool HasIncrement = false;
  std::int64_t StartValue = 0;
  std::int64_t Increment = 1;
  std::int64_t CurrentValue = 0;  // from SET GENERATOR in a script; neither compared nor written

  bool IsSequence() const { return HasStartValue || HasIncrement; }

  TDiffSet CompareWith(const TDbObj* other) override;
  std::string GetCreateSQL() const override;
  std::string CreateSQL(const DdlStyle& style) const override;
  // The statement that sets the current value.
  std::string ValueSQL(const DdlStyle& style, std::int64_t value) const;
  std::string GetDropSQL() const override;
  // Only the increment can be altered; a changed start value is left as it is.
  std::string GetAlterSQLFrom(TDbObj& master, bool restoring) override;

 private:
  const char* Word() const { return IsSequence() ? "SEQUENCE" : "GENERATOR"; }
};

}  // namespace dbc
