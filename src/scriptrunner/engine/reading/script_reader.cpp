/*
 * Turns the characters of a source into statements and passes them one at a time to the handlers.
 * Start builds the character and token layers, ReadAll loops over the tokens between statements,
 * and Finish takes the layers down again. A word leads through ParseStatement to one of the
 * reading methods, and StoreAndHandOver then refuses the statement or converts it to UTF-8 and
 * calls the handler. Errors go to a handler that may stop the run, so running() is asked again
 * before reading goes on. The charset and warning handlers may be left empty; the others are
 * called without a test.
 */
#include "scriptrunner/engine/reading/script_reader.h"

#include <cstdio>
#include <utility>

#include "base/text/ascii_case.h"
#include "base/text/utf8.h"

namespace qvs {

bool ScriptReader::Start(ScriptSource& source, std::size_t chunk_size, ScriptChars::ChunkFilter filter,
                         ScriptEncoding encoding) {
  statements_.clear();
  current_ = nullptr;
  encoding_ = std::move(encoding);
  text_start_ = source.TextStart();
  chars_ = std::make_unique<ScriptChars>(source, chunk_size, std::move(filter));
  tokenizer_ = std::make_unique<ScriptTokenizer>(*chars_);
  source_size_ = source.Size();
  statement_start_pos_ = 0;
  if (!chars_->Start()) {
    tokenizer_.reset();  // an empty script ends before the run starts
    chars_.reset();
    // With chars_ gone, CharCounter() answers from this field, which would otherwise still hold
    // the count of an earlier run.
    last_char_counter_ = 0;
    return false;
  }
  chars_->NextChar();
  return true;
}

void ScriptReader::ReadAll() {
  // The kind tested is that of the last token read, possibly deep inside a statement: when a
  // statement ran to the end of the script, no further token is asked for.
  while (tokenizer_->Kind() != ScriptTokenKind::kEnd && handlers_.running()) {
    switch (tokenizer_->NextToken()) {
      case ScriptTokenKind::kWord:
        if (!ReportNulBetweenStatements()) {
          return;  // the error stopped the run: nothing after it is read as statements
        }
        // The word has already been read, so its start is found by going back over its length. The
        // position counts from 1; Decode subtracts that 1 when it works out a file offset.
        statement_start_pos_ = chars_->CharCounter() - static_cast<std::int64_t>(tokenizer_->Text().size());
        statement_start_line_ = tokenizer_->TokenStartLine();
        statement_start_column_ = tokenizer_->TokenStartColumn();
        tokenizer_->StatementText() = tokenizer_->Text();
        // Comments are kept only while a statement is being read, so that those inside it stay in
        // its text and those between statements do not.
        tokenizer_->keep_comments = true;
        ParseStatement();
        tokenizer_->keep_comments = false;
        break;
      case ScriptTokenKind::kString:
      case ScriptTokenKind::kQuotedIdent:
        if (!ReportNulBetweenStatements()) {
          return;
        }
        ReadLiteralStart();
        break;
      case ScriptTokenKind::kDirective:
        if (!ReportNulBetweenStatements()) {
          return;
        }
        ReadDirective();
        break;
      default:
        break;
    }
  }
  // Nothing after it was read as script, and the end of the input closed it without a word.
  if (const int line = std::exchange(tokenizer_->unclosed_comment_line, 0); line != 0 && handlers_.warning) {
    handlers_.warning(
        "Warning: the comment \"/*\" at line " + std::to_string(line) +
        " has no \"*/\": the rest of the script after it was taken as comment and not executed.");
  }
}

void ScriptReader::Finish() {
  // HandOver clears this itself, but not when a handler leaves it by an exception.
  current_ = nullptr;
  if (!tokenizer_) {
    return;
  }
  // The count is saved before chars_ goes, so that CharCounter() still answers after the run. The
  // tokenizer is released first because it works on *chars_.
  last_char_counter_ = chars_->CharCounter();
  tokenizer_->SetTerminator(";");
  tokenizer_.reset();
  chars_.reset();
}

bool ScriptReader::ReportNulBetweenStatements() {
  // Taking the line out resets it, so one NUL byte is reported once and is not charged to the
  // statement that starts here. If the error handler lets the run go on, that statement is read
  // normally.
  if (const int line = std::exchange(tokenizer_->nul_line, 0); line != 0) {
    EScriptError error("The script holds a NUL byte at line " + std::to_string(line) +
                       ", between statements");
    ReportError(error);
  }
  return handlers_.running();
}

bool ScriptReader::RefusedForNul() {
  // ReportNulBetweenStatements has cleared any NUL byte found before the statement, so a line
  // still set here belongs to the statement itself.
  const int line = std::exchange(tokenizer_->nul_line, 0);
  if (line == 0) {
    return false;
  }
  EScriptError error(nullptr, classifier_.Current().object_name, 0, tokenizer_->StatementText(),
                     "The script holds a NUL byte at line " + std::to_string(line) +
                         ": the statement starting at line " + std::to_string(statement_start_line_) +
                         " was not executed");
  ReportError(error);
  return true;
}

// No statement begins with a quoted text, and isql refuses one that does. Passing over the text
// would run another statement than the one written: "'note' DELETE FROM T WHERE ..." with the
// quote of its guard lost in an edit. The statement is read as it stands, so that its body does
// not become statements of its own, and refused; a quoted text that stands alone is only noted.
void ScriptReader::ReadLiteralStart() {
  literal_start_ = tokenizer_->Text();
  statement_start_pos_ = chars_->CharCounter() - static_cast<std::int64_t>(literal_start_.size());
  statement_start_line_ = tokenizer_->TokenStartLine();
  statement_start_column_ = tokenizer_->TokenStartColumn();
  tokenizer_->StatementText() = literal_start_;
  tokenizer_->keep_comments = true;
  tokenizer_->NextToken();
  const ScriptTokenKind next = tokenizer_->Kind();
  // This test has to come before the next one: an unclosed quote also ends at kEnd and would pass
  // for a quoted text that merely stands alone.
  if (next == ScriptTokenKind::kEnd && !tokenizer_->quote_closed) {
    // It ran to the end of the script: whatever followed its opening quote was never read as script.
    EScriptError error(nullptr, {}, 0, {},
                       "The quoted text " + Decoded(literal_start_) + " at line " +
                           std::to_string(statement_start_line_) +
                           " has no closing quote: the rest of the script after it was not executed");
    literal_start_.clear();
    ReportError(error);
  } else if (next == ScriptTokenKind::kTerminator || next == ScriptTokenKind::kEnd) {
    if (handlers_.warning) {
      handlers_.warning("Warning: the quoted text " + Decoded(literal_start_) + " at line " +
                        std::to_string(statement_start_line_) + " stands alone and was skipped.");
    }
    literal_start_.clear();
  } else if (next == ScriptTokenKind::kWord) {
    // For 'note' DELETE FROM T; the word DELETE is classified and read to its end as usual.
    // literal_start_ is still set then, which makes StoreAndHandOver refuse the statement instead
    // of handing it over.
    ParseStatement();
  } else {
    ReadStatement(StatementKind::kUnknown);
  }
  tokenizer_->keep_comments = false;
  if (!literal_start_.empty()) {
    RefuseLiteralStart();  // SET TERM stores nothing; the refusal is said all the same
  }
  tokenizer_->StatementText().clear();
}

void ScriptReader::RefuseLiteralStart() {
  std::string text = Decoded(tokenizer_->StatementText());
  EScriptError error(nullptr, {}, 0, text,
                     "The statement starting at line " + std::to_string(statement_start_line_) +
                         " begins with the quoted text " + Decoded(literal_start_) +
                         ", not with a word: it was not executed");
  // Emptying it marks the refusal as given; ReadLiteralStart would otherwise report the same
  // statement a second time.
  literal_start_.clear();
  ReportError(error);
}

std::string ScriptReader::Decoded(std::string text) {
  const std::string charset = handlers_.charset ? handlers_.charset() : std::string();
  // The conversion works on a copy, so that the fallback starts from the original bytes.
  std::string decoded = text;
  if (encoding_.Decode(decoded, charset)) {
    return base::EncodeUtf8(base::DecodeUtf8(text));  // as far as it reads
  }
  return decoded;
}

void ScriptReader::ReadDirective() {
  // Without the closing brace the directive has swallowed the rest of the script, so there is no
  // place to resume from and the error is fatal.
  if (!tokenizer_->directive_closed) {
    EScriptError error(nullptr, {}, 0, {},
                       "The directive starting at line " + std::to_string(tokenizer_->TokenStartLine()) +
                           " has no closing \"}\": the rest of the script was not executed");
    handlers_.fatal_error(error);
    return;
  }
  if (const int line = std::exchange(tokenizer_->nul_line, 0); line != 0) {
    EScriptError error("The script holds a NUL byte at line " + std::to_string(line) +
                       ": the directive was not carried out");
    ReportError(error);
    return;
  }
  auto statement = std::make_unique<TScriptStatement>();
  statement->Kind = StatementKind::kConditionalDirective;
  statement->EndPos = chars_->CharCounter();
  statement->StartPos = statement->EndPos - static_cast<std::int64_t>(tokenizer_->Text().size());
  statement->Line = chars_->Line();
  statement->StartLine = statement->StartLineOfToken = tokenizer_->TokenStartLine();
  statement->StartColumn = tokenizer_->TokenStartColumn();
  statement->EndLineOfToken = tokenizer_->TokenEndLine();
  statement->EndColumn = tokenizer_->TokenEndColumn();
  statement->Text = tokenizer_->Text();
  if (!Decode(statement->Text, statement->StartPos, statement->StartLine)) {
    return;
  }
  HandOver(Store(std::move(statement)), handlers_.directive);
}

void ScriptReader::StoreAndHandOver(StatementKind kind, std::int64_t end_pos) {
  if (!literal_start_.empty()) {
    RefuseLiteralStart();
    return;
  }
  // Decoding also rewrites the classifier's words in place, so the names below must be copied
  // after it. Positions keep counting source bytes: a letter that takes one byte in the script may
  // take two in the UTF-8 text, so EndPos - StartPos need not equal the length of the text.
  if (RefusedForNul() || !DecodeStatement()) {
    tokenizer_->StatementText().clear();
    return;
  }
  auto statement = std::make_unique<TScriptStatement>();
  statement->Kind = kind;
  statement->StartPos = statement_start_pos_;
  statement->EndPos = end_pos;
  const StatementClassifier::Words& words = classifier_.Current();
  statement->ObjectName = words.object_name;
  if (kind == StatementKind::kCreateException) {
    statement->Extra = words.exception_message;
  } else if (kind == StatementKind::kDescribeField || kind == StatementKind::kDescribeParameter ||
             kind == StatementKind::kCommentOnColumn || kind == StatementKind::kCommentOnParameter) {
    statement->Extra = words.second_name;
  }
  statement->OrAlter = words.or_alter;
  statement->Line = chars_->Line();
  statement->StartLine = statement->StartLineOfToken = statement_start_line_;
  statement->StartColumn = statement_start_column_;
  statement->EndLineOfToken = tokenizer_->TokenEndLine();
  statement->EndColumn = tokenizer_->TokenEndColumn();
  HandOver(Store(std::move(statement)), handlers_.statement);
}

bool ScriptReader::DecodeStatement() {
  if (!Decode(tokenizer_->StatementText(), statement_start_pos_, statement_start_line_)) {
    return false;
  }
  // Parts of the text just read: they read as it did.
  const std::string charset = handlers_.charset ? handlers_.charset() : std::string();
  StatementClassifier::Words& words = classifier_.Current();
  // The results are not looked at, because the whole text has just been decoded without a bad
  // byte.
  for (std::string* part :
       {&words.object_name, &words.exception_message, &words.second_name, &words.comment_text}) {
    encoding_.Decode(*part, charset);
  }
  return true;
}

bool ScriptReader::Decode(std::string& text, std::int64_t start_pos, int start_line) {
  const std::string charset = handlers_.charset ? handlers_.charset() : std::string();
  const std::optional<std::size_t> bad = encoding_.Decode(text, charset);
  if (!bad) {
    return true;
  }
  const std::string_view before = std::string_view(text).substr(0, *bad);
  int line = start_line;
  for (std::size_t i = 0; i < before.size(); ++i) {
    // As the line counter counts: CR, LF and CR LF end a line once.
    line += before[i] == '\r' || (before[i] == '\n' && (i == 0 || before[i - 1] != '\r')) ? 1 : 0;
  }
  char byte[8];
  // The cast keeps a byte such as 0xE9 from being sign-extended to 0xFFFFFFE9 where char is
  // signed.
  std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(text[*bad]));
  // With a byte-order mark of 3 bytes, a statement at position 1 and bad index 5, the offset is 3
  // + 1 - 1 + 5 = 8.
  const std::int64_t offset = text_start_ + start_pos - 1 + static_cast<std::int64_t>(*bad);
  // The text as far as it reads, for the user to find the place.
  const bool utf8 = base::AsciiSameText(charset, "UTF8") || base::AsciiSameText(charset, "UTF-8");
  EScriptError error(
      nullptr, {}, 0, base::EncodeUtf8(base::DecodeUtf8(text)),
      std::string(utf8 ? "The script is not valid UTF-8: its" : "The script's") + " byte " + byte +
          " at offset " + std::to_string(offset) + " (line " + std::to_string(line) + ") is no " + charset +
          " text; a script is read byte by byte in the character set that SET NAMES, -C or the "
          "connection names. The statement starting at line " +
          std::to_string(start_line) + " was not executed");
  ReportError(error);
  return false;
}

TScriptStatement& ScriptReader::Store(std::unique_ptr<TScriptStatement> statement) {
  statement->Owner = owner_;
  // The vector holds pointers, so the returned reference stays valid when the vector grows.
  return *statements_.emplace_back(std::move(statement));
}

void ScriptReader::HandOver(TScriptStatement& statement,
                            const std::function<void(TScriptStatement&)>& handler) {
  // The statement is current only during the call. Without keep_statements_ it is destroyed right
  // afterwards, so a handler must not hold on to the reference. The text is cleared last, because
  // the handler can read it through StatementText().
  current_ = &statement;
  handler(statement);
  current_ = nullptr;
  if (!keep_statements_) {
    statements_.pop_back();  // memory does not grow with the script
  }
  tokenizer_->StatementText().clear();
}

void ScriptReader::ParseStatement() {
  tokenizer_->has_parameters = false;  // a ":" of a statement that was never run counts for nothing
  const StatementClassifier::Words& words = classifier_.Classify(*tokenizer_);
  // A refusal does not end the method: the statement is still read on below, so that its remainder
  // is not taken for new statements.
  if (!words.refusal.empty()) {
    EScriptError error(words.refusal);
    ReportError(error);
  }
  if (words.set_term) {
    ReadSetTerm();
    return;
  }
  const StatementKind kind = words.kind;
  // Semicolons inside a PSQL body matter only while ";" is also the terminator. After SET TERM ^
  // the body's semicolons end nothing, and ReadStatement is enough.
  if (KindInfo(kind).psql_body && tokenizer_->Terminator() == ";") {
    ReadPSQLStatement(kind);
  } else if (kind == StatementKind::kShell) {
    ReadRawStatement(kind);
  } else {
    ReadStatement(kind);
  }
}

void ScriptReader::ReportError(EScriptError& error) {
  handlers_.error(error);
}

}  // namespace qvs
