#pragma once

#include "dbcomparer/model/db_object.h"

namespace dbc {

class TExcData : public TDbObj {
 public:
  explicit TExcData(TObjs* owner) : TDbObj(owner) { Kind = ObjKind::Exception; }

  std::string Message;

  TDiffSet CompareWith(const TDbObj* other) override;
  std::string GetCreateSQL() const override { return Text("CREATE"); }
  std::string CreateSQL(const DdlStyle& style) const override {
    return style.extracted ? "CREATE EXCEPTION " + style.Name(*this, Name) + " " + SqlLiteral(Message)
                           : GetCreateSQL();
  }
  std::string GetDropSQL() const override { return "DROP EXCEPTION " + GetFormattedName(); }
  std::string GetAlterSQL() const override { return Text("ALTER"); }
  std::string GetAlterSQLFrom(TDbObj& master, bool restoring) override;

 private:
  std::string Text(const std::string& verb) const {
    return verb + " EXCEPTION " + GetFormattedName() + "\r\n" + SqlLiteral(Message);
  }
};

}  // namespace dbc
