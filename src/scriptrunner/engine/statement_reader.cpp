// Reading one statement after its first word: to the terminator, or SET TERM, which changes the
// terminator on the client and never reaches the server.
#include <strings.h>

#include "scriptrunner/engine/pfib_script.h"

namespace qvs {
namespace {

bool IsWord(const ScriptTokenizer& tokenizer, const char* word) {
  return tokenizer.Kind() == TokenKind::kWord && strcasecmp(tokenizer.Text().c_str(), word) == 0;
}

}  // namespace

void TpFIBScript::ParseStatement() {
  if (IsWord(*tokenizer_, "SET")) {
    tokenizer_->NextToken();
    if (IsWord(*tokenizer_, "TERM")) {
      ReadSetTerm();
      return;
    }
    // The token after SET may already be the terminator; ReadStatement checks before it steps, so
    // nothing of the next statement is consumed.
    ReadStatement(kKindUnknown);
    return;
  }
  tokenizer_->NextToken();
  ReadStatement(kKindUnknown);
}

void TpFIBScript::ReadSetTerm() {
  ScriptTokenizer& tokenizer = *tokenizer_;
  tokenizer.NextToken();
  if (tokenizer.Kind() != TokenKind::kWord) {
    ReadStatement(kKindUnknown);  // not a SET TERM after all: the server decides
    return;
  }
  const std::string old_terminator = tokenizer.Terminator();
  // The new terminator must be active before the next token is read. In "SET TERM ^ ;" the old ";"
  // then arrives as an ordinary word and can be compared; under the old setting it would come as a
  // terminator and the check below would fail.
  tokenizer.SetTerminator(tokenizer.Text());
  tokenizer.NextToken();
  if (tokenizer.Kind() != TokenKind::kWord || tokenizer.Text() != old_terminator) {
    EScriptError error("Incorrect SET TERM statement!");
    HandleError(error, false);
  }
  tokenizer.StatementText().clear();
  statement_start_pos_ = chars_->CharCounter();
}

void TpFIBScript::ReadStatement(int kind) {
  ScriptTokenizer& tokenizer = *tokenizer_;
  while (tokenizer.Kind() != TokenKind::kTerminator && tokenizer.Kind() != TokenKind::kEnd) {
    tokenizer.NextToken();
  }
  // The counter already stands behind the terminator, so its length is taken off: with ";" and a
  // counter of 120 the statement ends at 119. At the end of the script there is nothing to
  // subtract.
  const auto terminator_length =
      tokenizer.Kind() == TokenKind::kTerminator ? static_cast<std::int64_t>(tokenizer.Text().size()) : 0;
  StoreAndExecute(kind, chars_->CharCounter() - terminator_length);
}

void TpFIBScript::StoreAndExecute(int kind, std::int64_t end_pos) {
  auto statement = std::make_unique<TScriptStatement>();
  statement->Kind = kind;
  statement->StartPos = statement_start_pos_;
  statement->EndPos = end_pos;
  statement->Line = chars_->Line();
  statement->StartLine = statement->StartLineOfToken = statement_start_line_;
  statement->StartColumn = statement_start_column_;
  statement->EndLineOfToken = tokenizer_->TokenEndLine();
  statement->EndColumn = tokenizer_->TokenEndColumn();
  statement->Owner = this;
  // The list holds pointers, so this reference stays valid even if the list grows while the
  // statement runs.
  TScriptStatement& stored = *statements_.emplace_back(std::move(statement));
  current_statement_ = &stored;
  ExecuteStatement(stored);
  current_statement_ = nullptr;
  if (reading_from_file_) {
    statements_.pop_back();  // memory does not grow with the script
  }
  // Cleared only after execution, because ExecuteStatement takes the statement's text from the
  // tokenizer.
  tokenizer_->StatementText().clear();
}

void TpFIBScript::ExecuteStatement(TScriptStatement& statement) {
  // The text is copied only for the handler and dropped again right after it, so a stored
  // statement does not hold on to it. The handler may also set Skip, in which case the executor is
  // not called.
  statement.Text = tokenizer_->StatementText();
  if (events_.OnBeforeExecuteStatement) {
    events_.OnBeforeExecuteStatement(*this, statement);
  }
  statement.Text.clear();
  if (!statement.Skip) {
    if (executor_) {
      executor_(*this, statement);
    } else {
      const std::string& text = tokenizer_->StatementText();
      EScriptError error(&statement, statement.ObjectName, 0, text, "No statement executor is installed");
      HandleError(error, false);
      if (events_.OnAfterExecuteStatement) {
        events_.OnAfterExecuteStatement(*this, statement, text, false);
      }
    }
  }
  tokenizer_->has_parameters = false;
}

}  // namespace qvs
