// Classification of a statement by its first words: kind code, object name and the second values
// that some kinds carry. Unknown words are no error; the server judges what it gets.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <utility>

#include "scriptrunner/engine/pfib_script.h"
#include "scriptrunner/toolbox/sql_text.h"

namespace qvs {
namespace {

using WordKinds = std::initializer_list<std::pair<const char*, int>>;

std::string Upper(std::string text) {
  // The cast to unsigned char matters: toupper is undefined for negative values, which bytes above
  // 127 become where char is signed.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// Kind of the first listed word equal to word, or fallback.
int KindOf(const std::string& word, WordKinds table, int fallback) {
  for (const auto& [name, kind] : table) {
    if (strcasecmp(word.c_str(), name) == 0) {
      return kind;
    }
  }
  return fallback;
}

// A string literal counts as a name here, which suits the quoted path of CREATE DATABASE;
// TakeIdentName is the stricter choice.
bool IsNameToken(TokenKind kind) {
  return kind == TokenKind::kString || kind == TokenKind::kQuotedIdent || kind == TokenKind::kWord;
}

}  // namespace

// Steps to the next token, but never past the end of the statement.
void TpFIBScript::Advance() {
  const TokenKind kind = tokenizer_->Kind();
  // Because the end token stays current, the Parse methods can step on without checking for a
  // short statement. For "DROP;" the first Advance lands on ";", TakeName then stays there and the
  // name is empty. Without this check the step would run into the next statement.
  if (kind != TokenKind::kTerminator && kind != TokenKind::kEnd) {
    tokenizer_->NextToken();
  }
}

// The token kind is tested as well as the text, so a quoted identifier or a string never passes
// for a keyword.
bool TpFIBScript::IsWord(const char* word) const {
  return tokenizer_->Kind() == TokenKind::kWord && strcasecmp(tokenizer_->Text().c_str(), word) == 0;
}

// Reads the current token without moving. A token that cannot be a name gives an empty name, not
// an error.
void TpFIBScript::TakeCurrentAsName() {
  object_name_ = IsNameToken(tokenizer_->Kind()) ? tokenizer_->Text() : std::string();
}

// Expects the token before the name to be current. A caller that already stands on the name must
// use TakeCurrentAsName, or the name is skipped.
void TpFIBScript::TakeName() {
  Advance();
  TakeCurrentAsName();
}

// A name that may not be a string literal.
void TpFIBScript::TakeIdentName() {
  Advance();
  const TokenKind kind = tokenizer_->Kind();
  object_name_ =
      kind == TokenKind::kQuotedIdent || kind == TokenKind::kWord ? tokenizer_->Text() : std::string();
}

// Expects the tokenizer on the first word. The Parse methods look only at the leading words and
// set kind_ and the names; the rest of the statement, from wherever they stopped, is then consumed
// and run by ReadStatement or ReadPSQLStatement.
void TpFIBScript::ParseStatement() {
  // These members outlive a statement, so they are emptied here to keep values of the previous one
  // out. database_name_ and reinsert_target_ are left alone because RECONNECT, DROP DATABASE and
  // REINSERT need what an earlier statement put there.
  or_alter_ = false;
  object_name_.clear();
  exception_message_.clear();
  second_name_.clear();
  comment_text_.clear();
  kind_ = kKindUnknown;
  tokenizer_->has_parameters = false;  // a ":" of a statement that was never run counts for nothing
  const std::string first = Upper(tokenizer_->Text());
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
  // Kinds that need the PSQL reader while ";" is the terminator, since their bodies contain ";"
  // themselves. After SET TERM has chosen another terminator, an inner ";" ends nothing and the
  // plain reader is enough: CREATE PROCEDURE gives 17 and goes to ReadPSQLStatement under ";" but
  // to ReadStatement under "^".
  static constexpr int kPsqlKinds[] = {17, 18, 20, 21, 22, 24, 41, 42, 44, 45, 47, 48, 49, 99, 100};
  const int kind = kind_;
  // From here on the kind travels as an argument, and kind_ is back at unknown while the statement
  // is read and run.
  kind_ = kKindUnknown;
  if (std::find(std::begin(kPsqlKinds), std::end(kPsqlKinds), kind) != std::end(kPsqlKinds) &&
      tokenizer_->Terminator() == ";") {
    ReadPSQLStatement(kind);
  } else {
    ReadStatement(kind);
  }
}

// Expects first in upper case, because it is compared with == here and not through IsWord.
void TpFIBScript::ParseSimple(const std::string& first) {
  if (first == "CONNECT") {
    kind_ = kKindConnect;
    Advance();
    const TokenKind kind = tokenizer_->Kind();
    object_name_ = kind == TokenKind::kString || kind == TokenKind::kQuotedIdent ? tokenizer_->Text() : "";
    // Only a string or a quoted identifier is taken as the database. If neither follows CONNECT,
    // the database remembered from before is kept, not overwritten with an empty name.
    if (!object_name_.empty()) {
      database_name_ = object_name_;
    }
  } else if (first == "INSERT" || first == "MERGE") {
    kind_ = first == "INSERT" ? kKindInsert : kKindMerge;
    Advance();  // INTO
    TakeName();
    // Remembered across statements, because REINSERT names no table of its own.
    reinsert_target_ = object_name_;
  } else if (first == "INSERTEX" || first == "DELETE") {
    kind_ = first == "INSERTEX" ? 106 : kKindDelete;
    Advance();  // INTO or FROM
    TakeName();
  } else if (first == "UPDATE") {
    kind_ = kKindUpdate;
    // TakeName leaves its token current, so the word after UPDATE can still be tested for OR. In
    // "UPDATE OR INSERT INTO T" the name is first OR, then cleared, and the steps over INSERT and
    // INTO lead TakeName to T. If INSERT does not follow OR, the kind stays a plain update with an
    // empty name.
    TakeName();
    if (IsWord("OR")) {
      object_name_.clear();
      Advance();
      if (IsWord("INSERT")) {
        Advance();  // INTO
        kind_ = kKindUpdateOrInsert;
        TakeName();
      }
    }
  } else if (first == "DECLARE") {
    Advance();
    // Only DECLARE EXTERNAL FUNCTION gets a kind; any other DECLARE stays unknown.
    if (IsWord("EXTERNAL")) {
      Advance();
      if (IsWord("FUNCTION")) {
        kind_ = 67;
        Advance();
        object_name_ = tokenizer_->Kind() == TokenKind::kWord ? tokenizer_->Text() : "";
      }
    }
  } else if (first == "EXECUTE") {
    Advance();
    kind_ = KindOf(tokenizer_->Text(),
                   {{"PROCEDURE", kKindExecuteProcedure},
                    {"BLOCK", kKindExecuteBlock},
                    {"QVSBLOCK", kKindExecuteQvsBlock}},
                   kKindUnknown);
    Advance();
    const TokenKind kind = tokenizer_->Kind();
    // A block has no name, so the word that follows BLOCK or QVSBLOCK must not be taken for one.
    if (kind_ != kKindExecuteBlock && kind_ != kKindExecuteQvsBlock &&
        (kind == TokenKind::kQuotedIdent || kind == TokenKind::kWord)) {
      object_name_ = tokenizer_->Text();
    }
  } else if (first == "BATCH") {
    Advance();
    if (IsWord("START")) {
      kind_ = 128;
    } else if (IsWord("EXECUTE")) {
      kind_ = 129;
    } else {
      // The kind stays unknown after this error. If HandleError returns, the statement is still
      // read to its terminator, so the next one starts in the right place.
      EScriptError error("Invalid BATCH statement: must be BATCH START or BATCH EXECUTE.");
      HandleError(error, false);
    }
  } else if (first == "INPUT") {
    kind_ = kKindInput;
    Advance();
    const TokenKind kind = tokenizer_->Kind();
    // Any token is accepted as the file name, quoted or not; only a bare INPUT leaves the name
    // empty.
    object_name_ = kind == TokenKind::kTerminator || kind == TokenKind::kEnd ? "" : tokenizer_->Text();
  } else if (first == "RECONNECT") {
    kind_ = kKindReconnect;
    // RECONNECT carries no database name, so it reports the one last seen in CONNECT or CREATE
    // DATABASE.
    object_name_ = database_name_;
  } else if (first == "REINSERT") {
    kind_ = kKindReinsert;
    object_name_ = reinsert_target_;
  } else {
    kind_ = KindOf(first,
                   {{"COMMIT", kKindCommit},
                    {"ROLLBACK", kKindRollback},
                    {"GRANT", 96},
                    {"REVOKE", 97},
                    {"SELECT", kKindSelect},
                    {"EXIT", 103},
                    {"QUIT", 104},
                    {"WITH", kKindWith},
                    {"SHELL", 108},
                    {"OUTPUT", 109},
                    {"DISPLAY", 111},
                    {"SHUTDOWN", 4},
                    {"ONLINE", 5}},
                   kKindUnknown);
  }
}

// Returns true only for SET TERM, which ReadSetTerm has then dealt with completely, so the caller
// must not read on. With false, the caller still has to read the rest of the statement.
bool TpFIBScript::ParseSet() {
  Advance();
  if (IsWord("TERM")) {
    ReadSetTerm();
    return true;
  }
  // Several words may share one code: AUTO and AUTODDL both give 78, and switches such as ECHO,
  // LIST and PLAN all give 92. The code alone therefore does not tell which word was used.
  kind_ = KindOf(tokenizer_->Text(),
                 {{"DOCUMENTATION", 73},
                  {"GENERATOR", 29},
                  {"AUTODDL", 78},
                  {"AUTO", 78},
                  {"STOPONERROR", 84},
                  {"SQL", kKindSetSqlDialect},
                  {"NAMES", 79},
                  {"STATISTICS", 85},
                  {"BLOBFILE", 86},
                  {"BLOBFIL", 86},
                  {"STATEFILE", 94},
                  {"PARAMFILE", 87},
                  {"CLIENTLIB", 88},
                  {"GARBAGE_COLLECT", 89},
                  {"TRPARAMS", 90},
                  {"TRANSACTION", 91},
                  {"LOGINPROMPT", 93},
                  {"LOGIN", 93},
                  {"DBTRIGGERS", 95},
                  {"BLOBDISPLAY", 92},
                  {"COUNT", 92},
                  {"ECHO", 92},
                  {"LIST", 92},
                  {"PLAN", 92},
                  {"STATS", 92},
                  {"TIME", 92},
                  {"BAIL", 92},
                  {"WARNINGS", 92},
                  {"WNG", 92}},
                 kKindUnknown);
  // KindOf compares text only, so the token kind is checked afterwards to let nothing but a bare
  // word select a setting.
  if (tokenizer_->Kind() != TokenKind::kWord) {
    kind_ = kKindUnknown;
  }
  TakeName();
  return false;
}

void TpFIBScript::ParseCreate() {
  Advance();
  // Entered with PACKAGE current. After one step the token is either BODY, with the name behind
  // it, or the name itself, hence the two ways of taking it: "PACKAGE BODY P" gives 44 and P,
  // "PACKAGE P" gives 41 and P.
  const auto package = [this] {
    Advance();
    if (IsWord("BODY")) {
      kind_ = 44;
      TakeName();
    } else {
      kind_ = 41;
      TakeCurrentAsName();
    }
  };
  if (IsWord("OR")) {
    Advance();
    // OR without ALTER is left to the server: the kind stays unknown and the next token is taken
    // as the name.
    if (!IsWord("ALTER")) {
      TakeName();
      return;
    }
    // CREATE OR ALTER shares its codes with plain CREATE, for example 13 for a view, so this flag
    // is what tells the two apart.
    or_alter_ = true;
    Advance();
    if (IsWord("PACKAGE")) {
      package();
      return;
    }
    kind_ = KindOf(tokenizer_->Text(),
                   {{"TRIGGER", 21}, {"PROCEDURE", 17}, {"FUNCTION", 47}, {"VIEW", 13}, {"EXCEPTION", 25}},
                   kKindUnknown);
  } else if (IsWord("PACKAGE")) {
    package();
    return;
  } else if (IsWord("UNIQUE") || IsWord("ASC") || IsWord("ASCENDING") || IsWord("DESC") ||
             IsWord("DESCENDING")) {
    // UNIQUE may be followed by a sort direction, but a direction may also stand alone. "CREATE
    // UNIQUE DESC INDEX I" steps over UNIQUE and DESC, finds INDEX and gets 33; without INDEX at
    // this point the kind stays unknown.
    if (IsWord("UNIQUE")) {
      Advance();
      if (IsWord("ASC") || IsWord("ASCENDING") || IsWord("DESC") || IsWord("DESCENDING")) {
        Advance();
      }
    } else {
      Advance();
    }
    if (IsWord("INDEX")) {
      kind_ = 33;
    }
  } else if (IsWord("GLOBAL")) {
    // The word is skipped without a check, and a global temporary table gets the same code 9 as an
    // ordinary one.
    Advance();  // TEMPORARY
    Advance();
    if (IsWord("TABLE")) {
      kind_ = 9;
    }
  } else if (tokenizer_->Kind() == TokenKind::kWord) {
    kind_ = KindOf(tokenizer_->Text(),
                   {{"TABLE", 9},
                    {"VIEW", 13},
                    {"DOMAIN", 6},
                    {"TRIGGER", 21},
                    {"PROCEDURE", 17},
                    {"EXCEPTION", kKindCreateException},
                    {"USER", 38},
                    {"FUNCTION", 47},
                    {"DATABASE", kKindCreateDatabase},
                    {"GENERATOR", 28},
                    {"SEQUENCE", 28},
                    {"ROLE", 36},
                    {"SHADOW", 72},
                    {"INDEX", 33},
                    {"COLLATION", 51}},
                   kKindUnknown);
  }
  // The branches that reach this point stand on the object type word, so one step leads to the
  // name. The package branches have returned already, since their name is taken.
  TakeName();
  if (kind_ == kKindCreateDatabase) {
    database_name_ = object_name_;
  } else if (kind_ == kKindCreateException) {
    Advance();
    // The message is picked up only when a literal directly follows the exception's name. Its
    // first character is passed on as the quote character to strip.
    if (tokenizer_->Kind() == TokenKind::kString) {
      exception_message_ = DequotedStr(tokenizer_->Text(), tokenizer_->Text().front());
    }
  }
}

void TpFIBScript::ParseRecreate() {
  Advance();
  if (IsWord("GLOBAL")) {
    Advance();  // TEMPORARY
    Advance();
    kind_ = IsWord("TABLE") ? 12 : kKindUnknown;
  } else if (IsWord("PACKAGE")) {
    kind_ = 45;
    Advance();
    // With BODY current, control falls through to TakeName at the end, which steps on to the name.
    if (!IsWord("BODY")) {
      TakeCurrentAsName();  // the package's own name, not the word after it
      return;
    }
  } else if (tokenizer_->Kind() == TokenKind::kWord) {
    kind_ = KindOf(tokenizer_->Text(),
                   {{"TABLE", 12},
                    {"VIEW", 16},
                    {"PROCEDURE", 20},
                    {"TRIGGER", 24},
                    {"GENERATOR", 32},
                    {"SEQUENCE", 32},
                    {"FUNCTION", 48}},
                   kKindUnknown);
  }
  TakeName();
}

void TpFIBScript::ParseAlter() {
  Advance();
  // EXTERNAL alone decides the kind. The step to FUNCTION puts the tokenizer where TakeName
  // expects it, one token before the name.
  if (IsWord("EXTERNAL")) {
    kind_ = 69;
    Advance();  // FUNCTION
  } else if (tokenizer_->Kind() == TokenKind::kWord) {
    kind_ = KindOf(tokenizer_->Text(),
                   {{"DATABASE", 2},
                    {"TABLE", 10},
                    {"DOMAIN", 7},
                    {"TRIGGER", kKindAlterTrigger},
                    {"PROCEDURE", 18},
                    {"VIEW", 14},
                    {"EXCEPTION", 26},
                    {"INDEX", 34},
                    {"SEQUENCE", 31},
                    {"USER", 39},
                    {"PACKAGE", 42},
                    {"FUNCTION", 49}},
                   kKindUnknown);
  }
  TakeName();
}

void TpFIBScript::ParseDrop() {
  Advance();
  if (IsWord("DATABASE")) {
    kind_ = kKindDropDatabase;
    // DROP DATABASE names nothing, so the remembered database stands in as the object name.
    object_name_ = database_name_;
    Advance();
    return;
  }
  if (IsWord("PACKAGE")) {
    Advance();
    // As in ParseCreate, the name comes after BODY or is already the current token: "DROP PACKAGE
    // P" gives 43, "DROP PACKAGE BODY P" gives 46.
    if (IsWord("BODY")) {
      kind_ = 46;
      TakeName();
    } else {
      kind_ = 43;
      TakeCurrentAsName();
    }
    return;
  }
  if (IsWord("EXTERNAL")) {
    kind_ = 68;
    Advance();  // FUNCTION
  } else if (tokenizer_->Kind() == TokenKind::kWord) {
    kind_ = KindOf(tokenizer_->Text(),
                   {{"TABLE", 11},
                    {"VIEW", 15},
                    {"DOMAIN", 8},
                    {"TRIGGER", 23},
                    {"PROCEDURE", 19},
                    {"EXCEPTION", 27},
                    {"INDEX", 35},
                    {"ROLE", 37},
                    {"GENERATOR", 30},
                    {"SEQUENCE", 30},
                    {"USER", 40},
                    {"FUNCTION", 50},
                    {"COLLATION", 52}},
                   kKindUnknown);
  }
  TakeName();
}

void TpFIBScript::ParseDescribe() {
  Advance();
  if (tokenizer_->Kind() != TokenKind::kWord) {
    return;
  }
  kind_ = KindOf(tokenizer_->Text(),
                 {{"DOMAIN", 53},
                  {"TABLE", 54},
                  {"VIEW", 55},
                  {"TRIGGER", 57},
                  {"PROCEDURE", 56},
                  {"EXCEPTION", 59},
                  {"GENERATOR", 60},
                  {"ROLE", 61},
                  {"FUNCTION", 58},
                  {"FIELD", kKindDescribeField},
                  {"COLUMN", kKindDescribeField},
                  {"PARAMETER", kKindDescribeParameter},
                  {"PACKAGE", 65},
                  {"INDEX", 64}},
                 kKindUnknown);
  // An unknown object type ends the parse with both names empty, whereas ParseDrop and ParseAlter
  // still take a name then.
  if (kind_ == kKindUnknown) {
    return;
  }
  TakeIdentName();
  // A field or parameter is named before its owner. In "DESCRIBE FIELD F TABLE T" the name F is
  // moved to second_name_ and T becomes the object name; the word between them is not checked.
  if (kind_ == kKindDescribeField || kind_ == kKindDescribeParameter) {
    second_name_ = object_name_;
    Advance();  // TABLE, VIEW, PROCEDURE or FUNCTION
    TakeIdentName();
  }
}

void TpFIBScript::ParseComment() {
  Advance();  // ON
  Advance();
  // An unlisted word falls back to 112, not to kKindUnknown, so the statement is still known as a
  // comment.
  kind_ = KindOf(tokenizer_->Text(),
                 {{"DATABASE", 113},
                  {"DOMAIN", 114},
                  {"TABLE", 115},
                  {"VIEW", 116},
                  {"TRIGGER", 118},
                  {"PROCEDURE", 117},
                  {"EXCEPTION", 120},
                  {"GENERATOR", 121},
                  {"ROLE", 122},
                  {"EXTERNAL", 119},
                  {"COLUMN", kKindCommentOnColumn},
                  {"PARAMETER", kKindCommentOnParameter},
                  {"PACKAGE", 125},
                  {"FUNCTION", 126}},
                 112);
  if (tokenizer_->Kind() != TokenKind::kWord) {
    kind_ = 112;
  }
  if (kind_ == 119) {
    Advance();  // FUNCTION
  }
  // COMMENT ON DATABASE has no name, so IS comes right after the current token and only the common
  // step further down is needed.
  if (kind_ != 113) {
    Advance();
    // PARAMETER after PROCEDURE or FUNCTION turns the statement into the same kind as COMMENT ON
    // PARAMETER, and the name is one token further on.
    if ((kind_ == 117 || kind_ == 126) && IsWord("PARAMETER")) {
      kind_ = kKindCommentOnParameter;
      Advance();
    }
    const TokenKind kind = tokenizer_->Kind();
    object_name_ = kind == TokenKind::kQuotedIdent || kind == TokenKind::kWord ? tokenizer_->Text() : "";
  }
  Advance();
  // The second name keeps its owner as a prefix: for "COLUMN T.F" the object name is T and the
  // second name becomes "T.F". Without a dot both names are equal.
  if (kind_ == kKindCommentOnColumn || kind_ == kKindCommentOnParameter) {
    second_name_ = object_name_;
    if (tokenizer_->Text() == ".") {
      Advance();
      second_name_ += "." + tokenizer_->Text();
      Advance();
    }
  }
  if (IsWord("IS")) {
    Advance();
    // Anything but a literal after IS, NULL for instance, leaves the comment text empty.
    if (tokenizer_->Kind() == TokenKind::kString) {
      comment_text_ = DequotedStr(tokenizer_->Text(), '\'');
    }
  }
}

}  // namespace qvs
