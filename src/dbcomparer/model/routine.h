#pragma once

#include <memory>
#include <vector>

#include "dbcomparer/model/column.h"

namespace dbc {

class TPkgData;

class RoutineDdl;

// A stored procedure, or a stored function when IsFunction is set (the kind follows the flag).
class TPrcData : public TDbObj {
 public:
  explicit TPrcData(TObjs* owner);
  const RoutineDdl& Ddl() const;
  RoutineDdl& Ddl();

  TPkgData* Package = nullptr;  // not owned
  bool IsFunction = false;
  bool Deterministic = false;
  bool IsPrivate = false;
  std::string PackageName;
  std::string EngineName;
  std::string EntryPoint;  // empty for a routine written in SQL
  int SqlSecurity = 0;     // 1 INVOKER, 2 DEFINER
  std::vector<std::unique_ptr<TFldData>> InputParams;
  std::vector<std::unique_ptr<TFldData>> OutputParams;  // a function's return value comes first

  void SetIsFunction(bool on);
  TFldData* AddInput(std::unique_ptr<TFldData> param);
  TFldData* AddOutput(std::unique_ptr<TFldData> param);
  void ClearParams();
  void LinkParams();

  bool IsSameObject(const TDbObj* other) const override;
  void MarkDependents() override;
  TDiffSet CompareWith(const TDbObj* other) override;
  // A parameter refers to a column: a header written before the tables must use the types.
  bool HasColumnTypedParams() const;

 private:
  TFldData* Adopt(std::vector<std::unique_ptr<TFldData>>& list, std::unique_ptr<TFldData> param);
};

// The statements of a procedure or function: its header with the parameters, its body, the empty
// body it is created with before what it uses exists, and its declaration in a package.
class RoutineDdl : public ObjectDdl {
 public:
  explicit RoutineDdl(TPrcData& routine) : ObjectDdl(routine), routine_(routine) {}

  std::string GetHeaderSQL(bool comment_domains) const;
  std::string GetParamsSQL(bool comment_domains) const;
  std::string GetEmptyBody() const;
  std::string GetCreateSQL() const override { return "CREATE " + FullText(); }
  std::string GetDropSQL() const override;
  std::string GetAlterSQL() const override { return "ALTER " + FullText(); }
  std::string GetAlterSQLFrom(TDbObj& master, bool restoring) override;
  std::string GetAlterEmptyBodySQL() const override { return "ALTER " + EmptyBodyText(); }
  std::string GetCreateEmptyBodySQL() const override { return "CREATE " + EmptyBodyText(); }
  void AddDescriptionStatements(DescriptionList& list, bool only_changed) const override;

  // Extracted: the header up to and including AS (or the external name), with the parameters as
  // declared or with the types behind TYPE OF COLUMN.
  std::string ExtractedHeaderSQL(const DdlStyle& style, bool with_types) const;
  // Extracted: the body after the header; an external routine's as a literal.
  std::string ExtractedBodySQL() const;
  // Extracted: the declaration of a package routine (its types written out).
  std::string PackageDeclarationSQL(const DdlStyle& style) const;

 private:
  struct ParamLists {
    std::string inputs;
    std::string outputs;
    std::string result;
  };
  ParamLists ExtractedParams(const DdlStyle& style, bool with_types) const;
  std::string FullText() const;
  std::string EmptyBodyText() const;
  const char* Word() const { return routine_.IsFunction ? "FUNCTION" : "PROCEDURE"; }
  TPrcData& routine_;
};

inline const RoutineDdl& TPrcData::Ddl() const {
  return DdlAs<RoutineDdl>();
}
inline RoutineDdl& TPrcData::Ddl() {
  return DdlAs<RoutineDdl>();
}

// An external routine's body inside a q'...' literal, with a delimiter the body does not close.
std::string ExternalBodyLiteral(const std::string& body);

}  // namespace dbc
