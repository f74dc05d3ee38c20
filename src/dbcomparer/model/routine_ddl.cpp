/*
 * Builds the SQL text of stored procedures and functions from the routine's fields and from the
 * DDL objects of its parameters. The comparer's CREATE and ALTER texts share GetHeaderSQL and
 * differ only in the body put after it. The extracted texts instead draw on ExtractedParams, which
 * gathers the parameter lists that the header and the package declaration then wrap in their own
 * layout. An extracted statement is the header followed by the body, and the two must agree on
 * whether the routine is external, because that decides which of them writes AS.
 */
#include "dbcomparer/model/routine.h"

#include "base/text/ascii_case.h"
#include "dbcomparer/model/containers.h"
#include "dbcomparer/model/package.h"

namespace dbc {
namespace {

std::string ParamList(const std::vector<std::unique_ptr<TFldData>>& params, bool comment_domains) {
  std::string text = "(\r\n";
  for (std::size_t i = 0; i < params.size(); ++i) {
    text += (i == 0 ? "" : ",\r\n") + std::string("  ") + params[i]->Ddl().GetParamSQL(comment_domains);
  }
  return text + ")";
}

}  // namespace

std::string RoutineDdl::GetParamsSQL(bool comment_domains) const {
  std::string text;
  if (!routine_.InputParams.empty()) {
    text += ParamList(routine_.InputParams, comment_domains);
  }
  if (!routine_.OutputParams.empty()) {
    // The method is const, yet it writes to the parameters: each output gets ParamDirection 2
    // before its text is asked for.
    for (const auto& output : routine_.OutputParams) {
      output->ParamDirection = 2;
    }
    text += "\r\nRETURNS ";
    // A function has a single return value, the first output, written as a bare definition; a
    // procedure lists its outputs in brackets.
    text += routine_.IsFunction
                ? routine_.OutputParams.front()->Ddl().GetDefinitionSQL(false, comment_domains)
                : ParamList(routine_.OutputParams, comment_domains);
  }
  return text;
}

std::string RoutineDdl::GetHeaderSQL(bool comment_domains) const {
  std::string text =
      std::string(Word()) + " " + GetFormattedName() + base::TrimRight(GetParamsSQL(comment_domains));
  if (routine_.IsFunction && routine_.Deterministic) {
    text += " DETERMINISTIC";
  }
  return text;
}

std::string RoutineDdl::FullText() const {
  std::string text = GetHeaderSQL(false) + "\r\n";
  // An entry point alone makes the routine external here. Its Source may be empty, and then the
  // statement ends after the engine name with no AS.
  if (!routine_.EntryPoint.empty()) {
    text += "EXTERNAL NAME " + SqlLiteral(routine_.EntryPoint) + " ENGINE " + routine_.EngineName;
    if (!routine_.Source.empty()) {
      text += "\r\nAS\r\n" + ExternalBodyLiteral(routine_.Source);
    }
    return text;
  }
  return text + "AS\r\n" + routine_.Source;
}

std::string RoutineDdl::GetEmptyBody() const {
  // The placeholder has to compile for the kind of routine: a function must return something, and
  // SUSPEND keeps a procedure with outputs selectable, so that code selecting from it compiles
  // against the empty version.
  const char* statement =
      routine_.IsFunction ? "RETURN NULL" : (routine_.OutputParams.empty() ? "EXIT" : "SUSPEND");
  return std::string("BEGIN\r\n  ") + statement + ";\r\nEND";
}

std::string RoutineDdl::EmptyBodyText() const {
  // The header is built with comment_domains on, where FullText passes false, so the two headers
  // of one routine can differ.
  return GetHeaderSQL(true) + "\r\nAS\r\n" + GetEmptyBody();
}

std::string RoutineDdl::GetDropSQL() const {
  return std::string("DROP ") + Word() + " " + GetFormattedName();
}

std::string RoutineDdl::GetAlterSQLFrom(TDbObj& master, bool restoring) {
  ObjectDdl::GetAlterSQLFrom(master, restoring);
  // The statement comes from the master, since a routine is altered by restating it whole; this
  // object only decides, through osCompared, whether there is anything to write. The flag is read
  // after the base class has run.
  return routine_.Has(osCompared) ? master.Ddl().GetAlterSQL() : std::string();
}

RoutineDdl::ParamLists RoutineDdl::ExtractedParams(const DdlStyle& style, bool with_types) const {
  ParamLists lists;
  const auto add = [](std::string& list, const std::string& item) {
    list += (list.empty() ? "" : ",\r\n") + item;
  };
  for (const auto& input : routine_.InputParams) {
    const ColumnDdl::ParamText text = input->Ddl().ExtractedParamSQL(style);
    add(lists.inputs, with_types ? text.with_types : text.as_declared);
  }
  for (const auto& output : routine_.OutputParams) {
    const ColumnDdl::ParamText text = output->Ddl().ExtractedParamSQL(style);
    if (routine_.IsFunction) {
      // DETERMINISTIC is joined to the return type here, so the header and the package declaration
      // both get it from lists.result. The loop stops at once because a function uses only its
      // first output.
      lists.result = base::Trim(with_types ? text.with_types : text.as_declared) +
                     (routine_.Deterministic ? " DETERMINISTIC" : "");
      break;
    }
    add(lists.outputs, with_types ? text.with_types : text.as_declared);
  }
  return lists;
}

std::string RoutineDdl::ExtractedHeaderSQL(const DdlStyle& style, bool with_types) const {
  const ParamLists lists = ExtractedParams(style, with_types);
  std::string header = std::string(Word()) + " " + style.Name(routine_, routine_.Name);
  if (!lists.inputs.empty()) {
    header += " (\r\n" + lists.inputs + ")";
  }
  if (routine_.IsFunction) {
    header += "\r\nRETURNS " + lists.result;
  } else if (!lists.outputs.empty()) {
    header += "\r\nRETURNS (\r\n" + lists.outputs + ")";
  }
  std::string as_part = "AS";
  // Both the engine and the entry point are required, the same test as in ExtractedBodySQL. For an
  // external routine the header ends with the engine and the body brings its own AS; if the tests
  // drifted apart, AS would be missing or doubled.
  if (!routine_.EngineName.empty() && !routine_.EntryPoint.empty()) {
    as_part = "EXTERNAL NAME " + SqlLiteral(routine_.EntryPoint) + "\r\nENGINE " + routine_.EngineName;
  }
  // The security clause goes in front of AS or EXTERNAL NAME, whichever was chosen above; 0 means
  // none was given.
  if (style.sql_security && routine_.SqlSecurity != 0) {
    as_part = SqlSecurityText(routine_.SqlSecurity) + "\r\n" + as_part;
  }
  return header + "\r\n" + as_part + "\r\n";
}

std::string RoutineDdl::ExtractedBodySQL() const {
  if (routine_.EngineName.empty() || routine_.EntryPoint.empty()) {
    return routine_.Source;
  }
  // A blank source yields no text at all, so the external routine ends with its header instead of
  // an empty literal.
  return base::Trim(routine_.Source).empty() ? std::string()
                                             : "AS\r\n" + ExternalBodyLiteral(routine_.Source);
}

std::string RoutineDdl::PackageDeclarationSQL(const DdlStyle& style) const {
  const ParamLists lists = ExtractedParams(style, true);
  std::string text = std::string("  ") + Word() + " " + style.Name(routine_, routine_.Name);
  if (!lists.inputs.empty()) {
    text += " (\r\n" + lists.inputs + ")";
  }
  if (routine_.IsFunction) {
    text += "\r\n  RETURNS " + lists.result;
  } else if (!lists.outputs.empty()) {
    text += "\r\n  RETURNS (\r\n" + lists.outputs + ")";
  }
  return text + ";";
}

void RoutineDdl::AddDescriptionStatements(DescriptionList& list, bool only_changed) const {
  AddOwnDescription(list, only_changed);
  for (const auto& input : routine_.InputParams) {
    input->Ddl().AddDescriptionStatements(list, only_changed);
  }
  // A function's return value is not a named parameter, so only a procedure's outputs can carry
  // descriptions.
  if (!routine_.IsFunction) {
    for (const auto& output : routine_.OutputParams) {
      output->Ddl().AddDescriptionStatements(list, only_changed);
    }
  }
}

}  // namespace dbc
