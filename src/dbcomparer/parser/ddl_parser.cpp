/*
 * Runs a DDL script through one token cursor. ParseScript resets the cursor and its counters,
 * ParseStatements gives each statement in turn to a new dispatcher, and the options the script
 * stated are copied to the container at the end. The helpers report messages with their position,
 * check tokens, capture body text and pass statements to the owner. Messages, bodies and statement
 * texts are taken from the cursor's present place, so they must be made before it moves on.
 */
#include "dbcomparer/parser/ddl_parser.h"

#include "dbcomparer/model/constraint.h"
#include "dbcomparer/model/table.h"
#include "dbcomparer/parser/clause_readers.h"

namespace dbc {
namespace {

// Where the cursor stands, for an error message.
std::string PositionText(const std::string& script_name, const SqlTokenizer& tz) {
  return "\r\nScript: " + script_name + " Line:" + std::to_string(tz.Line()) +
         " Pos:" + std::to_string(tz.Column()) + "\r\n";
}

}  // namespace

TIbParser::TIbParser() {
  ServerOptions.SQLDialect = 1;
  // The callbacks hold this parser's address, which stays valid because the class cannot be
  // copied. Error is virtual, so a derived parser also receives the tokenizer's errors.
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
  // The count belongs to the previous text; without this reset LineOf would go on from a place in
  // another script.
  counted_.offset = 0;
  counted_.line = 1;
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
    // Copied without a test, unlike the options around it: a script that states no dialect sets
    // the container to 1.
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

int TIbParser::LineOf(std::size_t offset) {
  const std::string& source = tz_.Source();
  if (offset < counted_.offset) {
    counted_.offset = 0;
    counted_.line = 1;
  }
  for (; counted_.offset < offset && counted_.offset < source.size(); ++counted_.offset) {
    if (source[counted_.offset] == '\n') {
      ++counted_.line;
    }
  }
  return counted_.line;
}

void TIbParser::Error(const std::string& text) {
  // Only the first error goes to the callback or dialog, later ones just to Messages. The test
  // must come before AddFileMessage, or the first error would silence itself.
  if (!Messages.HasErrors()) {
    if (OnErrorMessage) {
      OnErrorMessage(text + PositionText(ScriptName, tz_));
    } else {
      ShowErrorDialog("Error: " + text + PositionText(ScriptName, tz_));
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

void TIbParser::Statement(TStatementKind kind, std::uint8_t action, std::uint8_t type,
                          const std::string& name, const std::string& parent,
                          const std::string& description) {
  if (!OnAddStatement) {
    return;
  }
  TParsedStatement statement;
  statement.Text = tz_.SourceFrom(statement_start_);
  statement.Kind = kind;
  statement.Action = action;
  statement.ObjType = type;
  statement.ObjName = name;
  statement.ParentName = parent;
  statement.Description = description;
  statement.Line = LineOf(statement_start_);
  OnAddStatement(statement);
}

void TIbParser::AddDependency(TDbObj* object, TDbObj* target, const std::string& column) {
  if (object == nullptr || target == nullptr || object == target) {
    return;
  }
  // A link without a column is skipped if the target is already linked in any way; links with a
  // column go on unchecked, as one target may be used through several columns.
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
  // These bodies end at their closing parenthesis, with more clauses possibly following, so start
  // is ignored here. The other kinds run up to the terminator.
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
  object.SetSource(tz_.SourceFrom(start));
}

// ---- the statement loop ----

void TIbParser::SkipToTerminator() {
  while (!AtStatementEnd()) {
    Next();
  }
}

void TIbParser::ParseStatements() {
  Next();
  // The tokenizer also gives kEnd for an invalid character, so only kEnd together with AtEnd ends
  // the script.
  while (Kind() != tok::kEnd || !tz_.AtEnd()) {
    if (CancelFlag().load()) {
      break;
    }
    if (Kind() == tok::kEnd) {
      Next();  // an invalid character, already reported
      continue;
    }
    // Statement cuts its text from here. The loop does not step past the terminator itself; the
    // reader has to consume it.
    statement_start_ = Token().Start;
    StatementDispatch(*this).Read();
  }
}

}  // namespace dbc
