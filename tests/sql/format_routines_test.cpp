/*
 * Pins the layout of procedures, functions, triggers, views and packages, and of the statements in
 * their bodies. Most cases go through ExpectGoldens, so each formats on its own with its own
 * options. EXECUTE BLOCK serves as the shortest wrapper for testing body statements: its BEGIN
 * stands in the first column and the statements inside at 2. What the nesting cases mainly guard
 * is where the indent falls back after a branch or loop has ended.
 */
#include <gtest/gtest.h>

#include "format_fixture.h"

namespace qvs {
namespace {

using testing::ExpectGoldens;

// Parameters, returned values and view columns get a line each, 4 columns in. AlignTypeDefinitions
// pads names to the longest of their list: LONG_NAME has 9 characters, so A is followed by 9
// blanks. The RETURNS list is measured separately, which is why C gets a single blank. Among the
// declarations the cursor takes no part in the padding. CRLFBeforeRETURNS=0 leaves RETURNS on the
// line of the closing bracket. In the trigger NEW is a keyword and stays lower-case, while the
// column after the dot is an identifier.
TEST(FormatRoutines, HeadersParametersAndDeclarations) {
  ExpectGoldens({
      {"no parameters", "create procedure p as begin exit; end", "",
       "create procedure P\nas\nbegin\n  exit;\nend"},
      {"parameters and returns",
       "create or alter procedure p (a integer, b varchar(10) = null) returns (c integer) "
       "as begin suspend; end",
       "",
       "create or alter procedure P (\n    A integer,\n    B varchar(10) = null)\nreturns (\n    C "
       "integer)\nas\n"
       "begin\n  suspend;\nend"},
      {"aligned parameter types",
       "create procedure p (a integer, long_name integer) returns (c integer) as begin end",
       "[InputOutput]\nAlignTypeDefinitions=1\nCRLFBeforeRETURNS=0",
       "create procedure P (\n    A         integer,\n    LONG_NAME integer) returns (\n    C "
       "integer)\nas\nbegin\nend"},
      {"aligned declarations",
       "create procedure p as declare variable i integer; declare variable long_name varchar(20) = 1; "
       "declare c cursor for (select a from t); begin exit; end",
       "[DeclareSection]\nAlignTypeDefinitions=1",
       "create procedure P\nas\ndeclare variable I         integer;\ndeclare variable LONG_NAME varchar(20) "
       "= 1;\n"
       "declare C cursor for (\n    select A\n    from T);\nbegin\n  exit;\nend"},
      {"function", "create function f (x integer) returns integer as begin return x + 1; end", "",
       "create function F (\n    X integer)\nreturns integer\nas\nbegin\n  return X + 1;\nend"},
      {"trigger",
       "create trigger t_bi for t active before insert position 0 as begin new.id = gen_id(g, 1); end", "",
       "create trigger T_BI for T\nactive before insert position 0\nas\nbegin\n  new.ID = gen_id(G, "
       "1);\nend"},
      {"view", "create view v (a, b) as select x, y from t", "",
       "create view V (\n    A,\n    B)\nas\nselect X, Y\nfrom T"},
  });
}

// A routine inside a package shifts by one block indent, so its parameters stand at 2 + 4 = 6. In
// the header a declaration ends at its semicolon, without AS or a body, and the next member must
// start at 2 again. In the body a member ends with the END of its block, with no semicolon to rely
// on.
TEST(FormatRoutines, Packages) {
  ExpectGoldens({
      {"header with forward declarations",
       "create package pk as begin procedure a(x integer); function f returns integer; end", "",
       "create package PK\nas\nbegin\n  procedure A (\n      X integer);\n  function F\n  returns "
       "integer;\nend"},
      {"body",
       "create package body pk as begin procedure a as begin exit; end function f returns integer as begin "
       "return 1; end end",
       "",
       "create package body PK\nas\nbegin\n  procedure A\n  as\n  begin\n    exit;\n  end\n  function F\n  "
       "returns integer\n"
       "  as\n  begin\n    return 1;\n  end\nend"},
  });
}

// IndentBeforeELSE=2 moves ELSE from 2 to 4 and its statement to 6, yet the statement after the IF
// must return to 2. With NoCRLFBetweenELSE_IF the chained IF adds no level, so its branch stays at
// 4. The clauses of FOR SELECT align behind "for ", 2 + 4 = 6, and DO returns to the column of the
// loop. A BEGIN after DO takes the loop's column too, whereas a single statement goes one level
// deeper. The further clauses of EXECUTE STATEMENT and EXECUTE PROCEDURE stand 4 columns deeper
// than the statement.
TEST(FormatRoutines, ControlStatements) {
  ExpectGoldens({
      {"if else", "execute block as begin if (a = 1) then x = 1; else y = 2; z = 3; end", "",
       "execute block\nas\nbegin\n  if (A = 1) then\n    X = 1;\n  else\n    Y = 2;\n  Z = 3;\nend"},
      {"else indent", "execute block as begin if (a = 1) then x = 1; else y = 2; z = 3; end",
       "[IfThenElse]\nIndentBeforeELSE=2",
       "execute block\nas\nbegin\n  if (A = 1) then\n    X = 1;\n    else\n      Y = 2;\n  Z = 3;\nend"},
      {"then begin, else if",
       "execute block as begin if (a = 1) then begin x = 1; end else if (b = 2) then y = 2; end",
       "[IfThenElse]\nNoCRLFBetweenTHEN_BEGIN=1\nNoCRLFBetweenELSE_IF=1",
       "execute block\nas\nbegin\n  if (A = 1) then begin\n    X = 1;\n  end\n  else if (B = 2) then\n    Y "
       "= 2;\nend"},
      {"for select", "execute block as begin for select a, b from t where c = 1 into :a, :b do x = a; end",
       "",
       "execute block\nas\nbegin\n  for select A, B\n      from T\n      where C = 1\n      into :A, :B\n  "
       "do\n    X = A;\nend"},
      {"loops",
       "execute block as begin fetch c into :a, :b; while (1 = 1) do begin leave; end when any do x = 1; "
       "in autonomous transaction do insert into t (a) values (1); end",
       "",
       "execute block\nas\nbegin\n  fetch C\n  into :A, :B;\n  while (1 = 1) do\n  begin\n    leave;\n  end\n"
       "  when any do\n    X = 1;\n  in autonomous transaction do\n    insert into T (A)\n    values "
       "(1);\nend"},
      {"execute statement",
       "execute block as begin execute statement :sql on external :db as user :u password :p "
       "with autonomous transaction into :a, :b; end",
       "",
       "execute block\nas\nbegin\n  execute statement :sql\n      on external :DB\n      as user :U password "
       ":P\n"
       "      with autonomous transaction\n      into :A, :B;\nend"},
      {"execute procedure",
       "execute block as begin execute procedure p_log (:i, 'abc') returning_values :i; end", "",
       "execute block\nas\nbegin\n  execute procedure P_LOG(:I, 'abc')\n      returning_values :I;\nend"},
  });
}

// A loop's single statement ends the loop whatever the loop's kind and whatever statement it is: the
// statements after it stand where the loop stands.
TEST(FormatRoutines, ALoopsSingleStatementEndsWhereItsSemicolonStands) {
  // In the first case ELSE is at 4, FOR at 6, its clauses at 6 + 4 = 10 and the assignment to Y at
  // 8. The semicolon after that assignment ends the loop, the ELSE and the IF together, so the
  // following BEGIN drops straight back to 2. In the last two cases the loop's single statement is
  // an IF with a block. The semicolons within the block must not end the loop: X and Y both stand
  // at 6, and only the END brings Z back to 2.
  ExpectGoldens({
      {"for select under an indented else",
       "execute block as begin if (a = 1) then x = 1; else for select a from t into :a do y = 1; "
       "begin w = 1; end z = 1; end",
       "[IfThenElse]\nIndentBeforeELSE=2",
       "execute block\nas\nbegin\n  if (A = 1) then\n    X = 1;\n    else\n      for select A\n          "
       "from T\n"
       "          into :A\n      do\n        Y = 1;\n  begin\n    W = 1;\n  end\n  Z = 1;\nend"},
      {"while under an indented else",
       "execute block as begin if (a = 1) then x = 1; else while (i < 3) do y = 1; begin w = 1; end z = 1; "
       "end",
       "[IfThenElse]\nIndentBeforeELSE=2",
       "execute block\nas\nbegin\n  if (A = 1) then\n    X = 1;\n    else\n      while (I < 3) do\n        Y "
       "= 1;\n"
       "  begin\n    W = 1;\n  end\n  Z = 1;\nend"},
      {"while holding an if block",
       "execute block as begin while (i < 3) do if (a = 1) then begin x = 1; y = 2; end z = 1; end", "",
       "execute block\nas\nbegin\n  while (I < 3) do\n    if (A = 1) then\n    begin\n      X = 1;\n      Y "
       "= 2;\n"
       "    end\n  Z = 1;\nend"},
      {"for select holding an if block",
       "execute block as begin for select a from t into :a do if (a = 1) then begin x = 1; y = 2; end z = 1; "
       "end",
       "",
       "execute block\nas\nbegin\n  for select A\n      from T\n      into :A\n  do\n    if (A = 1) then\n   "
       " begin\n"
       "      X = 1;\n      Y = 2;\n    end\n  Z = 1;\nend"},
  });
}

// At the start of a text the same header would give "P (" with the parameter on a line of its own.
// Here it stays on one line as P(A integer), while AS and the body are still laid out as usual.
TEST(FormatRoutines, AScriptThatStartsWithAStatementStaysInTheBlockFormatter) {
  // The CREATE after the SELECT is written token by token, not as a routine.
  EXPECT_EQ(testing::Format("select 1 from t; create procedure p (a integer) as begin exit; end"),
            testing::Crlf("select 1\nfrom T;\ncreate procedure P(A integer)\nas\nbegin\n  exit;\nend"));
}

}  // namespace
}  // namespace qvs
