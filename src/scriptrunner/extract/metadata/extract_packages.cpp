// Packages: the headers early (rebuilt from the catalog when a routine refers to a column type, as
// the tables do not exist yet), again as stored after the tables, and the bodies at the end.
#include <memory>

#include "base/ascii_case.h"
#include "dbcomparer/engine/connection.h"
#include "dbcomparer/model/package.h"
#include "scriptrunner/extract/metadata/catalog_rows.h"
#include "scriptrunner/extract/metadata/metadata_extractor.h"
#include "scriptrunner/toolbox/fb_types.h"
#include "scriptrunner/toolbox/sql_text.h"

namespace qvs {
namespace {

std::string CleanSource(std::string text, bool replace_tabs, int tab_width) {
  RemoveLeadingEmptyLines(text);
  return replace_tabs ? ExpandTabs(text, tab_width) : text;
}

}  // namespace

std::unique_ptr<dbc::TPkgData> TpFIBExtract::PackageModel(const std::string& name, int sql_security) const {
  auto package = std::make_unique<dbc::TPkgData>(&structure_->Container());
  package->SetName(name);
  package->SqlSecurity = sql_security;
  return package;
}

void TpFIBExtract::ExtractPackageHeaders() {
  using enum TExtractObject;
  package_sources_.clear();
  if (PackagePart == 22 || (ServerFeatures() & kFeaturePackages) == 0) {
    return;
  }
  const std::vector<std::string>& list = *NameList(eoPackage);
  const bool security = (ServerFeatures() & kFeatureSqlSecurity) != 0;
  std::string sql =
      "select pkg.rdb$package_name,\r\npkg.rdb$package_header_source,\r\npkg.rdb$package_body_source" +
      std::string(security ? ", pkg.rdb$sql_security as SQL_SECURITY" : "") + "\r\nfrom rdb$packages pkg\r\n";
  if (list.size() < 30) {
    sql += "where " + BuildInList(list, "pkg.rdb$package_name") + "\r\n";
  }
  sql += "order by pkg.rdb$package_name";
  SectionBanner("Package headers", !Options.Has(TExtractOption::eopBodyOnly));
  const bool set_term = RoutineSetTerm(eoPackage);
  SetTermCaret(set_term);
  const std::string end_text =
      std::string(Options.Has(TExtractOption::eopDontUseSetTerm) ? ";" : "^") + "\r\n\r\n\r\n";
  ForEachCatalogRow(*connection_, sql, [&](const dbc::Row& row) {
    const std::string name = row.Text("RDB$PACKAGE_NAME");
    if (!Selected(eoPackage, name)) {
      return;
    }
    TObjectSource& package = package_sources_[name];
    package.has_data = true;
    package.header_source = CleanSource(row.Raw("RDB$PACKAGE_HEADER_SOURCE"), ReplaceTabs, TabWidth);
    package.body_source = row.Raw("RDB$PACKAGE_BODY_SOURCE");
    package.sql_security =
        security && !row.IsNull("SQL_SECURITY") ? static_cast<int>(row.Int("SQL_SECURITY")) + 1 : 0;
  });
  for (const std::string& name : list) {
    const auto found = package_sources_.find(name);
    if (found == package_sources_.end()) {
      continue;
    }
    TObjectSource& package = found->second;
    Notify(OnBeforeExtractMetaObject, eoPackageHeader, name);
    std::map<std::string, TObjectSource> routines;
    ReadRoutines(eoFunction, name, routines);
    ReadRoutines(eoProcedure, name, routines);
    for (const auto& [routine_name, routine] : routines) {
      package.declarations += routine.declarations;
      package.rebuilt = package.rebuilt || routine.rebuilt;
    }
    const auto model = PackageModel(name, package.sql_security);
    dbc::DdlStyle style = Style();
    style.verb = UseCreateOrAlter && !VCSFiles ? dbc::DdlVerb::kCreateOrAlter : dbc::DdlVerb::kCreate;
    const std::string head = model->ExtractedHeadSQL(style, true);
    if (VCSFiles) {
      style.verb = dbc::DdlVerb::kCreate;
      AppendToObjectFile(head + base::Trim(package.header_source) + ";\r\n\r\n" +
                             model->ExtractedBodyHeadSQL(style) +
                             base::Trim(CleanSource(package.body_source, ReplaceTabs, TabWidth)) + ";",
                         name, false, "pkg");
    } else {
      if (package.rebuilt) {
        Write(head + "BEGIN\r\n" + base::Trim(package.declarations) + "\r\nEND" + end_text);
      } else {
        Write(head + base::Trim(package.header_source) + end_text);
      }
      CommitAfterDDL();
    }
    Notify(OnAfterExtractMetaObject, eoPackageHeader, name);
  }
  SetTermSemicolon(set_term);
}

void TpFIBExtract::ExtractPackageHeadersAgain() {
  const bool any = std::any_of(package_sources_.begin(), package_sources_.end(),
                               [](const auto& entry) { return entry.second.rebuilt; });
  if (VCSFiles || !any) {
    return;
  }
  SectionBanner("Package headers", !Options.Has(TExtractOption::eopBodyOnly));
  const bool set_term = RoutineSetTerm(TExtractObject::eoPackage);
  SetTermCaret(set_term);
  for (const std::string& name : *NameList(TExtractObject::eoPackage)) {
    const auto found = package_sources_.find(name);
    if (found == package_sources_.end() || !found->second.rebuilt) {
      continue;
    }
    dbc::DdlStyle style = Style();
    style.verb = UseCreateOrAlter ? dbc::DdlVerb::kCreateOrAlter : dbc::DdlVerb::kAlter;
    Write(PackageModel(name, 0)->ExtractedHeadSQL(style, false) + base::Trim(found->second.header_source) +
          "\r\n" + terminator_ + "\r\n\r\n\r\n");
    CommitAfterDDL();
  }
  package_sources_.clear();
  SetTermSemicolon(set_term);
}

void TpFIBExtract::ExtractPackageBodies() {
  using enum TExtractObject;
  package_sources_.clear();
  const std::vector<std::string>& list = *NameList(eoPackage);
  if (VCSFiles || PackagePart == 21 || list.empty() || (ServerFeatures() & kFeaturePackages) == 0) {
    return;
  }
  std::string sql =
      "select pkg.rdb$package_name,\r\npkg.rdb$package_body_source\r\nfrom rdb$packages pkg\r\n";
  if (list.size() < 30) {
    sql += "where " + BuildInList(list, "pkg.rdb$package_name") + "\r\n";
  }
  sql += "order by pkg.rdb$package_name";
  std::vector<std::pair<std::string, std::string>> bodies;
  ForEachCatalogRow(*connection_, sql, [&](const dbc::Row& row) {
    const std::string name = row.Text("RDB$PACKAGE_NAME");
    if (Selected(eoPackage, name) && !row.IsNull("RDB$PACKAGE_BODY_SOURCE")) {
      bodies.emplace_back(name, row.Raw("RDB$PACKAGE_BODY_SOURCE"));
    }
  });
  SectionBanner("Package bodies", !Options.Has(TExtractOption::eopBodyOnly));
  const bool set_term = RoutineSetTerm(eoPackage);
  SetTermCaret(set_term);
  for (const auto& [name, body] : bodies) {
    Notify(OnBeforeExtractMetaObject, eoPackageBody, name);
    dbc::DdlStyle style = Style();
    style.verb = UseCreateOrAlter ? dbc::DdlVerb::kRecreate : dbc::DdlVerb::kCreate;
    Write(PackageModel(name, 0)->ExtractedBodyHeadSQL(style) +
          base::Trim(CleanSource(body, ReplaceTabs, TabWidth)) + "\r\n" + terminator_ + "\r\n\r\n\r\n");
    CommitAfterDDL();
    Notify(OnAfterExtractMetaObject, eoPackageBody, name);
  }
  SetTermSemicolon(set_term);
}

}  // namespace qvs
