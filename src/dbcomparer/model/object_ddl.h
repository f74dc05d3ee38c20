#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dbcomparer/model/ddl_style.h"

namespace dbc {

class TDbObj;

// Description statements with the object each one is about.
using DescriptionList = std::vector<std::pair<std::string, const TDbObj*>>;

// How the statements of an object are written: CREATE, ALTER and DROP in the comparer's and the
// extracted style, and its descriptions. Each kind has its writer, made with the object and living
// as long as it; these forms are the ones of a kind that has no statements of its own.
class ObjectDdl {
 public:
  explicit ObjectDdl(TDbObj& object) : object_(object) {}
  virtual ~ObjectDdl() = default;
  ObjectDdl(const ObjectDdl&) = delete;
  ObjectDdl& operator=(const ObjectDdl&) = delete;

  virtual std::string GetCreateSQL() const { return {}; }
  // The statement that creates the object, written in a style (without its terminator); the
  // comparer's style gives GetCreateSQL.
  virtual std::string CreateSQL(const DdlStyle& style) const {
    return style.extracted ? std::string() : GetCreateSQL();
  }
  virtual std::string GetCreateStatement() const { return GetCreateSQL() + ";"; }
  virtual std::string GetScriptSQL() const { return GetCreateSQL(); }
  virtual std::string GetCompareCreateSQL() const { return GetCreateSQL(); }
  virtual std::string GetDropSQL() const { return {}; }
  // The statement that drops the object, written in a style.
  virtual std::string DropSQL(const DdlStyle& /*style*/) const { return GetDropSQL(); }
  virtual std::string GetAlterSQL() const;
  virtual std::string GetCreateOrAlterSQL() const;
  // The text that turns this (target) object into master; restoring: it was deactivated earlier.
  virtual std::string GetAlterSQLFrom(TDbObj& master, bool restoring);
  virtual std::string GetAlterEmptyBodySQL() const;
  virtual std::string GetCreateEmptyBodySQL() const;
  virtual std::string MakeComment(const std::string& text) const { return "/* " + text + " */"; }
  virtual std::string FormatName(std::string_view identifier) const;
  std::string GetFormattedName() const;
  virtual std::string GetDescriptionSQL() const;
  virtual void AddDescriptionStatements(DescriptionList& list, bool only_changed) const;
  std::string GetDescriptionText(bool only_changed) const;

 protected:
  void AddOwnDescription(DescriptionList& list, bool only_changed) const;

 private:
  TDbObj& object_;
};

}  // namespace dbc
