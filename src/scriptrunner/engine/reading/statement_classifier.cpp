/*
 * Classifies a statement by its opening words and collects its object name, comment text and
 * similar parts. Classify expects the tokenizer to stand on the statement's first word, resets
 * words_ and picks one parser by that word; the parser steps on through Advance and leaves the
 * tokenizer wherever it stopped. The result is a reference to words_, so the next call overwrites
 * it. database_name_ and reinsert_target_ outlive a statement: CONNECT and CREATE DATABASE fill
 * the first for RECONNECT and DROP DATABASE, while INSERT and MERGE fill the second for REINSERT.
 */
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <utility>

#include "base/text/ascii_case.h"
#include "scriptrunner/engine/reading/statement_classifier.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

using K = StatementKind;
using WordKinds = std::initializer_list<std::pair<const char*, StatementKind>>;

// Kind of the first listed word equal to word, or fallback.
StatementKind KindOf(const std::string& word, WordKinds table, StatementKind fallback) {
  // Token text keeps its quotes, so a quoted "TABLE" doesn't match the bare word TABLE.
  for (const auto& [name, kind] : table) {
    if (strcasecmp(word.c_str(), name) == 0) {
      return kind;
    }
  }
  return fallback;
}

bool IsNameToken(ScriptTokenKind kind) {
  return kind == ScriptTokenKind::kString || kind == ScriptTokenKind::kQuotedIdent ||
         kind == ScriptTokenKind::kWord;
}

}  // namespace

// Steps to the next token, but never past the end of the statement.
void StatementClassifier::Advance() {
  // The parsers step a fixed number of times without looking for the end, and this test keeps that
  // from eating into the next statement. In DROP; the first step reaches the terminator, later
  // ones stay there, and the name comes out empty.
  const ScriptTokenKind kind = tokenizer_->Kind();
  if (kind != ScriptTokenKind::kTerminator && kind != ScriptTokenKind::kEnd) {
    tokenizer_->NextToken();
  }
}

bool StatementClassifier::IsWord(const char* word) const {
  return tokenizer_->Kind() == ScriptTokenKind::kWord && strcasecmp(tokenizer_->Text().c_str(), word) == 0;
}

// Replaces the name in all cases: a terminator or a bracket in its place leaves it empty. Quotes
// around a name stay part of it.
void StatementClassifier::TakeCurrentAsName() {
  words_.object_name = IsNameToken(tokenizer_->Kind()) ? tokenizer_->Text() : std::string();
}

// Adds a second part after a dot: with PKG in object_name and . and PROC as the next tokens, the
// name becomes PKG.PROC. Without a dot the tokenizer already stands on the token after the name,
// so a further step would skip that token.
void StatementClassifier::TakeQualifiedPart() {
  Advance();
  if (tokenizer_->Text() != ".") {
    return;
  }
  Advance();
  const ScriptTokenKind kind = tokenizer_->Kind();
  if (kind == ScriptTokenKind::kQuotedIdent || kind == ScriptTokenKind::kWord) {
    words_.object_name += "." + tokenizer_->Text();
  }
}

void StatementClassifier::TakeName() {
  Advance();
  TakeCurrentAsName();
}

// A name that may not be a string literal.
void StatementClassifier::TakeIdentName() {
  // A string in the name's place gives an empty name: in DESCRIBE TABLE 'text' the text isn't
  // mistaken for the table.
  Advance();
  const ScriptTokenKind kind = tokenizer_->Kind();
  words_.object_name = kind == ScriptTokenKind::kQuotedIdent || kind == ScriptTokenKind::kWord ? tokenizer_->Text()
                                                                                         : std::string();
}

const StatementClassifier::Words& StatementClassifier::Classify(ScriptTokenizer& tokenizer) {
  tokenizer_ = &tokenizer;
  words_ = Words{};
  const std::string first = base::AsciiUpper(tokenizer_->Text());
  if (first == "SET") {
    ParseSet();
  } else if (first == "CREATE") {
    ParseCreate();
  } else if (first == "RECREATE") {
    ParseRecreate();
  } else if (first == "ALTER") {
    ParseAlter();
  } else if (first == "DROP") {
    ParseDrop();
  } else if (first == "DESCRIBE") {
    ParseDescribe();
  } else if (first == "COMMENT") {
    ParseComment();
  } else {
    ParseSimple(first);
  }
  return words_;
}

void StatementClassifier::ParseSimple(const std::string& first) {
  if (first == "CONNECT") {
    words_.kind = K::kConnect;
    Advance();
    const ScriptTokenKind kind = tokenizer_->Kind();
    // Only a quoted database name counts. For a bare word the name stays empty, and database_name_
    // keeps the one from an earlier CONNECT or CREATE DATABASE.
    words_.object_name =
        kind == ScriptTokenKind::kString || kind == ScriptTokenKind::kQuotedIdent ? tokenizer_->Text() : "";
    if (!words_.object_name.empty()) {
      database_name_ = words_.object_name;
    }
  } else if (first == "INSERT" || first == "MERGE") {
    words_.kind = first == "INSERT" ? K::kInsert : K::kMerge;
    Advance();  // INTO
    TakeName();
    reinsert_target_ = words_.object_name;
  } else if (first == "INSERTEX" || first == "DELETE") {
    words_.kind = first == "INSERTEX" ? K::kInsertEx : K::kDelete;
    Advance();  // INTO or FROM
    TakeName();
  } else if (first == "UPDATE") {
    words_.kind = K::kUpdate;
    // Reads one word too early for UPDATE OR INSERT INTO T: OR is taken as the name, then cleared,
    // and T is read after INTO. A table named "OR" in quotes is no kWord, so that statement stays
    // a plain UPDATE.
    TakeName();
    if (IsWord("OR")) {
      words_.object_name.clear();
      Advance();
      if (IsWord("INSERT")) {
        Advance();  // INTO
        words_.kind = K::kUpdateOrInsert;
        TakeName();
      }
    }
  } else if (first == "DECLARE") {
    // The kind is set only once both EXTERNAL and FUNCTION have been seen; any other DECLARE keeps
    // the kind that Classify reset.
    Advance();
    if (IsWord("EXTERNAL")) {
      Advance();
      if (IsWord("FUNCTION")) {
        words_.kind = K::kDeclareExternalFunction;
        Advance();
        words_.object_name = tokenizer_->Kind() == ScriptTokenKind::kWord ? tokenizer_->Text() : "";
      }
    }
  } else if (first == "EXECUTE") {
    Advance();
    words_.kind = KindOf(
        tokenizer_->Text(),
        {{"PROCEDURE", K::kExecuteProcedure}, {"BLOCK", K::kExecuteBlock}, {"QVSBLOCK", K::kExecuteQvsBlock}},
        K::kUnknown);
    Advance();
    const ScriptTokenKind kind = tokenizer_->Kind();
    // A block has no name; the token after BLOCK is its parameter list or AS, so it isn't taken as
    // one. That token has already passed through the tokenizer, which counted an AS.
    if (words_.kind != K::kExecuteBlock && words_.kind != K::kExecuteQvsBlock &&
        (kind == ScriptTokenKind::kQuotedIdent || kind == ScriptTokenKind::kWord)) {
      words_.object_name = tokenizer_->Text();
      if (words_.kind == K::kExecuteProcedure) {
        TakeQualifiedPart();  // a packaged procedure: PKG.PROC
      }
    }
  } else if (first == "BATCH") {
    Advance();
    if (IsWord("START")) {
      words_.kind = K::kBatchStart;
    } else if (IsWord("EXECUTE")) {
      words_.kind = K::kBatchExecute;
    } else {
      words_.refusal = "Invalid BATCH statement: must be BATCH START or BATCH EXECUTE.";
    }
  } else if (first == "INPUT") {
    words_.kind = K::kInput;
    Advance();
    const ScriptTokenKind kind = tokenizer_->Kind();
    // The test keeps the terminator's own text out of the name: INPUT; gives an empty name and not
    // a semicolon.
    words_.object_name =
        kind == ScriptTokenKind::kTerminator || kind == ScriptTokenKind::kEnd ? "" : tokenizer_->Text();
  } else if (first == "RECONNECT") {
    words_.kind = K::kReconnect;
    words_.object_name = database_name_;
  } else if (first == "REINSERT") {
    words_.kind = K::kReinsert;
    words_.object_name = reinsert_target_;
  } else {
    words_.kind = KindOf(first,
                   {{"COMMIT", K::kCommit},
                    {"ROLLBACK", K::kRollback},
                    {"GRANT", K::kGrant},
                    {"REVOKE", K::kRevoke},
                    {"SELECT", K::kSelect},
                    {"EXIT", K::kExit},
                    {"QUIT", K::kQuit},
                    {"WITH", K::kWith},
                    {"SHELL", K::kShell},
                    {"OUTPUT", K::kOutput},
                    {"DISPLAY", K::kDisplay},
                    {"SHOW", K::kIgnoredSetOption},  // isql's metadata display: nothing for the server
                    {"HELP", K::kIgnoredSetOption},  // isql's list of its commands, HELP SET too
                    {"SHUTDOWN", K::kShutdown},
                    {"ONLINE", K::kOnline}},
                   K::kUnknown);
    if (words_.kind == K::kRollback) {
      // ROLLBACK [WORK] TO [SAVEPOINT] name undoes part of the transaction: the server's statement.
      Advance();
      // Looks past the optional WORK: ROLLBACK; and ROLLBACK WORK; stop at the terminator and stay
      // kRollback, while ROLLBACK WORK TO SAVEPOINT S finds TO and becomes kUnknown.
      if (IsWord("WORK")) {
        Advance();
      }
      if (IsWord("TO")) {
        words_.kind = K::kUnknown;
      }
    }
  }
}

void StatementClassifier::ParseSet() {
  Advance();
  if (IsWord("TERM")) {
    // Stops on TERM with no kind set. The new terminator is still unread and is left to the
    // caller.
    words_.set_term = true;
    return;
  }
  words_.kind = KindOf(tokenizer_->Text(),
                 {{"DOCUMENTATION", K::kSetDocumentation},
                  {"GENERATOR", K::kSetGenerator},
                  {"AUTODDL", K::kSetAutoDDL},
                  {"AUTO", K::kSetAutoDDL},
                  {"STOPONERROR", K::kSetStopOnError},
                  {"SQL", K::kSetSqlDialect},
                  {"NAMES", K::kSetNames},
                  {"STATISTICS", K::kSetStatistics},
                  {"BLOBFILE", K::kSetBlobFile},
                  {"BLOBFIL", K::kSetBlobFile},
                  {"STATEFILE", K::kSetStateFile},
                  {"PARAMFILE", K::kSetParamFile},
                  {"CLIENTLIB", K::kSetClientLib},
                  {"GARBAGE_COLLECT", K::kSetGarbageCollect},
                  {"TRPARAMS", K::kSetTrParams},
                  {"TRANSACTION", K::kSetTransaction},
                  {"LOGINPROMPT", K::kSetLoginPrompt},
                  {"LOGIN", K::kSetLoginPrompt},
                  {"DBTRIGGERS", K::kSetDBTriggers},
                  {"BLOBDISPLAY", K::kIgnoredSetOption},
                  {"COUNT", K::kIgnoredSetOption},
                  {"ECHO", K::kIgnoredSetOption},
                  {"LIST", K::kIgnoredSetOption},
                  {"PLAN", K::kIgnoredSetOption},
                  {"STATS", K::kIgnoredSetOption},
                  {"TIME", K::kIgnoredSetOption},
                  {"BAIL", K::kIgnoredSetOption},
                  {"WARNINGS", K::kIgnoredSetOption},
                  {"WNG", K::kIgnoredSetOption},
                  // isql's display settings: they change what it shows, never the data
                  {"BLOB", K::kIgnoredSetOption},
                  {"WIDTH", K::kIgnoredSetOption},
                  {"HEADING", K::kIgnoredSetOption},
                  {"SQLDA_DISPLAY", K::kIgnoredSetOption}},
                 K::kUnknown);
  // When an option's word is also the current terminator, its token is kTerminator though its text
  // matches the table, so the match is undone.
  if (tokenizer_->Kind() != ScriptTokenKind::kWord) {
    words_.kind = K::kUnknown;
  }
  // Holds the first token after the option, whatever it means: G for SET GENERATOR G TO 5, ON for
  // SET AUTODDL ON, nothing for a bare SET TRANSACTION.
  TakeName();
}

void StatementClassifier::ParseCreate() {
  Advance();
  // Called with PACKAGE as the current word. Telling BODY from a name takes one step, so without
  // BODY the name is already current and must be taken in place; stepping again would skip it.
  const auto package = [this] {
    Advance();
    if (IsWord("BODY")) {
      words_.kind = K::kCreatePackageBody;
      TakeName();
    } else {
      words_.kind = K::kCreatePackage;
      TakeCurrentAsName();
    }
  };
  if (IsWord("OR")) {
    Advance();
    if (!IsWord("ALTER")) {
      TakeName();
      return;
    }
    // Stays set whatever follows. An object outside the short table below, such as USER, still
    // gets its name but the kind kUnknown.
    words_.or_alter = true;
    Advance();
    if (IsWord("PACKAGE")) {
      package();
      return;
    }
    words_.kind = KindOf(tokenizer_->Text(),
                   {{"TRIGGER", K::kCreateTrigger},
                    {"PROCEDURE", K::kCreateProcedure},
                    {"FUNCTION", K::kCreateFunction},
                    {"VIEW", K::kCreateView},
                    {"EXCEPTION", K::kCreateException}},
                   K::kUnknown);
  } else if (IsWord("PACKAGE")) {
    package();
    return;
  } else if (IsWord("UNIQUE") || IsWord("ASC") || IsWord("ASCENDING") || IsWord("DESC") ||
             IsWord("DESCENDING")) {
    if (IsWord("UNIQUE")) {
      Advance();
      if (IsWord("ASC") || IsWord("ASCENDING") || IsWord("DESC") || IsWord("DESCENDING")) {
        Advance();
      }
    } else {
      Advance();
    }
    if (IsWord("INDEX")) {
      words_.kind = K::kCreateIndex;
    }
  } else if (IsWord("GLOBAL")) {
    Advance();  // TEMPORARY
    Advance();
    if (IsWord("TABLE")) {
      words_.kind = K::kCreateTable;
    }
  } else if (tokenizer_->Kind() == ScriptTokenKind::kWord) {
    words_.kind = KindOf(tokenizer_->Text(),
                   {{"TABLE", K::kCreateTable},
                    {"VIEW", K::kCreateView},
                    {"DOMAIN", K::kCreateDomain},
                    {"TRIGGER", K::kCreateTrigger},
                    {"PROCEDURE", K::kCreateProcedure},
                    {"EXCEPTION", K::kCreateException},
                    {"USER", K::kCreateUser},
                    {"FUNCTION", K::kCreateFunction},
                    {"DATABASE", K::kCreateDatabase},
                    {"GENERATOR", K::kCreateGenerator},
                    {"SEQUENCE", K::kCreateGenerator},
                    {"ROLE", K::kCreateRole},
                    {"SHADOW", K::kCreateShadow},
                    {"INDEX", K::kCreateIndex},
                    {"COLLATION", K::kCreateCollation}},
                   K::kUnknown);
  }
  // The branches that get here leave the object's type word current, so one step reaches the name.
  TakeName();
  if (words_.kind == K::kCreateDatabase) {
    database_name_ = words_.object_name;
  } else if (words_.kind == K::kCreateException) {
    Advance();
    if (tokenizer_->Kind() == ScriptTokenKind::kString) {
      words_.exception_message = DequotedStr(tokenizer_->Text(), tokenizer_->Text().front());
    }
  }
}

void StatementClassifier::ParseRecreate() {
  Advance();
  if (IsWord("GLOBAL")) {
    Advance();  // TEMPORARY
    Advance();
    words_.kind = IsWord("TABLE") ? K::kRecreateTable : K::kUnknown;
  } else if (IsWord("PACKAGE")) {
    words_.kind = K::kRecreatePackageBody;
    Advance();
    if (!IsWord("BODY")) {
      TakeCurrentAsName();  // the package's own name, not the word after it
      return;
    }
  } else if (tokenizer_->Kind() == ScriptTokenKind::kWord) {
    words_.kind = KindOf(tokenizer_->Text(),
                   {{"TABLE", K::kRecreateTable},
                    {"VIEW", K::kRecreateView},
                    {"PROCEDURE", K::kRecreateProcedure},
                    {"TRIGGER", K::kRecreateTrigger},
                    {"GENERATOR", K::kRecreateGenerator},
                    {"SEQUENCE", K::kRecreateGenerator},
                    {"FUNCTION", K::kRecreateFunction}},
                   K::kUnknown);
  }
  TakeName();
}

void StatementClassifier::ParseAlter() {
  Advance();
  // EXTERNAL alone decides the kind; the step puts FUNCTION in the current place, where the other
  // branch has its type word, so the shared TakeName works for both.
  if (IsWord("EXTERNAL")) {
    words_.kind = K::kAlterExternalFunction;
    Advance();  // FUNCTION
  } else if (tokenizer_->Kind() == ScriptTokenKind::kWord) {
    words_.kind = KindOf(tokenizer_->Text(),
                   {{"DATABASE", K::kAlterDatabase},
                    {"TABLE", K::kAlterTable},
                    {"DOMAIN", K::kAlterDomain},
                    {"TRIGGER", K::kAlterTrigger},
                    {"PROCEDURE", K::kAlterProcedure},
                    {"VIEW", K::kAlterView},
                    {"EXCEPTION", K::kAlterException},
                    {"INDEX", K::kAlterIndex},
                    {"SEQUENCE", K::kAlterSequence},
                    {"USER", K::kAlterUser},
                    {"PACKAGE", K::kAlterPackage},
                    {"FUNCTION", K::kAlterFunction}},
                   K::kUnknown);
  }
  // For ALTER DATABASE the token taken is the first word of the clause, such as ADD, since the
  // statement names no database.
  TakeName();
}

void StatementClassifier::ParseDrop() {
  Advance();
  if (IsWord("DATABASE")) {
    words_.kind = K::kDropDatabase;
    // DROP DATABASE names nothing itself, so the name is the one remembered from CONNECT or CREATE
    // DATABASE, or empty if there was none.
    words_.object_name = database_name_;
    Advance();
    return;
  }
  if (IsWord("PACKAGE")) {
    Advance();
    if (IsWord("BODY")) {
      words_.kind = K::kDropPackageBody;
      TakeName();
    } else {
      words_.kind = K::kDropPackage;
      TakeCurrentAsName();
    }
    return;
  }
  if (IsWord("EXTERNAL")) {
    words_.kind = K::kDropExternalFunction;
    Advance();  // FUNCTION
  } else if (tokenizer_->Kind() == ScriptTokenKind::kWord) {
    words_.kind = KindOf(tokenizer_->Text(),
                   {{"TABLE", K::kDropTable},
                    {"VIEW", K::kDropView},
                    {"DOMAIN", K::kDropDomain},
                    {"TRIGGER", K::kDropTrigger},
                    {"PROCEDURE", K::kDropProcedure},
                    {"EXCEPTION", K::kDropException},
                    {"INDEX", K::kDropIndex},
                    {"ROLE", K::kDropRole},
                    {"GENERATOR", K::kDropGenerator},
                    {"SEQUENCE", K::kDropGenerator},
                    {"USER", K::kDropUser},
                    {"FUNCTION", K::kDropFunction},
                    {"COLLATION", K::kDropCollation}},
                   K::kUnknown);
  }
  TakeName();
}

void StatementClassifier::ParseDescribe() {
  Advance();
  if (tokenizer_->Kind() != ScriptTokenKind::kWord) {
    return;
  }
  words_.kind = KindOf(tokenizer_->Text(),
                 {{"DOMAIN", K::kDescribeDomain},
                  {"TABLE", K::kDescribeTable},
                  {"VIEW", K::kDescribeView},
                  {"TRIGGER", K::kDescribeTrigger},
                  {"PROCEDURE", K::kDescribeProcedure},
                  {"EXCEPTION", K::kDescribeException},
                  {"GENERATOR", K::kDescribeGenerator},
                  {"ROLE", K::kDescribeRole},
                  {"FUNCTION", K::kDescribeFunction},
                  {"FIELD", K::kDescribeField},
                  {"COLUMN", K::kDescribeField},
                  {"PARAMETER", K::kDescribeParameter},
                  {"PACKAGE", K::kDescribePackage},
                  {"INDEX", K::kDescribeIndex}},
                 K::kUnknown);
  // Stops before the name, unlike ParseCreate: for an unknown object the tokenizer still stands on
  // its type word.
  if (words_.kind == K::kUnknown) {
    return;
  }
  TakeIdentName();
  if (words_.kind == K::kDescribeField || words_.kind == K::kDescribeParameter) {
    // The member comes first and its owner last: for DESCRIBE FIELD F TABLE T, F is read as the
    // name, copied to second_name, and then replaced by T. The word between them is not checked.
    words_.second_name = words_.object_name;
    Advance();  // TABLE, VIEW, PROCEDURE or FUNCTION
    TakeIdentName();
  }
}

void StatementClassifier::ParseComment() {
  Advance();  // ON
  Advance();
  // An object missing from this table is kCommentOnOther, not kUnknown, and its name is still
  // read.
  words_.kind = KindOf(tokenizer_->Text(),
                 {{"DATABASE", K::kCommentOnDatabase},
                  {"DOMAIN", K::kCommentOnDomain},
                  {"TABLE", K::kCommentOnTable},
                  {"VIEW", K::kCommentOnView},
                  {"TRIGGER", K::kCommentOnTrigger},
                  {"PROCEDURE", K::kCommentOnProcedure},
                  {"EXCEPTION", K::kCommentOnException},
                  {"GENERATOR", K::kCommentOnGenerator},
                  {"ROLE", K::kCommentOnRole},
                  {"EXTERNAL", K::kCommentOnExternalFunction},
                  {"COLUMN", K::kCommentOnColumn},
                  {"PARAMETER", K::kCommentOnParameter},
                  {"PACKAGE", K::kCommentOnPackage},
                  {"FUNCTION", K::kCommentOnFunction}},
                 K::kCommentOnOther);
  if (tokenizer_->Kind() != ScriptTokenKind::kWord) {
    words_.kind = K::kCommentOnOther;
  }
  if (words_.kind == K::kCommentOnExternalFunction) {
    Advance();  // FUNCTION
  }
  // COMMENT ON DATABASE has no name, so it skips this part, and the step after it goes from
  // DATABASE straight to IS. For other objects that same step goes from the name to IS or to a
  // dot.
  if (words_.kind != K::kCommentOnDatabase) {
    Advance();
    // Turns COMMENT ON PROCEDURE PARAMETER P.X into the same case as COMMENT ON PARAMETER P.X; the
    // extra step makes P current.
    if ((words_.kind == K::kCommentOnProcedure || words_.kind == K::kCommentOnFunction) && IsWord("PARAMETER")) {
      words_.kind = K::kCommentOnParameter;
      Advance();
    }
    const ScriptTokenKind kind = tokenizer_->Kind();
    words_.object_name =
        kind == ScriptTokenKind::kQuotedIdent || kind == ScriptTokenKind::kWord ? tokenizer_->Text() : "";
  }
  Advance();
  if (words_.kind == K::kCommentOnColumn || words_.kind == K::kCommentOnParameter) {
    // object_name keeps the owner and second_name gets the full path: for T.C they are T and T.C.
    // This differs from ParseDescribe, where second_name is the member alone. The last step inside
    // makes IS the current word.
    words_.second_name = words_.object_name;
    if (tokenizer_->Text() == ".") {
      Advance();
      words_.second_name += "." + tokenizer_->Text();
      Advance();
    }
  }
  // IS NULL gives a word and not a string, so comment_text stays as Classify reset it.
  if (IsWord("IS")) {
    Advance();
    if (tokenizer_->Kind() == ScriptTokenKind::kString) {
      words_.comment_text = DequotedStr(tokenizer_->Text(), '\'');
    }
  }
}

}  // namespace qvs
