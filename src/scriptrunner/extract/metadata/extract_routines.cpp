// Stored procedures and functions in two passes: first every routine with its real header and an
// empty body, so that routines calling each other (and the tables and views using them) compile;
// after the triggers the real bodies.
#include "scriptrunner/extract/metadata/extract_routines.h"

#include <memory>
#include <utility>

#include "base/text/ascii_case.h"
#include "base/text/sql_scan.h"
#include "dbcomparer/engine/connection.h"
#include "dbcomparer/model/ddl_style.h"
#include "dbcomparer/model/routine.h"
#include "scriptrunner/extract/metadata/catalog_rows.h"
#include "scriptrunner/extract/metadata/metadata_extractor.h"
#include "scriptrunner/toolbox/fb_types.h"
#include "sql/format/code_formatter.h"
#include "sql/format/sql_quoting.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

// Reads procedures and functions from the catalog and writes them as stubs first and full
// definitions later. One query yields a row per parameter under the same column names for both
// kinds; consecutive rows of a name are gathered into a routine model, whose rendered parts are
// kept in a map by routine name. The header pass clears and fills the map of its kind, and the
// body pass writes from that map without reading the catalog again, then empties it. The header
// pass must therefore run before the body pass of the same kind. Package routines go through the
// same reader but only yield declarations.
bool IsFunctionKind(TExtractObject kind) {
  return kind == TExtractObject::eoFunction;
}

}  // namespace

// Builds the select for ReadRoutines. Columns that the server does not have are replaced by typed
// constants under the same alias, so the reading code can ask for every name on any server.
// Parameters are attached by left joins, which leaves one row for a routine that has none.
std::string RoutineExtraction::RoutineQuery(TExtractObject kind, const std::string& package) const {
  const std::uint32_t features = extractor_.ServerFeatures();
  const bool packages = (features & kFeaturePackages) != 0;
  const bool mechanism = (features & kFeatureParameterMechanism) != 0;
  const bool field_names = (features & kFeatureParameterFieldNames) != 0;
  const bool security = (features & kFeatureSqlSecurity) != 0;
  const auto pick = [](bool on, const std::string& yes, const std::string& no) { return on ? yes : no; };
  const bool function = IsFunctionKind(kind);
  // Table aliases used by the parts of the query that both kinds share: r stands for the routine,
  // p for its parameter.
  const std::string r = function ? "fnc" : "pr";
  const std::string p = function ? "fa" : "pp";
  std::string sql;
  if (function) {
    sql =
        "select fnc.rdb$function_name as ROUTINE_NAME, fnc.rdb$function_source as ROUTINE_SOURCE, "
        "fa.rdb$argument_name as PARAM_NAME, fnc.rdb$return_argument as RETURN_ARG, "
        "fa.rdb$argument_position as PARAM_NUMBER, cast(0 as integer) as PARAM_TYPE, "
        "fnc.rdb$deterministic_flag as DETERMINISTIC_FLAG, fa.rdb$default_source as PARAM_DEFAULT, "
        "fa.rdb$default_value as PARAM_DEFAULT_VALUE, "
        "fa.rdb$argument_mechanism as MECHANISM, fa.rdb$null_flag as NULL_FLAG, "
        "fa.rdb$relation_name as REL_NAME, fa.rdb$field_name as REL_FIELD, ";
  } else {
    sql =
        "select pr.rdb$procedure_name as ROUTINE_NAME, pr.rdb$procedure_source as ROUTINE_SOURCE, "
        "pp.rdb$parameter_name as PARAM_NAME, cast(0 as integer) as RETURN_ARG, "
        "pp.rdb$parameter_number as PARAM_NUMBER, pp.rdb$parameter_type as PARAM_TYPE, "
        "cast(0 as integer) as DETERMINISTIC_FLAG, " +
        pick(mechanism, "pp.rdb$default_source", "fs.rdb$default_source") + " as PARAM_DEFAULT, " +
        pick(mechanism, "pp.rdb$default_value", "fs.rdb$default_value") + " as PARAM_DEFAULT_VALUE, " +
        pick(mechanism, "pp.rdb$parameter_mechanism", "cast(0 as integer)") + " as MECHANISM, " +
        pick(mechanism, "pp.rdb$null_flag", "cast(0 as integer)") + " as NULL_FLAG, " +
        pick(field_names, "pp.rdb$relation_name", "cast(null as varchar(64))") + " as REL_NAME, " +
        pick(field_names, "pp.rdb$field_name", "cast(null as varchar(64))") + " as REL_FIELD, ";
  }
  sql +=
      "fs.rdb$field_name as DOMAIN_NAME, fs.rdb$field_type as FIELD_TYPE, fs.rdb$field_length as "
      "FIELD_LENGTH, fs.rdb$field_scale as FIELD_SCALE, fs.rdb$field_sub_type as FIELD_SUB_TYPE, "
      "fs.rdb$segment_length as SEGMENT_LENGTH, fs.rdb$character_length as CHARACTER_LEN, " +
      pick((features & kFeatureFieldPrecision) != 0, "fs.rdb$field_precision", "cast(0 as integer)") +
      " as FIELD_PRECISION, fs.rdb$default_source as FIELD_DEFAULT, "
      "cr.rdb$character_set_name as CHARSET_NAME, co.rdb$collation_name as FIELD_COLLATION, " +
      pick(mechanism, "co2.rdb$collation_name", "cast(null as varchar(64))") +
      " as PARAM_COLLATION, cr.rdb$default_collate_name as CHARSET_COLLATION, " +
      pick(packages, r + ".rdb$engine_name", "cast(null as varchar(64))") + " as ENGINE_NAME, " +
      pick(packages, r + ".rdb$entrypoint", "cast(null as varchar(255))") + " as ENTRY_POINT, " +
      pick(security, r + ".rdb$sql_security", "cast(null as integer)") + " as SQL_SECURITY\r\n";
  // An empty package name means routines outside packages, whose package column is null; "= ''"
  // would not match them.
  const std::string package_condition = package.empty() ? "is null" : "= " + QuoteSQLString(package);
  if (function) {
    sql +=
        "from rdb$functions fnc\r\nleft join rdb$function_arguments fa on (fa.rdb$function_name = "
        "fnc.rdb$function_name)\r\n";
  } else {
    sql +=
        "from rdb$procedures pr\r\nleft join rdb$procedure_parameters pp on (pp.rdb$procedure_name = "
        "pr.rdb$procedure_name)\r\n";
  }
  // This belongs in the join and not in the where clause. It keeps out parameters of a routine of
  // the same name in another package, while a where condition on the parameter's package would
  // also drop package routines that have no parameters.
  if (packages) {
    sql += "          and (" + p + ".rdb$package_name " + package_condition + ")\r\n";
  }
  sql += "left join rdb$fields fs on fs.rdb$field_name = " + p +
         (function ? ".rdb$field_source" : ".rdb$field_source") +
         "\r\nleft join rdb$character_sets cr on fs.rdb$character_set_id = cr.rdb$character_set_id\r\n"
         "left join rdb$collations co on ((fs.rdb$collation_id = co.rdb$collation_id) and "
         "(fs.rdb$character_set_id = co.rdb$character_set_id))\r\n";
  // A second join on collations, for the one the parameter itself declares; co gives that of its
  // underlying field. Collation ids are only unique within a character set, hence the second
  // condition.
  if (mechanism) {
    sql += "left join rdb$collations co2 on ((" + p +
           ".rdb$collation_id = co2.rdb$collation_id) and "
           "(fs.rdb$character_set_id = co2.rdb$character_set_id))\r\n";
  }
  const std::string name_column = function ? "fnc.rdb$function_name" : "pr.rdb$procedure_name";
  // Only the public routines of a package are read, since the result serves its declarations.
  if (!package.empty()) {
    sql += "where (" + r + ".rdb$package_name = " + QuoteSQLString(package) + ") and (" + r +
           ".rdb$private_flag = 0)\r\n";
  } else {
    sql += "where (1=1)\r\n";
    const std::vector<std::string>& list = *extractor_.NameList(kind);
    // Up to 29 names are filtered by the server. From 30 on all routines are read and ReadRoutines
    // drops the unwanted ones through Selected, which keeps the statement short.
    if (list.size() < 30) {
      sql += "and " + BuildInList(list, name_column) + "\r\n";
    }
    // Leaves out packaged routines and, among functions, those with a module name, which are
    // external UDFs and not stored functions.
    if (packages) {
      sql += "and (" + r + ".rdb$package_name is null)" +
             std::string(function ? " and (fnc.rdb$module_name is null)" : "") + "\r\n";
    }
  }
  // The name must come first, because ReadRoutines starts a new routine whenever it changes. The
  // rest puts parameters in declaration order, for procedures with the inputs (type 0) before the
  // outputs (type 1).
  sql += function ? "order by fnc.rdb$function_name, fa.rdb$argument_position"
                  : "order by pr.rdb$procedure_name, pp.rdb$parameter_type, pp.rdb$parameter_number";
  return sql;
}

// Reads the routines of the kind (of one package when package is set) into their source records.
void RoutineExtraction::ReadRoutines(TExtractObject kind, const std::string& package,
                                     std::map<std::string, TObjectSource>& sources) {
  const bool function = IsFunctionKind(kind);
  const bool package_mode = !package.empty();
  const dbc::DdlStyle style = extractor_.Style();
  std::unique_ptr<dbc::TPrcData> routine;
  // Renders the routine gathered so far into its source record and releases it. It runs at each
  // change of name and once after the last row, and does nothing when no routine is open.
  const auto finish = [&]() {
    if (routine == nullptr) {
      return;
    }
    TObjectSource& source = sources[routine->Name];
    if (package_mode) {
      // Declarations always use the real types: a package header cannot refer to a column yet.
      source.declarations += routine->Ddl().PackageDeclarationSQL(style) + "\r\n\r\n";
      // Stays true once any routine stored in this record has a parameter typed by a column.
      source.rebuilt = source.rebuilt || routine->HasColumnTypedParams();
      routine.reset();
      return;
    }
    source.has_data = true;
    // External needs both an engine and an entry point, the same test that NewRoutine uses to
    // leave the source untouched.
    source.external = !routine->EngineName.empty() && !routine->EntryPoint.empty();
    source.returns_values = !function && !routine->OutputParams.empty();
    source.rebuilt = routine->HasColumnTypedParams();
    if (!extractor_.Options.Has(TExtractOption::eopBodyOnly)) {
      source.header = routine->Ddl().ExtractedHeaderSQL(style, false);
      // Set only when the two headers can differ. An empty declared_header tells the header pass
      // to use the ordinary one.
      if (source.rebuilt) {
        source.declared_header = routine->Ddl().ExtractedHeaderSQL(style, true);
      }
    }
    source.body = routine->Ddl().ExtractedBodySQL();
    source.empty_body = routine->Ddl().GetEmptyBody();
    extractor_.Notify(extractor_.OnAfterExtractMetaObject, kind, routine->Name);
    routine.reset();
  };
  ForEachCatalogRow(*extractor_.connection_, RoutineQuery(kind, package), [&](const dbc::Row& row) {
    const std::string routine_name = row.Text("ROUTINE_NAME");
    // finish leaves no open routine, so after an unselected name the pointer stays null. Each
    // further row of that routine enters this branch again and is skipped, and none of its
    // parameters can reach another routine.
    if (routine == nullptr || routine_name != routine->Name) {
      finish();
      if (!package_mode && !extractor_.Selected(kind, routine_name)) {
        return;
      }
      routine = NewRoutine(row, function);
      if (!package_mode) {
        extractor_.Notify(extractor_.OnBeforeExtractMetaObject, kind, routine_name);
      }
    }
    AddParameter(row, *routine);
  });
  finish();
}

// Creates the model from the columns that repeat on every row of a routine, so its first row is
// enough.
std::unique_ptr<dbc::TPrcData> RoutineExtraction::NewRoutine(const dbc::Row& row, bool function) const {
  auto routine = std::make_unique<dbc::TPrcData>(&extractor_.structure_->Container());
  routine->SetName(row.Text("ROUTINE_NAME"));
  routine->SetIsFunction(function);
  routine->EngineName = row.Text("ENGINE_NAME");
  routine->EntryPoint = row.Text("ENTRY_POINT");
  // Shifts the catalog value by one to make room for "not set": null becomes 0, 0 becomes 1 and 1
  // becomes 2.
  routine->SqlSecurity = row.IsNull("SQL_SECURITY") ? 0 : static_cast<int>(row.Int("SQL_SECURITY")) + 1;
  std::string source = row.Raw("ROUTINE_SOURCE");
  // Only PSQL text is tidied; the source of an external routine is kept exactly as stored.
  if (routine->EngineName.empty() || routine->EntryPoint.empty()) {
    source = WithoutLeadingBlankLines(source);
    source = extractor_.ReplaceTabs ? ExpandTabs(source, extractor_.TabWidth) : source;
  }
  routine->Source = source;
  return routine;
}

// One parameter row: its type, and the default and collation it declares itself (a parameter on a
// domain or TYPE OF takes those of its type).
void RoutineExtraction::AddParameter(const dbc::Row& row, dbc::TPrcData& routine) const {
  const bool function = routine.IsFunction;
  // The result of a function is the unnamed argument at the return position. With RETURN_ARG 0, a
  // row at position 0 without a name is the result, while a named argument there is an input.
  const bool is_result =
      function && row.Int("PARAM_NUMBER") == row.Int("RETURN_ARG") && row.IsNull("PARAM_NAME");
  // Skips the empty row that the left join leaves for a routine without parameters. Functions are
  // tested by type, because their result has no name either and must not be lost.
  if ((!function && row.IsNull("PARAM_NAME")) || (function && row.IsNull("FIELD_TYPE"))) {
    return;
  }
  const bool mechanisms = (extractor_.ServerFeatures() & kFeatureParameterMechanism) != 0;
  auto param = std::make_unique<dbc::TFldData>(routine.Owner);
  param->SetName(row.Text("PARAM_NAME"));
  param->RawFieldType = fb::FieldTypeCodeOf(static_cast<int>(row.Int("FIELD_TYPE")));
  param->SubType = static_cast<int>(row.Int("FIELD_SUB_TYPE"));
  param->FieldLength = static_cast<int>(row.Int("FIELD_LENGTH"));
  // The catalog stores the scale as a negative power of ten: NUMERIC(9,2) has -2 and becomes 2
  // here.
  param->Scale = -static_cast<int>(row.Int("FIELD_SCALE"));
  param->SegmentSize = static_cast<int>(row.Int("SEGMENT_LENGTH"));
  param->CharLength = static_cast<int>(row.Int("CHARACTER_LEN"));
  param->Precision = static_cast<int>(row.Int("FIELD_PRECISION"));
  param->CharsetName = row.Text("CHARSET_NAME");
  const std::string domain = row.Text("DOMAIN_NAME");
  // RDB$ names belong to domains the server creates for types written in place. Leaving DomainName
  // empty makes such a parameter count as having a plain type.
  if (!domain.starts_with("RDB$")) {
    param->DomainName = domain;
  }
  param->TypeOf = row.Int("MECHANISM") == 1;
  param->TypeOfRelation = row.Text("REL_NAME");
  param->TypeOfColumn = param->TypeOf ? row.Text("REL_FIELD") : std::string();
  param->NotNull = row.Int("NULL_FLAG") == 1;
  // True when the type brings its own default and collation, so the field's values must not be
  // repeated on the parameter. A domain counts only on servers that record parameter mechanisms.
  const bool by_type = param->TypeOf || (mechanisms && !param->DomainName.empty());
  const bool input = function ? !is_result : row.Int("PARAM_TYPE") == 0;
  if (input) {
    param->DefaultSource = row.Text("PARAM_DEFAULT");
    // The field's default is the fallback for a plain type only. In the remaining cases a literal
    // obtained from the stored value replaces the source text; when there is none, the text stays
    // as read.
    if (param->DefaultSource.empty() && !by_type) {
      param->DefaultSource = row.Text("FIELD_DEFAULT");
    } else if (const auto literal = extractor_.StoredTextLiteral(row.Raw("PARAM_DEFAULT_VALUE"))) {
      param->DefaultSource = "= " + *literal;
    }
  }
  param->CollationName = row.Text("PARAM_COLLATION");
  if (param->CollationName.empty() && !by_type) {
    const std::string collation = row.Text("FIELD_COLLATION");
    // A collation that applies anyway is left out unless eoxIncludeCollate asks for it. For
    // example, a field with collation UTF8 whose character set also defaults to UTF8 gets no
    // COLLATE.
    const bool is_default =
        collation == extractor_.DefaultCollation() || collation == row.Text("CHARSET_COLLATION");
    param->CollationName =
        is_default && !extractor_.OptionsEx.Has(TExtractOptionEx::eoxIncludeCollate) ? "" : collation;
  }
  // The flag belongs to the function but repeats on each of its rows, so it is taken once, from
  // the row of the result.
  if (is_result && row.Int("DETERMINISTIC_FLAG") == 1) {
    routine.Deterministic = true;
  }
  // Parameters are appended in the order of the rows, so the ORDER BY of RoutineQuery decides the
  // order in the signature.
  if (input) {
    routine.AddInput(std::move(param));
  } else {
    routine.AddOutput(std::move(param));
  }
}

// A single object's first pass ends with the caret as well, so it needs the SET TERM that makes the
// caret a terminator.
bool RoutineExtraction::RoutineSetTerm(TExtractObject kind) const {
  if (extractor_.Options.Has(TExtractOption::eopDontUseSetTerm)) {
    return false;
  }
  // Comes before the body-only test below, so a recreation script gets its SET TERM even when that
  // option is set.
  if (extractor_.Options.Has(TExtractOption::eopRecreateScript)) {
    return true;
  }
  // In these two modes the header pass normally has no stubs to introduce: headers are left out,
  // or procedures are skipped until the body pass.
  return !extractor_.Options.Has(TExtractOption::eopBodyOnly) &&
         !(kind == TExtractObject::eoProcedure && extractor_.AlterProceduresOnly);
}

// First pass. Reads the routines of the kind into their map and writes a stub for each, or the
// complete routine when the options ask for a single pass. The map is left filled for
// ExtractRoutineBodies.
void RoutineExtraction::ExtractRoutineHeaders(TExtractObject kind) {
  const bool function = IsFunctionKind(kind);
  const bool body_only = extractor_.Options.Has(TExtractOption::eopBodyOnly);
  // A single pass writes header and real body at once, and ExtractRoutineBodies then writes
  // nothing for this kind.
  const bool whole = function ? extractor_.OptionsEx.Has(TExtractOptionEx::eoxCreateFunctionsOnly)
                              : extractor_.Options.Has(TExtractOption::eopCreateProcsOnly);
  std::map<std::string, TObjectSource>& sources = function ? function_sources_ : procedure_sources_;
  sources.clear();
  extractor_.output_.SectionBanner(function ? "Stored functions" : "Stored procedures",
                                   !body_only && (function || !extractor_.AlterProceduresOnly));
  const bool set_term = RoutineSetTerm(kind);
  extractor_.output_.SetTermCaret(set_term);
  const std::string end_text =
      (function ? extractor_.output_.Terminator()
                : (extractor_.Options.Has(TExtractOption::eopDontUseSetTerm) ? ";" : "^")) +
      "\r\n\r\n\r\n";
  ReadRoutines(kind, {}, sources);
  // A recreation script changes routines that already exist, so ALTER takes precedence over CREATE
  // OR ALTER.
  const dbc::DdlVerb verb = extractor_.Options.Has(TExtractOption::eopRecreateScript) ? dbc::DdlVerb::kAlter
                            : extractor_.UseCreateOrAlter ? dbc::DdlVerb::kCreateOrAlter
                                                          : dbc::DdlVerb::kCreate;
  const std::string prefix = std::string(dbc::VerbText(verb)) + " ";
  // Walks the name list and not the map, so routines appear in the order of the list and not
  // alphabetically. Names for which nothing was read are passed over.
  for (const std::string& name : *extractor_.NameList(kind)) {
    const auto found = sources.find(name);
    if (found == sources.end() || !found->second.has_data) {
      continue;
    }
    const TObjectSource& routine = found->second;
    std::string text;
    if (whole) {
      text = prefix + routine.header + routine.body;
    } else if (!function && extractor_.AlterProceduresOnly) {
      continue;
    } else if (extractor_.CommentRoutineBodies) {
      // A header typed by a column of the view being dropped would keep the view in use.
      const std::string full = prefix +
                               (routine.declared_header.empty() ? routine.header : routine.declared_header) +
                               routine.body;
      text = function ? CommentFunctionBody(full) : CommentProcedureBody(full);
    } else {
      text = prefix + (routine.declared_header.empty() ? routine.header : routine.declared_header);
      // An external routine has no PSQL body to empty. Its body text says where the code is, and
      // the stub would be incomplete without it.
      if (routine.external) {
        text += routine.body;
      } else {
        text += routine.empty_body;
      }
    }
    // Object files receive only complete routines. When there are two passes, the stub goes to the
    // main output and the body pass fills the object file.
    if (extractor_.VCSFiles && whole) {
      extractor_.output_.AppendToObjectFile(base::Trim(text), name, false, function ? "sf" : "sp");
      continue;
    }
    extractor_.NotifySource(kind, name, base::Trim(text));
    // A routine may end in a line comment, which would swallow a terminator on the same line; the
    // comment is closed before the terminator is added.
    extractor_.output_.Write(base::CloseLineComment(base::TrimRight(text)) + end_text);
    extractor_.output_.CommitAfterDDL();
  }
  // Must get the same flag as SetTermCaret above, so that the terminator is restored exactly when
  // it was changed.
  extractor_.output_.SetTermSemicolon(set_term);
}

// Second pass. Writes the real header and body of each routine kept by ExtractRoutineHeaders and
// empties the map at the end, so a second call writes nothing.
void RoutineExtraction::ExtractRoutineBodies(TExtractObject kind) {
  const bool function = IsFunctionKind(kind);
  std::map<std::string, TObjectSource>& sources = function ? function_sources_ : procedure_sources_;
  const bool whole = function ? extractor_.OptionsEx.Has(TExtractOptionEx::eoxCreateFunctionsOnly)
                              : extractor_.Options.Has(TExtractOption::eopCreateProcsOnly);
  // Either the first pass already wrote the routines whole, or it read none.
  if (whole || sources.empty()) {
    sources.clear();
    return;
  }
  extractor_.output_.SectionBanner(function ? "Stored functions bodies" : "Stored procedures bodies",
                                   !extractor_.Options.Has(TExtractOption::eopBodyOnly));
  // Depends on this option alone, unlike RoutineSetTerm: real bodies follow here in the body-only
  // and alter-only modes too.
  const bool set_term = !extractor_.Options.Has(TExtractOption::eopDontUseSetTerm);
  extractor_.output_.SetTermCaret(set_term);
  const std::string end_text = extractor_.output_.Terminator() + "\r\n\r\n\r\n";
  for (const std::string& name : *extractor_.NameList(kind)) {
    const auto found = sources.find(name);
    if (found == sources.end() || !found->second.has_data) {
      continue;
    }
    const TObjectSource& routine = found->second;
    if (extractor_.VCSFiles) {
      // An object file has to work by itself, without the stub, so the verb is CREATE or CREATE OR
      // ALTER and never ALTER.
      const std::string prefix =
          std::string(dbc::VerbText(extractor_.UseCreateOrAlter ? dbc::DdlVerb::kCreateOrAlter
                                                                : dbc::DdlVerb::kCreate)) +
          " ";
      extractor_.output_.AppendToObjectFile(base::Trim(prefix + routine.header + routine.body), name, false,
                                            function ? "sf" : "sp");
      continue;
    }
    // In the script the routine exists by now, and a plain CREATE would fail on it; hence ALTER
    // where the first pass used CREATE.
    const std::string prefix =
        std::string(dbc::VerbText(extractor_.UseCreateOrAlter ? dbc::DdlVerb::kCreateOrAlter
                                                              : dbc::DdlVerb::kAlter)) +
        " ";
    // Uses the real header and not declared_header: this is where parameters typed by a column get
    // back the type that the stub had spelled out.
    const std::string text = base::Trim(prefix + routine.header + routine.body);
    extractor_.NotifySource(kind, name, text);
    extractor_.output_.Write(base::CloseLineComment(text) + end_text);
    extractor_.output_.CommitAfterDDL();
  }
  sources.clear();
  extractor_.output_.SetTermSemicolon(set_term);
}

}  // namespace qvs
