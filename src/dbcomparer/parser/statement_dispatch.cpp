// The statement loop's dispatch: each statement goes to the reader of its family by its first words.
#include "base/text/ascii_case.h"
#include "dbcomparer/parser/clause_readers.h"

namespace dbc {
namespace {

// Verbs of the statements that define routines, triggers, views and packages.
constexpr std::uint8_t kCreate = 0;
// TriggerStatement::Read tests for this verb by its literal value 1, so the number cannot change
// here alone.
constexpr std::uint8_t kAlter = 1;
constexpr std::uint8_t kCreateOrAlter = 2;
constexpr std::uint8_t kRecreate = 3;

// Pairs the word after DROP with the object type number that ReadDrop passes to SkipStatement.
struct DropKind {
  std::string_view word;
  std::uint8_t type;
};
// GENERATOR and SEQUENCE are two words for one type, 9. No entry may use type 0, because ReadDrop
// takes 0 to mean that no word matched. DROP EXTERNAL FUNCTION has no entry, as it needs two words
// and gets type 4 in ReadDrop itself.
constexpr DropKind kDropKinds[] = {{"DOMAIN", 7},    {"EXCEPTION", 5}, {"INDEX", 6},    {"PROCEDURE", 2},
                                   {"ROLE", 21},     {"TABLE", 1},     {"TRIGGER", 3},  {"VIEW", 8},
                                   {"GENERATOR", 9}, {"SEQUENCE", 9},  {"PACKAGE", 25}, {"FUNCTION", 28}};

}  // namespace

// Expects the first token of a statement to be current and tries the words one after another; each
// match returns, so at most one reader runs per call. Where a reader is called without a Next()
// first, it starts on the matched word itself.
void TIbParser::StatementDispatch::Read() {
  // This also takes up the terminator left by error paths that end in SkipToTerminator without
  // ConsumeTerminator: the next call sees it here as an empty statement.
  if (Kind() == tok::kTerminator) {
    Next();  // an empty statement
    return;
  }
  if (IsWord("CREATE"))
    return ReadCreate();
  if (IsWord("ALTER"))
    return ReadAlter();
  if (IsWord("DROP"))
    return ReadDrop();
  if (IsWord("RECREATE"))
    return ReadRecreate();
  if (IsWord("SET"))
    return SessionStatement(p_).ReadSet();
  if (IsWord("CONNECT"))
    return SessionStatement(p_).ReadConnect(TStatementKind::Connect);
  if (IsWord("RECONNECT")) {
    Next();
    Statement(TStatementKind::ReConnect, 0, 0, {});
    return ConsumeTerminator();
  }
  // Passed over without a Statement call, so no entry is made for it here; REINSERT below is
  // treated the same way.
  if (IsWord("COMMIT")) {
    SkipToTerminator();
    return ConsumeTerminator();
  }
  // All three words are consumed here, so ReadExternalFunction starts on the token after FUNCTION,
  // whereas ReadRoutine is entered with PROCEDURE or FUNCTION still current.
  if (IsWord("DECLARE")) {
    Next();
    if (!ExpectWord("EXTERNAL")) {
      return SkipToTerminator();
    }
    Next();
    if (!ExpectWord("FUNCTION")) {
      return SkipToTerminator();
    }
    Next();
    return RoutineStatement(p_).ReadExternalFunction();
  }
  if (IsWord("GRANT"))
    return GrantStatement(p_).Read();
  // The numbers are the action and then the object type: 3 is a drop and 22 a privilege.
  if (IsWord("REVOKE"))
    return SkipStatement(TStatementKind::Statement, 3, 22, {});
  if (IsWord("DESCRIBE"))
    return CommentStatement(p_).ReadDescribe();
  if (IsWord("COMMENT"))
    return CommentStatement(p_).ReadComment();
  // 12, 13 and 14 are the action codes for insert, update and delete, and must agree with the
  // statement kind passed beside them.
  if (IsWord("INSERT"))
    return SessionStatement(p_).ReadDml(TStatementKind::Insert, 12);
  if (IsWord("UPDATE"))
    return SessionStatement(p_).ReadDml(TStatementKind::Update, 13);
  if (IsWord("DELETE"))
    return SessionStatement(p_).ReadDml(TStatementKind::Delete, 14);
  if (IsWord("SELECT"))
    return SkipStatement(TStatementKind::Select, 0, 0, {});
  if (IsWord("REINSERT")) {
    SkipToTerminator();
    return ConsumeTerminator();
  }
  if (Kind() == tok::kIdent) {
    Error("Unknown statement: " + tok::KindName(tok::kIdent));
  } else {
    Error("Missing/unknown: DDL-statement: " + tok::KindName(Kind()));
  }
  // Steps over one token so that the next call does not meet the same one again. The rest of the
  // unknown statement is then dispatched token by token, and a known verb inside it would start a
  // statement.
  Next();
}

// Moves past CREATE and chooses by the next word, which stays current for the reader unless a
// branch calls Next() itself.
void TIbParser::StatementDispatch::ReadCreate() {
  Next();
  if (IsWord("DOMAIN"))
    return ObjectStatement(p_).ReadDomain();
  if (IsWord("TABLE"))
    return TableStatement(p_).ReadCreate(false);
  if (IsWord("GLOBAL")) {
    // If GLOBAL was read as a word with a kind of its own it is accepted at once; if it came as a
    // plain identifier, the server version has to pass IsFirebird2Up.
    const bool accepted = Kind() != tok::kIdent || IsFirebird2Up(p_.ServerOptions.SQLServerVersion);
    if (!accepted) {
      Error("Unknown CREATE statement.");
      return SkipToTerminator();
    }
    Next();
    if (!IsWord("TEMPORARY")) {
      Error("TEMPORARY expected, but " + base::AsciiUpper(Token().Text) + " found.");
      return SkipToTerminator();
    }
    Next();
    return TableStatement(p_).ReadCreate(true);
  }
  // The sort and uniqueness words stand before INDEX, so the token is left where it is for
  // ReadCreateIndex to see which of them were written.
  if (IsWord("UNIQUE") || IsWord("ASC") || IsWord("ASCENDING") || IsWord("DESC") || IsWord("DESCENDING") ||
      IsWord("INDEX")) {
    return ObjectStatement(p_).ReadCreateIndex();
  }
  if (IsWord("VIEW"))
    return ObjectStatement(p_).ReadView();
  if (IsWord("PROCEDURE"))
    return RoutineStatement(p_).ReadRoutine(false, kCreate);
  if (IsWord("FUNCTION"))
    return RoutineStatement(p_).ReadRoutine(true, kCreate);
  if (IsWord("TRIGGER"))
    return TriggerStatement(p_).Read(kCreate);
  if (IsWord("PACKAGE"))
    return RoutineStatement(p_).ReadPackage(kCreate);
  if (IsWord("EXCEPTION"))
    return ObjectStatement(p_).ReadException(false);
  if (IsWord("GENERATOR") || IsWord("SEQUENCE"))
    return ObjectStatement(p_).ReadGenerator();
  if (IsWord("ROLE"))
    return ObjectStatement(p_).ReadRole();
  if (IsWord("DATABASE")) {
    // CREATE DATABASE reads like CONNECT from here on.
    return SessionStatement(p_).ReadConnect(TStatementKind::CreateDb);
  }
  // Only the name is kept, and it is empty if the next token is not an identifier; the object type
  // is 0.
  if (IsWord("COLLATION")) {
    Next();
    const std::string name = Kind() == tok::kIdent ? Token().Text : std::string();
    return SkipStatement(TStatementKind::Statement, 1, 0, name);
  }
  // Same readers as plain CREATE but with the verb kCreateOrAlter; ReadView takes no verb. An
  // object word not listed here falls out of the block to the error at the end of the method.
  if (IsWord("OR")) {
    Next();
    if (!IsWord("ALTER")) {
      Error("Must be: ALTER");
      return SkipToTerminator();
    }
    Next();
    if (IsWord("PROCEDURE"))
      return RoutineStatement(p_).ReadRoutine(false, kCreateOrAlter);
    if (IsWord("FUNCTION"))
      return RoutineStatement(p_).ReadRoutine(true, kCreateOrAlter);
    if (IsWord("TRIGGER"))
      return TriggerStatement(p_).Read(kCreateOrAlter);
    if (IsWord("VIEW"))
      return ObjectStatement(p_).ReadView();
    if (IsWord("PACKAGE"))
      return RoutineStatement(p_).ReadPackage(kCreateOrAlter);
  }
  Error(Kind() == tok::kIdent ? "Unknown CREATE statement." : "Unknown CREATE-statement");
  SkipToTerminator();
}

void TIbParser::StatementDispatch::ReadAlter() {
  Next();
  if (IsWord("TABLE"))
    return TableStatement(p_).ReadAlter();
  if (IsWord("INDEX"))
    return ObjectStatement(p_).ReadAlterIndex();
  if (IsWord("PROCEDURE"))
    return RoutineStatement(p_).ReadRoutine(false, kAlter);
  if (IsWord("FUNCTION"))
    return RoutineStatement(p_).ReadRoutine(true, kAlter);
  if (IsWord("TRIGGER"))
    return TriggerStatement(p_).Read(kAlter);
  if (IsWord("PACKAGE"))
    return RoutineStatement(p_).ReadPackage(kAlter);
  if (IsWord("VIEW"))
    return ObjectStatement(p_).ReadView();
  if (IsWord("EXCEPTION"))
    return ObjectStatement(p_).ReadException(true);
  if (IsWord("DOMAIN") || IsWord("SEQUENCE") || IsWord("GENERATOR")) {
    // Has to be worked out before Next(), while the object word is still current. DOMAIN gives 7,
    // the other two give 9, as in kDropKinds.
    const std::uint8_t type = IsWord("DOMAIN") ? 7 : 9;
    Next();
    const std::string name = Kind() == tok::kIdent ? Token().Text : std::string();
    return SkipStatement(TStatementKind::Statement, 2, type, name);
  }
  Error(Kind() == tok::kIdent ? "Unknown ALTER-statement." : "Unknown ALTER statement.");
  SkipToTerminator();
}

// Finds the object type first, then the name, and files the statement with action 3.
void TIbParser::StatementDispatch::ReadDrop() {
  Next();
  std::uint8_t type = 0;
  if (IsWord("EXTERNAL")) {
    Next();
    ExpectWord("FUNCTION");
    type = 4;
  } else {
    for (const DropKind& kind : kDropKinds) {
      if (IsWord(kind.word)) {
        type = kind.type;
        break;
      }
    }
  }
  if (type == 0) {
    Error("Unknown DROP statement");
    return SkipToTerminator();
  }
  Next();
  // BODY is stepped over so that the name is the current token; the type stays 25 with or without
  // it.
  if (type == 25 && IsWord("BODY")) {
    Next();
  }
  // Copied before the check, because Expect only tests the current token and does not move on. If
  // it is no identifier, the statement is still filed, with an empty name.
  const std::string name = Kind() == tok::kIdent ? Token().Text : std::string();
  Expect(tok::kIdent);
  SkipStatement(TStatementKind::Statement, 3, type, name);
}

void TIbParser::StatementDispatch::ReadRecreate() {
  Next();
  if (IsWord("PACKAGE")) {
    RoutineStatement(p_).ReadPackage(kRecreate);
  }
  // Any other word starts the next statement.
}

}  // namespace dbc
