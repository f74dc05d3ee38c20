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

std::string TpFIBExtract::CharsetClause(const std::string& charset, bool skip) const {
  if (skip || charset.empty()) {
    return {};
  }
  if (charset != DefaultCharset() || Options.Has(TExtractOption::eopAlwaysIncludeCharacterSet)) {
    return " CHARACTER SET " + charset;
  }
  return {};
}

std::string TpFIBExtract::CollateClause(const std::string& collation, const std::string& charset) const {
  if (collation.empty()) {
    return {};
  }
  const bool is_default = collation == DefaultCollationOf(charset);
  return is_default && !OptionsEx.Has(TExtractOptionEx::eoxIncludeCollate) ? std::string()
                                                                           : " COLLATE " + collation;
}

void TpFIBExtract::ExtractDomains() {
  bool banner = false;
  for (dbc::TDmnData* domain : ObjectsOf<dbc::TDmnData>(structure_->Container(), dbc::ObjKind::Domain)) {
    if (!Selected(TExtractObject::eoDomain, domain->Name)) {
      continue;
    }
    if (!banner) {
      SectionBanner("Domains");
      banner = true;
    }
    const dbc::TFldData& body = *domain->Body;
    std::string text = "CREATE DOMAIN " + FormatName(domain->Name) + " AS\r\n" + body.GetTypeText(false);
    if (body.ArrayDims.empty()) {
      if (const std::string bounds = ArrayBounds(domain->Name); !bounds.empty()) {
        text += " " + bounds;
      }
    }
    const bool octets = (body.RawFieldType == 14 || body.RawFieldType == 37) && body.SubType == 1;
    text += CharsetClause(body.CharsetName, octets);
    if (body.IsComputed()) {
      text += "\r\nCOMPUTED BY " + body.Source;
    }
    if (!body.DefaultSource.empty()) {
      text += "\r\nDEFAULT " + body.GetDefaultValue();
    }
    if (body.NotNull) {
      text += "\r\nNOT NULL";
    }
    if (!body.CheckSource.empty()) {
      text += "\r\nCHECK " + body.CheckSource;
    }
    if (const std::string collate = CollateClause(body.CollationName, body.CharsetName); !collate.empty()) {
      text += "\r\n" + collate.substr(1);
    }
    EmitObject(TExtractObject::eoDomain, domain->Name, text + ";\r\n\r\n", "dom");
  }
}

void TpFIBExtract::ExtractGenerators() {
  const bool sequences = Options.Has(TExtractOption::eopUseSequenceSyntax);
  const bool explicit_commit = OptionsEx.Has(TExtractOptionEx::eoxExplicitDDLCommit);
  std::string text;
  for (dbc::TGnrData* generator :
       ObjectsOf<dbc::TGnrData>(structure_->Container(), dbc::ObjKind::Generator)) {
    if (!Selected(TExtractObject::eoGenerator, generator->Name)) {
      continue;
    }
    Notify(OnBeforeExtractMetaObject, TExtractObject::eoGenerator, generator->Name);
    const std::string name = FormatName(generator->Name);
    text += (sequences ? "CREATE SEQUENCE " : "CREATE GENERATOR ") + name;
    if (generator->HasStartValue) {
      text += " START WITH " + std::to_string(generator->StartValue) + " INCREMENT BY " +
              std::to_string(generator->Increment);
    }
    text += ";\r\n";
    if (explicit_commit) {
      text += "COMMIT WORK;\r\n";
    }
    if (Options.Has(TExtractOption::eopSetGenerators) && !VCSFiles) {
      const std::string value = std::to_string(GetGeneratorValue(generator->Name));
      text += sequences ? "ALTER SEQUENCE " + name + " RESTART WITH " + value + ";\r\n\r\n"
                        : "SET GENERATOR " + name + " TO " + value + ";\r\n\r\n";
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
    std::string text = "CREATE EXCEPTION " + FormatName(exception->Name) + " " +
                       QuoteSQLString(exception->Message) + ";\r\n\r\n";
    if (utf8_connection && !base::IsValidUtf8(exception->Message)) {
      // The message keeps its stored bytes only when read and written without transliteration.
      text = "SET NAMES NONE;\r\nRECONNECT;\r\n\r\n" + text + "SET NAMES UTF8;\r\nRECONNECT;\r\n\r\n";
    }
    EmitObject(TExtractObject::eoException, exception->Name, text, "exc");
  }
}

void TpFIBExtract::ExtractUDFs() {
  bool first = true;
  for (dbc::TUdfData* udf : ObjectsOf<dbc::TUdfData>(structure_->Container(), dbc::ObjKind::Udf)) {
    if (!Selected(TExtractObject::eoUDF, udf->Name)) {
      continue;
    }
    const auto with_charset = [&](const dbc::TFldData& argument) {
      const int type = argument.RawFieldType;
      const bool text_type = type == 14 || type == 37 || type == 40;
      const bool octets = argument.SubType == 1 && argument.CharsetName == "OCTETS";
      return (type == 261 ? std::string("BLOB") : argument.GetTypeText(false)) +
             CharsetClause(argument.CharsetName, !text_type || octets);
    };
    std::string arguments;
    for (const auto& argument : udf->Arguments) {
      arguments += (arguments.empty() ? "" : ",\r\n") + std::string("    ") + with_charset(*argument);
      if (argument->ByDescriptor) {
        arguments += " BY DESCRIPTOR";
      } else if (argument->ExplicitNull) {
        arguments += " NULL";
      }
    }
    const dbc::TFldData& result = *udf->ReturnValue;
    std::string returns;
    if (result.ReturnsParameter > 0) {
      returns = "PARAMETER " + std::to_string(result.ReturnsParameter);
    } else {
      returns = with_charset(result);
      if (udf->FreeIt) {
        returns += " FREE_IT";
      } else if (result.ByValue) {
        returns += " BY VALUE";
      } else if (result.ByDescriptor) {
        returns += " BY DESCRIPTOR";
      }
    }
    std::string text = "DECLARE EXTERNAL FUNCTION " + FormatName(udf->Name) + "\r\n" + arguments +
                       "\r\n    RETURNS " + returns + "\r\n    ENTRY_POINT " +
                       QuoteSQLString(udf->EntryPoint) + " MODULE_NAME " + QuoteSQLString(udf->ModuleName) +
                       ";\r\n\r\n\r\n";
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
    text += "CREATE ROLE " + FormatName(role->Name) + ";\r\n";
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
    bool base_exists = false;
    ForEachCatalogRow(*connection_, "select 1 as ONE from RDB$COLLATIONS where RDB$COLLATION_NAME = :NAME",
                      [&](const dbc::Row&) { base_exists = true; },
                      {{"NAME", fb::Value(collation->BaseCollation)}});
    std::string statement =
        "CREATE COLLATION " + FormatName(collation->Name) + "\r\nFOR " + collation->CharsetName + "\r\n" +
        (base_exists ? "FROM " + collation->BaseCollation
                     : "FROM EXTERNAL (" + QuoteSQLString(collation->BaseCollation) + ")") +
        "\r\n" + CollationAttributesToStr(collation->Attributes);
    statement = base::Trim(statement);
    if (const std::string specific = FilterCollationSpecificAttributes(collation->SpecificAttributes);
        !specific.empty()) {
      statement = base::Trim(statement + "\r\n" + QuoteSQLString(specific));
    }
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
