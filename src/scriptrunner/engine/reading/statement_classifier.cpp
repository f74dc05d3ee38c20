// Classification of a statement by its first words: kind code, object name and the second values
// that some kinds carry. Unknown words are no error; the server judges what it gets.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <utility>

#include "base/ascii_case.h"
#include "scriptrunner/engine/reading/script_reader.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

using K = StatementKind;
using WordKinds = std::initializer_list<std::pair<const char*, StatementKind>>;

// Kind of the first listed word equal to word, or fallback.
StatementKind KindOf(const std::string& word, WordKinds table, StatementKind fallback) {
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
void ScriptReader::Advance() {
  const ScriptTokenKind kind = tokenizer_->Kind();
  if (kind != ScriptTokenKind::kTerminator && kind != ScriptTokenKind::kEnd) {
    tokenizer_->NextToken();
  }
}

bool ScriptReader::IsWord(const char* word) const {
  return tokenizer_->Kind() == ScriptTokenKind::kWord && strcasecmp(tokenizer_->Text().c_str(), word) == 0;
}

void ScriptReader::TakeCurrentAsName() {
  object_name_ = IsNameToken(tokenizer_->Kind()) ? tokenizer_->Text() : std::string();
}

void ScriptReader::TakeQualifiedPart() {
  Advance();
  if (tokenizer_->Text() != ".") {
    return;
  }
  Advance();
  const ScriptTokenKind kind = tokenizer_->Kind();
  if (kind == ScriptTokenKind::kQuotedIdent || kind == ScriptTokenKind::kWord) {
    object_name_ += "." + tokenizer_->Text();
  }
}

void ScriptReader::TakeName() {
  Advance();
  TakeCurrentAsName();
}

// A name that may not be a string literal.
void ScriptReader::TakeIdentName() {
  Advance();
  const ScriptTokenKind kind = tokenizer_->Kind();
  object_name_ = kind == ScriptTokenKind::kQuotedIdent || kind == ScriptTokenKind::kWord ? tokenizer_->Text()
                                                                                         : std::string();
}

void ScriptReader::ParseStatement() {
  or_alter_ = false;
  object_name_.clear();
  exception_message_.clear();
  second_name_.clear();
  comment_text_.clear();
  kind_ = K::kUnknown;
  tokenizer_->has_parameters = false;  // a ":" of a statement that was never run counts for nothing
  const std::string first = base::AsciiUpper(tokenizer_->Text());
  if (first == "SET") {
    if (ParseSet()) {
      return;  // SET TERM: nothing is stored
    }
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
  const StatementKind kind = kind_;
  kind_ = K::kUnknown;
  if (KindInfo(kind).psql_body && tokenizer_->Terminator() == ";") {
    ReadPSQLStatement(kind);
  } else if (kind == K::kShell) {
    ReadRawStatement(kind);
  } else {
    ReadStatement(kind);
  }
}

void ScriptReader::ParseSimple(const std::string& first) {
  if (first == "CONNECT") {
    kind_ = K::kConnect;
    Advance();
    const ScriptTokenKind kind = tokenizer_->Kind();
    object_name_ =
        kind == ScriptTokenKind::kString || kind == ScriptTokenKind::kQuotedIdent ? tokenizer_->Text() : "";
    if (!object_name_.empty()) {
      database_name_ = object_name_;
    }
  } else if (first == "INSERT" || first == "MERGE") {
    kind_ = first == "INSERT" ? K::kInsert : K::kMerge;
    Advance();  // INTO
    TakeName();
    reinsert_target_ = object_name_;
  } else if (first == "INSERTEX" || first == "DELETE") {
    kind_ = first == "INSERTEX" ? K::kInsertEx : K::kDelete;
    Advance();  // INTO or FROM
    TakeName();
  } else if (first == "UPDATE") {
    kind_ = K::kUpdate;
    TakeName();
    if (IsWord("OR")) {
      object_name_.clear();
      Advance();
      if (IsWord("INSERT")) {
        Advance();  // INTO
        kind_ = K::kUpdateOrInsert;
        TakeName();
      }
    }
  } else if (first == "DECLARE") {
    Advance();
    if (IsWord("EXTERNAL")) {
      Advance();
      if (IsWord("FUNCTION")) {
        kind_ = K::kDeclareExternalFunction;
        Advance();
        object_name_ = tokenizer_->Kind() == ScriptTokenKind::kWord ? tokenizer_->Text() : "";
      }
    }
  } else if (first == "EXECUTE") {
    Advance();
    kind_ = KindOf(
        tokenizer_->Text(),
        {{"PROCEDURE", K::kExecuteProcedure}, {"BLOCK", K::kExecuteBlock}, {"QVSBLOCK", K::kExecuteQvsBlock}},
        K::kUnknown);
    Advance();
    const ScriptTokenKind kind = tokenizer_->Kind();
    if (kind_ != K::kExecuteBlock && kind_ != K::kExecuteQvsBlock &&
        (kind == ScriptTokenKind::kQuotedIdent || kind == ScriptTokenKind::kWord)) {
      object_name_ = tokenizer_->Text();
      if (kind_ == K::kExecuteProcedure) {
        TakeQualifiedPart();  // a packaged procedure: PKG.PROC
      }
    }
  } else if (first == "BATCH") {
    Advance();
    if (IsWord("START")) {
      kind_ = K::kBatchStart;
    } else if (IsWord("EXECUTE")) {
      kind_ = K::kBatchExecute;
    } else {
      EScriptError error("Invalid BATCH statement: must be BATCH START or BATCH EXECUTE.");
      ReportError(error);
    }
  } else if (first == "INPUT") {
    kind_ = K::kInput;
    Advance();
    const ScriptTokenKind kind = tokenizer_->Kind();
    object_name_ =
        kind == ScriptTokenKind::kTerminator || kind == ScriptTokenKind::kEnd ? "" : tokenizer_->Text();
  } else if (first == "RECONNECT") {
    kind_ = K::kReconnect;
    object_name_ = database_name_;
  } else if (first == "REINSERT") {
    kind_ = K::kReinsert;
    object_name_ = reinsert_target_;
  } else {
    kind_ = KindOf(first,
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
    if (kind_ == K::kRollback) {
      // ROLLBACK [WORK] TO [SAVEPOINT] name undoes part of the transaction: the server's statement.
      Advance();
      if (IsWord("WORK")) {
        Advance();
      }
      if (IsWord("TO")) {
        kind_ = K::kUnknown;
      }
    }
  }
}

bool ScriptReader::ParseSet() {
  Advance();
  if (IsWord("TERM")) {
    ReadSetTerm();
    return true;
  }
  kind_ = KindOf(tokenizer_->Text(),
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
  if (tokenizer_->Kind() != ScriptTokenKind::kWord) {
    kind_ = K::kUnknown;
  }
  TakeName();
  return false;
}

void ScriptReader::ParseCreate() {
  Advance();
  const auto package = [this] {
    Advance();
    if (IsWord("BODY")) {
      kind_ = K::kCreatePackageBody;
      TakeName();
    } else {
      kind_ = K::kCreatePackage;
      TakeCurrentAsName();
    }
  };
  if (IsWord("OR")) {
    Advance();
    if (!IsWord("ALTER")) {
      TakeName();
      return;
    }
    or_alter_ = true;
    Advance();
    if (IsWord("PACKAGE")) {
      package();
      return;
    }
    kind_ = KindOf(tokenizer_->Text(),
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
      kind_ = K::kCreateIndex;
    }
  } else if (IsWord("GLOBAL")) {
    Advance();  // TEMPORARY
    Advance();
    if (IsWord("TABLE")) {
      kind_ = K::kCreateTable;
    }
  } else if (tokenizer_->Kind() == ScriptTokenKind::kWord) {
    kind_ = KindOf(tokenizer_->Text(),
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
  TakeName();
  if (kind_ == K::kCreateDatabase) {
    database_name_ = object_name_;
  } else if (kind_ == K::kCreateException) {
    Advance();
    if (tokenizer_->Kind() == ScriptTokenKind::kString) {
      exception_message_ = DequotedStr(tokenizer_->Text(), tokenizer_->Text().front());
    }
  }
}

void ScriptReader::ParseRecreate() {
  Advance();
  if (IsWord("GLOBAL")) {
    Advance();  // TEMPORARY
    Advance();
    kind_ = IsWord("TABLE") ? K::kRecreateTable : K::kUnknown;
  } else if (IsWord("PACKAGE")) {
    kind_ = K::kRecreatePackageBody;
    Advance();
    if (!IsWord("BODY")) {
      TakeCurrentAsName();  // the package's own name, not the word after it
      return;
    }
  } else if (tokenizer_->Kind() == ScriptTokenKind::kWord) {
    kind_ = KindOf(tokenizer_->Text(),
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

void ScriptReader::ParseAlter() {
  Advance();
  if (IsWord("EXTERNAL")) {
    kind_ = K::kAlterExternalFunction;
    Advance();  // FUNCTION
  } else if (tokenizer_->Kind() == ScriptTokenKind::kWord) {
    kind_ = KindOf(tokenizer_->Text(),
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
  TakeName();
}

void ScriptReader::ParseDrop() {
  Advance();
  if (IsWord("DATABASE")) {
    kind_ = K::kDropDatabase;
    object_name_ = database_name_;
    Advance();
    return;
  }
  if (IsWord("PACKAGE")) {
    Advance();
    if (IsWord("BODY")) {
      kind_ = K::kDropPackageBody;
      TakeName();
    } else {
      kind_ = K::kDropPackage;
      TakeCurrentAsName();
    }
    return;
  }
  if (IsWord("EXTERNAL")) {
    kind_ = K::kDropExternalFunction;
    Advance();  // FUNCTION
  } else if (tokenizer_->Kind() == ScriptTokenKind::kWord) {
    kind_ = KindOf(tokenizer_->Text(),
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

void ScriptReader::ParseDescribe() {
  Advance();
  if (tokenizer_->Kind() != ScriptTokenKind::kWord) {
    return;
  }
  kind_ = KindOf(tokenizer_->Text(),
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
  if (kind_ == K::kUnknown) {
    return;
  }
  TakeIdentName();
  if (kind_ == K::kDescribeField || kind_ == K::kDescribeParameter) {
    second_name_ = object_name_;
    Advance();  // TABLE, VIEW, PROCEDURE or FUNCTION
    TakeIdentName();
  }
}

void ScriptReader::ParseComment() {
  Advance();  // ON
  Advance();
  kind_ = KindOf(tokenizer_->Text(),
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
    kind_ = K::kCommentOnOther;
  }
  if (kind_ == K::kCommentOnExternalFunction) {
    Advance();  // FUNCTION
  }
  if (kind_ != K::kCommentOnDatabase) {
    Advance();
    if ((kind_ == K::kCommentOnProcedure || kind_ == K::kCommentOnFunction) && IsWord("PARAMETER")) {
      kind_ = K::kCommentOnParameter;
      Advance();
    }
    const ScriptTokenKind kind = tokenizer_->Kind();
    object_name_ =
        kind == ScriptTokenKind::kQuotedIdent || kind == ScriptTokenKind::kWord ? tokenizer_->Text() : "";
  }
  Advance();
  if (kind_ == K::kCommentOnColumn || kind_ == K::kCommentOnParameter) {
    second_name_ = object_name_;
    if (tokenizer_->Text() == ".") {
      Advance();
      second_name_ += "." + tokenizer_->Text();
      Advance();
    }
  }
  if (IsWord("IS")) {
    Advance();
    if (tokenizer_->Kind() == ScriptTokenKind::kString) {
      comment_text_ = DequotedStr(tokenizer_->Text(), '\'');
    }
  }
}

}  // namespace qvs
