// Domains, generators, exceptions, UDFs, roles and collations.
#include <set>

#include "base/text/ascii_case.h"
#include "base/text/sql_scan.h"
#include "base/text/utf8.h"
#include "dbcomparer/engine/connection.h"
#include "dbcomparer/model/domain.h"
#include "dbcomparer/model/exception.h"
#include "dbcomparer/model/external_function.h"
#include "dbcomparer/model/generator.h"
#include "dbcomparer/model/role.h"
#include "fb/attachment.h"
#include "scriptrunner/extract/metadata/catalog_rows.h"
#include "scriptrunner/extract/metadata/metadata_extractor.h"
#include "scriptrunner/extract/metadata/model_objects.h"
#include "scriptrunner/toolbox/fb_types.h"
#include "sql/format/sql_quoting.h"
#include "sql/sql_text.h"

namespace qvs {

// Writes the selected domains one by one through EmitObject. Domains whose CHECK has to wait are
// created without it, and the CHECK goes into deferred_domain_checks_ for
// WriteDeferredDomainChecks.
void SchemaExtraction::ExtractDomains() {
  bool banner = false;
  const dbc::DdlStyle style = extractor_.Style();
  // Domains whose CHECK reads tables, views, routines or generators.
  std::set<std::string> reading_checks;
  ForEachCatalogRow(*extractor_.connection_,
                    "select distinct RDB$DEPENDENT_NAME from RDB$DEPENDENCIES where RDB$DEPENDENT_TYPE = 4",
                    [&](const dbc::Row& row) { reading_checks.insert(row.Text("RDB$DEPENDENT_NAME")); });
  for (dbc::TDmnData* domain :
       ObjectsOf<dbc::TDmnData>(extractor_.structure_->Container(), dbc::ObjKind::Domain)) {
    if (!extractor_.Selected(TExtractObject::eoDomain, domain->Name)) {
      continue;
    }
    // The banner waits for the first selected domain, so a run that selects none leaves no empty
    // section.
    if (!banner) {
      extractor_.output_.SectionBanner("Domains");
      banner = true;
    }
    // A CHECK that reads tables, views, routines or generators can only be added once they and
    // the rows it reads are there.
    const bool check_later =
        !extractor_.VCSFiles && !domain->Body->CheckSource.empty() && reading_checks.contains(domain->Name);
    // The same flag picks CreateWithoutCheckSQL below. The two must agree, or the CHECK would be
    // written twice or lost. A semicolon that landed inside a trailing -- comment would not end
    // the statement, so CloseLineComment runs before it is appended.
    if (check_later) {
      deferred_domain_checks_.push_back(base::CloseLineComment(domain->Ddl().AddCheckSQL(style)) + ";");
    }
    const std::string statement =
        check_later ? domain->Ddl().CreateWithoutCheckSQL(style) : domain->Ddl().CreateSQL(style);
    extractor_.output_.EmitObject(TExtractObject::eoDomain, domain->Name,
                                  base::CloseLineComment(statement) + ";\r\n\r\n", "dom");
  }
}

// Must run after ExtractDomains and once the objects the checks read have been written. The queue
// is left filled; Reset empties it.
void SchemaExtraction::WriteDeferredDomainChecks() {
  if (deferred_domain_checks_.empty()) {
    return;
  }
  extractor_.output_.SectionBanner("Checks of domains");
  std::string text;
  for (const std::string& statement : deferred_domain_checks_) {
    text += "\r\n" + statement + "\r\n";
    // With explicit commits each added CHECK gets its own commit, right after its statement.
    if (extractor_.OptionsEx.Has(TExtractOptionEx::eoxExplicitDDLCommit)) {
      text += extractor_.output_.CommitWorkText() + "\r\n";
    }
  }
  extractor_.output_.Write(text + "\r\n");
}

// Gathers the statements of all selected generators in one text and writes it in a single step at
// the end. Both events of a generator therefore fire before its text reaches the output.
void SchemaExtraction::ExtractGenerators() {
  const bool explicit_commit = extractor_.OptionsEx.Has(TExtractOptionEx::eoxExplicitDDLCommit);
  const dbc::DdlStyle style = extractor_.Style();
  std::string text;
  for (dbc::TGnrData* generator :
       ObjectsOf<dbc::TGnrData>(extractor_.structure_->Container(), dbc::ObjKind::Generator)) {
    if (!extractor_.Selected(TExtractObject::eoGenerator, generator->Name)) {
      continue;
    }
    extractor_.Notify(extractor_.OnBeforeExtractMetaObject, TExtractObject::eoGenerator, generator->Name);
    text += generator->Ddl().CreateSQL(style) + ";\r\n";
    if (explicit_commit) {
      text += "COMMIT WORK;\r\n";
    }
    // Current values are left out of version control files, so those do not change when a
    // generator merely advances. In a script with explicit commits the order is create, commit,
    // set value, commit.
    if (extractor_.Options.Has(TExtractOption::eopSetGenerators) && !extractor_.VCSFiles) {
      text += generator->Ddl().ValueSQL(style, extractor_.GetGeneratorValue(generator->Name)) + ";\r\n\r\n";
      if (explicit_commit) {
        text += "COMMIT WORK;\r\n";
      }
    }
    extractor_.Notify(extractor_.OnAfterExtractMetaObject, TExtractObject::eoGenerator, generator->Name);
  }
  // Nothing selected: return before a banner or an empty file is written.
  if (text.empty()) {
    return;
  }
  // In this mode all generators share one file named "Generators" instead of getting a file each.
  if (extractor_.VCSFiles) {
    extractor_.output_.AppendToObjectFile(text, "Generators", false, "gen");
    return;
  }
  extractor_.output_.SectionBanner("Generators");
  extractor_.output_.Write(text);
}

void SchemaExtraction::ExtractExceptions() {
  const bool utf8_connection = extractor_.database_->Charset() == "UTF8";
  const dbc::DdlStyle style = extractor_.Style();
  bool banner = false;
  for (dbc::TExcData* exception :
       ObjectsOf<dbc::TExcData>(extractor_.structure_->Container(), dbc::ObjKind::Exception)) {
    if (!extractor_.Selected(TExtractObject::eoException, exception->Name)) {
      continue;
    }
    if (!banner) {
      extractor_.output_.SectionBanner("Exceptions");
      banner = true;
    }
    std::string text = exception->Ddl().CreateSQL(style) + ";\r\n\r\n";
    // Plain ASCII is valid UTF-8 and needs no switch. A message with a lone byte E9 followed by a
    // letter is not, so its statement gets wrapped. Both switches travel in the same text as the
    // statement, so the following object is read as UTF8 again. On connections with another
    // charset the test is skipped.
    if (utf8_connection && !base::IsValidUtf8(exception->Message)) {
      // The message keeps its stored bytes only when read and written without transliteration.
      text = "SET NAMES NONE;\r\nRECONNECT;\r\n\r\n" + text + "SET NAMES UTF8;\r\nRECONNECT;\r\n\r\n";
    }
    extractor_.output_.EmitObject(TExtractObject::eoException, exception->Name, text, "exc");
  }
}

void SchemaExtraction::ExtractUDFs() {
  const dbc::DdlStyle style = extractor_.Style();
  bool first = true;
  for (dbc::TUdfData* udf : ObjectsOf<dbc::TUdfData>(extractor_.structure_->Container(), dbc::ObjKind::Udf)) {
    if (!extractor_.Selected(TExtractObject::eoUDF, udf->Name)) {
      continue;
    }
    std::string text = udf->Ddl().CreateSQL(style) + ";\r\n\r\n\r\n";
    // The banner is put in front of the first function's own text and not written separately, so
    // both reach EmitObject together. The flag drops even when comments are off.
    if (first) {
      first = false;
      if (extractor_.Options.Has(TExtractOption::eopIncludeComments)) {
        text = "\r\n\r\n" + MakeCommentBanner("User defined functions (UDF)") + "\r\n\r\n" + text;
      }
    }
    extractor_.output_.EmitObject(TExtractObject::eoUDF, udf->Name, text, "udf");
  }
}

// Works like ExtractGenerators: statements are collected while the events fire, then written once,
// either to one "Roles" file or under a banner.
void SchemaExtraction::ExtractRoles() {
  std::string text;
  for (dbc::TRolData* role :
       ObjectsOf<dbc::TRolData>(extractor_.structure_->Container(), dbc::ObjKind::Role)) {
    if (!extractor_.Selected(TExtractObject::eoRole, role->Name)) {
      continue;
    }
    extractor_.Notify(extractor_.OnBeforeExtractMetaObject, TExtractObject::eoRole, role->Name);
    text += role->Ddl().CreateSQL(extractor_.Style()) + ";\r\n";
    // Commits belong to the script form; the version control file holds just the CREATE
    // statements.
    if (!extractor_.VCSFiles) {
      text += extractor_.OptionsEx.Has(TExtractOptionEx::eoxExplicitDDLCommit)
                  ? extractor_.output_.CommitWorkText() + "\r\n\r\n"
                  : "";
    }
    extractor_.Notify(extractor_.OnAfterExtractMetaObject, TExtractObject::eoRole, role->Name);
  }
  if (text.empty()) {
    return;
  }
  if (extractor_.VCSFiles) {
    extractor_.output_.AppendToObjectFile(text, "Roles", false, "sql");
    return;
  }
  extractor_.output_.SectionBanner("Roles");
  extractor_.output_.Write(text);
}

void SchemaExtraction::ExtractCollations() {
  // Without this server feature the method returns before any event fires, even when collation
  // names are selected.
  if ((extractor_.ServerFeatures() & kFeatureBaseCollationNames) == 0) {
    return;
  }
  std::string text;
  for (dbc::TCollateData* collation :
       ObjectsOf<dbc::TCollateData>(extractor_.structure_->Container(), dbc::ObjKind::Collation)) {
    if (!extractor_.Selected(TExtractObject::eoCollation, collation->Name)) {
      continue;
    }
    extractor_.Notify(extractor_.OnBeforeExtractMetaObject, TExtractObject::eoCollation, collation->Name);
    const std::string statement = collation->Ddl().CreateSQL(extractor_.Style());
    text += statement + ";\r\n\r\n";
    extractor_.Notify(extractor_.OnAfterExtractMetaObject, TExtractObject::eoCollation, collation->Name);
  }
  // Also reached when the model holds collations but none is selected; no banner is written then.
  if (text.empty()) {
    return;
  }
  if (extractor_.VCSFiles) {
    extractor_.output_.AppendToObjectFile(text, "Collations", false, "sql");
    return;
  }
  extractor_.output_.SectionBanner("Collations");
  extractor_.output_.Write(text);
}

}  // namespace qvs
