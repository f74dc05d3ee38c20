// GRANT: the privileges of objects read before.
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
#include "fb/object_types.h"

namespace dbc {
namespace {

// The code is an int, wide enough for the privilege letters and object types as well as a fallback
// such as -1 that no row uses.
struct NamedCode {
  std::string_view word;
  int code;
};

constexpr NamedCode kPrivilegeLetters[] = {{"SELECT", 'S'}, {"INSERT", 'I'},     {"UPDATE", 'U'},
                                           {"DELETE", 'D'}, {"REFERENCES", 'R'}, {"EXECUTE", 'X'}};
using T = fb::ObjectType;
constexpr NamedCode kObjectWords[] = {
    {"TABLE", fb::Code(T::kRelation)},      {"VIEW", fb::Code(T::kView)},
    {"TRIGGER", fb::Code(T::kTrigger)},     {"PROCEDURE", fb::Code(T::kProcedure)},
    {"EXCEPTION", fb::Code(T::kException)}, {"SEQUENCE", fb::Code(T::kGenerator)},
    {"GENERATOR", fb::Code(T::kGenerator)}, {"FUNCTION", fb::Code(T::kFunction)},
    {"PACKAGE", fb::Code(T::kPackage)}};
// Classes for the right to create, alter or drop, with codes of their own: TABLE is kTables here
// but kRelation in the list of words after ON.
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
// Stays as the object type when the statement gives no type word and the name cannot be resolved.
constexpr int kUnknownType = 255;

}  // namespace

// Collects letters, columns, object and grantees first, and files privileges only after the whole
// statement is read, one for each pairing of grantee and letter. "GRANT SELECT, UPDATE (A) ON T TO
// U" gives the letters SU and the column A, hence an S privilege on T as a whole and a U privilege
// on column A.
void TIbParser::GrantStatement::Read() {
  Next();
  std::string letters;
  std::vector<std::string> columns;
  std::string object;
  int object_type = kUnknownType;
  // Only looks at the current word and does not move the cursor; the caller steps over it after a
  // match.
  const auto code_of = [this](const auto& table, int fallback) {
    for (const NamedCode& entry : table) {
      if (IsWord(entry.word)) {
        return entry.code;
      }
    }
    return fallback;
  };
  const auto read_object = [&]() {
    ExpectWord("ON");
    Next();
    const int word_type = code_of(kObjectWords, -1);
    if (word_type >= 0) {
      object_type = word_type;
      Next();
    }
    object = ReadName();
    if (word_type < 0 && objects_ != nullptr) {
      // The server files privileges on views under the relation type, as for tables.
      if (objects_->FindTable(object) != nullptr || objects_->FindView(object) != nullptr) {
        object_type = fb::Code(T::kRelation);
      } else if (object.starts_with("RDB$") && letters.find('S') != std::string::npos) {
        // System tables may be absent from the container, so a SELECT right on an RDB$ name is
        // enough to take it for a table. This needs letters to be filled before read_object runs.
        object_type = fb::Code(T::kRelation);
      }
    }
  };
  if (IsWord("USAGE")) {
    letters = "G";
    Next();
    read_object();
  } else if (IsWord("CREATE") || IsWord("ALTER") || IsWord("DROP")) {
    letters = IsWord("CREATE") ? "C" : IsWord("ALTER") ? "L" : "O";
    Next();
    if (IsWord("ANY")) {
      Next();
    }
    // Such a right covers a whole class, so object stays empty and the type alone says what it
    // applies to.
    object_type = code_of(kDdlClasses, 0);
    Next();
    if (object_type == fb::Code(T::kCharsets)) {
      Next();  // CHARACTER SET
    }
  } else if (code_of(kPrivilegeLetters, 0) != 0 || IsWord("ALL")) {
    while (!AtStatementEnd() && !IsWord("ON")) {
      if (IsWord("ALL")) {
        // ALL stands for the five table rights; EXECUTE is not among them.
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
    // Any name can be a role, so this branch has to come after the tests for privilege words.
    // "GRANT R TO U" files the letter M with R as the object.
    letters = "M";
    object_type = fb::Code(T::kRole);
  }
  ExpectWord("TO");
  Next();
  std::vector<std::pair<std::string, int>> grantees;
  while (!AtStatementEnd() && !IsWord("WITH") && !IsWord("GRANTED")) {
    int grantee_type = code_of(kGranteeWords, -1);
    if (grantee_type >= 0) {
      Next();
    }
    const std::string grantee = ReadName();
    if (grantee_type < 0) {
      // A name without a type word counts as a role only if the container already holds that role,
      // so CREATE ROLE has to come before the grant. Otherwise, or with no container, it is a
      // user.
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
    if (IsWord("GRANT") || IsWord("ADMIN")) {
      // Both forms set the same flag. The word OPTION and a GRANTED BY clause are passed over by
      // SkipToTerminator.
      grant_option = true;
    } else {
      Error("Must be: with GRANT/ADMIN option");
    }
  }
  SkipToTerminator();
  Statement(TStatementKind::Statement, 0, 22, object);
  // Such objects only lose their privileges in the container; the statement itself has already
  // gone to the owner.
  const bool internal = IgnoreQVS() && object.starts_with("QVS$");
  if (objects_ != nullptr && !internal) {
    for (const auto& [grantee, grantee_type] : grantees) {
      for (const char letter : letters) {
        const std::string code(1, letter);
        // Only UPDATE and REFERENCES are filed by column. The other letters apply to the whole
        // object even when the statement lists columns.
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

}  // namespace dbc
