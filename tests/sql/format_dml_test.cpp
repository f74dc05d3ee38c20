/*
 * Pins the exact layout of queries, INSERT, UPDATE, DELETE, MERGE and common table expressions.
 * Each test hands a table of cases to ExpectGoldens, which formats the text with the case's
 * options and compares it with the expected string once its \n have become CR LF. A case with
 * empty option text pins the default layout, so changing a default can break it. The cases share
 * no state, and a mismatch is reported under the case's name without stopping the others.
 */
#include <gtest/gtest.h>

#include "format_fixture.h"

namespace qvs {
namespace {

using testing::ExpectGoldens;

// Continuation lines align with the first item after the keyword. "where " takes 6 columns, so the
// second condition gets 6 blanks. The sub-select starts after "where X in (", 12 columns, so its
// own clauses get 12 blanks and its second condition 12 + 6 = 18. Comma first puts ", " inside the
// 7 columns of "select ", so B and C still stand under A. LEFT is a function before a bracket and
// a line-breaking clause word before JOIN.
TEST(FormatDml, SelectClauses) {
  ExpectGoldens({
      {"clauses", "SELECT A, B FROM T WHERE X = 1 AND Y = 2 ORDER BY A", "",
       "select A, B\nfrom T\nwhere X = 1 and\n      Y = 2\norder by A"},
      {"bracket after comma", "SELECT COALESCE(A, (B)) FROM T", "",
       "select coalesce(A,\n       (B))\nfrom T"},
      {"LEFT and RIGHT as functions",
       "SELECT LEFT(NAME, 3), RIGHT(NAME, 2) FROM T LEFT JOIN U ON U.ID = T.ID", "",
       "select left(NAME, 3), right(NAME, 2)\nfrom T\nleft join U on U.ID = T.ID"},
      {"comma first", "SELECT A, B, C FROM T ORDER BY A, B",
       "[Select]\nOneColumnInLine=1\nCRLFBeforeCommaInColumnList=1",
       "select A\n     , B\n     , C\nfrom T\norder by A, B"},
      {"columns on their own lines", "SELECT FIRST 5 DISTINCT A, B FROM T",
       "[Select]\nCRLFBeforeColumnsList=1\nOneColumnInLine=1\nCRLFAfterFROM=1",
       "select first 5 distinct\n    A,\n    B\nfrom\n    T"},
      {"group and having", "SELECT A, COUNT(*) FROM T GROUP BY A HAVING COUNT(*) > 1 ROWS 10", "",
       "select A, count(*)\nfrom T\ngroup by A\nhaving count(*) > 1 rows 10"},
      {"sub-select aligns where it starts",
       "SELECT A FROM T WHERE X IN (SELECT Y FROM U WHERE Z = 1 AND W = 2) AND Q = 1", "",
       "select A\nfrom T\nwhere X in (select Y\n            from U\n            where Z = 1 and\n            "
       "      W = 2) and\n"
       "      Q = 1"},
      {"CASE column", "SELECT ID, CASE WHEN A = 1 THEN 2 ELSE 3 END AS X, Y FROM T", "",
       "select ID,\n       case\n         when A = 1 then 2\n         else 3\n       end as X,\n       "
       "Y\nfrom T"},
      {"union", "SELECT A FROM T UNION ALL SELECT B FROM U", "",
       "select A\nfrom T\nunion all\nselect B\nfrom U"},
  });
}

// With RightMargin=40 the first select line ends at column 30; a third name would need 7 + 3 * 10
// + 2 * 2 = 41 columns and so wraps. A margin of 0 turns wrapping off. The IN list breaks by count
// instead: all 25 values would fit in 102 columns, yet a new line starts after each tenth.
TEST(FormatDml, ListsWrapAtTheRightMargin) {
  ExpectGoldens({
      {"columns", "select aaaaaaaaaa, bbbbbbbbbb, cccccccccc, dddddddddd, eeeeeeeeee from t",
       "[General]\nRightMargin=40",
       "select AAAAAAAAAA, BBBBBBBBBB,\n       CCCCCCCCCC, DDDDDDDDDD,\n       EEEEEEEEEE\nfrom T"},
      {"inserted columns",
       "insert into t (aaaaaaaaaa, bbbbbbbbbb, cccccccccc, dddddddddd, eeeeeeeeee) values (1,2,3,4,5)",
       "[General]\nRightMargin=40",
       "insert into T (AAAAAAAAAA, BBBBBBBBBB,\n               CCCCCCCCCC, DDDDDDDDDD,\n               "
       "EEEEEEEEEE)\n"
       "values (1, 2, 3, 4, 5)"},
      {"no wrapping", "select aaaaaaaaaa, bbbbbbbbbb, cccccccccc, dddddddddd, eeeeeeeeee from t",
       "[General]\nRightMargin=0",
       "select AAAAAAAAAA, BBBBBBBBBB, CCCCCCCCCC, DDDDDDDDDD, EEEEEEEEEE\nfrom T"},
      {"IN values by count",
       "SELECT A FROM T WHERE X IN (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, "
       "21, 22, 23, 24, 25)",
       "",
       "select A\nfrom T\nwhere X in (1, 2, 3, 4, 5, 6, 7, 8, 9, 10,\n            11, 12, 13, 14, 15, 16, "
       "17, 18, 19, 20,\n"
       "            21, 22, 23, 24, 25)"},
  });
}

// The second assignment aligns behind "set ", 4 columns, and comma first keeps it there with 2
// blanks plus ", ". In MERGE the action is indented by 4 and "update set " adds 11, which gives
// the 15 blanks before B.
TEST(FormatDml, InsertUpdateDeleteMerge) {
  ExpectGoldens({
      {"insert", "INSERT INTO T (A, B) VALUES (1, 2)", "", "insert into T (A, B)\nvalues (1, 2)"},
      {"insert select", "INSERT INTO T (A) SELECT B FROM U WHERE C = 1", "",
       "insert into T (A)\nselect B\nfrom U\nwhere C = 1"},
      {"update or insert", "UPDATE OR INSERT INTO T (ID, A) VALUES (1, 2) MATCHING (ID) RETURNING A", "",
       "update or insert into T (ID, A)\nvalues (1, 2)\nmatching (ID)\nreturning A"},
      {"update", "UPDATE T SET A = 1, B = 2 WHERE ID = 3", "",
       "update T\nset A = 1,\n    B = 2\nwhere ID = 3"},
      {"update comma first", "UPDATE T SET A = 1, B = 2 WHERE ID = 3",
       "[Update]\nCRLFBeforeCommaInColumnList=1", "update T\nset A = 1\n  , B = 2\nwhere ID = 3"},
      {"delete", "DELETE FROM T WHERE ID = 1 RETURNING A, B INTO :A, :B", "",
       "delete from T\nwhere ID = 1\nreturning A, B\ninto :A, :B"},
      {"merge",
       "MERGE INTO T USING S ON T.ID = S.ID AND T.X = S.X WHEN MATCHED THEN UPDATE SET A = S.A, B = S.B "
       "WHEN NOT MATCHED THEN INSERT (ID, A) VALUES (S.ID, S.A)",
       "",
       "merge into T\nusing S\non T.ID = S.ID and\n   T.X = S.X\nwhen matched then\n    update set A = S.A,\n"
       "               B = S.B\nwhen not matched then\n    insert (ID, A)\n    values (S.ID, S.A)"},
  });
}

// Both branches of the union stand 4 columns in, behind "as (", while the main select returns to
// the first column.
TEST(FormatDml, CommonTableExpressions) {
  ExpectGoldens({
      {"recursive",
       "WITH RECURSIVE R (ID, P) AS (SELECT ID, PARENT FROM G WHERE PARENT IS NULL UNION ALL "
       "SELECT G.ID, G.PARENT FROM G JOIN R ON G.PARENT = R.ID) SELECT * FROM R",
       "",
       "with recursive R (ID, P)\nas (select ID, PARENT\n    from G\n    where PARENT is null\n    union "
       "all\n"
       "    select G.ID, G.PARENT\n    from G\n    join R on G.PARENT = R.ID)\nselect *\nfrom R"},
  });
}

}  // namespace
}  // namespace qvs
