// Reading one statement after its classification: to the terminator, through a PSQL body whose
// inner statements end with ";", or SET TERM, which changes the terminator on the client and never
// reaches the server.
#include <strings.h>

#include "scriptrunner/engine/reading/script_reader.h"

namespace qvs {
namespace {

bool Is(const ScriptTokenizer& tokenizer, const char* word) {
  return tokenizer.Kind() == ScriptTokenKind::kWord && strcasecmp(tokenizer.Text().c_str(), word) == 0;
}

bool AtStatementEnd(const ScriptTokenizer& tokenizer) {
  return tokenizer.Kind() == ScriptTokenKind::kTerminator || tokenizer.Kind() == ScriptTokenKind::kEnd;
}

}  // namespace

void ScriptReader::ReadSetTerm() {
  ScriptTokenizer& tokenizer = *tokenizer_;
  tokenizer.NextToken();
  if (tokenizer.Kind() != ScriptTokenKind::kWord) {
    ReadStatement(StatementKind::kUnknown);  // not a SET TERM after all: the server decides
    return;
  }
  const std::string old_terminator = tokenizer.Terminator();
  tokenizer.SetTerminator(tokenizer.Text());
  tokenizer.NextToken();
  if (tokenizer.Kind() != ScriptTokenKind::kWord || tokenizer.Text() != old_terminator) {
    EScriptError error("Incorrect SET TERM statement!");
    ReportError(error);
  }
  tokenizer.StatementText().clear();
  statement_start_pos_ = chars_->CharCounter();
}

void ScriptReader::ReadStatement(StatementKind kind) {
  ScriptTokenizer& tokenizer = *tokenizer_;
  while (!AtStatementEnd(tokenizer)) {
    tokenizer.NextToken();
  }
  if (CutOff()) {
    return;
  }
  StoreAndHandOver(kind, chars_->CharCounter() - static_cast<std::int64_t>(tokenizer.Text().size()));
}

// A statement that the end of the script cuts off is not run: a truncated file would otherwise run
// what is left of it ("DELETE FROM T" of "DELETE FROM T WHERE ...").
bool ScriptReader::CutOff() {
  if (tokenizer_->Kind() != ScriptTokenKind::kEnd) {
    return false;
  }
  EScriptError error(nullptr, classifier_.Current().object_name, 0, tokenizer_->StatementText(),
                     "Unexpected end of script: the statement starting at line " +
                         std::to_string(statement_start_line_) + " has no terminator \"" +
                         tokenizer_->Terminator() + "\"; it was not executed");
  ReportError(error);
  return true;
}

// A shell command is not SQL: "--" and "/*" in it are options and globs, and quotes follow the
// shell's rules, so the text runs as written to the terminator.
void ScriptReader::ReadRawStatement(StatementKind kind) {
  ScriptTokenizer& tokenizer = *tokenizer_;
  if (!AtStatementEnd(tokenizer)) {
    tokenizer.ReadRawToTerminator();
  }
  if (CutOff()) {
    return;
  }
  StoreAndHandOver(kind, chars_->CharCounter() - static_cast<std::int64_t>(tokenizer.Text().size()));
}

void ScriptReader::ReadPSQLStatement(StatementKind kind) {
  ScriptTokenizer& tokenizer = *tokenizer_;
  // The classification may already have read the block's AS or BEGIN.
  tokenizer.begin_depth = Is(tokenizer, "BEGIN") ? 1 : 0;
  tokenizer.as_count =
      (kind == StatementKind::kExecuteBlock || kind == StatementKind::kExecuteQvsBlock) && Is(tokenizer, "AS")
          ? 1
          : 0;
  const auto finish = [&] {
    tokenizer.keep_terminators = false;
    tokenizer.StatementText().clear();
  };

  if (kind == StatementKind::kAlterTrigger) {
    if (!AtStatementEnd(tokenizer)) {
      tokenizer.NextToken();
    }
    while (!Is(tokenizer, "AS") && !AtStatementEnd(tokenizer) && tokenizer.Text() != ";") {
      tokenizer.NextToken();
    }
    if (!Is(tokenizer, "AS")) {
      // No body: ends like any statement (the terminator is ";" here).
      if (!CutOff()) {
        StoreAndHandOver(kind, chars_->CharCounter() - 1);
      }
      finish();
      return;
    }
  }

  // Inner ";" stay in the text, and so does the final one.
  tokenizer.keep_terminators = true;

  // The head, up to the main BEGIN; sub-routines declared before it have bodies of their own.
  bool external = false;
  bool sub_routine_open = false;
  while (!(Is(tokenizer, "BEGIN") && tokenizer.begin_depth == 1 && !sub_routine_open)) {
    if (tokenizer.Kind() == ScriptTokenKind::kEnd) {
      break;
    }
    if (Is(tokenizer, "EXTERNAL")) {
      external = true;
    } else if (Is(tokenizer, "CASE")) {
      ++tokenizer.begin_depth;
    } else if (Is(tokenizer, "DECLARE")) {
      tokenizer.NextToken();
      if (Is(tokenizer, "PROCEDURE") || Is(tokenizer, "FUNCTION") || Is(tokenizer, "QVSBLOCK")) {
        sub_routine_open = true;
      }
      continue;  // the word after DECLARE is looked at like any other
    } else if (Is(tokenizer, "END") && tokenizer.begin_depth == 0 && sub_routine_open) {
      sub_routine_open = false;
    }
    if (external && tokenizer.Kind() == ScriptTokenKind::kTerminator) {
      break;
    }
    tokenizer.NextToken();
  }
  if (tokenizer.Kind() == ScriptTokenKind::kEnd) {
    EScriptError error(nullptr, classifier_.Current().object_name, 0, tokenizer.StatementText(), "Unexpected end of statement");
    ReportError(error);
    finish();
    return;
  }

  if (tokenizer.as_count > 0 && !external) {
    const bool qvs_block = kind == StatementKind::kExecuteQvsBlock;
    while (tokenizer.begin_depth > 0 && tokenizer.Kind() != ScriptTokenKind::kEnd) {
      tokenizer.NextToken();
      if (Is(tokenizer, "CASE") || (qvs_block && Is(tokenizer, "TRY"))) {
        ++tokenizer.begin_depth;
      }
    }
  }
  while (!AtStatementEnd(tokenizer)) {
    tokenizer.NextToken();
  }
  if (!CutOff()) {
    StoreAndHandOver(kind, chars_->CharCounter() - static_cast<std::int64_t>(tokenizer.Text().size()));
  }
  finish();
}

}  // namespace qvs
