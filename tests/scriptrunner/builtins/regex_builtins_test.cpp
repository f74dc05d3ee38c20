/*
 * Checks the regular expression built-ins in two forms: functions that take the pattern with each
 * call, and objects that are created once and then used through a handle kept in A. Patterns and
 * subjects include Cyrillic text, so letters and case must work beyond ASCII.
 */
#include <gtest/gtest.h>

#include <string>

#include "builtin_eval.h"

namespace qvs {
namespace {

TEST(RegexBuiltins, MatchesStepsAndReplaces) {
  const std::string items = "qvsc_Concat(A[0], ',', A[1], ',', A[2], ',', A[3])";
  // With a third argument the match functions fill an array with all matches; without it A keeps
  // its value. The pattern 'x*' matches the empty text at four places in 'abc', hence four dashes.
  ExpectRows({
      {"qvsc_Concat(qvsc_preg_Match('\\d+', 'a1b22c333', A), ':', " + items + ")", "'True:1,22,333,'"},
      {"qvsc_Concat(qvsc_preg_Match('\\d+', 'a1b22c333'), ':', A)", "'True:x'", "A = 'x';"},
      {"qvsc_preg_Match('\\d', 'abc', A)", "bool false", "A = 'x';"},
      {"qvsc_preg_Replace('[аеиоу]', '*', 'молоко та сир')", "'м*л*к* т* с*р'"},
      {"qvsc_preg_Match('(?i)ПРИВІТ', 'Привіт, світ')", "bool true"},
      {"qvsc_preg_Replace('\\w+', 'x', 'Привіт, світ 7')", "'x, x x'"},  // letters of any alphabet
      {"qvsc_preg_Replace('x*', '-', 'abc')", "'-a-b-c-'"},
      {"qvsc_preg_Match('(a', 'a')",
       "error: Regular expression error at offset 2: missing closing parenthesis"},
  });
}

TEST(RegexBuiltins, ObjectsHeldByHandle) {
  const std::string create = "A = qvsc_re_Create('(\\w)(\\d)');";
  // The first row steps through the matches a1 and b2, and the third search fails because no digit
  // follows c. The last flag of Replace2 decides whether $1 and $2 stand for groups or for
  // themselves.
  ExpectRows({
      {"qvsc_Concat(qvsc_re_Exec(A, 'a1 b2 c'), qvsc_re_Match(A, 0), qvsc_re_Match(A, 2), "
       "qvsc_re_ExecNext(A),"
       "qvsc_re_Match(A, 1), qvsc_re_ExecNext(A), qvsc_re_Match(A, 0), qvsc_re_Match(A, 7))",
       "'Truea11TruebFalse'", create},
      {"qvsc_re_Replace2(A, 'a1 b2', '[$2$1]', TRUE)", "'[1a] [2b]'", create},
      {"qvsc_re_Replace2(A, 'a1 b2', '[$1]', FALSE)", "'[$1] [$1]'", create},
      {"qvsc_re_Replace(A, 'a1 b2', '$0')", "'$0 $0'", create},
      {"qvsc_re_Exec(A, 'x')", "error: The regular expression is empty", "A = qvsc_re_Create('');"},
      {"qvsc_re_Exec(A, 'x')", "bool true", "A = qvsc_re_Create(NULL); qvsc_re_SetExpression(A, 'x');"},
      {"qvsc_Concat(qvsc_re_Exec(A, 'a1'), '|', qvsc_re_Match(A, 0), '|', qvsc_re_Replace(A, 'a1', 'z'))",
       "'False||'", create + "qvsc_re_Free(A);"},
      {"qvsc_re_Exec(123, 'a1')", "bool false"},
  });
}

}  // namespace
}  // namespace qvs
