#pragma once

#include <memory>
#include <vector>

#include "base/text/ascii_case.h"
#include "dbcomparer/model/routine.h"

namespace dbc {

class PackageDdl;

// A package: its header text, its body (Source) and the routines it holds.
class TPkgData : public TDbObj {
 public:
  explicit TPkgData(TObjs* owner);
  const PackageDdl& Ddl() const;
  PackageDdl& Ddl();

  std::vector<std::unique_ptr<TPrcData>> Routines;
  std::string Header;
  int SqlSecurity = 0;  // 1 INVOKER, 2 DEFINER
  // The server keeps a body older than the header and holds it invalid: it is neither written, nor
  // compared, nor dropped on the other side, which a new header leaves invalid the same way.
  bool BodyHeldInvalid = false;

  // A package declared by its header alone has no body to write.
  bool HasBody() const { return !base::Trim(Source).empty(); }
  TPrcData* AddRoutine(std::unique_ptr<TPrcData> routine);
  void ClearRoutines() { Routines.clear(); }
  TPrcData* FindRoutine(const std::string& name) const;
  void LinkRoutines();
  bool HasDomainParams() const;

  void MarkDependents() override;
  TDiffSet CompareWith(const TDbObj* other) override;
};

// The statements of a package: its header, with empty bodies while what they use is missing,
// and its body.
class PackageDdl : public ObjectDdl {
 public:
  explicit PackageDdl(TPkgData& package) : ObjectDdl(package), package_(package) {}

  std::string GetHeaderSQL(bool empty_bodies) const;
  std::string GetBodySQL() const;
  std::string GetDropBodySQL() const { return "DROP PACKAGE BODY " + GetFormattedName(); }
  std::string GetCreateSQL() const override;
  std::string GetDropSQL() const override { return "DROP PACKAGE " + GetFormattedName(); }
  std::string GetAlterSQLFrom(TDbObj& master, bool restoring) override;
  std::string GetCreateEmptyBodySQL() const override { return GetHeaderSQL(true); }
  void AddDescriptionStatements(DescriptionList& list, bool only_changed) const override;

  // Extracted: VERB PACKAGE name (with its SQL SECURITY) AS, before the header's text.
  std::string ExtractedHeadSQL(const DdlStyle& style, bool with_security) const;
  // Extracted: VERB PACKAGE BODY name AS, before the body's text.
  std::string ExtractedBodyHeadSQL(const DdlStyle& style) const {
    return std::string(VerbText(style.verb)) + " PACKAGE BODY " + style.Name(package_, package_.Name) +
           "\r\nAS\r\n";
  }

 private:
  TPkgData& package_;
};

inline const PackageDdl& TPkgData::Ddl() const {
  return DdlAs<PackageDdl>();
}
inline PackageDdl& TPkgData::Ddl() {
  return DdlAs<PackageDdl>();
}

}  // namespace dbc
