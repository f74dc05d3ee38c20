#pragma once

// The readers of the parser's clauses and statement families. Each reads from the current token of
// the parser's cursor, reports bad input through the parser (it never throws) and files what it
// declares into the parser's container, which may be null: then only statements are made. A
// statement reader that meets what it cannot read reports it and stops at the terminator, which the
// statement loop then passes as an empty statement; "consumed" below is the path of a statement read.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbcomparer/parser/ddl_parser.h"
#include "fb/trigger_type.h"

namespace dbc {

class TPrcData;
class TTrgData;

// The cursor and the reports every reader works with; a reader lives for one clause and owns nothing.
class TIbParser::ClauseReader {
 public:
  explicit ClauseReader(TIbParser& parser) : p_(parser), tz_(parser.tz_), objects_(parser.objects_) {}

 protected:
  void Next() { p_.Next(); }
  int Kind() const { return p_.Kind(); }
  const SqlToken& Token() const { return p_.Token(); }
  bool IsWord(std::string_view upper_word) const { return p_.IsWord(upper_word); }
  bool IsIdentWord(std::string_view upper_word) const { return p_.IsIdentWord(upper_word); }
  bool AtStatementEnd() const { return p_.AtStatementEnd(); }
  bool Expect(int kind) { return p_.Expect(kind); }
  bool ExpectAndNext(int kind);
  bool ExpectWord(std::string_view upper_word);
  // The name at the current token (an identifier, or a word used as a name); empty and an error
  // when there is none. Moves past it.
  std::string ReadName();
  // ( name, ... ): empty, reported, without the opening parenthesis.
  std::vector<std::string> ParseNameList();
  void SkipToTerminator() { p_.SkipToTerminator(); }
  void ConsumeTerminator();
  void SkipStatement(TStatementKind kind, std::uint8_t action, std::uint8_t type, const std::string& name,
                     const std::string& parent = {});

  void Error(const std::string& text) { p_.Error(text); }
  void Warning(const std::string& text) { p_.Warning(text); }
  void Log(const std::string& text) { p_.Log(text); }
  void Statement(TStatementKind kind, std::uint8_t action, std::uint8_t type, const std::string& name,
                 const std::string& parent = {}, const std::string& description = {}) {
    p_.Statement(kind, action, type, name, parent, description);
  }
  void ReadBody(TDbObj& object, std::size_t start) { p_.ReadBody(object, start); }
  void AddDependency(TDbObj* object, TDbObj* target, const std::string& column = {}) {
    p_.AddDependency(object, target, column);
  }
  // Files the object in the container; null without one.
  TDbObj* Add(std::unique_ptr<TDbObj> object);
  std::string FormatName(const std::string& name) const;
  // Objects named QVS$ are the runner's own: left out when the options say so.
  bool IgnoreQVS() const;

  TIbParser& p_;
  SqlTokenizer& tz_;
  TObjs* const objects_;  // not owned; the parser's, fixed for a script
};

// A column or parameter: its name, data type and attributes.
class TIbParser::ColumnClause : ClauseReader {
 public:
  using ClauseReader::ClauseReader;
  // Reads "name type attributes" from the name on; the column is the table's (or no one's: null).
  // Leaves the cursor after the last attribute.
  std::unique_ptr<TFldData> ReadColumn(TDbObj* table);
  // Reads the data type (DataTypeClause), then DEFAULT, NOT NULL, COLLATE, BY VALUE and, outside a
  // domain, constraints, which are filed as the table's. A type that is not there is reported and
  // the attributes are not read. Leaves the cursor at the first token that is none of them.
  void ReadDataType(TFldData& column, bool is_domain);

 private:
  void ReadAttributes(TFldData& column, bool is_domain, TTblData* table);
  // The DEFAULT value from the token after DEFAULT: its source text, as written.
  std::string ReadDefaultValue();
};

// A column or table constraint: CHECK, PRIMARY KEY, UNIQUE, FOREIGN KEY / REFERENCES.
class TIbParser::ConstraintClause : ClauseReader {
 public:
  using ClauseReader::ClauseReader;
  // Reads from CONSTRAINT (or the kind's word) to the end of the constraint into constraint (a new
  // one when null); column: the column it is declared on, or null. Null, reported, when no kind
  // follows. Leaves the cursor after the constraint.
  std::unique_ptr<TCtrData> Read(std::unique_ptr<TCtrData> constraint, TFldData* column,
                                 const std::string& table_name, TTblData* table);
  // Files a read constraint: under the table a CREATE TABLE is reading, or in the container. A
  // second primary key becomes a unique key with a warning; an internal one is dropped. own_statement:
  // an ALTER TABLE ... ADD, which is a statement of its own. Reads no token.
  void File(std::unique_ptr<TCtrData> constraint, bool own_statement, TTblData* table);

 private:
  void ReadForeignKey(TCtrData& constraint, TTblData* table);
  void ReadUsingIndex(TCtrData& constraint);
  // A foreign key without a column list refers to the primary key, maybe one of the same statement.
  std::vector<std::string> PrimaryKeyColumns(const std::string& table) const;
};

// CREATE [GLOBAL TEMPORARY] TABLE and ALTER TABLE.
class TIbParser::TableStatement : ClauseReader {
 public:
  using ClauseReader::ClauseReader;
  // From TABLE to the terminator, consumed. The table and its constraints are filed together, once
  // the statement is read, unless the container has the table already.
  void ReadCreate(bool global_temporary);
  // From TABLE to the terminator, consumed: ADD of columns and constraints, a column's POSITION;
  // the other changes are statements only.
  void ReadAlter();

 private:
  void ReadElement(TTblData& table);
};

// Indices, views, domains, exceptions, generators and roles: from the kind's word to the
// terminator, consumed.
class TIbParser::ObjectStatement : ClauseReader {
 public:
  using ClauseReader::ClauseReader;
  // From the first word after CREATE (UNIQUE, DESC, INDEX).
  void ReadCreateIndex();
  void ReadAlterIndex();
  // CREATE, ALTER or CREATE OR ALTER: an altered view keeps its object, with new columns.
  void ReadView();
  void ReadDomain();
  void ReadException(bool alter);
  void ReadGenerator();
  void ReadRole();
};

// Procedures, functions, packages and external functions.
class TIbParser::RoutineStatement : ClauseReader {
 public:
  using ClauseReader::ClauseReader;
  // From PROCEDURE or FUNCTION to the terminator, consumed; verb: create, alter, create or alter,
  // recreate. A routine that is altered keeps its object, with new parameters and source.
  void ReadRoutine(bool is_function, std::uint8_t verb);
  // From PACKAGE to the terminator, consumed: the header, or with BODY the body.
  void ReadPackage(std::uint8_t verb);
  // DECLARE EXTERNAL FUNCTION from the function's name to the terminator, consumed.
  void ReadExternalFunction();

 private:
  void ReadParameters(TPrcData& routine);
  std::unique_ptr<TFldData> ReadParameter(TPrcData& routine);
};

// Table, database and DDL triggers.
class TIbParser::TriggerStatement : ClauseReader {
 public:
  using ClauseReader::ClauseReader;
  // From TRIGGER to the terminator, consumed; an altered trigger keeps what the ALTER leaves out.
  void Read(std::uint8_t verb);

 private:
  void ReadEvents(TTrgData& trigger, bool creating);
  void ReadDdlEvents(fb::TriggerType& type);
};

// GRANT: privileges go into the container's privilege list.
class TIbParser::GrantStatement : ClauseReader {
 public:
  using ClauseReader::ClauseReader;
  // From GRANT to the terminator, consumed.
  void Read();
};

// COMMENT ON and DESCRIBE: the description of an object read before.
class TIbParser::CommentStatement : ClauseReader {
 public:
  using ClauseReader::ClauseReader;
  // From COMMENT or DESCRIBE to the terminator, consumed; for an object the script did not declare
  // the statement is made all the same.
  void ReadComment();
  void ReadDescribe();

 private:
  // An object's name as COMMENT ON writes it: [package.]name[.part].
  struct Target {
    std::string package;
    std::string name;
    std::string part;
  };
  TDbObj* FindTarget(const std::string& form, const Target& target);
};

// CONNECT, CREATE DATABASE, SET and DML: what the script's session and data do.
class TIbParser::SessionStatement : ClauseReader {
 public:
  using ClauseReader::ClauseReader;
  // From CONNECT (or DATABASE) to the terminator, consumed: the connection options and page size.
  void ReadConnect(TStatementKind kind);
  // From SET to the terminator, consumed; SET TERM changes the terminator, SQL DIALECT the dialect.
  void ReadSet();
  // From INSERT, UPDATE or DELETE to the terminator, consumed: a statement of the table.
  void ReadDml(TStatementKind kind, std::uint8_t action);

 private:
  void ReadSetTerm();
};

// One statement by its first words: the reader of its family reads it.
class TIbParser::StatementDispatch : ClauseReader {
 public:
  using ClauseReader::ClauseReader;
  // From the statement's first token past its terminator; an unknown statement is reported and
  // its first token skipped.
  void Read();

 private:
  void ReadCreate();
  void ReadAlter();
  void ReadDrop();
  void ReadRecreate();
};

}  // namespace dbc
