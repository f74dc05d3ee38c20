/*
 * Checks script control beyond plain SQL: version comparison, the conditional directives that
 * decide which statements run, and SHELL and DISPLAY. The session tests build a script, pass it to
 * Run and read what the engine left behind: rows in the database, errors_ in the order raised, and
 * what the event callbacks saw. Each conditional INSERT carries its own number, so the rows in LOG
 * tell exactly which branches ran.
 */
#include <filesystem>
#include <fstream>
#include <iterator>

#include "session_fixture.h"

namespace qvs {
namespace {

// A missing part counts as 0, so 2021.1 equals 2021.1.0.0, and parts compare as numbers, so
// 2021.10 is above 2021.9. An unsupported operator such as => gives false even for equal versions.
TEST(CompareServerVersion, ComparesPartByPart) {
  const struct {
    const char* program;
    const char* given;
    const char* op;
    bool result;
  } cases[] = {
      {"2021.1.0.5", "2021.1", ">=", true},  {"2021.1", "2021.1.0.0", "=", true},
      {"2021.1.0.5", "2021.1", "<=", false}, {"2021.10", "2021.9", ">", true},
      {"2021.9.9.9", "2021.10", "<", true},  {"2022", "2021.99", "<>", true},
      {"2022", "2022", "!=", false},         {"2022", "2022", "=>", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareServerVersion(c.program, c.given, c.op), c.result) << c.program << c.op << c.given;
  }
}

// An unquoted name is matched as CUSTOMERS while a quoted one keeps its case, hence rows 1 and 4.
// Row 8 appears because 5 < 10 in the last version part. The error conditions look at the
// statement run just before them, so each group starts with a fresh failing INSERT.
TEST_F(SessionTest, ConditionalFramesSwitchStatementsOnAndOff) {
  engine_.Settings().program_version = "2021.1.0.5";
  Run(Create("c.fdb") +
      "CREATE TABLE CUSTOMERS (ID INTEGER);\nCREATE TABLE LOG (N INTEGER);\n"
      "{$IFEXISTS TABLE customers} INSERT INTO LOG VALUES (1); {$ELSE} INSERT INTO LOG VALUES (2); {$ENDIF}\n"
      "{$IFEXISTS TABLE \"customers\"} INSERT INTO LOG VALUES (3); {$ELSE} INSERT INTO LOG VALUES (4); "
      "{$ENDIF}\n"
      "{$IFNOTEXISTS SELECT 1 FROM RDB$DATABASE WHERE 1=0} INSERT INTO LOG VALUES (5); {$ENDIF}\n"
      // The inner frame would report a testing error if it were evaluated.
      "{$IFNEXISTS TABLE CUSTOMERS}\n  {$IFEXISTS SELECT FROM nothing} INSERT INTO LOG VALUES (6); {$ENDIF}\n"
      "{$ELSE}\n  {$IFEXISTS VIEW CUSTOMERS}{$ELSE}{$IFQVSVER >= 2021.1} INSERT INTO LOG VALUES (7);"
      " {$ENDIF}{$ENDIF}\n{$ENDIF}\n"
      "{$IFQVSVER < 2021.1.0.10} INSERT INTO LOG VALUES (8); {$ENDIF}\n"
      "INSERT INTO LOG VALUES ('no number');\n"
      "{$IFERROR 'CONVERSION error'} INSERT INTO LOG VALUES (9); {$ENDIF}\n"
      "{$IFERROR 'violation'} INSERT INTO LOG VALUES (10); {$ENDIF}\n"
      "INSERT INTO LOG VALUES ('no number');\n"
      "{$IFGDSCODE 335544334} INSERT INTO LOG VALUES (11); {$ENDIF}\n"
      "INSERT INTO LOG VALUES ('no number');\n"
      "{$IFSQLCODE -413} INSERT INTO LOG VALUES (12); {$ENDIF}\n"
      "{$IFERROR 'conversion'} INSERT INTO LOG VALUES (13); {$ENDIF}\n"  // the INSERT of 12 succeeded
      "{$IFEXISTS WIDGET X} INSERT INTO LOG VALUES (14); {$ENDIF}\n"
      "COMMIT;\n");
  // Three failed conversions plus the unknown object kind WIDGET. A condition that can't be tested
  // counts as unmet, so 14 is missing from the rows.
  ASSERT_EQ(errors_.size(), 4u);
  EXPECT_NE(errors_[3].find("Error occured while testing condition: WIDGET X\n"), std::string::npos)
      << errors_[3];
  EXPECT_EQ(Query("c.fdb", "SELECT N FROM LOG ORDER BY N"), (Rows{"1", "4", "5", "7", "8", "9", "11", "12"}));

  // A stray ELSE or ENDIF is reported like an unknown name, in upper case however the script wrote
  // it.
  const struct {
    std::string script;
    std::string error;
  } fatal[] = {
      {"{$IFDEF X}", "Unknown directive: IFDEF"},
      {"{$ENDIF}", "Unknown directive: ENDIF"},
      {"{$else}", "Unknown directive: ELSE"},
      {"{$IFERROR x}{$ENDIF}", "Incorrect IFERROR directive"},
  };
  for (const auto& test_case : fatal) {
    // errors_ grows from run to run, and errors_[0] has to be this script's first error.
    errors_.clear();
    Run(test_case.script + "\nSELECT 1 FROM RDB$DATABASE;\n");
    ASSERT_FALSE(errors_.empty()) << test_case.script;
    EXPECT_EQ(errors_[0], test_case.error);
  }
}

// Text on the error stream is reported as an error but leaves the statement successful; a non-zero
// exit status makes ok false.
TEST_F(SessionTest, ShellRunsOneShellAndReportsItsErrorOutput) {
  const std::string big = Path("big.txt");
  std::vector<std::pair<std::string, bool>> after;
  engine_.Events().OnAfterExecuteStatement = [&after](TpFIBScript&, const TScriptStatement&,
                                                      const std::string& text,
                                                      bool ok) { after.emplace_back(text, ok); };
  std::string displayed;
  engine_.Events().OnDisplay = [&displayed](TpFIBScript&, const TScriptStatement&, const std::string& name,
                                            bool&) { displayed = name; };
  Run("SHELL echo err >&2;\n"
      // Larger than any pipe buffer on both streams: the engine reads while it waits.
      "SHELL head -c 3000000 /dev/zero | tr '\\0' a && head -c 3000000 /dev/zero | tr '\\0' b >&2;\n"
      "SHELL printf '%s|%s' \"a b\" '$HOME' > '" +
      Path("args.txt") +
      "';\n"
      "SHELL exit 3;\n"
      "DISPLAY 'report file.pdf';\n");
  ASSERT_EQ(errors_.size(), 3u);
  EXPECT_EQ(errors_[0], "err\n");
  // Of the 3000000 bytes written to the error stream, the message holds 10000.
  EXPECT_TRUE(errors_[1] == std::string(10000, 'b')) << errors_[1].substr(0, 100);
  EXPECT_EQ(errors_[2], "The command ended with exit status 3");
  std::ifstream args(Path("args.txt"));
  // The quoted $HOME arrives unexpanded; a second shell reading the line again would have replaced
  // it.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(args), {}), "a b|$HOME");
  // The four SHELL statements raise this event and DISPLAY doesn't, so index 3 is the exit 3
  // command.
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[0], std::make_pair(std::string("echo err >&2"), true));
  EXPECT_EQ(after[3], std::make_pair(std::string("exit 3"), false));
  EXPECT_EQ(displayed, "report file.pdf");
}

}  // namespace
}  // namespace qvs
