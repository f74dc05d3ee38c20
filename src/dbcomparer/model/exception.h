/*
 * Models a database exception as a message plus a writer for its CREATE, ALTER and DROP
 * statements. The object makes the writer in its constructor and the writer keeps a reference back
 * to it, so a statement shows the message as it is at the time of the call.
 */
#pragma once

#include "dbcomparer/model/db_object.h"

namespace dbc {

class ExceptionDdl;

class TExcData : public TDbObj {
 public:
  explicit TExcData(TObjs* owner);
  const ExceptionDdl& Ddl() const;
  ExceptionDdl& Ddl();

  std::string Message;

  TDiffSet CompareWith(const TDbObj* other) override;
};

// The statements of an exception.
class ExceptionDdl : public ObjectDdl {
 public:
  explicit ExceptionDdl(TExcData& exception) : ObjectDdl(exception), exception_(exception) {}

  std::string GetCreateSQL() const override { return Text("CREATE"); }
  std::string CreateSQL(const DdlStyle& style) const override {
    return style.extracted ? "CREATE EXCEPTION " + style.Name(exception_, exception_.Name) + " " +
                                 SqlLiteral(exception_.Message)
                           : GetCreateSQL();
  }
  std::string GetDropSQL() const override { return "DROP EXCEPTION " + GetFormattedName(); }
  std::string GetAlterSQL() const override { return Text("ALTER"); }
  std::string GetAlterSQLFrom(TDbObj& master, bool restoring) override;

 private:
  // CREATE and ALTER differ only in the verb, so both come from here: the first line is the verb,
  // EXCEPTION and the name, the second the message as a literal.
  std::string Text(const std::string& verb) const {
    return verb + " EXCEPTION " + GetFormattedName() + "\r\n" + SqlLiteral(exception_.Message);
  }
  TExcData& exception_;
};

inline const ExceptionDdl& TExcData::Ddl() const {
  return DdlAs<ExceptionDdl>();
}
inline ExceptionDdl& TExcData::Ddl() {
  return DdlAs<ExceptionDdl>();
}

}  // namespace dbc
