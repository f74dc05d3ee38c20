/*
 * Collects an update script as a list of statements and renders it as text, and provides the
 * logging and error counting that running a script relies on. The Add methods lead to
 * AddStatement, which splits the text into lines, chooses a terminator and lets a handler refuse
 * the result. GetScript then walks the list in order, skips what was already executed and switches
 * the terminator around procedure, trigger and package bodies. Statements are owned by the list,
 * so the pointers handed out last only as long as their entries.
 */
#include "dbcomparer/script/sql_exec.h"
#include "base/text/ascii_case.h"
#include "base/text/sql_scan.h"

namespace dbc {
namespace {

const char* ActionSuffix(std::uint8_t code) {
  switch (code) {
    case action::kCreate:
      return ": create";
    case action::kAlter:
      return ": alter";
    case action::kDrop:
      return ": drop";
    case action::kEmptyBody:
      return ": empty body";
    case action::kRestoreBody:
      return ": restore body";
    case action::kCreateEmpty:
      return ": create empty";
    case action::kEmptyBeforeDrop:
      return ": empty before drop";
    case action::kDescription:
      return ": description";
    case action::kInsert:
      return ": insert";
    case action::kUpdate:
      return ": update";
    case action::kDelete:
      return ": delete";
    default:
      // Other actions add nothing, so GetLogText shows the bare name.
      return "";
  }
}

// Bodies hold semicolons of their own, so GetScript ends them with ^ instead.
bool IsBodyKind(TStatementKind kind) {
  return kind == TStatementKind::Procedure || kind == TStatementKind::Trigger ||
         kind == TStatementKind::Package;
}

// A chunk becomes lines at every CR LF; a lone CR or LF stays inside its line.
void AppendChunk(std::vector<std::string>& lines, const std::string& chunk) {
  std::size_t start = 0;
  for (std::size_t at = chunk.find("\r\n"); at != std::string::npos; at = chunk.find("\r\n", start)) {
    lines.push_back(chunk.substr(start, at - start));
    start = at + 2;
  }
  // The rest is added even when empty: a chunk ending in CR LF, such as a SET TERM, gives its line
  // and an empty one after it.
  lines.push_back(chunk.substr(start));
}

}  // namespace

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // CR LF, a lone CR and a lone LF each end a line, and a break at the very end adds no empty
    // one: "a\r\nb\n\nc" gives a, b, an empty line and c.
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
        ++i;
      }
    } else {
      line += c;
    }
  }
  if (!line.empty()) {
    lines.push_back(line);
  }
  return lines;
}

std::string TStatement::Text() const {
  std::string text;
  for (const std::string& line : Lines) {
    // The last line gets a CR LF too, whatever breaks the text came with; callers that need the
    // bare statement trim it.
    text += line + "\r\n";
  }
  return text;
}

std::string TStatement::GetLogText() const {
  std::string text =
      ObjType == kObjTypeColumn ? ParentName + " (" + ObjName + "): alter" : ObjName + ActionSuffix(Action);
  if (text.empty() && !Lines.empty()) {
    text = Lines.front();
  }
  return text;
}

std::string GetStatementTerminator(TDatabaseType /*type*/) {
  return ";\r\n";
}

std::string CaptionBlock(const std::string& caption) {
  const std::string frame = "/*" + std::string(76, '*') + "*/";
  // Signed on purpose, because the padding goes negative for a caption over 70 characters; both
  // sides then become 0 and the line simply grows longer. A caption of 11 characters gets 29
  // blanks before and 30 after, which makes 5 + 70 + 5 = 80 columns.
  const int length = static_cast<int>(caption.size());
  const int padding = (70 - length) / 2;
  const int before = std::max(padding, 0);
  const int after = std::max(70 - length - padding, 0);
  return frame + "\r\n/****" + std::string(before, ' ') + caption + std::string(after, ' ') + "****/\r\n" +
         frame;
}

void TCustomSQLExec::DoLogNextLine(const std::string& text) {
  if (OnLogNextLine) {
    OnLogNextLine(text);
  }
}

// Stores the message, shows it through the handler or else a dialog, and counts it. Execute fails
// a run on that count, so only real failures belong here.
void TCustomSQLExec::DoErrorMessage(const std::string& text) {
  MsgManager.AddObjectMessage(text, kMsgError, nullptr);
  if (OnErrorMessage) {
    OnErrorMessage(text);
  } else {
    ShowErrorDialog(text);
  }
  ++ErrorCount;
}

std::unique_ptr<TStatement> TCustomSQLExec::CreateStatement() {
  if (OnStatementCreate) {
    // A handler may return null to leave the creation to the default below.
    if (auto statement = OnStatementCreate()) {
      return statement;
    }
  }
  return std::make_unique<TStatement>(this);
}

TStatement* TCustomSQLExec::AddStatement(const std::string& text, TStatementKind kind,
                                         const std::string& obj_name, std::uint8_t obj_type,
                                         std::uint8_t action_code, const std::string& parent_name,
                                         const std::string& terminator) {
  if (text.empty() && kind != TStatementKind::Comment) {
    return nullptr;
  }
  auto statement = CreateStatement();
  statement->Lines = SplitLines(text);
  statement->Kind = kind;
  statement->ObjName = obj_name;
  statement->ParentName = parent_name;
  statement->ObjType = obj_type;
  statement->Action = action_code;
  statement->LineCount = static_cast<int>(statement->Lines.size());
  // A terminator passed in wins, otherwise the default is used; a comment gets none.
  if (!terminator.empty()) {
    statement->Terminator = terminator;
  } else if (kind != TStatementKind::Comment) {
    statement->Terminator = GetStatementTerminator(DatabaseType);
  }
  // The handler sees the statement before it joins the list; a refusal destroys it.
  if (OnStatementAdd && !OnStatementAdd(*statement)) {
    return nullptr;
  }
  Statements.push_back(std::move(statement));
  // The list holds pointers, so this address stays valid while the list grows, until the statement
  // is deleted or the list cleared.
  return Statements.back().get();
}

TStatement* TCustomSQLExec::AddComment(const std::string& text) {
  return AddStatement(text, TStatementKind::Comment, "/*  */", 0, action::kComment);
}

TStatement* TCustomSQLExec::AddCommentOnce(const std::string& text, bool& done) {
  if (done) {
    return nullptr;
  }
  // Set before adding, so a comment that is refused is not tried again.
  done = true;
  return AddComment(text);
}

TStatement* TCustomSQLExec::AddCaption(const std::string& caption) {
  return AddComment(CaptionBlock(caption));
}

TStatement* TCustomSQLExec::AddCaptionOnce(const std::string& caption, bool& done) {
  if (done) {
    return nullptr;
  }
  done = true;
  return AddCaption(caption);
}

TStatement* TCustomSQLExec::AddCommit() {
  // The text brings its own semicolon because GetScript writes commits without adding a
  // terminator.
  return AddStatement("COMMIT WORK;", TStatementKind::Commit, "COMMIT", 0, action::kCommit);
}

void TCustomSQLExec::AddReconnect() {
  if (IBServerOptions.IBCompareOptions.UseRECONNECT) {
    AddStatement("RECONNECT", TStatementKind::ReConnect);
    return;
  }
  const std::string connect = IBServerOptions.GetConnectStatement(ConnectionOptions);
  // Options that yield no CONNECT text add nothing.
  if (!connect.empty()) {
    AddStatement(connect, TStatementKind::Connect);
  }
}

void TCustomSQLExec::Clear() {
  // Resets options and statements only; messages, ErrorCount and the script name stay.
  ConnectionOptions.Reset();
  IBServerOptions.Reset();
  IBServerOptions.SetDBCharSet("");
  Statements.clear();
}

void TCustomSQLExec::DeleteStatement(int index) {
  // The index must be that of an existing statement, as it is not checked. Pointers to that
  // statement, Current included, are invalid afterwards.
  Statements.erase(Statements.begin() + index);
}

void TCustomSQLExec::GetScript(std::vector<std::string>& lines, bool record_positions) {
  const bool generate_commit = IBServerOptions.IBCompareOptions.GenerateCOMMIT;
  bool in_term_block = false;
  for (const auto& statement : Statements) {
    const TStatementKind kind = statement->Kind;
    if (record_positions) {
      // Counted from zero and including lines the caller already had. Executed statements are
      // recorded too, at the place where the next written text begins.
      statement->ScriptLine = static_cast<int>(lines.size());
    }
    if (statement->Executed) {
      continue;
    }
    // Neighbouring bodies share one SET TERM. The position is recorded again behind it: in an
    // empty script it moves from 0 to 2, past the SET TERM line and the empty one.
    if (IsBodyKind(kind) && !in_term_block) {
      AppendChunk(lines, "SET TERM ^ ;\r\n");
      in_term_block = true;
      if (record_positions) {
        statement->ScriptLine = static_cast<int>(lines.size());
      }
    } else if (!IsBodyKind(kind) && kind != TStatementKind::Comment && in_term_block) {
      if (DatabaseType == TDatabaseType::dbInterBase) {
        AppendChunk(lines, "SET TERM ; ^\r\n");
        if (record_positions) {
          statement->ScriptLine = static_cast<int>(lines.size());
        }
      }
      in_term_block = false;
    }
    const std::string text = statement->Text();
    // A stored source may end in a line comment: the terminator goes on a line of its own then.
    const std::string ended = base::CloseLineComment(base::Trim(text));
    const bool package_create = kind == TStatementKind::Statement && statement->ObjType == kObjTypePackage &&
                                statement->Action == action::kCreate;
    if (IsBodyKind(kind) || package_create) {
      AppendChunk(lines, base::CloseLineComment(text) + "^\r\n");
    } else if (kind == TStatementKind::Description) {
      AppendChunk(lines, ended + ";\r\n");
    } else if (statement->ObjType == kObjTypeView) {
      AppendChunk(lines, ended + ";\r\n");
    } else {
      switch (kind) {
        case TStatementKind::Connect:
        case TStatementKind::CreateDb:
        case TStatementKind::Set:
        case TStatementKind::Statement:
        case TStatementKind::SetNames:
        case TStatementKind::CharSet:
        case TStatementKind::SqlDialect:
          // Uses the statement's own terminator, so one given to AddStatement is kept; the kinds
          // below take the default.
          AppendChunk(lines, ended + statement->Terminator);
          break;
        case TStatementKind::ReConnect:
        case TStatementKind::BlobFile:
        case TStatementKind::Insert:
        case TStatementKind::Update:
        case TStatementKind::Delete:
          AppendChunk(lines, ended + GetStatementTerminator(DatabaseType));
          break;
        default:
          // Comments and commits come here and are written without a terminator.
          AppendChunk(lines, base::Trim(text));
          break;
      }
    }
    // Data statements are not counted, so no commit follows each row.
    const bool counted = kind == TStatementKind::Statement || kind == TStatementKind::Procedure ||
                         kind == TStatementKind::Trigger || kind == TStatementKind::Description;
    if (generate_commit && counted) {
      // The commit must end with the terminator in force at this point, which is ^ inside a block.
      AppendChunk(lines, in_term_block ? "COMMIT WORK ^" : "COMMIT WORK;");
    }
  }
  // A script whose last body left the block open still ends with the semicolon restored.
  if (in_term_block) {
    AppendChunk(lines, "SET TERM ; ^\r\n");
  }
}

}  // namespace dbc
