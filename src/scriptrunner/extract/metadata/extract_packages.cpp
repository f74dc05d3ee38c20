// Packages: the headers early (rebuilt from the catalog when a routine refers to a column type, as
// the tables do not exist yet), again as stored after the tables, and the bodies at the end.
#include "scriptrunner/extract/metadata/extract_routines.h"

#include <memory>

#include "base/text/ascii_case.h"
#include "base/text/sql_scan.h"
#include "dbcomparer/engine/connection.h"
#include "dbcomparer/model/package.h"
#include "scriptrunner/extract/metadata/catalog_rows.h"
#include "scriptrunner/extract/metadata/metadata_extractor.h"
#include "scriptrunner/toolbox/fb_types.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

// The body of a package written before its header changed, as comment lines.
std::string InvalidBodyComment(const std::string& name, const std::string& statement) {
  std::string text = "-- The body of package " + name +
                     " is older than its header: the server holds it invalid and would refuse it.\r\n"
                     "-- It is not created; here it is as it was stored.\r\n";
  // Every line gets its own comment mark, since a single unmarked line would be run as SQL. For
  // "a\nb", of size 3, the passes start at 0 and 2, and the next start, 4, ends the loop. An empty
  // statement still yields one comment line, because start may equal the size.
  std::size_t start = 0;
  while (start <= statement.size()) {
    std::size_t end = statement.find('\n', start);
    if (end == std::string::npos) {
      end = statement.size();
    }
    // TrimRight also takes off the carriage return left by a CRLF line end, so the added line
    // break is not doubled.
    text += "-- " + base::TrimRight(statement.substr(start, end - start)) + "\r\n";
    start = end + 1;
  }
  return text + "\r\n\r\n";
}

std::string CleanSource(const std::string& source, bool replace_tabs, int tab_width) {
  const std::string text = WithoutLeadingBlankLines(source);
  return replace_tabs ? ExpandTabs(text, tab_width) : text;
}

}  // namespace

// The model carries only a name and the security setting, enough to render the opening words of a
// header or body; the source text is appended by the callers. The caller owns the result, while
// its container belongs to the extractor.
std::unique_ptr<dbc::TPkgData> RoutineExtraction::PackageModel(const std::string& name,
                                                               int sql_security) const {
  auto package = std::make_unique<dbc::TPkgData>(&extractor_.structure_->Container());
  package->SetName(name);
  package->SqlSecurity = sql_security;
  return package;
}

void RoutineExtraction::ExtractPackageHeaders() {
  using enum TExtractObject;
  // The map is cleared before the early return, so no entries of a former run can reach
  // ExtractPackageHeadersAgain.
  package_sources_.clear();
  // 22 is the value of eoPackageBody: when only bodies are asked for, headers are skipped.
  if (extractor_.PackagePart == 22 || (extractor_.ServerFeatures() & kFeaturePackages) == 0) {
    return;
  }
  const std::vector<std::string>& list = *extractor_.NameList(eoPackage);
  const bool security = (extractor_.ServerFeatures() & kFeatureSqlSecurity) != 0;
  std::string sql =
      "select pkg.rdb$package_name,\r\npkg.rdb$package_header_source,\r\npkg.rdb$package_body_source,\r\n"
      "pkg.rdb$valid_body_flag" +
      std::string(security ? ", pkg.rdb$sql_security as SQL_SECURITY" : "") + "\r\nfrom rdb$packages pkg\r\n";
  // With 30 names or more the query reads all packages, and the Selected test on each row does the
  // filtering. With 29 the names still go into the WHERE clause.
  if (list.size() < 30) {
    sql += "where " + BuildInList(list, "pkg.rdb$package_name") + "\r\n";
  }
  sql += "order by pkg.rdb$package_name";
  extractor_.output_.SectionBanner("Package headers", !extractor_.Options.Has(TExtractOption::eopBodyOnly));
  const bool set_term = RoutineSetTerm(eoPackage);
  extractor_.output_.SetTermCaret(set_term);
  const std::string end_text =
      std::string(extractor_.Options.Has(TExtractOption::eopDontUseSetTerm) ? ";" : "^") + "\r\n\r\n\r\n";
  ForEachCatalogRow(*extractor_.connection_, sql, [&](const dbc::Row& row) {
    const std::string name = row.Text("RDB$PACKAGE_NAME");
    if (!extractor_.Selected(eoPackage, name)) {
      return;
    }
    // The header is cleaned here, but the body stays raw until it is written. A null valid flag
    // counts as valid. The security value is shifted by one so that 0 can mean not set: null gives
    // 0, a stored 0 gives 1 and a stored 1 gives 2.
    TObjectSource& package = package_sources_[name];
    package.has_data = true;
    package.header_source =
        CleanSource(row.Raw("RDB$PACKAGE_HEADER_SOURCE"), extractor_.ReplaceTabs, extractor_.TabWidth);
    package.body_source = row.Raw("RDB$PACKAGE_BODY_SOURCE");
    package.body_valid = row.IsNull("RDB$VALID_BODY_FLAG") || row.Int("RDB$VALID_BODY_FLAG") != 0;
    package.sql_security =
        security && !row.IsNull("SQL_SECURITY") ? static_cast<int>(row.Int("SQL_SECURITY")) + 1 : 0;
  });
  // Output follows the order of the name list, not that of the query, and names for which no row
  // came back are passed over.
  for (const std::string& name : list) {
    const auto found = package_sources_.find(name);
    if (found == package_sources_.end()) {
      continue;
    }
    TObjectSource& package = found->second;
    extractor_.Notify(extractor_.OnBeforeExtractMetaObject, eoPackageHeader, name);
    // Functions and procedures share one map, so their declarations are joined in key order. A
    // single rebuilt routine is enough to make the whole header a rebuilt one.
    std::map<std::string, TObjectSource> routines;
    ReadRoutines(eoFunction, name, routines);
    ReadRoutines(eoProcedure, name, routines);
    for (const auto& [routine_name, routine] : routines) {
      package.declarations += routine.declarations;
      package.rebuilt = package.rebuilt || routine.rebuilt;
    }
    const auto model = PackageModel(name, package.sql_security);
    dbc::DdlStyle style = extractor_.Style();
    // Object files use plain CREATE even when UseCreateOrAlter is set.
    style.verb = extractor_.UseCreateOrAlter && !extractor_.VCSFiles ? dbc::DdlVerb::kCreateOrAlter
                                                                     : dbc::DdlVerb::kCreate;
    const std::string head = model->Ddl().ExtractedHeadSQL(style, true);
    if (extractor_.VCSFiles) {
      style.verb = dbc::DdlVerb::kCreate;
      // The source goes through CloseLineComment before the semicolon is added, because a
      // terminator placed on a line comment would become part of that comment.
      const std::string body = model->Ddl().ExtractedBodyHeadSQL(style) +
                               base::CloseLineComment(base::Trim(CleanSource(
                                   package.body_source, extractor_.ReplaceTabs, extractor_.TabWidth)));
      // Header and body share one file, which is replaced as a whole. A body marked as not valid
      // is added as comment lines and so needs no closing semicolon.
      extractor_.output_.AppendToObjectFile(
          head + base::CloseLineComment(base::Trim(package.header_source)) + ";\r\n\r\n" +
              (package.body_valid ? body + ";" : InvalidBodyComment(name, body)),
          name, false, "pkg");
    } else {
      // A rebuilt header is put together from the collected declarations between BEGIN and END;
      // otherwise the stored source is used as it is.
      const std::string text =
          head + (package.rebuilt ? "BEGIN\r\n" + base::Trim(package.declarations) + "\r\nEND"
                                  : base::Trim(package.header_source));
      // The event receives the text without its terminator, which is added only when writing.
      extractor_.NotifySource(eoPackageHeader, name, text);
      extractor_.output_.Write(base::CloseLineComment(text) + end_text);
      extractor_.output_.CommitAfterDDL();
    }
    extractor_.Notify(extractor_.OnAfterExtractMetaObject, eoPackageHeader, name);
  }
  extractor_.output_.SetTermSemicolon(set_term);
}

void RoutineExtraction::ExtractPackageHeadersAgain() {
  // This relies on the map filled by ExtractPackageHeaders and has to run before
  // ExtractPackageBodies, which clears it. Only packages whose header was rebuilt are written a
  // second time.
  const bool any = std::any_of(package_sources_.begin(), package_sources_.end(),
                               [](const auto& entry) { return entry.second.rebuilt; });
  if (extractor_.VCSFiles || !any) {
    return;
  }
  extractor_.output_.SectionBanner("Package headers", !extractor_.Options.Has(TExtractOption::eopBodyOnly));
  const bool set_term = RoutineSetTerm(TExtractObject::eoPackage);
  extractor_.output_.SetTermCaret(set_term);
  for (const std::string& name : *extractor_.NameList(TExtractObject::eoPackage)) {
    const auto found = package_sources_.find(name);
    if (found == package_sources_.end() || !found->second.rebuilt) {
      continue;
    }
    dbc::DdlStyle style = extractor_.Style();
    // The package already exists from the first pass, so a plain CREATE would fail; the choice is
    // between CREATE OR ALTER and ALTER.
    style.verb = extractor_.UseCreateOrAlter ? dbc::DdlVerb::kCreateOrAlter : dbc::DdlVerb::kAlter;
    // The stored header source replaces the rebuilt declarations here. The terminator stands on
    // its own line, out of reach of a line comment that ends the source.
    extractor_.output_.Write(PackageModel(name, 0)->Ddl().ExtractedHeadSQL(style, false) +
                             base::Trim(found->second.header_source) + "\r\n" +
                             extractor_.output_.Terminator() + "\r\n\r\n\r\n");
    extractor_.output_.CommitAfterDDL();
  }
  package_sources_.clear();
  extractor_.output_.SetTermSemicolon(set_term);
}

void RoutineExtraction::ExtractPackageBodies() {
  using enum TExtractObject;
  package_sources_.clear();
  const std::vector<std::string>& list = *extractor_.NameList(eoPackage);
  // 21 is the value of eoPackageHeader: a request for headers alone writes no bodies. In
  // per-object mode ExtractPackageHeaders has already put the body into the package's file.
  if (extractor_.VCSFiles || extractor_.PackagePart == 21 || list.empty() ||
      (extractor_.ServerFeatures() & kFeaturePackages) == 0) {
    return;
  }
  std::string sql =
      "select pkg.rdb$package_name,\r\npkg.rdb$package_body_source,\r\npkg.rdb$valid_body_flag\r\n"
      "from rdb$packages pkg\r\n";
  if (list.size() < 30) {
    sql += "where " + BuildInList(list, "pkg.rdb$package_name") + "\r\n";
  }
  sql += "order by pkg.rdb$package_name";
  struct Body {
    std::string name;
    std::string source;
    bool valid = true;
  };
  std::vector<Body> bodies;
  ForEachCatalogRow(*extractor_.connection_, sql, [&](const dbc::Row& row) {
    const std::string name = row.Text("RDB$PACKAGE_NAME");
    // A null body source means a package with a header only, which has nothing to create here.
    if (extractor_.Selected(eoPackage, name) && !row.IsNull("RDB$PACKAGE_BODY_SOURCE")) {
      // The server keeps the old body of a package whose header changed, marked as not valid.
      bodies.push_back({name, row.Raw("RDB$PACKAGE_BODY_SOURCE"),
                        row.IsNull("RDB$VALID_BODY_FLAG") || row.Int("RDB$VALID_BODY_FLAG") != 0});
    }
  });
  extractor_.output_.SectionBanner("Package bodies", !extractor_.Options.Has(TExtractOption::eopBodyOnly));
  const bool set_term = RoutineSetTerm(eoPackage);
  extractor_.output_.SetTermCaret(set_term);
  for (const auto& [name, body, valid] : bodies) {
    extractor_.Notify(extractor_.OnBeforeExtractMetaObject, eoPackageBody, name);
    dbc::DdlStyle style = extractor_.Style();
    // Where headers use CREATE OR ALTER, bodies use RECREATE, which replaces a body that is
    // already there.
    style.verb = extractor_.UseCreateOrAlter ? dbc::DdlVerb::kRecreate : dbc::DdlVerb::kCreate;
    const std::string text = PackageModel(name, 0)->Ddl().ExtractedBodyHeadSQL(style) +
                             base::Trim(CleanSource(body, extractor_.ReplaceTabs, extractor_.TabWidth));
    // A body that is not valid still gets its before and after events, but no source event, no
    // terminator and no commit.
    if (!valid) {
      // The server would refuse it: it stays in the script, out of the way.
      extractor_.output_.Write(InvalidBodyComment(name, text));
      extractor_.Notify(extractor_.OnAfterExtractMetaObject, eoPackageBody, name);
      continue;
    }
    extractor_.NotifySource(eoPackageBody, name, text);
    extractor_.output_.Write(text + "\r\n" + extractor_.output_.Terminator() + "\r\n\r\n\r\n");
    extractor_.output_.CommitAfterDDL();
    extractor_.Notify(extractor_.OnAfterExtractMetaObject, eoPackageBody, name);
  }
  // set_term is the value given to SetTermCaret above, so the semicolon is restored exactly when
  // the caret was set.
  extractor_.output_.SetTermSemicolon(set_term);
}

}  // namespace qvs
