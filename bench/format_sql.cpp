// Formats a generated 50,000-line script (tables, procedures with loops and conditions, DML) and
// prints lines per second, next to plain tokenizing of the same text as the reference. Fails when
// the result does not mean the same SQL (the same tokens, blanks aside, words compared upper-cased).
//
//   format_sql [LINES]   (50000 by default)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/text/ascii_case.h"
#include "scriptrunner/block/syntax/keywords.h"
#include "sql/format/code_formatter.h"

namespace {

// One unit of 25 lines; `n` makes its names unique.
std::string Unit(int n) {
  // main divides by the 25 newlines of this text, so a line added or removed here has to be
  // matched in its loop.
  const std::string id = std::to_string(n);
  return "CREATE TABLE T" + id +
         " (ID INTEGER NOT NULL, NAME VARCHAR(64), AMOUNT NUMERIC(15, 2));\n"
         "INSERT INTO T" +
         id +
         " (ID, NAME, AMOUNT) VALUES (1, 'first', 10.5);\n"
         "UPDATE T" +
         id +
         " SET NAME = 'x', AMOUNT = AMOUNT * 2 WHERE ID = 1;\n"
         "SET TERM ^ ;\n"
         "CREATE OR ALTER PROCEDURE P" +
         id +
         " (A INTEGER, B VARCHAR(20))\n"
         "RETURNS (TOTAL NUMERIC(15, 2), CNT INTEGER)\n"
         "AS\n"
         "DECLARE VARIABLE I INTEGER = 0;\n"
         "BEGIN\n"
         "  /* totals of one group */\n"
         "  FOR SELECT SUM(T.AMOUNT), COUNT(*) FROM T" +
         id +
         " T\n"
         "      LEFT JOIN G ON G.ID = T.ID WHERE T.ID > :A AND T.NAME <> :B\n"
         "      GROUP BY T.NAME INTO :TOTAL, :CNT DO\n"
         "  BEGIN\n"
         "    IF (CNT > 10) THEN TOTAL = TOTAL - 1; ELSE TOTAL = -TOTAL;\n"
         "    I = I + 1; -- count\n"
         "    SUSPEND;\n"
         "  END\n"
         "  WHILE (I < 3) DO I = I + 1;\n"
         "  EXECUTE PROCEDURE LOG_IT (:I, CASE WHEN I > 1 THEN 'many' ELSE 'one' END);\n"
         "END^\n"
         "SET TERM ; ^\n"
         "SELECT A.ID, B.NAME FROM T" +
         id + " A JOIN T" + id +
         " B ON B.ID = A.ID WHERE A.ID IN (1, 2, 3)\n"
         "  ORDER BY A.ID;\n"
         "DELETE FROM T" +
         id + " WHERE ID = 1;\n";
}

// Reduces a script to what formatting must preserve: blank tokens are dropped and words
// upper-cased, so "select  id" and "SELECT ID" give the same list. Tokens of the other kinds are
// kept exactly as written, and their order counts.
std::vector<std::string> Meaning(const std::string& text) {
  std::vector<std::string> out;
  for (const qvs::SqlToken& token : qvs::TokenizeSql(text)) {
    if (token.kind != qvs::SqlTokenKind::kBlank) {
      out.push_back(token.kind == qvs::SqlTokenKind::kWord ? base::AsciiUpper(token.text) : token.text);
    }
  }
  return out;
}

double Seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// Builds the script and the keyword list first, then times tokenizing and formatting over the same
// text, and compares the meanings last. The figures are therefore printed even when the comparison
// fails and the program returns 1.
int main(int argc, char** argv) {
  const int lines = argc > 1 ? std::atoi(argv[1]) : 50000;
  // atoi gives 0 for text that is no number, which leads to the usage line as well.
  if (lines <= 0) {
    std::fprintf(stderr, "usage: format_sql [LINES]\n");
    return 2;
  }
  std::string script;
  // Whole units are added until the requested count is reached: 50000 takes 2000 units, while 30
  // takes two and gives 50 lines of text.
  for (int n = 0; n * 25 < lines; ++n) {
    script += Unit(n);
  }
  qvs::KeywordList list;
  // The formatter takes plain words, so only the first part of each list entry is passed on. This
  // happens before the clock starts and does not count as formatting.
  qvs::FillKeywordList(qvs::ServerCode::kFB30, 3, list);
  std::vector<std::string> keywords;
  for (const auto& entry : list.Entries()) {
    keywords.push_back(entry.first);
  }

  auto start = std::chrono::steady_clock::now();
  // The token list is a temporary that dies at the end of this statement, so the reference time
  // includes freeing it as well as building it.
  const std::size_t tokens = qvs::TokenizeSql(script).size();
  const double tokenize_seconds = Seconds(start);

  qvs::TQVSCodeFormatter formatter;
  formatter.SetKeywords(keywords);
  formatter.Text = script;
  // The clock restarts only after the keywords and the text are handed over, leaving FormatCode
  // alone in the measurement.
  start = std::chrono::steady_clock::now();
  const std::string result = formatter.FormatCode();
  const double format_seconds = Seconds(start);

  std::printf("format_sql: %d lines, %zu tokens, %zu bytes out\n", lines, tokens, result.size());
  std::printf("  formatting: %.3f s, %.0f lines/s\n", format_seconds, lines / format_seconds);
  std::printf("  tokenizing alone: %.3f s; formatting takes %.1f times as long\n", tokenize_seconds,
              format_seconds / tokenize_seconds);
  // Both texts are tokenized anew, outside the timings. A token lost, added, changed or moved
  // makes the lists differ, whereas new line breaks and indents do not.
  if (Meaning(result) != Meaning(script)) {
    std::fprintf(stderr, "format_sql: the formatted script does not mean the same SQL\n");
    return 1;
  }
  return 0;
}
