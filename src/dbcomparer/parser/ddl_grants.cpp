// GRANT, DESCRIBE and COMMENT ON: privileges and descriptions of objects read before.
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
#include "dbcomparer/parser/ddl_parser.h"
#include "fb/object_types.h"

namespace dbc {
namespace {

// Reads GRANT, COMMENT ON and DESCRIBE statements and applies them to the model held in objects_.
// A statement is first read into local variables, with word tables turning keywords into numeric
// codes; the parser then skips to the terminator, reports through Statement and consumes the
// terminator. ParseGrant expands its statement into one privilege entry per grantee and letter, or
// per column where columns count. The two description statements share FindCommentTarget and set
// the text on the object it returns. With no objects_ the statements are still parsed and
// reported, but nothing is stored.
struct NamedCode {
  std::string_view word;
  // What it means depends on the table: a privilege letter, an fb::ObjectType code or the object
  // number passed to Statement.
  int code;
};

// ALL is missing because it stands for several letters. No code is 0, so 0 can serve as the "not
// found" answer.
constexpr NamedCode kPrivilegeLetters[] = {{"SELECT", 'S'}, {"INSERT", 'I'},     {"UPDATE", 'U'},
                                           {"DELETE", 'D'}, {"REFERENCES", 'R'}, {"EXECUTE", 'X'}};
using T = fb::ObjectType;
constexpr NamedCode kObjectWords[] = {
    {"TABLE", fb::Code(T::kRelation)},      {"VIEW", fb::Code(T::kView)},
    {"TRIGGER", fb::Code(T::kTrigger)},     {"PROCEDURE", fb::Code(T::kProcedure)},
    {"EXCEPTION", fb::Code(T::kException)}, {"SEQUENCE", fb::Code(T::kGenerator)},
    {"GENERATOR", fb::Code(T::kGenerator)}, {"FUNCTION", fb::Code(T::kFunction)},
    {"PACKAGE", fb::Code(T::kPackage)}};
// Separate from kObjectWords because a right to create, alter or drop applies to a whole class of
// objects, which has its own type code.
constexpr NamedCode kDdlClasses[] = {
    {"CHARACTER", fb::Code(T::kCharsets)},   {"DATABASE", fb::Code(T::kDatabase)},
    {"DOMAIN", fb::Code(T::kDomains)},       {"EXCEPTION", fb::Code(T::kExceptions)},
    {"FILTER", fb::Code(T::kFilters)},       {"FUNCTION", fb::Code(T::kFunctions)},
    {"PROCEDURE", fb::Code(T::kProcedures)}, {"TABLE", fb::Code(T::kTables)},
    {"VIEW", fb::Code(T::kViews)},           {"GENERATOR", fb::Code(T::kGenerators)},
    {"SEQUENCE", fb::Code(T::kGenerators)},  {"COLLATION", fb::Code(T::kCollations)},
    {"PACKAGE", fb::Code(T::kPackages)},     {"ROLE", fb::Code(T::kRoles)}};
constexpr NamedCode kGranteeWords[] = {
    {"FUNCTION", fb::Code(T::kFunction)}, {"PROCEDURE", fb::Code(T::kProcedure)},
    {"ROLE", fb::Code(T::kRole)},         {"TRIGGER", fb::Code(T::kTrigger)},
    {"USER", fb::Code(T::kUser)},         {"VIEW", fb::Code(T::kView)},
    {"PACKAGE", fb::Code(T::kPackage)}};
// Stays in place when the statement names no object kind and the lookup in objects_ doesn't settle
// it.
constexpr int kUnknownType = 255;

}  // namespace

// The first word after GRANT selects one of four forms: USAGE, a DDL right, a list of privileges
// or a role. All of them fill letters, object and object_type, and the part from TO onwards is
// common.
void TIbParser::ParseGrant() {
  Next();
  std::string letters;
  std::vector<std::string> columns;
  std::string object;
  int object_type = kUnknownType;
  // Tests the current token without consuming it, so the caller steps on after a match. The
  // fallback must be a value that the table doesn't contain.
  const auto code_of = [this](const auto& table, int fallback) {
    for (const NamedCode& entry : table) {
      if (IsWord(entry.word)) {
        return entry.code;
      }
    }
    return fallback;
  };
  // Call it only after letters is filled, because the rule for RDB$ names below looks for 'S' in
  // it.
  const auto read_object = [&]() {
    ExpectWord("ON");
    Next();
    const int word_type = code_of(kObjectWords, -1);
    if (word_type >= 0) {
      object_type = word_type;
      Next();
    }
    object = ReadName();
    // An explicit word such as PROCEDURE decides the type alone. Without one, the object must
    // already have been read to be recognised as a table or view.
    if (word_type < 0 && objects_ != nullptr) {
      // The server files privileges on views under the relation type, as for tables.
      if (objects_->FindTable(object) != nullptr || objects_->FindView(object) != nullptr) {
        object_type = fb::Code(T::kRelation);
      } else if (object.starts_with("RDB$") && letters.find('S') != std::string::npos) {
        object_type = fb::Code(T::kRelation);
      }
    }
  };
  if (IsWord("USAGE")) {
    letters = "G";
    Next();
    read_object();
  } else if (IsWord("CREATE") || IsWord("ALTER") || IsWord("DROP")) {
    // Chosen before Next, while the verb is still the current token.
    letters = IsWord("CREATE") ? "C" : IsWord("ALTER") ? "L" : "O";
    Next();
    if (IsWord("ANY")) {
      Next();
    }
    // A DDL right names a class and no single object, so object stays empty in the report and in
    // the stored entries.
    object_type = code_of(kDdlClasses, 0);
    Next();
    if (object_type == fb::Code(T::kCharsets)) {
      Next();  // CHARACTER SET
    }
  } else if (code_of(kPrivilegeLetters, 0) != 0 || IsWord("ALL")) {
    while (!AtStatementEnd() && !IsWord("ON")) {
      if (IsWord("ALL")) {
        // ALL becomes five separate privileges and does not include EXECUTE.
        letters += "SIUDR";
        Next();
        if (IsWord("PRIVILEGES")) {
          Next();
        }
      } else if (const int letter = code_of(kPrivilegeLetters, 0); letter != 0) {
        letters += static_cast<char>(letter);
        Next();
        if (Kind() == tok::kOpenParen) {
          for (const std::string& column : ParseNameList()) {
            columns.push_back(column);
          }
        }
      } else {
        // Expect reports the stray token and Next steps over it; without that step the loop would
        // stay on the same token for ever.
        Expect(tok::kIdent);
        Next();
      }
      if (Kind() == tok::kComma) {
        Next();
      }
    }
    read_object();
  } else {
    // A role granted to its members.
    object = ReadName();
    letters = "M";
    object_type = fb::Code(T::kRole);
  }
  ExpectWord("TO");
  Next();
  std::vector<std::pair<std::string, int>> grantees;
  // The list also ends at WITH and GRANTED, so these words aren't taken for grantee names.
  while (!AtStatementEnd() && !IsWord("WITH") && !IsWord("GRANTED")) {
    int grantee_type = code_of(kGranteeWords, -1);
    if (grantee_type >= 0) {
      Next();
    }
    const std::string grantee = ReadName();
    // A grantee with no kind word counts as a role only if that role is already in the model,
    // otherwise as a user. The role therefore has to be read before the grant.
    if (grantee_type < 0) {
      grantee_type = objects_ != nullptr && objects_->FindRole(grantee) != nullptr ? fb::Code(T::kRole)
                                                                                   : fb::Code(T::kUser);
    }
    grantees.emplace_back(grantee, grantee_type);
    if (Kind() != tok::kComma) {
      break;
    }
    Next();
  }
  bool grant_option = false;
  if (IsWord("WITH")) {
    Next();
    // GRANT OPTION and ADMIN OPTION set the same flag, which applies to every entry of the
    // statement. The rest of the clause is skipped below.
    if (IsWord("GRANT") || IsWord("ADMIN")) {
      grant_option = true;
    } else {
      Error("Must be: with GRANT/ADMIN option");
    }
  }
  SkipToTerminator();
  Statement(TStatementKind::Statement, 0, 22, object);
  // Privileges on QVS$ objects are left out of the model when IgnoreQVS is on, though the
  // statement itself has been reported.
  const bool internal = IgnoreQVS() && object.starts_with("QVS$");
  if (objects_ != nullptr && !internal) {
    for (const auto& [grantee, grantee_type] : grantees) {
      for (const char letter : letters) {
        const std::string code(1, letter);
        // Columns matter only for UPDATE and REFERENCES. SELECT, UPDATE (A, B) gives each grantee
        // three entries: S with no column, U for A and U for B.
        if (columns.empty() || (letter != 'U' && letter != 'R')) {
          objects_->Privileges.AddPrivilege(grantee, "", object_type, grantee_type, grant_option, code, "",
                                            object);
        } else {
          for (const std::string& column : columns) {
            objects_->Privileges.AddPrivilege(grantee, "", object_type, grantee_type, grant_option, code,
                                              column, object);
          }
        }
      }
    }
  }
  ConsumeTerminator();
}

// The form is the upper-case wording built by the callers, and part is used only for columns and
// parameters. The result is a borrowed pointer, or null for an unknown form or when there is no
// model.
TDbObj* TIbParser::FindCommentTarget(const std::string& form, const std::string& name,
                                     const std::string& part) {
  if (objects_ == nullptr) {
    return nullptr;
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
  // The statement doesn't say whether the owner is a table or a view, so tables are searched first
  // and views second.
  if (form == "COLUMN") {
    if (TFldData* const column = objects_->FindTableColumn(name, part)) {
      return column;
    }
    return objects_->FindViewColumn(name, part);
  }
  // A bare PARAMETER is taken to be a procedure's; a function's parameter needs the longer form.
  if (form == "PARAMETER" || form == "PROCEDURE PARAMETER") {
    return objects_->FindProcedureParameter(name, part);
  }
  if (form == "FUNCTION PARAMETER")
    return objects_->FindFunctionParameter(name, part);
  return nullptr;
}

void TIbParser::ParseComment() {
  Next();
  ExpectWord("ON");
  Next();
  // Kept before the token is consumed, because the word later selects the target and the type
  // number.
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
  // The form may take two words, and they are joined so that EXTERNAL FUNCTION and FUNCTION lead
  // to different lookups and numbers.
  if (form == "EXTERNAL") {
    form += " FUNCTION";
    Next();
  } else if ((form == "PROCEDURE" || form == "FUNCTION") && IsWord("PARAMETER")) {
    form += " PARAMETER";
    Next();
  }
  // The suffix test covers PARAMETER, PROCEDURE PARAMETER and FUNCTION PARAMETER alike.
  const bool dotted = form == "COLUMN" || form.ends_with("PARAMETER");
  const std::string name = ReadName();
  std::string part;
  if (dotted && Kind() == tok::kDot) {
    Next();
    part = ReadName();
    if (Kind() == tok::kDot) {
      Next();
      ReadName();  // a third part names no object
      part.clear();
    }
  }
  ExpectWord("IS");
  Next();
  std::string text;
  if (Kind() == tok::kString) {
    text = Token().Literal;
  } else if (!IsWord("NULL")) {
    Error("Invalid comment text");
  }
  Next();
  // An unknown object is no error here: its description is not set, but the statement is still
  // reported.
  if (TDbObj* const target = FindCommentTarget(form, name, part)) {
    target->SetDescription(text);
  }
  static constexpr NamedCode kCommentTypes[] = {{"DOMAIN", 7},    {"EXCEPTION", 5}, {"EXTERNAL FUNCTION", 4},
                                                {"SEQUENCE", 9},  {"GENERATOR", 9}, {"INDEX", 6},
                                                {"PROCEDURE", 2}, {"ROLE", 21},     {"TABLE", 1},
                                                {"TRIGGER", 3},   {"VIEW", 8},      {"PACKAGE", 25},
                                                {"FUNCTION", 28}, {"COLUMN", 11}};
  // No entry of kCommentTypes matches a parameter form, so the 12 survives the loop.
  std::uint8_t type = form.ends_with("PARAMETER") ? 12 : 0;
  for (const NamedCode& entry : kCommentTypes) {
    if (entry.word == form) {
      type = static_cast<std::uint8_t>(entry.code);
    }
  }
  const bool has_parent = !part.empty();
  SkipToTerminator();
  // For a dotted name the last part is the object and the first its parent: COLUMN T.C is reported
  // as C with parent T.
  Statement(TStatementKind::Description, 11, type, has_parent ? part : name,
            has_parent ? name : std::string(), text);
  ConsumeTerminator();
}

void TIbParser::ParseDescribe() {
  Next();
  static constexpr NamedCode kDescribeForms[] = {
      {"DOMAIN", 7},    {"EXCEPTION", 5}, {"FUNCTION", 4}, {"GENERATOR", 9}, {"SEQUENCE", 9}, {"INDEX", 6},
      {"PROCEDURE", 2}, {"ROLE", 21},     {"TABLE", 1},    {"TRIGGER", 3},   {"VIEW", 8}};
  std::uint8_t type = 0;
  std::string name;
  std::string parent;
  TDbObj* target = nullptr;
  if (IsWord("PARAMETER") || IsWord("FIELD")) {
    const bool parameter = IsWord("PARAMETER");
    Next();
    name = ReadName();
    // Must be tested before the owner's kind is skipped. Here the member comes first and its owner
    // after it, the reverse of the dotted name in COMMENT ON.
    const bool view = IsWord("VIEW");
    Next();  // PROCEDURE, TABLE or VIEW
    parent = ReadName();
    type = parameter ? 12 : 11;
    if (objects_ != nullptr) {
      // The cast gives both sides of the conditional a common pointer type.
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
    if (type == 0) {
      Error("Unknown DESCRIBE statement.");
      return SkipToTerminator();
    }
    Next();
    name = ReadName();
    // FUNCTION in this statement means an external function, in line with its number 4, so the
    // form is translated for the shared lookup.
    target = FindCommentTarget(form == "FUNCTION" ? "EXTERNAL FUNCTION" : form, name, {});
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
