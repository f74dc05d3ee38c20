#pragma once

#include <string>

#include "scriptrunner/engine/reading/script_tokenizer.h"
#include "scriptrunner/engine/reading/statement_kinds.h"

namespace qvs {

// Tells what a statement is from its first words: its kind, the object it names and the second
// values some kinds carry. Unknown words are no error; the server judges what it gets. The database
// name and the INSERT target are remembered across statements: RECONNECT, DROP DATABASE and
// REINSERT name them.
class StatementClassifier {
 public:
  struct Words {
    StatementKind kind = StatementKind::kUnknown;
    std::string object_name;
    std::string exception_message;  // of CREATE EXCEPTION
    std::string second_name;        // the field or parameter of DESCRIBE and COMMENT ON
    std::string comment_text;       // the text after IS of COMMENT ON
    bool or_alter = false;
    bool set_term = false;  // SET TERM: the reader reads it, and no statement is stored
    std::string refusal;    // words that make no statement of the engine's, said as a reading error
  };

  // Reads the first words of the statement whose first token is the tokenizer's current one, never
  // past the statement's end. The words stay until the next statement is classified.
  const Words& Classify(ScriptTokenizer& tokenizer);
  // The words of the last statement classified; the reader decodes them in place.
  Words& Current() { return words_; }
  const Words& Current() const { return words_; }

 private:
  void ParseSet();
  void ParseCreate();
  void ParseRecreate();
  void ParseAlter();
  void ParseDrop();
  void ParseDescribe();
  void ParseComment();
  void ParseSimple(const std::string& first);
  void Advance();
  bool IsWord(const char* word) const;
  void TakeName();
  void TakeIdentName();
  void TakeCurrentAsName();
  void TakeQualifiedPart();

  ScriptTokenizer* tokenizer_ = nullptr;  // the one being classified from (not owned)
  Words words_;
  std::string database_name_;
  std::string reinsert_target_;
};

}  // namespace qvs
