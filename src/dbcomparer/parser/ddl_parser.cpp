#include "dbcomparer/parser/ddl_parser.h"

#include "base/text/ascii_case.h"
#include "dbcomparer/model/constraint.h"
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
#include "dbcomparer/options/reserved_words.h"

namespace dbc {
namespace {

// Verbs of the statements that define routines, triggers, views and packages.
constexpr std::uint8_t kCreate = 0;
constexpr std::uint8_t kAlter = 1;
constexpr std::uint8_t kCreateOrAlter = 2;
constexpr std::uint8_t kRecreate = 3;

struct DropKind {
  std::string_view word;
  std::uint8_t type;
};
constexpr DropKind kDropKinds[] = {{"DOMAIN", 7},    {"EXCEPTION", 5}, {"INDEX", 6},    {"PROCEDURE", 2},
                                   {"ROLE", 21},     {"TABLE", 1},     {"TRIGGER", 3},  {"VIEW", 8},
                                   {"GENERATOR", 9}, {"SEQUENCE", 9},  {"PACKAGE", 25}, {"FUNCTION", 28}};

}  // namespace

TIbParser::TIbParser() {
  ServerOptions.SQLDialect = 1;
  tz_.OnError = [this](const std::string& text) { Error(text); };
  tz_.OnNewLine = [this](int line) {
    if (ReportProgress && OnProgressUpdate) {
      OnProgressUpdate(line, tz_.LineCount());
    }
  };
}

TIbParser::~TIbParser() = default;

void TIbParser::ParseScript(std::string_view text, TObjs* objects) {
  objects_ = objects;
  ServerOptions.SQLDialect = 1;
  tz_.Dialect = 1;
  tz_.ServerVersion = ServerOptions.SQLServerVersion;
  tz_.SetSource(text);
  counted_offset_ = 0;
  counted_line_ = 1;
  if (ReportProgress && OnProgressUpdate) {
    OnProgressUpdate(1, tz_.LineCount());
  }
  Log("Parse Script: " + ScriptName);
  ParseStatements();
  if (objects_ != nullptr) {
    // Only what the script stated: the container keeps its own user and password otherwise.
    for (auto [from, to] :
         {std::pair{&ConnectionOptions.DatabaseName, &objects_->ConnectionOptions.DatabaseName},
          std::pair{&ConnectionOptions.UserName, &objects_->ConnectionOptions.UserName},
          std::pair{&ConnectionOptions.Password, &objects_->ConnectionOptions.Password},
          std::pair{&ConnectionOptions.RoleName, &objects_->ConnectionOptions.RoleName}}) {
      if (!from->empty()) {
        *to = *from;
      }
    }
    objects_->ServerOptions.SQLDialect = ServerOptions.SQLDialect;
    if (!ServerOptions.DBCharSet().empty()) {
      objects_->ServerOptions.SetDBCharSet(ServerOptions.DBCharSet());
    }
    if (ServerOptions.DatabaseOptions.PageSize != 0) {
      objects_->ServerOptions.DatabaseOptions.PageSize = ServerOptions.DatabaseOptions.PageSize;
    }
  }
  tz_.SetSource({});
}

// ---- messages and token helpers ----

std::string TIbParser::PositionText() const {
  return "\r\nScript: " + ScriptName + " Line:" + std::to_string(tz_.Line()) +
         " Pos:" + std::to_string(tz_.Column()) + "\r\n";
}

int TIbParser::LineOf(std::size_t offset) {
  const std::string& source = tz_.Source();
  if (offset < counted_offset_) {
    counted_offset_ = 0;
    counted_line_ = 1;
  }
  for (; counted_offset_ < offset && counted_offset_ < source.size(); ++counted_offset_) {
    if (source[counted_offset_] == '\n') {
      ++counted_line_;
    }
  }
  return counted_line_;
}

void TIbParser::Error(const std::string& text) {
  if (!Messages.HasErrors()) {
    if (OnErrorMessage) {
      OnErrorMessage(text + PositionText());
    } else {
      ShowErrorDialog("Error: " + text + PositionText());
    }
  }
  Messages.AddFileMessage(text, ScriptName, tz_.Column() - 1, tz_.Line(), kMsgError);
}

void TIbParser::Warning(const std::string& text) {
  Messages.AddFileMessage(text, ScriptName, tz_.Column() - 1, tz_.Line(), kMsgWarning);
}

void TIbParser::Log(const std::string& text) {
  if (OnLogNextLine) {
    OnLogNextLine(text);
  }
}

bool TIbParser::Expect(int kind) {
  if (Kind() == kind) {
    return true;
  }
  std::string text = "Missing: " + (kind == tok::kTerminator ? std::string("<TERM>") : tok::KindName(kind));
  if (Kind() == tok::kIdent) {
    text += " (" + tok::KindName(tok::kIdent) + ": " + Token().Text + ")";
  } else {
    text += " (" + tok::KindName(Kind()) + ")";
  }
  Error(text);
  return false;
}

bool TIbParser::ExpectAndNext(int kind) {
  const bool found = Expect(kind);
  Next();
  return found;
}

bool TIbParser::ExpectWord(std::string_view upper_word) {
  if (IsWord(upper_word)) {
    return true;
  }
  Error("Must be: " + std::string(upper_word));
  return false;
}

std::string TIbParser::ReadName() {
  if (!Expect(tok::kIdent)) {
    return {};
  }
  std::string name = Token().Text;
  Next();
  return name;
}

void TIbParser::SkipToTerminator() {
  while (!AtStatementEnd()) {
    Next();
  }
}

void TIbParser::ConsumeTerminator() {
  if (Kind() == tok::kEnd) {
    return;  // the last statement of a script may go without one
  }
  ExpectAndNext(tok::kTerminator);
}

std::string TIbParser::FormatName(const std::string& name) const {
  return FormatIdentifier(name, ServerOptions.SQLDialect, ServerOptions.SQLServerVersion);
}

bool TIbParser::IgnoreQVS() const {
  return objects_ != nullptr && objects_->ServerOptions.IBCompareOptions.IgnoreQVSObjects;
}

TDbObj* TIbParser::Add(std::unique_ptr<TDbObj> object) {
  if (objects_ == nullptr) {
    return nullptr;
  }
  return objects_->AddObject(std::move(object));
}

void TIbParser::Statement(TStatementKind kind, std::uint8_t action, std::uint8_t type,
                          const std::string& name, const std::string& parent,
                          const std::string& description) {
  if (!OnAddStatement) {
    return;
  }
  TParsedStatement statement;
  statement.Text = SourceFrom(statement_start_);
  statement.Kind = kind;
  statement.Action = action;
  statement.ObjType = type;
  statement.ObjName = name;
  statement.ParentName = parent;
  statement.Description = description;
  statement.Line = LineOf(statement_start_);
  OnAddStatement(statement);
}

void TIbParser::SkipStatement(TStatementKind kind, std::uint8_t action, std::uint8_t type,
                              const std::string& name, const std::string& parent) {
  SkipToTerminator();
  Statement(kind, action, type, name, parent);
  ConsumeTerminator();
}

void TIbParser::AddDependency(TDbObj* object, TDbObj* target, const std::string& column) {
  if (object == nullptr || target == nullptr || object == target) {
    return;
  }
  if (column.empty()) {
    for (const TDependObj& link : object->Dependencies) {
      if (link.Target == target) {
        return;
      }
    }
  }
  TDbObj::AddDependency(objects_, object, target, column);
}

void TIbParser::ReadBody(TDbObj& object, std::size_t start) {
  if (object.Kind == ObjKind::Field || object.Kind == ObjKind::Index || object.IsConstraint()) {
    if (IsWord("CHECK") || IsWord("COMPUTED")) {
      Next();
    }
    if (IsWord("BY")) {
      Next();
    }
    object.SetSource(tz_.ReadParenthesizedFromToken());
    return;
  }
  if (start == std::string::npos) {
    start = Token().End;
  }
  SkipToTerminator();
  object.SetSource(SourceFrom(start));
}

// ---- the statement loop ----

void TIbParser::ParseStatements() {
  Next();
  while (Kind() != tok::kEnd || !tz_.AtEnd()) {
    if (CancelFlag().load()) {
      break;
    }
    if (Kind() == tok::kEnd) {
      Next();  // an invalid character, already reported
      continue;
    }
    statement_start_ = Token().Start;
    ParseStatement();
  }
}

void TIbParser::ParseStatement() {
  if (Kind() == tok::kTerminator) {
    Next();  // an empty statement
    return;
  }
  if (IsWord("CREATE"))
    return ParseCreate();
  if (IsWord("ALTER"))
    return ParseAlter();
  if (IsWord("DROP"))
    return ParseDrop();
  if (IsWord("RECREATE"))
    return ParseRecreate();
  if (IsWord("SET"))
    return ParseSet();
  if (IsWord("CONNECT"))
    return ParseConnect(TStatementKind::Connect);
  if (IsWord("RECONNECT")) {
    Next();
    Statement(TStatementKind::ReConnect, 0, 0, {});
    return ConsumeTerminator();
  }
  if (IsWord("COMMIT")) {
    SkipToTerminator();
    return ConsumeTerminator();
  }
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
    return ParseExternalFunction();
  }
  if (IsWord("GRANT"))
    return ParseGrant();
  if (IsWord("REVOKE"))
    return SkipStatement(TStatementKind::Statement, 3, 22, {});
  if (IsWord("DESCRIBE"))
    return ParseDescribe();
  if (IsWord("COMMENT"))
    return ParseComment();
  if (IsWord("INSERT"))
    return ParseDml(TStatementKind::Insert, 12);
  if (IsWord("UPDATE"))
    return ParseDml(TStatementKind::Update, 13);
  if (IsWord("DELETE"))
    return ParseDml(TStatementKind::Delete, 14);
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
  Next();
}

void TIbParser::ParseConnect(TStatementKind kind) {
  Next();
  if (IsWord("DATABASE")) {
    Next();
  }
  if (!Expect(tok::kString)) {
    return SkipToTerminator();
  }
  const std::string database = Token().Literal;
  ConnectionOptions.DatabaseName = database;
  Log("Database connect: " + database);
  Next();
  while (!AtStatementEnd()) {
    if (IsWord("PAGE_SIZE")) {
      Next();
      if (Kind() == tok::kEquals) {
        Next();
      }
      ServerOptions.DatabaseOptions.PageSize = static_cast<int>(Token().IntValue);
      Next();
    } else if (IsWord("DEFAULT")) {
      Next();
      if (IsWord("CHARACTER")) {
        Next();
      }
      if (IsWord("SET")) {
        Next();
      }
      ServerOptions.SetDBCharSet(base::AsciiUpper(Token().Text));
      Next();
    } else if (IsWord("USER") || IsWord("PASSWORD") || IsWord("ROLE")) {
      const bool user = IsWord("USER");
      const bool password = IsWord("PASSWORD");
      Next();
      (user       ? ConnectionOptions.UserName
       : password ? ConnectionOptions.Password
                  : ConnectionOptions.RoleName) = Token().Literal;
      Next();
    } else if (IsWord("COLLATION")) {
      Next();
      Next();
    } else {
      Error("Unknown token in DB-declaration.");
      break;
    }
  }
  Statement(kind, 8, 0, database);
  SkipToTerminator();
  ConsumeTerminator();
}

void TIbParser::ParseSet() {
  Next();
  if (IsWord("TERM")) {
    return ParseSetTerm();
  }
  if (IsWord("AUTODDL")) {
    Next();
    if (!IsWord("ON") && !IsWord("OFF")) {
      Error("Missing: ON/OFF in \"SET AUTODDL...\"");
    }
    return SkipStatement(TStatementKind::Set, 8, 0, {});
  }
  if (IsWord("SQL")) {
    Next();
    ExpectWord("DIALECT");
    Next();
    if (Kind() == tok::kEquals) {
      Next();
    }
    if (Expect(tok::kInteger) && Token().IntValue >= 1 && Token().IntValue <= 3) {
      ServerOptions.SQLDialect = static_cast<int>(Token().IntValue);
      tz_.Dialect = ServerOptions.SQLDialect;
    }
    const std::string value = Token().Literal;
    Next();
    return SkipStatement(TStatementKind::SqlDialect, 8, 0, value);
  }
  if (IsWord("BLOBFILE")) {
    Next();
    const std::string file = Token().Literal;
    return SkipStatement(TStatementKind::BlobFile, 8, 0, file);
  }
  if (IsWord("GENERATOR")) {
    Next();
    const std::string name = ReadName();
    ExpectWord("TO");
    Next();
    const bool negative = Kind() == tok::kMinus;
    if (Kind() == tok::kMinus || Kind() == tok::kPlus) {
      Next();
    }
    if (Expect(tok::kInteger) && objects_ != nullptr) {
      if (TGnrData* const generator = objects_->FindGenerator(name)) {
        generator->CurrentValue = negative ? -Token().IntValue : Token().IntValue;
      }
    }
    Log("Generator: " + name);
    return SkipStatement(TStatementKind::Statement, 2, 9, name);
  }
  if (IsWord("NAMES")) {
    Next();
    const std::string charset = base::AsciiUpper(Token().Text);
    ServerOptions.SetDBCharSet(charset);
    Next();
    return SkipStatement(TStatementKind::SetNames, 8, 0, charset);
  }
  if (IsWord("STATISTICS")) {
    Next();
    ExpectWord("INDEX");
    Next();
    const std::string name = ReadName();
    return SkipStatement(TStatementKind::Statement, 8, 6, name);
  }
  SkipStatement(TStatementKind::Set, 8, 0, {});
}

void TIbParser::ParseSetTerm() {
  // The new terminator is read from the characters: it need not be a token of its own.
  const std::string terminator = tz_.ReadTerminatorText();
  Next();
  Expect(tok::kTerminator);
  Next();  // still read with the old terminator
  if (!terminator.empty()) {
    tz_.SetTerminator(terminator);
  }
}

void TIbParser::ParseDml(TStatementKind kind, std::uint8_t action) {
  Next();
  if (kind == TStatementKind::Insert || kind == TStatementKind::Delete) {
    if (IsWord(kind == TStatementKind::Insert ? "INTO" : "FROM")) {
      Next();
    }
  }
  const std::string table = Kind() == tok::kIdent ? Token().Text : std::string();
  Expect(tok::kIdent);
  SkipStatement(kind, action, 1, table);
}

// ---- CREATE, ALTER, DROP ----

void TIbParser::ParseCreate() {
  Next();
  if (IsWord("DOMAIN"))
    return ParseDomain();
  if (IsWord("TABLE"))
    return ParseCreateTable(false);
  if (IsWord("GLOBAL")) {
    const bool accepted = Kind() != tok::kIdent || IsFirebird2Up(ServerOptions.SQLServerVersion);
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
    return ParseCreateTable(true);
  }
  if (IsWord("UNIQUE") || IsWord("ASC") || IsWord("ASCENDING") || IsWord("DESC") || IsWord("DESCENDING") ||
      IsWord("INDEX")) {
    return ParseCreateIndex();
  }
  if (IsWord("VIEW"))
    return ParseView();
  if (IsWord("PROCEDURE"))
    return ParseRoutine(false, kCreate);
  if (IsWord("FUNCTION"))
    return ParseRoutine(true, kCreate);
  if (IsWord("TRIGGER"))
    return ParseTrigger(kCreate);
  if (IsWord("PACKAGE"))
    return ParsePackage(kCreate);
  if (IsWord("EXCEPTION"))
    return ParseException(false);
  if (IsWord("GENERATOR") || IsWord("SEQUENCE"))
    return ParseGenerator();
  if (IsWord("ROLE"))
    return ParseRole();
  if (IsWord("DATABASE")) {
    // CREATE DATABASE reads like CONNECT from here on.
    return ParseConnect(TStatementKind::CreateDb);
  }
  if (IsWord("COLLATION")) {
    Next();
    const std::string name = Kind() == tok::kIdent ? Token().Text : std::string();
    return SkipStatement(TStatementKind::Statement, 1, 0, name);
  }
  if (IsWord("OR")) {
    Next();
    if (!IsWord("ALTER")) {
      Error("Must be: ALTER");
      return SkipToTerminator();
    }
    Next();
    if (IsWord("PROCEDURE"))
      return ParseRoutine(false, kCreateOrAlter);
    if (IsWord("FUNCTION"))
      return ParseRoutine(true, kCreateOrAlter);
    if (IsWord("TRIGGER"))
      return ParseTrigger(kCreateOrAlter);
    if (IsWord("VIEW"))
      return ParseView();
    if (IsWord("PACKAGE"))
      return ParsePackage(kCreateOrAlter);
  }
  Error(Kind() == tok::kIdent ? "Unknown CREATE statement." : "Unknown CREATE-statement");
  SkipToTerminator();
}

void TIbParser::ParseAlter() {
  Next();
  if (IsWord("TABLE"))
    return ParseAlterTable();
  if (IsWord("INDEX"))
    return ParseAlterIndex();
  if (IsWord("PROCEDURE"))
    return ParseRoutine(false, kAlter);
  if (IsWord("FUNCTION"))
    return ParseRoutine(true, kAlter);
  if (IsWord("TRIGGER"))
    return ParseTrigger(kAlter);
  if (IsWord("PACKAGE"))
    return ParsePackage(kAlter);
  if (IsWord("VIEW"))
    return ParseView();
  if (IsWord("EXCEPTION"))
    return ParseException(true);
  if (IsWord("DOMAIN") || IsWord("SEQUENCE") || IsWord("GENERATOR")) {
    const std::uint8_t type = IsWord("DOMAIN") ? 7 : 9;
    Next();
    const std::string name = Kind() == tok::kIdent ? Token().Text : std::string();
    return SkipStatement(TStatementKind::Statement, 2, type, name);
  }
  Error(Kind() == tok::kIdent ? "Unknown ALTER-statement." : "Unknown ALTER statement.");
  SkipToTerminator();
}

void TIbParser::ParseDrop() {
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
  if (type == 25 && IsWord("BODY")) {
    Next();
  }
  const std::string name = Kind() == tok::kIdent ? Token().Text : std::string();
  Expect(tok::kIdent);
  SkipStatement(TStatementKind::Statement, 3, type, name);
}

void TIbParser::ParseRecreate() {
  Next();
  if (IsWord("PACKAGE")) {
    ParsePackage(kRecreate);
  }
  // Any other word starts the next statement.
}

}  // namespace dbc
