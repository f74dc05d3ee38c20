// COMMENT ON and DESCRIBE: the descriptions of objects read before.
#include "base/text/ascii_case.h"
#include "dbcomparer/model/domain.h"
#include "dbcomparer/model/exception.h"
#include "dbcomparer/model/external_function.h"
#include "dbcomparer/model/generator.h"
#include "dbcomparer/model/index.h"
#include "dbcomparer/model/package.h"
#include "dbcomparer/model/role.h"
#include "dbcomparer/model/table.h"
#include "dbcomparer/model/trigger.h"
#include "dbcomparer/model/view.h"
#include "dbcomparer/parser/clause_readers.h"

namespace dbc {
namespace {

// Attaches descriptions from COMMENT ON and DESCRIBE to objects already in the container and
// records a description statement for each. Both readers reduce the statement to a form word, a
// target name and a text. FindTarget maps form and name to the object, and a table of NamedCode
// gives the type code for the statement. The object may be missing, and then only the statement is
// made. A form word that is not known is reported, and the reader stops at the terminator without
// a statement.
struct NamedCode {
  std::string_view word;
  int code;
};

// A routine of a package: a procedure and a function may share a name there.
TPrcData* FindPackageRoutine(const TObjs& objects, const std::string& package, const std::string& name,
                             bool function) {
  const TPkgData* const owner = objects.FindPackage(package);
  if (owner == nullptr) {
    return nullptr;
  }
  for (const auto& routine : owner->Routines) {
    if (routine->Name == name && routine->IsFunction == function) {
      return routine.get();
    }
  }
  return nullptr;
}

// A null routine gives null, so the result of a failed routine lookup can be passed straight in.
// Input parameters are searched first and win over an output parameter of the same name.
TFldData* FindParameter(const TPrcData* routine, const std::string& name) {
  if (routine == nullptr) {
    return nullptr;
  }
  for (const auto* params : {&routine->InputParams, &routine->OutputParams}) {
    for (const auto& param : *params) {
      if (param->Name == name) {
        return param.get();
      }
    }
  }
  return nullptr;
}

}  // namespace

// The form must be spelled as ReadComment builds it, in upper case with one space, such as
// "EXTERNAL FUNCTION". Null means no container, no such object or an unknown form.
TDbObj* TIbParser::CommentStatement::FindTarget(const std::string& form, const Target& target) {
  if (objects_ == nullptr) {
    return nullptr;
  }
  const std::string& name = target.name;
  const std::string& part = target.part;
  if (!target.package.empty()) {
    // A package name comes only with the routine and parameter forms. A bare PARAMETER does not
    // start with FUNCTION, so PK.P.X is then looked up in the procedure P.
    const bool function = form.starts_with("FUNCTION");
    TPrcData* const routine = FindPackageRoutine(*objects_, target.package, name, function);
    if (form.ends_with("PARAMETER")) {
      return FindParameter(routine, part);
    }
    return routine;
  }
  if (form == "DOMAIN")
    return objects_->FindDomain(name);
  if (form == "ROLE")
    return objects_->FindRole(name);
  if (form == "SEQUENCE" || form == "GENERATOR")
    return objects_->FindGenerator(name);
  if (form == "PACKAGE")
    return objects_->FindPackage(name);
  if (form == "EXCEPTION")
    return objects_->FindException(name);
  if (form == "EXTERNAL FUNCTION")
    return objects_->FindUDF(name);
  if (form == "INDEX")
    return objects_->FindIndex(name);
  if (form == "PROCEDURE")
    return objects_->FindProcedure(name);
  if (form == "FUNCTION")
    return objects_->FindFunction(name);
  if (form == "TABLE")
    return objects_->FindTable(name);
  if (form == "TRIGGER")
    return objects_->FindTrigger(name);
  if (form == "VIEW")
    return objects_->FindView(name);
  if (form == "COLUMN") {
    // The statement does not say whether the owner is a table or a view, so a table's column is
    // tried first and a view's second.
    if (TFldData* const column = objects_->FindTableColumn(name, part)) {
      return column;
    }
    return objects_->FindViewColumn(name, part);
  }
  // PARAMETER without a routine word means a procedure's parameter.
  if (form == "PARAMETER" || form == "PROCEDURE PARAMETER") {
    return objects_->FindProcedureParameter(name, part);
  }
  if (form == "FUNCTION PARAMETER")
    return objects_->FindFunctionParameter(name, part);
  return nullptr;
}

void TIbParser::CommentStatement::ReadComment() {
  Next();
  ExpectWord("ON");
  Next();
  // Kept before the cursor moves on: this word becomes the key for FindTarget and for the type
  // codes below.
  std::string form = base::AsciiUpper(Token().Raw);
  static constexpr std::string_view kForms[] = {
      "DOMAIN",    "ROLE",     "SEQUENCE", "GENERATOR", "PACKAGE", "EXCEPTION", "EXTERNAL", "INDEX",
      "PROCEDURE", "FUNCTION", "TABLE",    "TRIGGER",   "VIEW",    "COLUMN",    "PARAMETER"};
  bool known = false;
  for (const std::string_view word : kForms) {
    known = known || IsWord(word);
  }
  if (!known) {
    Error("Unknown COMMENT statement");
    return SkipToTerminator();
  }
  Next();
  if (form == "EXTERNAL") {
    // FindTarget and kCommentTypes know this form by both words; the second one is passed without
    // being compared.
    form += " FUNCTION";
    Next();
  } else if ((form == "PROCEDURE" || form == "FUNCTION") && IsWord("PARAMETER")) {
    form += " PARAMETER";
    Next();
  }
  std::vector<std::string> names = {ReadName()};
  // Three parts at most: a fourth is left unread, and the check for IS then reports its dot.
  while (Kind() == tok::kDot && names.size() < 3) {
    Next();
    names.push_back(ReadName());
  }
  // A routine and its parameters may be qualified by their package: PK.F, PK.P.X.
  const bool routine = form == "PROCEDURE" || form == "FUNCTION";
  const bool parameter = form.ends_with("PARAMETER");
  // One name alone is the object itself. COLUMN T.C gives name T and part C. A count that does not
  // fit the form, as in TABLE A.B, is reported, and reading goes on with the first name, A.
  Target target{{}, names[0], {}};
  if (names.size() == 2 && routine) {
    target = {names[0], names[1], {}};
  } else if (names.size() == 2 && (parameter || form == "COLUMN")) {
    target.part = names[1];
  } else if (names.size() == 3 && parameter) {
    target = {names[0], names[1], names[2]};
  } else if (names.size() > 1) {
    Error("Invalid object name in COMMENT statement");
  }
  const std::string& name = target.name;
  const std::string& part = target.part;
  ExpectWord("IS");
  Next();
  std::string text;
  if (Kind() == tok::kString) {
    text = Token().Literal;
  } else if (!IsWord("NULL")) {
    Error("Invalid comment text");
  }
  Next();
  if (TDbObj* const object = FindTarget(form, target)) {
    object->SetDescription(text);
  }
  static constexpr NamedCode kCommentTypes[] = {{"DOMAIN", 7},    {"EXCEPTION", 5}, {"EXTERNAL FUNCTION", 4},
                                                {"SEQUENCE", 9},  {"GENERATOR", 9}, {"INDEX", 6},
                                                {"PROCEDURE", 2}, {"ROLE", 21},     {"TABLE", 1},
                                                {"TRIGGER", 3},   {"VIEW", 8},      {"PACKAGE", 25},
                                                {"FUNCTION", 28}, {"COLUMN", 11}};
  // The parameter forms are not in the table, which is compared by the whole form: "FUNCTION
  // PARAMETER" does not match "FUNCTION" and keeps 12.
  std::uint8_t type = form.ends_with("PARAMETER") ? 12 : 0;
  for (const NamedCode& entry : kCommentTypes) {
    if (entry.word == form) {
      type = static_cast<std::uint8_t>(entry.code);
    }
  }
  const bool has_parent = !part.empty();
  SkipToTerminator();
  // The innermost name is the statement's name and the one around it the parent: T.C gives C with
  // parent T, and the function PK.F gives F with parent PK.
  Statement(TStatementKind::Description, 11, type, has_parent ? part : name,
            has_parent ? name : target.package, text);
  ConsumeTerminator();
}

// Here the member comes before its owner, as in FIELD C TABLE T, and the text follows the names
// without IS.
void TIbParser::CommentStatement::ReadDescribe() {
  Next();
  // FUNCTION stands for an external function here, with code 4; in COMMENT ON a plain FUNCTION has
  // code 28.
  static constexpr NamedCode kDescribeForms[] = {{"DOMAIN", 7},    {"EXCEPTION", 5}, {"FUNCTION", 4},
                                                 {"GENERATOR", 9}, {"SEQUENCE", 9},  {"INDEX", 6},
                                                 {"PROCEDURE", 2}, {"ROLE", 21},     {"TABLE", 1},
                                                 {"TRIGGER", 3},   {"VIEW", 8},      {"PACKAGE", 25}};
  std::uint8_t type = 0;
  std::string name;
  std::string parent;
  TDbObj* target = nullptr;
  if (IsWord("PARAMETER") || IsWord("FIELD")) {
    const bool parameter = IsWord("PARAMETER");
    Next();
    name = ReadName();
    // Tested before Next passes the word, as it decides below whether the column is looked up in a
    // view or a table.
    const bool view = IsWord("VIEW");
    Next();  // PROCEDURE, TABLE or VIEW
    parent = ReadName();
    // The same codes that ReadComment gives to a parameter and a column.
    type = parameter ? 12 : 11;
    if (objects_ != nullptr) {
      target = parameter ? static_cast<TDbObj*>(objects_->FindProcedureParameter(parent, name))
               : view    ? objects_->FindViewColumn(parent, name)
                         : objects_->FindTableColumn(parent, name);
    }
  } else {
    std::string form;
    for (const NamedCode& entry : kDescribeForms) {
      if (IsWord(entry.word)) {
        type = static_cast<std::uint8_t>(entry.code);
        form = entry.word;
      }
    }
    // No form has the code 0, so it marks a word that matched none.
    if (type == 0) {
      Error("Unknown DESCRIBE statement.");
      return SkipToTerminator();
    }
    Next();
    name = ReadName();
    // FUNCTION is renamed because FindTarget would otherwise search the ordinary functions.
    target = FindTarget(form == "FUNCTION" ? "EXTERNAL FUNCTION" : form, {{}, name, {}});
  }
  std::string text;
  if (Expect(tok::kString)) {
    text = Token().Literal;
    Next();
  }
  if (target != nullptr) {
    target->SetDescription(text);
  }
  SkipToTerminator();
  Statement(TStatementKind::Description, 11, type, name, parent, text);
  ConsumeTerminator();
}

}  // namespace dbc
