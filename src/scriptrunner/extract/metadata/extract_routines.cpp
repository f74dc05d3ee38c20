// Stored procedures and functions in two passes: first every routine with its real header and an
// empty body, so that routines calling each other (and the tables and views using them) compile;
// after the triggers the real bodies.
#include <utility>

#include "base/ascii_case.h"
#include "dbcomparer/engine/connection.h"
#include "scriptrunner/extract/code_formatter.h"
#include "scriptrunner/extract/metadata/catalog_rows.h"
#include "scriptrunner/extract/metadata/metadata_extractor.h"
#include "scriptrunner/extract/sql_quoting.h"
#include "scriptrunner/toolbox/fb_types.h"
#include "scriptrunner/toolbox/sql_text.h"

namespace qvs {
namespace {

constexpr const char* kCrLf = "\r\n";

bool IsFunctionKind(TExtractObject kind) {
  return kind == TExtractObject::eoFunction;
}

std::string DefaultClause(const std::string& source) {
  if (source.starts_with("=") || base::AsciiUpper(source.substr(0, 7)) == "DEFAULT") {
    return " " + source;
  }
  return " = " + source;
}

void AppendListItem(std::string& list, const std::string& item) {
  if (!list.empty()) {
    list += std::string(",") + kCrLf;
  }
  list += item;
}

}  // namespace

struct TpFIBExtract::ParamForms {
  std::string plain;
  std::string declared;
  bool is_declared = false;
};

std::string ExternalBodyLiteral(const std::string& body) {
  // The alternative quoting ends at the delimiter followed by a quote: take one the body lacks.
  for (const char delimiter : std::string("!#~|@%")) {
    const std::string end = std::string(1, delimiter) + "'";
    if (body.find(end) == std::string::npos) {
      return "q'" + std::string(1, delimiter) + body + end;
    }
  }
  return QuoteSQLString(body);
}

std::string TpFIBExtract::RoutineQuery(TExtractObject kind, const std::string& package) const {
  const std::uint32_t features = ServerFeatures();
  const bool packages = (features & kFeaturePackages) != 0;
  const bool mechanism = (features & kFeatureParameterMechanism) != 0;
  const bool field_names = (features & kFeatureParameterFieldNames) != 0;
  const bool security = (features & kFeatureSqlSecurity) != 0;
  const auto pick = [](bool on, const std::string& yes, const std::string& no) { return on ? yes : no; };
  const bool function = IsFunctionKind(kind);
  const std::string r = function ? "fnc" : "pr";
  const std::string p = function ? "fa" : "pp";
  std::string sql;
  if (function) {
    sql =
        "select fnc.rdb$function_name as ROUTINE_NAME, fnc.rdb$function_source as ROUTINE_SOURCE, "
        "fa.rdb$argument_name as PARAM_NAME, fnc.rdb$return_argument as RETURN_ARG, "
        "fa.rdb$argument_position as PARAM_NUMBER, cast(0 as integer) as PARAM_TYPE, "
        "fnc.rdb$deterministic_flag as DETERMINISTIC_FLAG, fa.rdb$default_source as PARAM_DEFAULT, "
        "fa.rdb$argument_mechanism as MECHANISM, fa.rdb$null_flag as NULL_FLAG, "
        "fa.rdb$relation_name as REL_NAME, fa.rdb$field_name as REL_FIELD, ";
  } else {
    sql =
        "select pr.rdb$procedure_name as ROUTINE_NAME, pr.rdb$procedure_source as ROUTINE_SOURCE, "
        "pp.rdb$parameter_name as PARAM_NAME, cast(0 as integer) as RETURN_ARG, "
        "pp.rdb$parameter_number as PARAM_NUMBER, pp.rdb$parameter_type as PARAM_TYPE, "
        "cast(0 as integer) as DETERMINISTIC_FLAG, " +
        pick(mechanism, "pp.rdb$default_source", "fs.rdb$default_source") + " as PARAM_DEFAULT, " +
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
  if (packages) {
    sql += "          and (" + p + ".rdb$package_name " + package_condition + ")\r\n";
  }
  sql += "left join rdb$fields fs on fs.rdb$field_name = " + p +
         (function ? ".rdb$field_source" : ".rdb$field_source") +
         "\r\nleft join rdb$character_sets cr on fs.rdb$character_set_id = cr.rdb$character_set_id\r\n"
         "left join rdb$collations co on ((fs.rdb$collation_id = co.rdb$collation_id) and "
         "(fs.rdb$character_set_id = co.rdb$character_set_id))\r\n";
  if (mechanism) {
    sql += "left join rdb$collations co2 on ((" + p +
           ".rdb$collation_id = co2.rdb$collation_id) and "
           "(fs.rdb$character_set_id = co2.rdb$character_set_id))\r\n";
  }
  const std::string name_column = function ? "fnc.rdb$function_name" : "pr.rdb$procedure_name";
  if (!package.empty()) {
    sql += "where (" + r + ".rdb$package_name = " + QuoteSQLString(package) + ") and (" + r +
           ".rdb$private_flag = 0)\r\n";
  } else {
    sql += "where (1=1)\r\n";
    const std::vector<std::string>& list = *NameList(kind);
    if (list.size() < 30) {
      sql += "and " + BuildInList(list, name_column) + "\r\n";
    }
    if (packages) {
      sql += "and (" + r + ".rdb$package_name is null)" +
             std::string(function ? " and (fnc.rdb$module_name is null)" : "") + "\r\n";
    }
  }
  sql += function ? "order by fnc.rdb$function_name, fa.rdb$argument_position"
                  : "order by pr.rdb$procedure_name, pp.rdb$parameter_type, pp.rdb$parameter_number";
  return sql;
}

// Reads the routines of the kind (of one package when package is set) into their source records.
void TpFIBExtract::ReadRoutines(TExtractObject kind, const std::string& package,
                                std::map<std::string, TObjectSource>& sources) {
  const bool function = IsFunctionKind(kind);
  const bool package_mode = !package.empty();
  const bool mechanisms = (ServerFeatures() & kFeatureParameterMechanism) != 0;
  struct Lists {
    std::string inputs, outputs, declared_inputs, declared_outputs, result, declared_result;
  };
  std::string current;
  Lists lists;
  std::string source;
  const auto finish = [&]() {
    if (current.empty()) {
      return;
    }
    TObjectSource& routine = sources[current];
    const std::string name = FormatName(current);
    const std::string word = function ? "FUNCTION " : "PROCEDURE ";
    if (package_mode) {
      // Declarations always use the real types: a package header cannot refer to a column yet.
      std::string text = std::string("  ") + word + name;
      if (!lists.declared_inputs.empty()) {
        text += " (\r\n" + lists.declared_inputs + ")";
      }
      if (function) {
        text += "\r\n  RETURNS " + lists.declared_result;
      } else if (!lists.declared_outputs.empty()) {
        text += "\r\n  RETURNS (\r\n" + lists.declared_outputs + ")";
      }
      routine.declarations += text + ";\r\n\r\n";
      current.clear();
      return;
    }
    routine.has_data = true;
    if (!Options.Has(TExtractOption::eopBodyOnly)) {
      std::string header = word + name;
      std::string declared = header;
      if (!lists.inputs.empty()) {
        header += " (\r\n" + lists.inputs + ")";
        declared += " (\r\n" + lists.declared_inputs + ")";
      }
      if (function) {
        header += "\r\nRETURNS " + lists.result;
        declared += "\r\nRETURNS " + lists.declared_result;
      } else if (!lists.outputs.empty()) {
        header += "\r\nRETURNS (\r\n" + lists.outputs + ")";
        declared += "\r\nRETURNS (\r\n" + lists.declared_outputs + ")";
        routine.returns_values = true;
      }
      std::string as_part = "AS";
      if (routine.external) {
        as_part = "EXTERNAL NAME " + QuoteSQLString(routine.entry_point) + kCrLf + "ENGINE " + routine.engine;
      }
      if ((ServerFeatures() & kFeatureSqlSecurity) != 0 && routine.sql_security != 0) {
        as_part = SQLSecurityToStr(routine.sql_security) + kCrLf + as_part;
      }
      routine.header = header + kCrLf + as_part + kCrLf;
      if (routine.type_of_column) {
        routine.declared_header = declared + kCrLf + as_part + kCrLf;
      }
    }
    if (routine.external) {
      routine.body = base::Trim(source).empty() ? std::string() : "AS\r\n" + ExternalBodyLiteral(source);
    } else {
      std::string body = source;
      RemoveLeadingEmptyLines(body);
      routine.body = ReplaceTabs ? ExpandTabs(body, TabWidth) : body;
    }
    Notify(OnAfterExtractMetaObject, kind, current);
    current.clear();
  };
  ForEachCatalogRow(*connection_, RoutineQuery(kind, package), [&](const dbc::Row& row) {
    const std::string routine_name = row.Text("ROUTINE_NAME");
    if (routine_name != current) {
      finish();
      if (!package_mode && !Selected(kind, routine_name)) {
        return;
      }
      current = routine_name;
      lists = Lists{};
      TObjectSource& routine = sources[current];
      routine.engine = row.Text("ENGINE_NAME");
      routine.entry_point = row.Text("ENTRY_POINT");
      routine.external = !routine.engine.empty() && !routine.entry_point.empty();
      routine.sql_security = row.IsNull("SQL_SECURITY") ? 0 : static_cast<int>(row.Int("SQL_SECURITY")) + 1;
      if (!package_mode) {
        Notify(OnBeforeExtractMetaObject, kind, current);
      }
      source = row.Raw("ROUTINE_SOURCE");
    } else if (current.empty()) {
      return;
    }
    const bool is_result =
        function && row.Int("PARAM_NUMBER") == row.Int("RETURN_ARG") && row.IsNull("PARAM_NAME");
    if (!function && row.IsNull("PARAM_NAME")) {
      return;
    }
    if (function && row.IsNull("FIELD_TYPE")) {
      return;
    }
    ParamForms forms = ParameterForms(row, sources[current], mechanisms);
    const bool input = function ? !is_result : row.Int("PARAM_TYPE") == 0;
    if (input) {
      std::string default_source = row.Text("PARAM_DEFAULT");
      if (default_source.empty() && !forms.is_declared) {
        default_source = row.Text("FIELD_DEFAULT");
      }
      if (!default_source.empty()) {
        forms.plain += DefaultClause(default_source);
        if (!forms.declared.empty()) {
          forms.declared += DefaultClause(default_source);
        }
      }
    }
    if (forms.declared.empty()) {
      forms.declared = forms.plain;
    }
    if (is_result) {
      const std::string deterministic = row.Int("DETERMINISTIC_FLAG") == 1 ? " DETERMINISTIC" : "";
      lists.result = base::Trim(forms.plain) + deterministic;
      lists.declared_result = base::Trim(forms.declared) + deterministic;
    } else if (input) {
      AppendListItem(lists.inputs, forms.plain);
      AppendListItem(lists.declared_inputs, forms.declared);
    } else {
      AppendListItem(lists.outputs, forms.plain);
      AppendListItem(lists.declared_outputs, forms.declared);
    }
  });
  finish();
}

TpFIBExtract::ParamForms TpFIBExtract::ParameterForms(const dbc::Row& row, TObjectSource& routine,
                                                      bool mechanisms) const {
  ParamForms forms;
  const int field_type = static_cast<int>(row.Int("FIELD_TYPE"));
  const std::string name = FormatName(row.Text("PARAM_NAME"));
  const std::string type =
      IBTypeToStr(field_type, static_cast<int>(row.Int("FIELD_SUB_TYPE")),
                  static_cast<int>(row.Int("FIELD_LENGTH")), static_cast<int>(row.Int("FIELD_SCALE")),
                  static_cast<int>(row.Int("SEGMENT_LENGTH")), static_cast<int>(row.Int("CHARACTER_LEN")),
                  static_cast<int>(row.Int("FIELD_PRECISION")), sql_dialect_, true, ServerVersion());
  const std::string charset = row.Text("CHARSET_NAME");
  const bool octets = row.Int("FIELD_SUB_TYPE") == 1 && charset == "OCTETS";
  const std::string domain = row.Text("DOMAIN_NAME");
  std::string declared = "    " + name + " " + type;
  if (row.Int("MECHANISM") == 1) {
    const std::string column = row.Text("REL_FIELD");
    std::string reference;
    if (!column.empty()) {
      reference = "TYPE OF COLUMN " + FormatName(row.Text("REL_NAME")) + "." + FormatName(column);
      routine.type_of_column = true;
      routine.rebuilt = true;
      if (!charset.empty() && charset != DefaultCharset() && !octets) {
        declared += " CHARACTER SET " + charset;
      }
    } else {
      reference = "TYPE OF " + FormatName(domain);
    }
    forms.plain = "    " + name + " " + reference;
    forms.declared = column.empty() ? std::string() : declared + " /* " + reference + " */";
    forms.is_declared = true;
  } else if (mechanisms && !domain.starts_with("RDB$")) {
    forms.plain = "    " + name + " " + FormatName(domain);
    forms.is_declared = true;
  } else {
    forms.plain = declared;
  }
  if (!forms.is_declared && !octets && !charset.empty() &&
      (charset != DefaultCharset() || Options.Has(TExtractOption::eopAlwaysIncludeCharacterSet))) {
    forms.plain += " CHARACTER SET " + charset;
  }
  if (row.Int("NULL_FLAG") == 1) {
    forms.plain += " NOT NULL";
  }
  if (mechanisms && (field_type == 14 || field_type == 37 || field_type == 261)) {
    std::string collation = row.Text("PARAM_COLLATION");
    if (collation.empty() && !forms.is_declared) {
      collation = row.Text("FIELD_COLLATION");
      if (!OptionsEx.Has(TExtractOptionEx::eoxIncludeCollate) &&
          (collation == DefaultCollation() || collation == row.Text("CHARSET_COLLATION"))) {
        collation.clear();
      }
    }
    if (!collation.empty()) {
      forms.plain += " COLLATE " + collation;
    }
  }
  return forms;
}

bool TpFIBExtract::RoutineSetTerm(TExtractObject kind) const {
  const bool single = Options.Has(TExtractOption::eopSingleObject) ||
                      Options.Has(TExtractOption::eopBodyOnly) ||
                      (kind == TExtractObject::eoProcedure && AlterProceduresOnly) ||
                      Options.Has(TExtractOption::eopDontUseSetTerm);
  return !single ||
         (Options.Has(TExtractOption::eopRecreateScript) && !Options.Has(TExtractOption::eopDontUseSetTerm));
}

void TpFIBExtract::SetTermCaret(bool on) {
  if (on && !Options.Has(TExtractOption::eopDontUseSetTerm)) {
    Write("\r\n\r\nSET TERM ^ ;\r\n\r\n");
    terminator_ = "^";
  }
}

void TpFIBExtract::SetTermSemicolon(bool on) {
  if (on && !Options.Has(TExtractOption::eopDontUseSetTerm)) {
    Write("\r\nSET TERM ; ^\r\n\r\n");
    terminator_ = ";";
  }
}

void TpFIBExtract::ExtractRoutineHeaders(TExtractObject kind) {
  const bool function = IsFunctionKind(kind);
  const bool body_only = Options.Has(TExtractOption::eopBodyOnly);
  const bool whole = function ? OptionsEx.Has(TExtractOptionEx::eoxCreateFunctionsOnly)
                              : Options.Has(TExtractOption::eopCreateProcsOnly);
  std::map<std::string, TObjectSource>& sources = function ? function_sources_ : procedure_sources_;
  sources.clear();
  SectionBanner(function ? "Stored functions" : "Stored procedures",
                !body_only && (function || !AlterProceduresOnly));
  const bool set_term = RoutineSetTerm(kind);
  SetTermCaret(set_term);
  const std::string end_text =
      (function ? terminator_ : (Options.Has(TExtractOption::eopDontUseSetTerm) ? ";" : "^")) +
      "\r\n\r\n\r\n";
  ReadRoutines(kind, {}, sources);
  const std::string prefix = Options.Has(TExtractOption::eopRecreateScript) ? "ALTER "
                             : UseCreateOrAlter                             ? "CREATE OR ALTER "
                                                                            : "CREATE ";
  for (const std::string& name : *NameList(kind)) {
    const auto found = sources.find(name);
    if (found == sources.end() || !found->second.has_data) {
      continue;
    }
    const TObjectSource& routine = found->second;
    std::string text;
    if (whole) {
      text = prefix + routine.header + routine.body;
    } else if (!function && AlterProceduresOnly) {
      continue;
    } else if (CommentRoutineBodies) {
      const std::string full = prefix + routine.header + routine.body;
      text = function ? CommentFunctionBody(full) : CommentProcedureBody(full);
    } else {
      text = prefix + (routine.declared_header.empty() ? routine.header : routine.declared_header);
      if (routine.external) {
        text += routine.body;
      } else {
        const std::string stub = function                 ? "  RETURN NULL;"
                                 : routine.returns_values ? "  SUSPEND;"
                                                          : "  EXIT;";
        text += "BEGIN\r\n" + stub + "\r\nEND";
      }
    }
    if (VCSFiles && whole) {
      AppendToObjectFile(base::Trim(text), name, false, function ? "sf" : "sp");
      continue;
    }
    Write(base::TrimRight(text) + end_text);
    CommitAfterDDL();
  }
  SetTermSemicolon(set_term);
}

void TpFIBExtract::ExtractRoutineBodies(TExtractObject kind) {
  const bool function = IsFunctionKind(kind);
  std::map<std::string, TObjectSource>& sources = function ? function_sources_ : procedure_sources_;
  const bool whole = function ? OptionsEx.Has(TExtractOptionEx::eoxCreateFunctionsOnly)
                              : Options.Has(TExtractOption::eopCreateProcsOnly);
  if (whole || sources.empty()) {
    sources.clear();
    return;
  }
  SectionBanner(function ? "Stored functions bodies" : "Stored procedures bodies",
                !Options.Has(TExtractOption::eopBodyOnly));
  const bool set_term = !Options.Has(TExtractOption::eopDontUseSetTerm);
  SetTermCaret(set_term);
  const std::string end_text = terminator_ + "\r\n\r\n\r\n";
  for (const std::string& name : *NameList(kind)) {
    const auto found = sources.find(name);
    if (found == sources.end() || !found->second.has_data) {
      continue;
    }
    const TObjectSource& routine = found->second;
    if (VCSFiles) {
      const std::string prefix = UseCreateOrAlter ? "CREATE OR ALTER " : "CREATE ";
      AppendToObjectFile(base::Trim(prefix + routine.header + routine.body), name, false,
                         function ? "sf" : "sp");
      continue;
    }
    const std::string prefix = UseCreateOrAlter ? "CREATE OR ALTER " : "ALTER ";
    Write(base::Trim(prefix + routine.header + routine.body) + end_text);
    CommitAfterDDL();
  }
  sources.clear();
  SetTermSemicolon(set_term);
}

}  // namespace qvs
