/*
 * Builds the SQL that stores a description in one of three modes: an UPDATE of an RDB$ system
 * table, DESCRIBE, or COMMENT ON. DescriptionStatement works from model objects: it settles the
 * mode, hands columns to ColumnStatement and routines to RoutineStatement, and looks up the words
 * for other kinds in FormOf. The Extracted functions take plain names and a DdlStyle instead, and
 * rely on the caller for a mode that suits the server. Both groups write the text through
 * SqlLiteral and add no terminator of their own.
 */
#include "dbcomparer/model/description_sql.h"

#include "dbcomparer/model/column.h"
#include "dbcomparer/model/db_object.h"
#include "dbcomparer/model/package.h"

namespace dbc {
namespace {

// The words one object kind uses in each mode. Test a pointer for null before appending it,
// because building a std::string from a null char pointer is undefined.
struct Form {
  const char* sys_table;    // RDB$ table of udSysTables, nullptr: a comment instead
  const char* name_column;  // its name column
  const char* describe;     // DESCRIBE keyword, nullptr: no statement
  const char* comment;      // COMMENT ON keyword, nullptr: no statement
};

Form FormOf(const TDbObj& object) {
  switch (object.Kind) {
    case ObjKind::Domain:
      return {"RDB$FIELDS", "RDB$FIELD_NAME", "DOMAIN", "DOMAIN"};
    case ObjKind::Table:
      return {"RDB$RELATIONS", "RDB$RELATION_NAME", "TABLE", "TABLE"};
    case ObjKind::View:
      return {"RDB$RELATIONS", "RDB$RELATION_NAME", "VIEW", "VIEW"};
    case ObjKind::Trigger:
      return {"RDB$TRIGGERS", "RDB$TRIGGER_NAME", "TRIGGER", "TRIGGER"};
    case ObjKind::Exception:
      return {"RDB$EXCEPTIONS", "RDB$EXCEPTION_NAME", "EXCEPTION", "EXCEPTION"};
    case ObjKind::Index:
      return {"RDB$INDICES", "RDB$INDEX_NAME", "INDEX", "INDEX"};
    case ObjKind::Udf:
      // The two keywords differ here: DESCRIBE FUNCTION, but COMMENT ON EXTERNAL FUNCTION.
      return {"RDB$FUNCTIONS", "RDB$FUNCTION_NAME", "FUNCTION", "EXTERNAL FUNCTION"};
    case ObjKind::Generator:
      return {"RDB$GENERATORS", "RDB$GENERATOR_NAME", "GENERATOR", "GENERATOR"};
    case ObjKind::Role:
      return {"RDB$ROLES", "RDB$ROLE_NAME", "ROLE", "ROLE"};
    case ObjKind::Package:
      return {nullptr, nullptr, "PACKAGE", "PACKAGE"};
    case ObjKind::Database:
      return {nullptr, nullptr, nullptr, "DATABASE"};
    // Kinds without a row, such as Collation, end as a MakeComment text in udSysTables mode and as
    // an empty string in the other two.
    default:
      return {nullptr, nullptr, nullptr, nullptr};
  }
}

// The cast is unchecked, so the argument must be a procedure or stored function. The result ends
// with the dot, or is empty for a routine outside a package, and can be put straight in front of
// the routine's name.
std::string PackagePrefix(const TDbObj& routine) {
  const auto& prc = static_cast<const TPrcData&>(routine);
  return prc.Package != nullptr ? prc.Ddl().FormatName(prc.Package->Name) + "." : std::string();
}

// Guards the casts to TPrcData in this file and accepts null.
bool IsRoutine(const TDbObj* object) {
  return object != nullptr && (object->Kind == ObjKind::Procedure || object->Kind == ObjKind::StoredFunction);
}

// DESCRIBE names no package, and its PARAMETER form no function: those take COMMENT ON.
TUpdateDescriptionType RoutineMode(const TPrcData& routine, TUpdateDescriptionType mode, bool parameter) {
  // A parameter of a standalone function moves from udDescribe to udComment, while the function
  // itself stays with udDescribe. A packaged routine moves in both cases, and the other modes pass
  // through unchanged.
  const bool describable = routine.Package == nullptr && !(parameter && routine.IsFunction);
  return mode == TUpdateDescriptionType::udDescribe && !describable ? TUpdateDescriptionType::udComment
                                                                    : mode;
}

std::string RoutineStatement(const TPrcData& routine, TUpdateDescriptionType mode) {
  const std::string d = SqlLiteral(routine.Description);
  const std::string word = routine.IsFunction ? "FUNCTION" : "PROCEDURE";
  switch (RoutineMode(routine, mode, false)) {
    // DescriptionStatement has already replaced this mode by udComment for Firebird 3 and later,
    // where stored functions and packages first appear, so the procedure table is enough here.
    case TUpdateDescriptionType::udSysTables:
      return "UPDATE RDB$PROCEDURES SET RDB$DESCRIPTION = \r\n" + d +
             "\r\nWHERE RDB$PROCEDURE_NAME = " + SqlLiteral(routine.Name);
    case TUpdateDescriptionType::udDescribe:
      return "DESCRIBE " + word + " " + routine.Ddl().GetFormattedName() + "\r\n" + d;
    case TUpdateDescriptionType::udComment:
      return "COMMENT ON " + word + " " + PackagePrefix(routine) + routine.Ddl().GetFormattedName() +
             " IS\r\n" + d;
  }
  return {};
}

std::string ColumnStatement(const TFldData& column, TUpdateDescriptionType mode) {
  const TDbObj* const parent = column.ParentObject;
  // Each statement form has to name the owner of the column, so a column without a parent yields
  // an empty string.
  if (parent == nullptr) {
    return {};
  }
  const std::string d = SqlLiteral(column.Description);
  const std::string f = column.Ddl().GetFormattedName();
  const std::string parent_name = column.Ddl().FormatName(column.ParentName);
  if (IsRoutine(parent)) {
    const auto& routine = static_cast<const TPrcData&>(*parent);
    // Passing true marks the target as a parameter, which sends parameters of functions, and of
    // packaged routines, to COMMENT ON.
    switch (RoutineMode(routine, mode, true)) {
      case TUpdateDescriptionType::udSysTables:
        // Rows of the system tables are matched by the raw names as string literals. The formatted
        // names f and parent_name are SQL identifiers and belong only in the DESCRIBE and COMMENT
        // ON forms.
        return "UPDATE RDB$PROCEDURE_PARAMETERS SET RDB$DESCRIPTION = \r\n" + d +
               "\r\nWHERE RDB$PROCEDURE_NAME = " + SqlLiteral(column.ParentName) +
               " AND RDB$PARAMETER_NAME = " + SqlLiteral(column.Name);
      case TUpdateDescriptionType::udDescribe:
        return "DESCRIBE PARAMETER " + f + " PROCEDURE " + parent_name + "\r\n" + d;
      case TUpdateDescriptionType::udComment:
        return std::string("COMMENT ON ") + (routine.IsFunction ? "FUNCTION PARAMETER " : "PARAMETER ") +
               PackagePrefix(*parent) + parent_name + "." + f + " IS\r\n" + d;
    }
    return {};
  }
  // A parent that is neither a routine nor a relation has no statement form in any mode, so the
  // description is kept as a comment.
  if (!parent->IsRelation()) {
    return column.Ddl().MakeComment(column.Description);
  }
  switch (mode) {
    case TUpdateDescriptionType::udSysTables:
      return "UPDATE RDB$RELATION_FIELDS SET RDB$DESCRIPTION = \r\n" + d +
             "\r\nWHERE RDB$RELATION_NAME = " + SqlLiteral(column.ParentName) +
             " AND RDB$FIELD_NAME = " + SqlLiteral(column.Name);
    case TUpdateDescriptionType::udDescribe:
      return "DESCRIBE FIELD " + f + (parent->IsView() ? " VIEW " : " TABLE ") + parent_name + "\r\n" + d;
    case TUpdateDescriptionType::udComment:
      return "COMMENT ON COLUMN " + parent_name + "." + f + " IS\r\n" + d;
  }
  return {};
}

}  // namespace

std::string DescriptionStatement(const TDbObj& object) {
  TUpdateDescriptionType mode = object.GetUpdateDescriptionMode();
  // This has to come before the dispatch, since neither ColumnStatement nor RoutineStatement looks
  // at the server version.
  if (mode == TUpdateDescriptionType::udSysTables && IsFirebird3Up(object.GetServerVersion())) {
    mode = TUpdateDescriptionType::udComment;
  }
  // Fields and routines must branch off before FormOf, which has no row for them and would give
  // them the empty form.
  if (object.Kind == ObjKind::Field) {
    return ColumnStatement(static_cast<const TFldData&>(object), mode);
  }
  if (IsRoutine(&object)) {
    return RoutineStatement(static_cast<const TPrcData&>(object), mode);
  }
  const Form form = FormOf(object);
  const std::string d = SqlLiteral(object.Description);
  const std::string f = object.Ddl().GetFormattedName();
  switch (mode) {
    case TUpdateDescriptionType::udSysTables:
      // Only this mode falls back on a comment for a kind without a form; the other two return an
      // empty string, which a caller must expect.
      if (form.sys_table == nullptr) {
        return object.Ddl().MakeComment(object.Description);
      }
      return std::string("UPDATE ") + form.sys_table + " SET RDB$DESCRIPTION = \r\n" + d + "\r\nWHERE " +
             form.name_column + " = " + SqlLiteral(object.Name);
    case TUpdateDescriptionType::udDescribe:
      if (form.describe == nullptr) {
        return {};
      }
      return std::string("DESCRIBE ") + form.describe + " " + f + "\r\n" + d;
    case TUpdateDescriptionType::udComment:
      if (form.comment == nullptr) {
        return {};
      }
      // COMMENT ON DATABASE takes no name, as it means the connected database, so the general form
      // below would not be valid SQL for it.
      if (object.Kind == ObjKind::Database) {
        return "COMMENT ON DATABASE IS\r\n" + d;
      }
      return std::string("COMMENT ON ") + form.comment + " " + f + " IS\r\n" + d;
  }
  return {};
}

}  // namespace dbc

namespace dbc {
namespace {

// Names in extracted descriptions follow the style's rule; no object stands behind them here.
std::string StyledName(const DdlStyle& style, const std::string& name) {
  // Without a rule the name goes out exactly as given, unlike DdlStyle::Name, which falls back on
  // the object's own formatting.
  return style.name ? style.name(name) : name;
}

}  // namespace

std::string ExtractedObjectDescription(const DescribedObject& object, const std::string& text,
                                       TUpdateDescriptionType mode, const DdlStyle& style) {
  const std::string literal = SqlLiteral(text);
  switch (mode) {
    case TUpdateDescriptionType::udComment:
      return "COMMENT ON " + object.word + " " + StyledName(style, object.name) + " IS\r\n" + literal;
    // The table and column names are inserted as they are, so the caller must fill them for this
    // mode. The object's name is a key value here and goes through SqlLiteral, not through the
    // style's name rule.
    case TUpdateDescriptionType::udSysTables:
      return "UPDATE " + object.table + "\r\nSET RDB$DESCRIPTION = " + literal + "\r\nWHERE (" +
             object.column + " = " + SqlLiteral(object.name) + ")";
    // DESCRIBE is built after the switch, so the function returns a statement on every path.
    case TUpdateDescriptionType::udDescribe:
      break;
  }
  // The script engine's DESCRIBE knows external functions as FUNCTION.
  const std::string word = object.word == "EXTERNAL FUNCTION" ? "FUNCTION" : object.word;
  return "DESCRIBE " + word + " " + StyledName(style, object.name) + "\r\n" + literal;
}

std::string ExtractedColumnDescription(const std::string& relation, const std::string& column, bool view,
                                       const std::string& text, TUpdateDescriptionType mode,
                                       const DdlStyle& style) {
  const std::string literal = SqlLiteral(text);
  switch (mode) {
    // A view gets a blank after IS and a table does not. The SQL means the same, but a textual
    // comparison of scripts sees the difference.
    case TUpdateDescriptionType::udComment:
      return "COMMENT ON COLUMN " + StyledName(style, relation) + "." + StyledName(style, column) +
             (view ? " IS " : " IS") + "\r\n" + literal;
    case TUpdateDescriptionType::udSysTables:
      return "UPDATE RDB$RELATION_FIELDS\r\nSET RDB$DESCRIPTION = " + literal +
             "\r\nWHERE (RDB$RELATION_NAME = " + SqlLiteral(relation) +
             ") AND (RDB$FIELD_NAME = " + SqlLiteral(column) + ")";
    case TUpdateDescriptionType::udDescribe:
      break;
  }
  return "DESCRIBE FIELD " + StyledName(style, column) + (view ? " VIEW " : " TABLE ") +
         StyledName(style, relation) + "\r\n" + literal;
}

std::string ExtractedParameterDescription(const DescribedParameter& parameter, const std::string& text,
                                          TUpdateDescriptionType mode, const DdlStyle& style) {
  const std::string literal = SqlLiteral(text);
  const std::string word = parameter.function ? "FUNCTION" : "PROCEDURE";
  // A packaged parameter takes this branch whatever the mode, because the two forms below name
  // only the routine and the parameter and have no place for a package.
  if (mode == TUpdateDescriptionType::udComment || !parameter.package.empty()) {
    // With names left as given, parameter A of function F in package PKG becomes COMMENT ON
    // FUNCTION PARAMETER PKG.F.A when typed_comment is set, and COMMENT ON PARAMETER PKG.F.A when
    // it is not.
    return "COMMENT ON " + (parameter.typed_comment ? word + " " : std::string()) + "PARAMETER " +
           (parameter.package.empty() ? "" : StyledName(style, parameter.package) + ".") +
           StyledName(style, parameter.routine) + "." + StyledName(style, parameter.name) + " IS \r\n" +
           literal;
  }
  if (mode == TUpdateDescriptionType::udSysTables) {
    // Function arguments have their own system table with its own key columns. The three choices
    // on parameter.function must stay in step, or the WHERE clause names columns the table does
    // not have.
    return std::string(parameter.function ? "UPDATE RDB$FUNCTION_ARGUMENTS\r\nSET RDB$DESCRIPTION = "
                                          : "UPDATE RDB$PROCEDURE_PARAMETERS\r\nSET RDB$DESCRIPTION = ") +
           literal +
           (parameter.function ? "\r\nWHERE (RDB$FUNCTION_NAME = " : "\r\nWHERE (RDB$PROCEDURE_NAME = ") +
           SqlLiteral(parameter.routine) +
           (parameter.function ? ") AND (RDB$ARGUMENT_NAME = " : ") AND (RDB$PARAMETER_NAME = ") +
           SqlLiteral(parameter.name) + ")";
  }
  return "DESCRIBE PARAMETER " + StyledName(style, parameter.name) + " " + word + " " +
         StyledName(style, parameter.routine) + "\r\n" + literal;
}

// There is no mode parameter, since the result is COMMENT ON in every case; the caller need not
// check for a package-aware form.
std::string ExtractedPackageRoutineDescription(const std::string& package, const std::string& routine,
                                               bool function, const std::string& text,
                                               const DdlStyle& style) {
  return std::string("COMMENT ON ") + (function ? "FUNCTION" : "PROCEDURE") + " " +
         StyledName(style, package) + "." + StyledName(style, routine) + " IS \r\n" + SqlLiteral(text);
}

}  // namespace dbc
