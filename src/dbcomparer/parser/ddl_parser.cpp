#include "dbcomparer/parser/ddl_parser.h"

#include "base/ascii_case.h"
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

// ---- tables ----

void TIbParser::ParseCreateTable(bool global_temporary) {
  Next();
  const std::string name = ReadName();
  Log("Table: " + name);
  auto table = std::make_unique<TTblData>(objects_);
  table->SetName(name);
  table->GlobalTemporary = global_temporary;
  if (IsWord("EXTERNAL")) {
    Next();
    if (IsWord("FILE")) {
      Next();
    }
    if (Expect(tok::kString)) {
      table->ExternalFile = Token().Literal;
      Next();
    }
  }
  defer_constraints_ = true;
  building_table_ = table.get();
  if (ExpectAndNext(tok::kOpenParen)) {
    for (;;) {
      ParseTableElement(*table);
      if (Kind() != tok::kComma) {
        break;
      }
      Next();
    }
    ExpectAndNext(tok::kCloseParen);
  }
  if (IsWord("ON")) {
    Next();
    ExpectWord("COMMIT");
    Next();
    if (IsWord("DELETE")) {
      table->OnCommit = 1;
    } else if (IsWord("PRESERVE")) {
      table->OnCommit = 2;
    } else {
      Error("Must be: DELETE ROWS / PRESERVE ROWS.");
    }
    Next();
    ExpectWord("ROWS");
    Next();
  }
  defer_constraints_ = false;
  building_table_ = nullptr;
  Statement(TStatementKind::Statement, 1, 1, name);
  std::vector<std::unique_ptr<TCtrData>> constraints = std::move(pending_constraints_);
  pending_constraints_.clear();
  const bool internal = IgnoreQVS() && name.starts_with("QVS$");
  if (!internal && objects_ != nullptr && objects_->FindTable(name) == nullptr) {
    Add(std::move(table));
    for (auto& constraint : constraints) {
      Add(std::move(constraint));
    }
  }
  ConsumeTerminator();
}

void TIbParser::ParseTableElement(TTblData& table) {
  if (Kind() == tok::kIdent) {
    auto column = ParseColumn(&table);
    column->FieldPosition = static_cast<unsigned>(table.Fields.size());
    TFldData* const added = table.AddField(std::move(column));
    if (!added->DomainName.empty() && objects_ != nullptr) {
      AddDependency(added, objects_->FindDomain(added->DomainName));
    }
    return;
  }
  if (IsWord("CONSTRAINT") || IsWord("PRIMARY") || IsWord("UNIQUE") || IsWord("FOREIGN") || IsWord("CHECK")) {
    auto constraint = ParseConstraint(nullptr, nullptr, table.Name, &table);
    if (constraint) {
      Log("Constraint: " + constraint->GetCreateSQL());
      AddConstraint(std::move(constraint), false, &table);
    }
    return;
  }
  Error("Missing: PRIMARY... or UNIQUE...");
}

void TIbParser::ParseAlterTable() {
  Next();
  const std::string name = ReadName();
  TTblData* const table = objects_ != nullptr ? objects_->FindTable(name) : nullptr;
  while (!AtStatementEnd()) {
    if (IsWord("ADD")) {
      Next();
      if (IsWord("CONSTRAINT") || IsWord("PRIMARY") || IsWord("UNIQUE") || IsWord("FOREIGN") ||
          IsWord("CHECK")) {
        auto constraint = ParseConstraint(nullptr, nullptr, name, table);
        if (constraint) {
          AddConstraint(std::move(constraint), true, table);
        }
      } else {
        auto column = ParseColumn(table);
        const std::string column_name = column->Name;
        if (table != nullptr) {
          column->FieldPosition = static_cast<unsigned>(table->Fields.size());
          TFldData* const added = table->AddField(std::move(column));
          if (!added->DomainName.empty()) {
            AddDependency(added, objects_->FindDomain(added->DomainName));
          }
        }
        Statement(TStatementKind::Statement, 1, 11, column_name, name);
      }
    } else if (IsWord("ALTER")) {
      Next();
      if (IsWord("COLUMN")) {
        Next();
      }
      const std::string column_name = ReadName();
      // A new position is kept: the order of the columns is part of the table.
      if (IsWord("POSITION") && table != nullptr) {
        Next();
        if (Kind() == tok::kInteger) {
          auto& fields = table->Fields;
          const auto found = std::find_if(fields.begin(), fields.end(),
                                          [&](const auto& field) { return field->Name == column_name; });
          const std::int64_t target = Token().IntValue - 1;
          if (found != fields.end() && target >= 0) {
            auto column = std::move(*found);
            fields.erase(found);
            const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(target), fields.size());
            fields.insert(fields.begin() + static_cast<std::ptrdiff_t>(at), std::move(column));
            for (std::size_t i = 0; i < fields.size(); ++i) {
              fields[i]->FieldPosition = static_cast<unsigned>(i);
            }
          }
        }
      }
      // Other changes of a column leave the structure as it is; the clause ends at a comma.
      for (int depth = 0; !AtStatementEnd() && !(depth == 0 && Kind() == tok::kComma); Next()) {
        depth += Kind() == tok::kOpenParen ? 1 : Kind() == tok::kCloseParen ? -1 : 0;
      }
      Statement(TStatementKind::Statement, 2, 11, column_name, name);
    } else if (IsWord("DROP")) {
      Next();
      if (IsWord("CONSTRAINT")) {
        Next();
        const std::string constraint = ReadName();
        Statement(TStatementKind::Statement, 3, 14, constraint, name);
      } else if (Kind() == tok::kIdent) {
        const std::string column = ReadName();
        Statement(TStatementKind::Statement, 3, 11, column, name);
      } else {
        Error("Unknown ALTER TABLE " + name + " DROP statement");
        SkipToTerminator();
      }
    } else {
      Error("Unknown symbol");
      SkipToTerminator();
    }
    if (Kind() == tok::kComma) {
      Next();
    } else if (!AtStatementEnd()) {
      Error("Unknown symbol");
      SkipToTerminator();
    }
  }
  ConsumeTerminator();
}

// ---- indices ----

void TIbParser::ParseCreateIndex() {
  auto index = std::make_unique<TIdxData>(objects_);
  while (!IsWord("INDEX")) {
    if (IsWord("UNIQUE")) {
      index->Unique = true;
    } else if (IsWord("DESC") || IsWord("DESCENDING")) {
      index->Descending = true;
    } else if (!IsWord("ASC") && !IsWord("ASCENDING")) {
      Error("Bad INDEX definition");
      break;
    }
    Next();
  }
  if (IsWord("INDEX")) {
    Next();
  }
  index->SetName(ReadName());
  ExpectWord("ON");
  Next();
  index->TableName = ReadName();
  if (IsWord("COMPUTED")) {
    ReadBody(*index, std::string::npos);
  } else {
    index->IndexColumns = ParseNameList();
  }
  Log("Index: " + index->GetCreateSQL());
  const std::string name = index->Name;
  Statement(TStatementKind::Statement, 1, 6, name);
  const bool internal = IgnoreQVS() && (name.starts_with("QVS$") || index->TableName.starts_with("QVS$"));
  if (!internal && objects_ != nullptr && objects_->FindTable(index->TableName) != nullptr) {
    Add(std::move(index));
  }
  ConsumeTerminator();
}

void TIbParser::ParseAlterIndex() {
  Next();
  const std::string name = ReadName();
  TIdxData* const index = objects_ != nullptr ? objects_->FindIndex(name) : nullptr;
  if (IsWord("ACTIVE") || IsWord("INACTIVE")) {
    if (index != nullptr) {
      index->Active = IsWord("ACTIVE");
      Log("Alter index: " + index->GetCreateSQL());
    }
    Next();
  } else {
    Error("Must be: ACTIVE/INACTIVE (ALTER INDEX... declaration)");
  }
  SkipStatement(TStatementKind::Statement, 2, 6, name);
}

// ---- views ----

void TIbParser::ParseView() {
  Next();
  const std::string name = ReadName();
  TViwData* existing = objects_ != nullptr ? objects_->FindView(name) : nullptr;
  std::unique_ptr<TViwData> created;
  TViwData* view = existing;
  if (view == nullptr) {
    created = std::make_unique<TViwData>(objects_);
    created->SetName(name);
    view = created.get();
  } else {
    view->Columns.clear();
  }
  if (Kind() == tok::kOpenParen) {
    for (const std::string& column_name : ParseNameList()) {
      auto column = std::make_unique<TFldData>(objects_);
      column->SetName(column_name);
      view->AddColumn(std::move(column));
    }
  }
  Log("View: " + view->GetCaption());
  if (IsWord("AS")) {
    ReadBody(*view, std::string::npos);
  } else {
    Expect(tok::kIdent);
    SkipToTerminator();
  }
  Statement(TStatementKind::Statement, created ? 1 : 2, 8, name);
  if (created) {
    Add(std::move(created));
  }
  ConsumeTerminator();
}

// ---- domains, exceptions, generators, roles ----

void TIbParser::ParseDomain() {
  Next();
  const std::string name = ReadName();
  auto domain = std::make_unique<TDmnData>(objects_);
  domain->SetName(name);
  domain->Body->AltCaption = name;
  if (IsWord("AS")) {
    Next();
  }
  ParseDataType(*domain->Body, true);
  Log("Domain: " + domain->GetCaption());
  Statement(TStatementKind::Statement, 1, 7, name);
  Add(std::move(domain));
  ConsumeTerminator();
}

void TIbParser::ParseException(bool alter) {
  Next();
  const std::string name = ReadName();
  TExcData* existing = alter && objects_ != nullptr ? objects_->FindException(name) : nullptr;
  std::unique_ptr<TExcData> created;
  if (existing == nullptr) {
    created = std::make_unique<TExcData>(objects_);
    created->SetName(name);
    existing = created.get();
  }
  if (Expect(tok::kString)) {
    existing->Message = Token().Literal;
    Next();
  }
  Log("Exception: " + existing->GetCaption());
  Statement(TStatementKind::Statement, created ? 1 : 2, 5, name);
  if (created) {
    Add(std::move(created));
  }
  ConsumeTerminator();
}

void TIbParser::ParseGenerator() {
  Next();
  auto generator = std::make_unique<TGnrData>(objects_);
  generator->SetName(ReadName());
  const auto read_signed = [this]() -> std::int64_t {
    const bool negative = Kind() == tok::kMinus;
    if (Kind() == tok::kMinus || Kind() == tok::kPlus) {
      Next();
    }
    const std::int64_t value = Expect(tok::kInteger) ? Token().IntValue : 0;
    Next();
    return negative ? -value : value;
  };
  while (!AtStatementEnd()) {
    if (IsWord("START")) {
      Next();
      ExpectWord("WITH");
      Next();
      generator->StartValue = read_signed();
      generator->HasStartValue = true;
    } else if (IsWord("INCREMENT")) {
      Next();
      ExpectWord("BY");
      Next();
      generator->Increment = read_signed();
      generator->HasIncrement = true;
    } else {
      Error("Missing: <TERM> (" + tok::KindName(Kind()) + ")");
      SkipToTerminator();
    }
  }
  const std::string name = generator->Name;
  Log("Generator: " + generator->GetCaption());
  Statement(TStatementKind::Statement, 1, 9, name);
  if (!(IgnoreQVS() && name.starts_with("QVS$"))) {
    Add(std::move(generator));
  }
  ConsumeTerminator();
}

void TIbParser::ParseRole() {
  Next();
  auto role = std::make_unique<TRolData>(objects_);
  role->SetName(ReadName());
  const std::string name = role->Name;
  Statement(TStatementKind::Statement, 1, 21, name);
  Add(std::move(role));
  SkipToTerminator();
  ConsumeTerminator();
}

}  // namespace dbc
