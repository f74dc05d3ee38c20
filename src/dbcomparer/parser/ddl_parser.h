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
#include "fb/trigger_type.h"

namespace dbc {

class TCtrData;
class TFldData;
class TTblData;
class TPrcData;
class TTrgData;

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
  virtual std::string ParseDefaultValue(TFldData& column);
  virtual void Error(const std::string& text);
  // Links that a body parse records; this form records none.
  void AddDependency(TDbObj* object, TDbObj* target, const std::string& column = {});

  void Warning(const std::string& text);
  void Log(const std::string& text);
  void Next() { tz_.Next(); }
  int Kind() const { return tz_.Kind(); }
  const SqlToken& Token() const { return tz_.Token(); }
  bool IsWord(std::string_view upper_word) const { return tz_.IsWord(upper_word); }
  bool Expect(int kind);
  bool ExpectAndNext(int kind);
  bool ExpectWord(std::string_view upper_word);
  // The name at the current token (an identifier, or a word used as a name); empty and an error
  // when there is none. Moves past it.
  std::string ReadName();
  bool AtStatementEnd() const { return Kind() == tok::kTerminator || Kind() == tok::kEnd; }
  void SkipToTerminator();
  void ConsumeTerminator();
  std::string SourceFrom(std::size_t start) const { return tz_.SourceFrom(start); }
  std::string PositionText() const;
  // The line (from 1) of a source offset; offsets are asked for in ascending order mostly.
  int LineOf(std::size_t offset);
  std::string FormatName(const std::string& name) const;
  bool IgnoreQVS() const;
  TDbObj* Add(std::unique_ptr<TDbObj> object);

  // Column definitions, data types and constraints.
  std::unique_ptr<TFldData> ParseColumn(TDbObj* table);
  // The column's data type (data_type_clause.cpp), then its attributes: DEFAULT, NOT NULL, COLLATE
  // and constraints. A type that is not there is reported, and the attributes are not read.
  void ParseDataType(TFldData& column, bool is_domain);
  class DataTypeClause;
  bool IsIdentWord(std::string_view upper_word) const { return tz_.IsIdentWord(upper_word); }
  void ParseColumnAttributes(TFldData& column, bool is_domain, TTblData* table);
  std::unique_ptr<TCtrData> ParseConstraint(std::unique_ptr<TCtrData> constraint, TFldData* column,
                                            const std::string& table_name, TTblData* table);
  void ParseForeignKey(TCtrData& constraint, TTblData* table);
  void ParseUsingIndex(TCtrData& constraint);
  std::vector<std::string> PrimaryKeyColumns(const std::string& table) const;
  std::vector<std::string> ParseNameList();
  // Files a constraint (or drops it: a second primary key, an internal object); statement kinds
  // for a stand-alone one.
  void AddConstraint(std::unique_ptr<TCtrData> constraint, bool own_statement, TTblData* table);

  void Statement(TStatementKind kind, std::uint8_t action, std::uint8_t type, const std::string& name,
                 const std::string& parent = {}, const std::string& description = {});

  SqlTokenizer tz_;
  TObjs* objects_ = nullptr;  // not owned
  std::size_t statement_start_ = 0;
  std::size_t counted_offset_ = 0;  // LineOf's place: the line breaks before it are counted
  int counted_line_ = 1;
  // Constraints of a CREATE TABLE wait for their table: the container files them under it.
  bool defer_constraints_ = false;
  TTblData* building_table_ = nullptr;  // not owned; the table a CREATE TABLE is reading
  std::vector<std::unique_ptr<TCtrData>> pending_constraints_;

 private:
  void ParseStatements();
  void ParseStatement();
  void ParseConnect(TStatementKind kind);
  void ParseSet();
  void ParseSetTerm();
  void ParseCreate();
  void ParseAlter();
  void ParseDrop();
  void ParseRecreate();
  void ParseCreateTable(bool global_temporary);
  void ParseTableElement(TTblData& table);
  void ParseAlterTable();
  void ParseCreateIndex();
  void ParseAlterIndex();
  void ParseView();
  void ParseRoutine(bool is_function, std::uint8_t verb);
  void ParseParameters(TPrcData& routine);
  std::unique_ptr<TFldData> ParseParameter(TPrcData& routine);
  void ParsePackage(std::uint8_t verb);
  void ParseTrigger(std::uint8_t verb);
  void ParseTriggerEvents(TTrgData& trigger, bool creating);
  void ParseDdlEvents(fb::TriggerType& type);
  void ParseDomain();
  void ParseException(bool alter);
  void ParseGenerator();
  void ParseRole();
  void ParseExternalFunction();
  void ParseGrant();
  void ParseDescribe();
  void ParseComment();
  void ParseDml(TStatementKind kind, std::uint8_t action);
  void SkipStatement(TStatementKind kind, std::uint8_t action, std::uint8_t type, const std::string& name,
                     const std::string& parent = {});
  TDbObj* FindCommentTarget(const std::string& form, const std::string& name, const std::string& part);
};

}  // namespace dbc
