#pragma once

#include <cstdint>

#include "dbcomparer/model/db_object.h"

namespace dbc {

class GeneratorDdl;

// A generator; with a start value or an increment it is written as a sequence.
class TGnrData : public TDbObj {
 public:
  explicit TGnrData(TObjs* owner);
  const GeneratorDdl& Ddl() const;
  GeneratorDdl& Ddl();

  bool HasStartValue = false;
  bool HasIncrement = false;
  std::int64_t StartValue = 0;
  std::int64_t Increment = 1;
  std::int64_t CurrentValue = 0;  // from SET GENERATOR in a script; neither compared nor written

  bool IsSequence() const { return HasStartValue || HasIncrement; }

  TDiffSet CompareWith(const TDbObj* other) override;
};

// The statements of a generator or sequence, and the one that sets its value.
class GeneratorDdl : public ObjectDdl {
 public:
  explicit GeneratorDdl(TGnrData& generator) : ObjectDdl(generator), generator_(generator) {}

  std::string GetCreateSQL() const override;
  std::string CreateSQL(const DdlStyle& style) const override;
  // The statement that sets the current value.
  std::string ValueSQL(const DdlStyle& style, std::int64_t value) const;
  std::string GetDropSQL() const override;
  // Only the increment can be altered; a changed start value is left as it is.
  std::string GetAlterSQLFrom(TDbObj& master, bool restoring) override;

 private:
  const char* Word() const { return generator_.IsSequence() ? "SEQUENCE" : "GENERATOR"; }
  TGnrData& generator_;
};

inline const GeneratorDdl& TGnrData::Ddl() const {
  return DdlAs<GeneratorDdl>();
}
inline GeneratorDdl& TGnrData::Ddl() {
  return DdlAs<GeneratorDdl>();
}

}  // namespace dbc
