#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scriptrunner/engine/reading/script_chars.h"
#include "scriptrunner/engine/reading/script_encoding.h"
#include "scriptrunner/engine/reading/script_source.h"
#include "scriptrunner/engine/reading/script_statement.h"
#include "scriptrunner/engine/reading/script_tokenizer.h"
#include "scriptrunner/engine/reading/statement_classifier.h"

namespace qvs {

// Reads a script as a stream of statements: characters, tokens, the classification of each
// statement by its first words, and the reading to its end through PSQL bodies and SET TERM. What
// it finds goes to its handlers; it runs nothing itself.
class ScriptReader {
 public:
  struct Handlers {
    std::function<void(TScriptStatement&)> statement;  // a classified statement, to be executed
    std::function<void(TScriptStatement&)> directive;  // a {$...} directive between statements
    std::function<void(EScriptError&)> error;          // a reading error; the handler decides
    std::function<void(EScriptError&)> fatal_error;    // a reading error that ends the run
    std::function<bool()> running;                     // false stops the reading
    // The character set a script that is not UTF-8 is read in, at the statement being read.
    std::function<std::string()> charset;
    std::function<void(const std::string&)> warning;  // said, not counted as an error
  };

  // owner: the engine named in every statement (not owned).
  ScriptReader(const TpFIBScript* owner, Handlers handlers) : owner_(owner), handlers_(std::move(handlers)) {}

  // Starts on a source; false for an empty one, which is no run at all. The statements are handed
  // over in UTF-8, read from the source's bytes as the encoding says.
  bool Start(ScriptSource& source, std::size_t chunk_size, ScriptChars::ChunkFilter filter,
             ScriptEncoding encoding = {});
  // Reads and hands over statements until the end or until the handlers stop the run.
  void ReadAll();
  // Ends the reading: the terminator returns to ";" and the source is let go.
  void Finish();
  bool Reading() const { return tokenizer_ != nullptr; }

  // Statements read from a file live only while they run; those of a text stay until the next run.
  void SetKeepStatements(bool keep) { keep_statements_ = keep; }
  const TScriptStatement* Current() const { return current_; }

  // State of the statement being handed over; valid while reading.
  ScriptTokenizer& Tokenizer() { return *tokenizer_; }
  const std::string& StatementText() const { return tokenizer_->StatementText(); }
  bool HasParameters() const { return tokenizer_ && tokenizer_->has_parameters; }
  void ClearParameters() { tokenizer_->has_parameters = false; }
  // The text after IS of a COMMENT ON statement.
  const std::string& CommentText() const { return classifier_.Current().comment_text; }

  // Characters read so far (also after the end of a run) and the size of the source.
  std::int64_t CharCounter() const { return chars_ ? chars_->CharCounter() : last_char_counter_; }
  std::int64_t SourceSize() const { return source_size_; }

 private:
  void ReadDirective();
  // A statement that begins with a string or a quoted name: read to its end and refused.
  void ReadLiteralStart();
  void RefuseLiteralStart();
  // Script text in UTF-8 for a message, as far as it reads in the script's character set.
  std::string Decoded(std::string text);
  // The statement's text and the names taken from it in UTF-8; false, reported, when the script's
  // bytes there are no text of its character set.
  bool DecodeStatement();
  bool Decode(std::string& text, std::int64_t start_pos, int start_line);
  // A NUL byte read since the last statement: reported; a statement that holds one is not run.
  // False when the error stopped the run.
  bool ReportNulBetweenStatements();
  bool RefusedForNul();

  // Classifies the statement whose first word is the current token, then reads it to its end.
  void ParseStatement();

  // Reading the rest of a statement.
  void ReadSetTerm();
  void ReadStatement(StatementKind kind);
  void ReadRawStatement(StatementKind kind);
  // Reports a statement that the end of the script cut off; true when it did.
  bool CutOff();
  void ReadPSQLStatement(StatementKind kind);
  void StoreAndHandOver(StatementKind kind, std::int64_t end_pos);
  TScriptStatement& Store(std::unique_ptr<TScriptStatement> statement);
  void HandOver(TScriptStatement& statement, const std::function<void(TScriptStatement&)>& handler);
  void ReportError(EScriptError& error);

  const TpFIBScript* owner_;
  Handlers handlers_;
  bool keep_statements_ = true;

  ScriptEncoding encoding_;
  std::int64_t text_start_ = 0;
  std::unique_ptr<ScriptChars> chars_;
  std::unique_ptr<ScriptTokenizer> tokenizer_;
  std::vector<std::unique_ptr<TScriptStatement>> statements_;
  const TScriptStatement* current_ = nullptr;
  std::int64_t source_size_ = 0;
  std::int64_t last_char_counter_ = 0;
  std::int64_t statement_start_pos_ = 0;
  int statement_start_line_ = 0;
  int statement_start_column_ = 0;

  StatementClassifier classifier_;
  // The quoted text that the statement being read begins with; empty for a statement that begins
  // with a word.
  std::string literal_start_;
};

}  // namespace qvs
