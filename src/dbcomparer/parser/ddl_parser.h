#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbcomparer/engine/messages.h"
#include "dbcomparer/model/containers.h"
#include "dbcomparer/options/compare_options.h"
#include "dbcomparer/parser/sql_tokenizer.h"
#include "dbcomparer/parser/update_statement.h"

namespace dbc {

class TCtrData;
class TTblData;

// One statement of a script as the parser hands it to its owner.
struct TParsedStatement {
  std::string Text;
  TStatementKind Kind = TStatementKind::Statement;
  std::uint8_t Action = 0;
  std::uint8_t ObjType = 0;
  std::string ObjName;
  std::string ParentName;
  std::string Description;  // the text of a DESCRIBE or COMMENT ON
  int Line = 0;             // of the script, from 1, where the statement starts
};

// Reads a Firebird DDL script statement by statement: the objects it declares go into a container,
// and every statement is handed to OnAddStatement for a script executor. Bad input is reported and
// skipped; the parser never throws at its caller.
class TIbParser {
 public:
  TIbParser();
  virtual ~TIbParser();
  TIbParser(const TIbParser&) = delete;
  TIbParser& operator=(const TIbParser&) = delete;

  TIBServerOptions ServerOptions;  // SQLServerVersion picks the reserved words
  TConnectionOptions ConnectionOptions;
  TMsgManager Messages;
  std::string ScriptName;
  bool ReportProgress = true;

  std::function<void(const std::string&)> OnErrorMessage;
  std::function<void(const std::string&)> OnLogNextLine;
  std::function<void(const std::string&)> OnDebugMessage;
  std::function<void(int line, int line_count)> OnProgressUpdate;
  std::function<void(const TParsedStatement&)> OnAddStatement;

  // Parses the text into objects (which may be null: then only statements are made). Every script
  // starts in dialect 1; the terminator carries over from the previous script.
  void ParseScript(std::string_view text, TObjs* objects);
  // Links indices and constraints to their tables and columns, foreign keys to the keys they
  // reference and columns to their domains; drops indices that only back a constraint.
  void LinkDependencies();

  void SetTerminator(std::string text) { tz_.SetTerminator(std::move(text)); }
  const std::string& Terminator() const { return tz_.Terminator(); }
  // Token access for tests of the scanner.
  SqlTokenizer& Tokenizer() { return tz_; }

 protected:
  // A body (view select, routine, trigger, check, computed column); start: where its text starts,
  // or npos for the current token. This form only captures the text.
  virtual void ReadBody(TDbObj& object, std::size_t start);
  virtual void Error(const std::string& text);
  // Links that a body parse records; this form records none.
  void AddDependency(TDbObj* object, TDbObj* target, const std::string& column = {});

  void Next() { tz_.Next(); }
  int Kind() const { return tz_.Kind(); }
  const SqlToken& Token() const { return tz_.Token(); }
  bool IsWord(std::string_view upper_word) const { return tz_.IsWord(upper_word); }
  bool IsIdentWord(std::string_view upper_word) const { return tz_.IsIdentWord(upper_word); }
  bool Expect(int kind);
  bool AtStatementEnd() const { return Kind() == tok::kTerminator || Kind() == tok::kEnd; }

  // The table a CREATE TABLE is reading (not owned) and its constraints, which wait for it: the
  // container files them under it.
  struct TableInProgress {
    TTblData* table = nullptr;
    std::vector<std::unique_ptr<TCtrData>> constraints;
  };

  SqlTokenizer tz_;
  TObjs* objects_ = nullptr;  // not owned
  TableInProgress building_;

 private:
  // Every clause and statement family has its reader (clause_readers.h), made for one clause over
  // this parser's cursor.
  class ClauseReader;
  class DataTypeClause;
  class ColumnClause;
  class ConstraintClause;
  class TableStatement;
  class ObjectStatement;
  class RoutineStatement;
  class TriggerStatement;
  class GrantStatement;
  class CommentStatement;
  class SessionStatement;
  class StatementDispatch;

  void ParseStatements();
  void SkipToTerminator();
  void Warning(const std::string& text);
  void Log(const std::string& text);
  void Statement(TStatementKind kind, std::uint8_t action, std::uint8_t type, const std::string& name,
                 const std::string& parent = {}, const std::string& description = {});
  // The line (from 1) of a source offset; offsets are asked for in ascending order mostly.
  int LineOf(std::size_t offset);

  std::size_t statement_start_ = 0;
  struct CountedLines {
    std::size_t offset = 0;  // the line breaks before it are counted
    int line = 1;
  };
  CountedLines counted_;  // LineOf's place
};

}  // namespace dbc
