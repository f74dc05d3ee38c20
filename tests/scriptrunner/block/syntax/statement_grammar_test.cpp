/*
 * Pins down what the statement parser produces for blocks, procedures and views: the flat
 * statement list, the findings and the compiled expressions. Most tests wrap a short body in a
 * fixed header, parse it, and compare a text rendering of the result with literal strings.
 * Statement texts exist only after PrepareSQLTexts has run on the same source, so the tests that
 * compare them call it after parsing, directly or through a helper. Expressions are compared as
 * postfix dumps of their byte code, which is never run here. Many cases come in pairs that differ
 * only in server code or in block against procedure, because the parser's answer depends on both.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "byte_code_dump.h"
#include "scriptrunner/block/syntax/parse_entry.h"

namespace qvs {
namespace {

// Parses a body inside a block without declarations, so the variables it uses come into being on
// first use. With the default builtins no functions or constants are registered, and a call to any
// function is then left to the server.
std::unique_ptr<TParseContext> Block(const std::string& body, ServerCode code = ServerCode::kFB30,
                                     BlockBuiltins builtins = {}) {
  const std::string text = "EXECUTE QVSBLOCK AS BEGIN " + body + " END";
  auto context = ParseBlock(text, 3, code, builtins);
  context->statements.PrepareSQLTexts(text);
  return context;
}

// Parses a body inside a procedure that always has the input i and the output o. Unlike in a
// block, a name that is not declared here is a finding, so bodies have to keep to i, o and what
// the declarations add.
std::unique_ptr<TParseContext> Procedure(const std::string& declarations, const std::string& body,
                                         ServerCode code = ServerCode::kFB30) {
  const std::string text =
      "CREATE PROCEDURE p (i INTEGER) RETURNS (o INTEGER) AS " + declarations + " BEGIN " + body + " END";
  auto context = ParsePSQLObject(text, 3, code);
  context->statements.PrepareSQLTexts(text);
  return context;
}

// One line per statement: kind, level, name and SQL text.
std::vector<std::string> Rows(const TParseContext& context) {
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < context.statements.Count(); ++i) {
    const TQVSProcStatement& s = *context.statements.GetItem(static_cast<int>(i));
    std::string sql = s.sql_text;
    // A variable is put into the text as a question mark with blanks around it, which can leave
    // blanks at the end; they are cut so that the expected rows need not carry them.
    while (!sql.empty() && sql.back() == ' ') {
      sql.pop_back();
    }
    // An empty name still leaves its separating blank, so an assignment x = 1 at the top gives
    // "1/0  [1]" with two blanks, while a named statement gives "5/0 Q [ ? , 2]".
    rows.push_back(std::to_string(static_cast<int>(s.kind)) + "/" + std::to_string(s.level) + " " + s.name +
                   " [" + sql + "]");
  }
  return rows;
}

// Kind, message and the text at the position of each finding.
std::vector<std::string> Findings(const TParseContext& context, const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < context.errors.Count(); ++i) {
    const TParserError& e = context.errors[i];
    // Six characters of source show where a finding points without counting offsets: an unknown
    // nosuch ends in "@nosuch". Near the end of the source the excerpt is shorter, and a position
    // beyond the end would make substr throw.
    out.push_back(std::to_string(e.kind) + " " + e.GetMessageText() + " @" +
                  text.substr(static_cast<std::size_t>(e.position), 6));
  }
  return out;
}

TEST(StatementGrammar, BlockStatementFormsBuildTheFlatList) {
  // The leading keyword is left out of the text, so DELETE FROM t is listed as "FROM t". BEGIN and
  // END get no row and show only in the level of what they enclose. Clauses that the block handles
  // itself, such as INTO, AS CURSOR and EXPORT, are cut away, and so is the connection prefix:
  // cn.t leaves " t". AS DATASET stays in the text. TRY with FINALLY ends in a row of its own,
  // kind 44, at the level of its parts.
  const struct {
    std::string body;
    std::vector<std::string> rows;
  } cases[] = {
      {"x = 1;", {"1/0  [1]"}},
      {"IF (a > 1) THEN b = 1; ELSE b = 2;", {"9/0  [ ? > 1]", "1/1  [1]", "1/1  [2]"}},
      {"WHILE (x < 3) DO BEGIN x = x + 1; y = x; END", {"14/0  [ ? < 3]", "1/1  [ ? + 1]", "1/1  [ ?]"}},
      {"FOR i = 1 TO 10 DO s .= 'a';", {"34/0  [1 TO 10]", "1/1  ['a']"}},
      {"FOREACH (arr AS v KEY k SKIP NULLS) DO z = v;", {"50/0  []", "1/1  [ ?]"}},
      {"TRY x = 1; EXCEPT RAISE; END", {"42/0  []", "1/1  [1]", "45/1  []"}},
      {"TRY x = 1; FINALLY x = 2; END", {"41/0  []", "1/1  [1]", "1/1  [2]", "44/1  []"}},
      {"CASE x OF 1: y = 2; 2: y = 3; END", {"35/0  [ ?]", "1/1  [2]", "1/1  [3]"}},
      {"z = 1; SELECT a FROM t WHERE b = :z INTO :z;", {"1/0  [1]", "11/0  [a FROM t WHERE b =  ?]"}},
      {"SELECT * FROM t AS DATASET ds;", {"11/0  [* FROM t AS DATASET ds]"}},
      {"WITH r AS (SELECT 1 a FROM d) SELECT a FROM r INTO :q;",
       {"47/0  [r AS (SELECT 1 a FROM d) SELECT a FROM r]"}},
      {"FOR SELECT a FROM t AS CURSOR c DO y = c.a;", {"7/0  [a FROM t]", "1/1  [ ?]"}},
      {"x = 1; INSERT INTO cn.t (a, b) VALUES (1, :x);",
       {"1/0  [1]", "10/0  [INTO  t (a, b) VALUES (1,  ? )]"}},
      {"DELETE FROM t WHERE a = 1;", {"3/0  [FROM t WHERE a = 1]"}},
      {"UPDATE t SET a = 2 WHERE b = 1;", {"13/0  [t SET a = 2 WHERE b = 1]"}},
      {"UPDATE OR INSERT INTO t (a) VALUES (1) MATCHING (a);",
       {"48/0  [INTO t (a) VALUES (1) MATCHING (a)]"}},
      {"MERGE INTO t USING s ON t.a = s.a WHEN MATCHED THEN UPDATE SET b = 1;",
       {"49/0  [INTO t USING s ON t.a = s.a WHEN MATCHED THEN UPDATE SET b = 1]"}},
      {"EXECUTE STATEMENT 'select 1 from d' INTO :q;", {"16/0  ['select 1 from d']"}},
      {"CREATE CONNECTION cn DBNAME 'x.fdb' USER 'u';", {"23/0  [cn DBNAME 'x.fdb' USER 'u']"}},
      {"USE cn; USE DEFAULT; CLOSE CONNECTION cn; COMMIT;",
       {"24/0  [cn]", "24/0  [DEFAULT]", "25/0  [cn]", "27/0  []"}},
      {"CREATE DATABASE 'a.fdb' USER 'u' PAGE_SIZE 8192; DROP DATABASE 'a.fdb' USER 'u';",
       {"26/0  ['a.fdb' USER 'u' PAGE_SIZE 8192]", "28/0  ['a.fdb' USER 'u']"}},
      {"SELECT a FROM t EXPORT AS csv INTO 'f.csv' OPTIONS 'x';", {"43/0  [a FROM t]"}},
      {"ROLLBACK; EXIT;", {"20/0  []", "6/0  []"}},
      {"CLOSE DATASET ds;", {"32/0  [ds]"}},
      {"lbl: WHILE (1 = 1) DO LEAVE lbl;", {"14/0  [1 = 1]", "15/1 LBL []"}},
      {"WHILE (1 = 1) DO CONTINUE;", {"14/0  [1 = 1]", "40/1  []"}},
  };
  for (const auto& c : cases) {
    const auto context = Block(c.body);
    // Only errors count here; warnings, such as the one for an asterisk in a SELECT, do not fail a
    // case.
    EXPECT_EQ(context->errors.ErrorCount(), 0) << c.body;
    EXPECT_EQ(Rows(*context), c.rows) << c.body;
  }
}

TEST(StatementGrammar, PartMarkersPointAtTheFirstStatementOfEachPart) {
  const auto context = Block(
      "IF (a > 1) THEN BEGIN b = 1; c = 2; END ELSE d = 3; "
      "TRY e = 1; EXCEPT f = 2; END TRY g = 1; FINALLY h = 2; END");
  // The list reads: 0 the IF, 1 and 2 its THEN part, 3 its ELSE part, 4 the first TRY with 5 and
  // 6, then 7 the second TRY with 8 and 9.
  const TQVSProcStatements& list = context->statements;
  const TQVSProcStatement& if_statement = *list.GetItem(0);
  EXPECT_EQ(list.IndexOf(if_statement.first_part), 1);
  EXPECT_EQ(list.IndexOf(if_statement.second_part), 3);
  const TQVSProcStatement& try_except = *list.GetItem(4);
  EXPECT_EQ(list.IndexOf(try_except.first_part), 5);
  EXPECT_EQ(list.IndexOf(try_except.second_part), 6);
  const TQVSProcStatement& try_finally = *list.GetItem(7);
  EXPECT_EQ(list.IndexOf(try_finally.first_part), 8);
  // FINALLY goes into the third part and leaves the second empty, so code that looks for an EXCEPT
  // part can tell the two forms of TRY apart.
  EXPECT_EQ(try_finally.second_part, nullptr);
  EXPECT_EQ(list.IndexOf(try_finally.third_part), 9);
  // the list walks like the nesting it flattens
  EXPECT_EQ(list.GetNextStatement(list.GetItem(2)), list.GetItem(4));

  // an empty THEN part has no first statement; the ELSE part keeps its own
  const auto empty_then = Block("IF (a > 1) THEN BEGIN END ELSE d = 3;");
  const TQVSProcStatement& if_empty = *empty_then->statements.GetItem(0);
  EXPECT_EQ(if_empty.first_part, nullptr);
  // With nothing in the THEN part, the ELSE assignment directly follows the IF at index 1, so a
  // position of 1 alone does not mean THEN.
  EXPECT_EQ(empty_then->statements.IndexOf(if_empty.second_part), 1);
}

TEST(StatementGrammar, NamesTargetsFlagsAndOptions) {
  const auto context = Block(
      "x .= 'a'; "
      "y = a > 1; "
      "CREATE CONNECTION cn DBNAME 'x.fdb' USER 'sysdba' PASSWORD 'pw' NAMES utf8; "
      "FOR SELECT a FROM t AS CURSOR c DO z = c.a; "
      "EXECUTE STATEMENT 'x' WITH AUTONOMOUS TRANSACTION AS USER 'u' PASSWORD 'p' INTO :q; "
      "WITH RECURSIVE r AS (SELECT 1 a FROM d) SELECT a FROM r FOR UPDATE WITH LOCK INTO :q; "
      "DELETE FROM t;");
  const TQVSProcStatements& list = context->statements;
  EXPECT_EQ(list.GetItem(0)->flags & kStmtAppend, kStmtAppend);
  EXPECT_EQ(list.GetItem(1)->flags & kStmtConditionValue, kStmtConditionValue);
  // Options of a connection are key=value strings with quotes removed, the alias first. The NAMES
  // clause is stored under the key lc_ctype.
  EXPECT_EQ(list.GetItem(2)->options, (std::vector<std::string>{"alias=cn", "dbname=x.fdb", "user=sysdba",
                                                                "password=pw", "lc_ctype=utf8"}));
  ASSERT_EQ(list.GetItem(2)->target_vars.size(), 1u);
  // The connection name is also a variable of the block, listed as the target of the statement and
  // folded to upper case.
  EXPECT_EQ(list.GetItem(2)->target_vars[0]->Name(), "CN");
  const TQVSProcStatement& loop = *list.GetItem(3);
  EXPECT_EQ(loop.record_name, "C");
  EXPECT_EQ(loop.flags & kStmtCursorAlias, kStmtCursorAlias);
  // A field of the loop's cursor compiles to a reference through the cursor name, not to a plain
  // variable.
  EXPECT_EQ(Postfix(list.GetItem(4)->value_code), "q:C.A");
  const TQVSProcStatement& execute = *list.GetItem(5);
  // All four bits must be set; the mask keeps other flags out of the comparison.
  // kStmtExecuteParams is set although the statement passes no list of values.
  EXPECT_EQ(execute.flags & (kStmtAutonomousTransaction | kStmtAsUser | kStmtPassword | kStmtExecuteParams),
            kStmtAutonomousTransaction | kStmtAsUser | kStmtPassword | kStmtExecuteParams);
  const TQVSProcStatement& with = *list.GetItem(6);
  EXPECT_EQ(with.kind, BlockStatementKind::kWith);
  EXPECT_EQ(with.flags & (kStmtRecursive | kStmtForUpdate | kStmtWithLock),
            kStmtRecursive | kStmtForUpdate | kStmtWithLock);
  // For WITH the options hold the names of the table expressions, not key=value pairs as for a
  // connection. Anyone reading options has to look at the kind first.
  EXPECT_EQ(with.options, (std::vector<std::string>{"R"}));
  // R is the statement's own table expression; D is a table
  EXPECT_EQ(with.affected_objects, (std::vector<std::pair<std::string, int>>{{"D", kObjTable}}));
  // a DELETE without WHERE is reported in blocks too
  ASSERT_EQ(context->errors.Count(), 1u);
  EXPECT_EQ(context->errors[0].kind, kErrMissingWhere);
}

TEST(StatementGrammar, PsqlStatementsRecordObjectsParametersAndTheirText) {
  const std::string declarations = "DECLARE v INTEGER; DECLARE c CURSOR FOR (SELECT a FROM t2 WHERE b = :i);";
  const std::string body =
      "v = i + 1; "
      "SELECT a FROM t JOIN u ON u.id = t.id WHERE t.b = :v AND u.c = v INTO :o; "
      "EXECUTE PROCEDURE q :v, 2 RETURNING_VALUES :o; "
      "EXECUTE PROCEDURE pkg.r; "
      "OPEN c; FETCH c INTO :v; CLOSE c; "
      "IF (EXISTS (SELECT 1 FROM t3 WHERE x = :v)) THEN EXCEPTION e 'failed'; "
      "INSERT INTO t (a, b) VALUES (:v, v) RETURNING a INTO :o; "
      "SUSPEND;";
  // The body mixes :v and v on purpose. Inside SQL only the form with the colon becomes a question
  // mark, so VALUES (:v, v) turns into "( ? , v)". In a PSQL expression the bare name is replaced
  // too, as v = i + 1 shows.
  const auto context = Procedure(declarations, body);
  EXPECT_EQ(context->errors.ErrorCount(), 0);
  EXPECT_EQ(Rows(*context), (std::vector<std::string>{
                                "1/0  [ ? + 1]",
                                "11/0  [a FROM t JOIN u ON u.id = t.id WHERE t.b =  ?  AND u.c = v]",
                                "5/0 Q [ ? , 2]",
                                "5/0 PKG.R []",
                                "36/0 C []",
                                "37/0 C []",
                                "38/0 C []",
                                "9/0  [EXISTS (SELECT 1 FROM t3 WHERE x =  ? )]",
                                "4/1 E ['failed']",
                                "10/0  [INTO t (a, b) VALUES ( ? , v) RETURNING a]",
                                "12/0  []",
                            }));
  const TQVSProcStatements& list = context->statements;
  // Both sides of the join are listed, in the order they appear; the aliases and columns of the ON
  // clause add nothing.
  EXPECT_EQ(list.GetItem(1)->affected_objects,
            (std::vector<std::pair<std::string, int>>{{"T", kObjTable}, {"U", kObjTable}}));
  EXPECT_EQ(list.GetItem(3)->flags & kStmtPackageRoutine, kStmtPackageRoutine);
  // The statement points at the entry in the context's own cursor list, not at a copy, so the two
  // share their state.
  EXPECT_EQ(list.GetItem(4)->cursor, &context->cursors[0]);
  // Each inserted column is listed twice, plain and with the prefix "0.". The column in RETURNING
  // adds no further entry.
  EXPECT_EQ(list.GetItem(9)->affected_columns,
            (std::vector<std::pair<std::string, int>>{{"A", 1}, {"0.A", 1}, {"B", 1}, {"0.B", 1}}));
  // The cursor keeps its query without the outer parentheses and with :i as written, while
  // statement texts have their variables replaced.
  EXPECT_EQ(context->cursors[0].sql_text, "SELECT a FROM t2 WHERE b = :i");
  // The context collects objects in order of first use and across nesting: T2 comes first because
  // the cursor is declared before the body, and T3 is found inside the EXISTS of the IF. A call to
  // pkg.r records the package, not the routine.
  EXPECT_EQ(context->referenced_objects, (std::vector<std::pair<std::string, int>>{
                                             {"T2", kObjTable},
                                             {"T", kObjTable},
                                             {"U", kObjTable},
                                             {"Q", kObjProcedure},
                                             {"PKG", kObjPackage},
                                             {"T3", kObjTable},
                                             {"E", kObjException},
                                         }));
}

TEST(StatementGrammar, ViewsAreOneSelectStatement) {
  const std::string text = "CREATE VIEW v (a, b) AS SELECT x, y FROM t WHERE z > 0 WITH CHECK OPTION";
  auto context = ParsePSQLObject(text, 3, ServerCode::kFB30);
  context->statements.PrepareSQLTexts(text);
  EXPECT_EQ(context->kind, kContextView);
  EXPECT_EQ(context->errors.Count(), 0u);
  // The statement's text ends before WITH CHECK OPTION, which belongs to the view and not to its
  // SELECT.
  EXPECT_EQ(Rows(*context), std::vector<std::string>{"11/0  [x, y FROM t WHERE z > 0]"});
  const std::string alter = "CREATE OR ALTER VIEW v AS SELECT x FROM t";
  // The temporary context lives until the end of this full expression, which is long enough
  // because Findings returns its own strings.
  EXPECT_EQ(Findings(*ParsePSQLObject(alter, 3, ServerCode::kFB20), alter),
            std::vector<std::string>{"32 CREATE OR ALTER not supported @CREATE"});
}

// SCROLL and NO SCROLL declare a cursor for the servers that have them, blocks included; every
// direction of FETCH reaches it.
TEST(StatementGrammar, ScrollCursorsAndTheirFetchDirections) {
  const std::string declarations =
      "DECLARE c SCROLL CURSOR FOR (SELECT a FROM t); DECLARE n NO SCROLL CURSOR FOR (SELECT a FROM t);";
  const std::string fetches =
      "OPEN c; FETCH NEXT FROM c INTO :v; FETCH PRIOR FROM c INTO :v; FETCH FIRST FROM c INTO :v; "
      "FETCH LAST FROM c INTO :v; FETCH ABSOLUTE -1 FROM c INTO :v; FETCH RELATIVE 2 FROM c INTO :v; "
      "FETCH n INTO :v; CLOSE c;";
  // The parser must accept the same cursor declarations and fetches for a block whichever of these
  // three codes it is given, kNone included.
  for (const ServerCode code : {ServerCode::kFB30, ServerCode::kNone, ServerCode::kFB40}) {
    const std::string text =
        "EXECUTE QVSBLOCK AS DECLARE v INTEGER; " + declarations + " BEGIN " + fetches + " END";
    const auto context = ParseBlock(text, 3, code);
    SCOPED_TRACE(static_cast<int>(code));
    // The streamed part is evaluated only when the assertion fails; at least one finding exists
    // then, so front() has something to return.
    ASSERT_EQ(context->errors.ErrorCount(), 0) << Findings(*context, text).front();
    ASSERT_EQ(context->cursors.Count(), 2u);
    EXPECT_TRUE(context->cursors[0].scroll);
    EXPECT_FALSE(context->cursors[1].scroll);
    std::vector<std::string> directions;
    for (std::size_t i = 0; i < context->statements.Count(); ++i) {
      // The direction of a FETCH is kept in marker_text. Statements without one leave it empty, so
      // OPEN, the plain FETCH n and CLOSE give empty strings in the expected list.
      directions.push_back(context->statements.GetItem(static_cast<int>(i))->marker_text);
    }
    EXPECT_EQ(directions, (std::vector<std::string>{"", "NEXT", "PRIOR", "FIRST", "LAST", "ABSOLUTE",
                                                    "RELATIVE", "", ""}));
  }
  // A name after DECLARE is still a name.
  EXPECT_EQ(
      ParseBlock("EXECUTE QVSBLOCK AS DECLARE VARIABLE no INTEGER; BEGIN no = 1; END", 3, ServerCode::kNone)
          ->errors.ErrorCount(),
      0);
}

TEST(StatementGrammar, FindingsWithTheirPositions) {
  // The number is a server code and decides some findings: a message of 100 characters passes with
  // 15 and 9 but is reported with 5, where the limit is 78. The first two cases show the
  // difference between block and procedure: a semicolon after END is reported only in the
  // procedure. One body may give several findings, as an unsupported FETCH direction does not stop
  // the parser from reporting the unknown cursor behind it. For a missing WHERE the position is
  // the semicolon that ends the statement, and for u.* it is the asterisk.
  const struct {
    bool block;
    int code;
    std::string body;
    std::vector<std::string> findings;
  } cases[] = {
      {true,
       15,
       "x = 1; BEGIN y = 2; END; WHEN ANY DO z = 1;",
       {"34 WHEN operator is not supported within QVSBlock @WHEN A"}},
      {false,
       15,
       "BEGIN o = 1; END; BEGIN END",
       {"21 Semicolon after the END not allowed @; BEGI", "6 Empty BEGIN...END statement @END EN"}},
      {false, 13, "SAVEPOINT s1;", {"15 Savepoints not supported @s1; EN"}},
      {false, 15, "FOR SELECT a FROM t DO o = 1;", {"40 INTO or AS CURSOR clause expected @DO o ="}},
      {false, 15, "FETCH nc;", {"24 Unknown cursor: nc @nc; EN"}},
      {false,
       13,
       "FETCH PRIOR FROM nc INTO :o;",
       {"12 Feature not supported @PRIOR ", "24 Unknown cursor: nc @nc INT"}},
      {true, 15, "EXECUTE QVSBLOCK nb;", {"23 Unknown QVSBlock: nb @nb; EN"}},
      {false, 16, "SET BIND OF TIME ZON TO LEGACY;", {"0 \"ZONE\" expected but \"ZON\" found. @ZON TO"}},
      {false, 15, "EXCEPTION e '" + std::string(100, 'm') + "';", {}},
      {false, 9, "EXCEPTION e '" + std::string(100, 'm') + "';", {}},
      {false,
       5,
       "EXCEPTION e '" + std::string(100, 'm') + "';",
       {"18 Exception message too long, only 78 chars allowed @'mmmmm"}},
      {false,
       15,
       "DELETE FROM t; UPDATE t SET a = 1 WHERE b = 2;",
       {"30 DELETE/UPDATE statement with missing WHERE clause @; UPDA"}},
      {false,
       15,
       "SELECT * FROM t INTO :o;",
       {"5 Asterisk in SELECT statement may cause problems later @* FROM"}},
      {false, 15, "SELECT a FROM t WHERE EXISTS (SELECT * FROM u) INTO :o;", {}},
      {false,
       15,
       "SELECT a FROM (SELECT u.* FROM u) INTO :o;",
       {"5 Asterisk in SELECT statement may cause problems later @* FROM"}},
      {false,
       9,
       "SELECT a FROM (WITH w AS (SELECT 1 a FROM d) SELECT a FROM w) INTO :o;",
       {"25 SELECT ... FROM (SELECT ...) not supported @(WITH "}},
      {false,
       5,
       "SELECT a FROM (SELECT 1 a FROM d) INTO :o;",
       {"25 SELECT ... FROM (SELECT ...) not supported @(SELEC"}},
      {false, 15, "o = nosuch + 1;", {"1 Unknown variable: 'nosuch' @nosuch"}},
      {false,
       15,
       "IN AUTONOMIC TRANSACTION DO o = 1;",
       {"33 AUTONOMOUS expected, but 'AUTONOMIC' found @AUTONO"}},
      {false,
       15,
       "MERGE INTO t USING s ON t.a = s.a WHEN MATHCED THEN DELETE;",
       {"31 MATCHED expected, but 'MATHCED' found @MATHCE"}},
      {false,
       15,
       "o = f(i) OVER (ORDER BY i);",
       {"38 Function 'f' is not a window function, OVER clause cannot be used @f(i) O"}},
      {false,
       15,
       "SELECT SUM(a) OVER (PARTITION BY b ORDER BY c ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) "
       "FROM t INTO :o;",
       {}},
      {false,
       15,
       "SELECT a FROM t ORDER BY a NULLS LAZT INTO :o;",
       {"0 FIRST/LAST expected but LAZT found @LAZT I"}},
      {false,
       15,
       "SELECT a FROM t OFFSET 1 ROWS FETCH TOP 2 ROWS ONLY INTO :o;",
       {"0 FIRST/NEXT expected but TOP found @TOP 2 "}},
      {false, 16, "SELECT a FROM t OFFSET 1 ROWS INTO :o;", {}},
      {false, 9, "SELECT a FROM t NATURAL JOIN u INTO :o;", {"12 Feature not supported @NATURA"}},
      {false,
       15,
       "EXECUTE STATEMENT 'x' WITH COMMON TRANSACTION WITH AUTONOMOUS TRANSACTION;",
       {"0 Duplicate WITH AUTONOMOUS/COMMON TRANSACTION clause @AUTONO"}},
      {false,
       15,
       "o = EXTRACT(FORTNIGHT FROM CURRENT_DATE);",
       {"0 Unknown timestamp part: FORTNIGHT @FORTNI"}},
  };
  for (const auto& c : cases) {
    const std::string text =
        c.block ? "EXECUTE QVSBLOCK AS BEGIN " + c.body + " END"
                : "CREATE PROCEDURE p (i INTEGER) RETURNS (o INTEGER) AS BEGIN " + c.body + " END";
    const auto code = static_cast<ServerCode>(c.code);
    const auto context = c.block ? ParseBlock(text, 3, code) : ParsePSQLObject(text, 3, code);
    // Each string starts with the kind and a blank, so filtering on "3 " removes kind 3 and leaves
    // 30 to 38 alone.
    std::vector<std::string> findings = Findings(*context, text);
    // the unused-variable warnings of the header are not what these cases are about
    std::erase_if(findings, [](const std::string& f) { return f.starts_with("3 ") || f.starts_with("28 "); });
    EXPECT_EQ(findings, c.findings) << c.body;
  }
}

// Forms the server computes parse for the newest server and leave the evaluation to it.
TEST(StatementGrammar, ServerFunctionsAndPredicatesParse) {
  // These forms use the variables declared in the header below with and without a colon, so a new
  // form needs its variables declared there as well.
  const std::string forms[] = {
      "CAST(i AS VARCHAR(10) CHARACTER SET UTF8)",
      "EXTRACT(WEEKDAY FROM CURRENT_DATE) + EXTRACT(YEAR FROM CURRENT_TIMESTAMP(3))",
      "SUBSTRING(s FROM 2 FOR 3) || TRIM(LEADING '0' FROM s) || TRIM(s) || UPPER(s) || LOWER(s)",
      "POSITION('$' IN s) + POSITION('$', s, 2) + CHAR_LENGTH(s)",
      "DATEDIFF(DAY FROM d TO d) + DATEDIFF(DAY, d, d) + EXTRACT(DAY FROM DATEADD(-1 DAY TO d))",
      "LEFT(s, 2) || RIGHT(s, 2) || OVERLAY(s PLACING 'x' FROM 2 FOR 1)",
      "COALESCE(s, 'x') || IIF(i > 1, 'a', 'b') || NULLIF(s, '')",
      "CASE i WHEN 1 THEN 'a' WHEN 2 THEN 'b' ELSE 'c' END || CASE WHEN i > 1 THEN 'd' END",
      "GEN_ID(g, 1) + NEXT VALUE FOR g",
      "(SELECT COUNT(DISTINCT a) FROM t) + (SELECT MAX(a) FILTER (WHERE a > 0) FROM t)",
      "(SELECT LIST(a, ',') FROM t)",
      "(SELECT FIRST 1 NTH_VALUE(a, 2) FROM FIRST OVER (ORDER BY a) FROM t)",
      "(SELECT FIRST 1 SUM(a) OVER (PARTITION BY b ORDER BY a RANGE BETWEEN 1 PRECEDING AND "
      "CURRENT ROW) FROM t)",
      "HASH(s USING SHA256) || CRYPT_HASH(s USING SHA512)",
      "ENCRYPT(s USING AES MODE CBC KEY k IV v) || DECRYPT(s USING CHACHA20 KEY k IV v COUNTER 1)",
      "RSA_SIGN(s KEY k HASH SHA256 SALT_LENGTH 8) || RSA_ENCRYPT(s KEY k LPARAM 'x' HASH SHA1)",
      "IIF(s IS DISTINCT FROM k AND s SIMILAR TO '[0-9]+' ESCAPE '#' AND b IS NOT TRUE, 1, 0)",
      "IIF(s CONTAINING 'x' OR s STARTING WITH 'y' OR s NOT LIKE 'z%' OR i NOT BETWEEN 1 AND 2, 1, 0)",
      "IIF(EXISTS (SELECT 1 FROM t WHERE a = :i) AND i IN (SELECT a FROM t) AND i > ALL (SELECT a FROM t), "
      "1, 0)",
      "IIF(t2 AT TIME ZONE 'Europe/Kyiv' > t2 AT LOCAL, 1, 0)",
  };
  for (const std::string& form : forms) {
    const std::string text =
        "CREATE PROCEDURE p (i INTEGER, s VARCHAR(20), k VARCHAR(20), v VARCHAR(20), d DATE, b BOOLEAN, "
        "t2 TIMESTAMP WITH TIME ZONE) RETURNS (o VARCHAR(200)) AS BEGIN o = " +
        form + "; END";
    const auto context = ParsePSQLObject(text, 3, ServerCode::kFB40);
    EXPECT_EQ(context->errors.ErrorCount(), 0) << form << "\n" << Findings(*context, text)[0];
    // This has to stop the test, because the next line reads statement 0.
    ASSERT_EQ(context->statements.Count(), 1u) << form;
    // One part that only the server can compute is enough to clear local evaluation for the whole
    // expression.
    EXPECT_FALSE(context->statements.GetItem(0)->LocalEvaluation()) << form;
  }
}

TEST(StatementGrammar, SuspendWithoutOutputsIsPointless) {
  const std::string text = "CREATE PROCEDURE p AS BEGIN SUSPEND; END";
  const auto context = ParsePSQLObject(text, 3, ServerCode::kFB30);
  EXPECT_EQ(Findings(*context, text),
            std::vector<std::string>{"27 Pointless SUSPEND - no output parameters @SUSPEN"});
  // The flag records that a SUSPEND is present even when the finding calls it pointless.
  EXPECT_NE(context->flags & kCtxHasSuspend, 0);
}

TEST(StatementGrammar, ExpressionsInStatementsCompileToByteCode) {
  TQVSBlockFunctions functions;
  // The handlers do nothing, since the functions are only compiled into calls and never invoked.
  const auto none = [](EvalStack&, BlockHost*, Variant&) {};
  functions.AddFunction("qvsc_iif", 3, 0, 0, "", none);
  // The count given here is -3, and the case below calls the function with four arguments. Its
  // call then carries the actual number, as "/4", which the call to qvsc_iif with its fixed three
  // does not.
  functions.AddFunction("qvsc_decode", -3, 0, 0, "", none);
  functions.AddFunction("now", 0, 0, 0, "", none);
  functions.AddNamespaceFunction("str", "up", 0, 0, "", none, 1);
  TQVSBlockConstants constants;
  constants.Add("answer", Variant(42));
  // The builtins hold the addresses of the two local tables, which must therefore stay alive while
  // the cases are parsed.
  const BlockBuiltins builtins{&functions, &constants};
  // The dumps show the binding: || is tighter than *, so a || b * c gives "A B || C *", and a
  // leading minus covers the whole product, so -a * b gives "A B * neg". Each member of an IN list
  // and each argument of a lazy call closes with its own end. BETWEEN emits just its three
  // operands without an operator, in line with its being left to the server. The main column holds
  // the indexes of an array target, or the start value of a FOR whose limit is in the value
  // column.
  const struct {
    std::string statement;
    std::string main;
    std::string value;
  } cases[] = {
      {"x = a + b * c;", "", "A B C * +"},
      {"x = a || b * c;", "", "A B || C *"},
      {"x = -a * b;", "", "A B * neg"},
      {"x = -9223372036854775808;", "", "L-9223372036854775808"},
      {"x = 9223372036854775808;", "", "L-9223372036854775808 neg"},  // overflows when it runs
      {"x = a IN (1, 2);", "", "A in@24 1 end 2 end end"},
      {"x = a NOT IN (1, 2);", "", "A notin@24 1 end 2 end end"},
      {"x = a BETWEEN 1 AND 2;", "", "A 1 2"},
      {"x = qvsc_iif(a > 1, 'x', 'y');", "", "lazy@32 A 1 > end 'x' end 'y' end call:qvsc_iif"},
      {"x = qvsc_decode(a, 1, 'one', 'other');", "",
       "lazy@37 A end 1 end 'one' end 'other' end call:qvsc_decode/4@11,17,26,37"},
      {"x = now;", "", "call:now"},
      {"x = __answer + @str.up('a');", "", "42 'a' call:@str.up +"},
      {"x[1, 2] = y[3];", "item:X 1 2 end", "item:Y 3 end"},
      {"FOR i = 1 TO n DO x = i;", "1", "N"},
      {"x = ROW_COUNT;", "", "rowcount"},
  };
  for (const auto& c : cases) {
    const auto context = Block(c.statement, ServerCode::kFB30, builtins);
    // A failed case ends the test here, before GetItem and the comparisons below read a statement
    // that may not be there.
    ASSERT_EQ(context->errors.ErrorCount(), 0) << c.statement << ": " << context->errors[0].GetMessageText();
    const TQVSProcStatement& s = *context->statements.GetItem(0);
    EXPECT_EQ(Postfix(s.main_code), c.main) << c.statement;
    EXPECT_EQ(Postfix(s.value_code), c.value) << c.statement;
  }
}

// The road is chosen here: + - * and the comparisons between operands the grammar knows to be
// integers (declared variables, literals, what such operators compute) take the integer form
// ("#"), one operand at least not a literal; everything else the general one.
TEST(StatementGrammar, DeclaredIntegersCompileToIntegerOperators) {
  // In n + i * 3 - 1 the product is known to be an integer, which carries the # on to the sum and
  // the difference. The general form remains for 1 + 2, where both sides are literals, for
  // division and ||, for comparing two comparison results, and where an operand is a NUMERIC, an
  // undeclared u, a negated value or the result of a function. The size of a literal does not
  // matter: 2147483648 still gives +#.
  const struct {
    std::string statement;
    std::string value;
  } cases[] = {
      {"x = n + i * 3 - 1;", "N I 3 *# +# 1 -#"},
      {"x = i < 10;", "I 10 <#"},
      {"x = :i <> s;", "I S <>#"},
      {"x = (i + 1) * (b - i);", "I 1 +# B I -# *#"},
      {"x = 1 + 2;", "1 2 +"},
      {"x = i / 2;", "I 2 /"},
      {"x = i || 1;", "I 1 ||"},
      {"x = (i < 1) = (i < 2);", "I 1 <# I 2 <# ="},
      {"x = m + 1;", "M 1 +"},
      {"x = u + i;", "U I +"},
      {"x = -i + 1;", "I neg 1 +"},
      {"x = twice(i) + 1;", "I call:twice 1 +"},
      {"x = i + 2147483648;", "I L2147483648 +#"},
  };
  TQVSBlockFunctions functions;
  functions.AddFunction("twice", 1, 0, 0, "", [](EvalStack&, BlockHost*, Variant&) {});
  const BlockBuiltins builtins{&functions, nullptr};
  for (const auto& c : cases) {
    const std::string text =
        "EXECUTE QVSBLOCK AS DECLARE VARIABLE i INTEGER; DECLARE VARIABLE n BIGINT; DECLARE VARIABLE s "
        "SMALLINT; DECLARE VARIABLE b BIGINT; DECLARE VARIABLE m NUMERIC(9,2); DECLARE VARIABLE x VARIANT; "
        "BEGIN " +
        c.statement + " END";
    const auto context = ParseBlock(text, 3, ServerCode::kFB30, builtins);
    ASSERT_EQ(context->errors.ErrorCount(), 0) << c.statement << ": " << context->errors[0].GetMessageText();
    EXPECT_EQ(Postfix(context->statements.GetItem(0)->value_code, true), c.value) << c.statement;
  }
}

TEST(StatementGrammar, LocalEvaluationIsClearedByWhatOnlyTheServerComputes) {
  // The same IN list is local in a block and not in a procedure. A call is left to the server in
  // both, because no functions are registered for these cases.
  const struct {
    bool block;
    std::string statement;
    bool local;
  } cases[] = {
      {true, "x = a + 1;", true},
      {true, "x = a IN (1, 2);", true},
      {false, "o = i IN (1, 2);", false},
      {true, "x = a BETWEEN 1 AND 2;", false},
      {true, "x = a LIKE 'a%';", false},
      {true, "x = CURRENT_DATE;", false},
      {true, "x = (SELECT 1 FROM d);", false},
      {true, "x = stored_function(1);", false},
      {false, "o = 1;", true},
      {false, "o = f(1);", false},
  };
  for (const auto& c : cases) {
    const auto context = c.block ? Block(c.statement) : Procedure("", c.statement);
    EXPECT_EQ(context->statements.GetItem(0)->LocalEvaluation(), c.local) << c.statement;
  }
}

TEST(StatementGrammar, SubBlocksAreCalledThroughTheirVariable) {
  const std::string text =
      "EXECUTE QVSBLOCK AS DECLARE QVSBLOCK sub (a VARIANT, b VARIANT) RETURNS (r VARIANT) AS BEGIN r = a; "
      "END "
      "BEGIN EXECUTE QVSBLOCK sub (1, 2) RETURNING_VALUES x; EXECUTE QVSBLOCK sub 1, 'b'; END";
  const auto context = ParseBlock(text, 3, ServerCode::kFB30);
  ASSERT_EQ(context->errors.Count(), 0u);
  // Only the two calls count; the assignment inside sub belongs to the context of the sub-block.
  ASSERT_EQ(context->statements.Count(), 2u);
  const TQVSProcStatement& with_parentheses = *context->statements.GetItem(0);
  EXPECT_EQ(with_parentheses.kind, BlockStatementKind::kExecuteBlock);
  EXPECT_EQ(with_parentheses.name, "SUB");
  // the arguments follow one another, without separators
  EXPECT_EQ(Postfix(with_parentheses.main_code), "1 2");
  ASSERT_EQ(with_parentheses.target_vars.size(), 1u);
  EXPECT_EQ(with_parentheses.target_vars[0]->Name(), "X");
  // The call without parentheses compiles to the same plain sequence of arguments as the one with
  // them.
  EXPECT_EQ(Postfix(context->statements.GetItem(1)->main_code), "1 'b'");
}

TEST(StatementGrammar, DefaultsAfterASubRoutineStayWithTheirVariable) {
  const auto context = ParseBlock(
      "EXECUTE QVSBLOCK AS DECLARE QVSBLOCK sub AS BEGIN x = 1; END DECLARE v INTEGER = 5; BEGIN y = v; END",
      3, ServerCode::kFB30);
  ASSERT_EQ(context->errors.Count(), 0u);
  // The default of v is compiled after the whole sub-block has been parsed, yet must land in the
  // outer variable. The sub-block's own value, 1, is found through sub_contexts, so a mix-up
  // between the two would show in one of these lines.
  EXPECT_EQ(Postfix(context->FindVar("V", true)->default_code), "5");
  EXPECT_EQ(Postfix(context->sub_contexts[0]->statements.GetItem(0)->value_code), "1");
}

TEST(StatementGrammar, ImplicitAndExplicitVariables) {
  // Neither y nor z is declared, and Count covers warnings as well, so creating variables on use
  // has to be silent.
  EXPECT_EQ(Block("y = z + 1;")->errors.Count(), 0u);
  // With OPTION EXPLICIT the same body is an error, but only for z, as y is declared.
  const std::string text = "EXECUTE QVSBLOCK OPTION EXPLICIT AS DECLARE y INTEGER; BEGIN y = z + 1; END";
  EXPECT_EQ(Findings(*ParseBlock(text, 3, ServerCode::kFB30), text),
            std::vector<std::string>{"1 Unknown variable: 'z' @z + 1;"});
  // An unknown namespace is reported even where variables may be implicit. In the expected text
  // the first @ is the separator added by Findings and the second belongs to the source.
  const std::string ns = "EXECUTE QVSBLOCK AS BEGIN x = @nosuch.f(1); END";
  EXPECT_EQ(Findings(*ParseBlock(ns, 3, ServerCode::kFB30), ns),
            std::vector<std::string>{"46 Unknown QVSBlock namespace: @nosuch @@nosuc"});
}

}  // namespace
}  // namespace qvs
