// Domains, generators, exceptions, UDFs, roles and collations.
#include "base/ascii_case.h"
#include "base/utf8.h"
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
#include "scriptrunner/extract/sql_quoting.h"
#include "scriptrunner/toolbox/fb_types.h"
#include "scriptrunner/toolbox/sql_text.h"

namespace qvs {

void TpFIBExtract::ExtractDomains() {
  bool banner = false;
  const dbc::DdlStyle style = Style();
  for (dbc::TDmnData* domain : ObjectsOf<dbc::TDmnData>(structure_->Container(), dbc::ObjKind::Domain)) {
    if (!Selected(TExtractObject::eoDomain, domain->Name)) {
      continue;
    }
    if (!banner) {
      SectionBanner("Domains");
      banner = true;
    }
    EmitObject(TExtractObject::eoDomain, domain->Name, domain->CreateSQL(style) + ";\r\n\r\n", "dom");
  }
}

void TpFIBExtract::ExtractGenerators() {
  const bool explicit_commit = OptionsEx.Has(TExtractOptionEx::eoxExplicitDDLCommit);
  const dbc::DdlStyle style = Style();
  std::string text;
  for (dbc::TGnrData* generator :
       ObjectsOf<dbc::TGnrData>(structure_->Container(), dbc::ObjKind::Generator)) {
    if (!Selected(TExtractObject::eoGenerator, generator->Name)) {
      continue;
    }
    Notify(OnBeforeExtractMetaObject, TExtractObject::eoGenerator, generator->Name);
    text += generator->CreateSQL(style) + ";\r\n";
    if (explicit_commit) {
      text += "COMMIT WORK;\r\n";
    }
    if (Options.Has(TExtractOption::eopSetGenerators) && !VCSFiles) {
      text += generator->ValueSQL(style, GetGeneratorValue(generator->Name)) + ";\r\n\r\n";
      if (explicit_commit) {
        text += "COMMIT WORK;\r\n";
      }
    }
    Notify(OnAfterExtractMetaObject, TExtractObject::eoGenerator, generator->Name);
  }
  if (text.empty()) {
    return;
  }
  if (VCSFiles) {
    AppendToObjectFile(text, "Generators", false, "gen");
    return;
  }
  SectionBanner("Generators");
  Write(text);
}

void TpFIBExtract::ExtractExceptions() {
  const bool utf8_connection = database_->Charset() == "UTF8";
  const dbc::DdlStyle style = Style();
  bool banner = false;
  for (dbc::TExcData* exception :
       ObjectsOf<dbc::TExcData>(structure_->Container(), dbc::ObjKind::Exception)) {
    if (!Selected(TExtractObject::eoException, exception->Name)) {
      continue;
    }
    if (!banner) {
      SectionBanner("Exceptions");
      banner = true;
    }
    std::string text = exception->CreateSQL(style) + ";\r\n\r\n";
    if (utf8_connection && !base::IsValidUtf8(exception->Message)) {
      // The message keeps its stored bytes only when read and written without transliteration.
      text = "SET NAMES NONE;\r\nRECONNECT;\r\n\r\n" + text + "SET NAMES UTF8;\r\nRECONNECT;\r\n\r\n";
    }
    EmitObject(TExtractObject::eoException, exception->Name, text, "exc");
  }
}

void TpFIBExtract::ExtractUDFs() {
  const dbc::DdlStyle style = Style();
  bool first = true;
  for (dbc::TUdfData* udf : ObjectsOf<dbc::TUdfData>(structure_->Container(), dbc::ObjKind::Udf)) {
    if (!Selected(TExtractObject::eoUDF, udf->Name)) {
      continue;
    }
    std::string text = udf->CreateSQL(style) + ";\r\n\r\n\r\n";
    if (first) {
      first = false;
      if (Options.Has(TExtractOption::eopIncludeComments)) {
        text = "\r\n\r\n" + MakeCommentBanner("User defined functions (UDF)") + "\r\n\r\n" + text;
      }
    }
    EmitObject(TExtractObject::eoUDF, udf->Name, text, "udf");
  }
}

void TpFIBExtract::ExtractRoles() {
  std::string text;
  for (dbc::TRolData* role : ObjectsOf<dbc::TRolData>(structure_->Container(), dbc::ObjKind::Role)) {
    if (!Selected(TExtractObject::eoRole, role->Name)) {
      continue;
    }
    Notify(OnBeforeExtractMetaObject, TExtractObject::eoRole, role->Name);
    text += role->CreateSQL(Style()) + ";\r\n";
    if (!VCSFiles) {
      text += OptionsEx.Has(TExtractOptionEx::eoxExplicitDDLCommit) ? CommitWorkText() + "\r\n\r\n" : "";
    }
    Notify(OnAfterExtractMetaObject, TExtractObject::eoRole, role->Name);
  }
  if (text.empty()) {
    return;
  }
  if (VCSFiles) {
    AppendToObjectFile(text, "Roles", false, "sql");
    return;
  }
  SectionBanner("Roles");
  Write(text);
}

void TpFIBExtract::ExtractCollations() {
  if ((ServerFeatures() & kFeatureBaseCollationNames) == 0) {
    return;
  }
  std::string text;
  for (dbc::TCollateData* collation :
       ObjectsOf<dbc::TCollateData>(structure_->Container(), dbc::ObjKind::Collation)) {
    if (!Selected(TExtractObject::eoCollation, collation->Name)) {
      continue;
    }
    Notify(OnBeforeExtractMetaObject, TExtractObject::eoCollation, collation->Name);
    const std::string statement = collation->CreateSQL(Style());
    text += statement + ";\r\n\r\n";
    Notify(OnAfterExtractMetaObject, TExtractObject::eoCollation, collation->Name);
  }
  if (text.empty()) {
    return;
  }
  if (VCSFiles) {
    AppendToObjectFile(text, "Collations", false, "sql");
    return;
  }
  SectionBanner("Collations");
  Write(text);
}

}  // namespace qvs
