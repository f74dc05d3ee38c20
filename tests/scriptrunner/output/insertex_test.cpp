/*
 * Drives INSERTEX scripts end to end: a test writes a data file and a script into the fixture's
 * own folder, runs the script through engine_, then compares what landed in the table. Query reads
 * the rows over a separate attachment, so a row counts only once the script's work is committed.
 * Errors gather in errors_ through the fixture's handler, and notices through handlers the tests
 * set themselves.
 */
#include <filesystem>
#include <fstream>

#include "session_fixture.h"

namespace qvs {
namespace {

TEST_F(SessionTest, InsertExImportsDelimitedFiles) {
  Run(Create("i.fdb") +
      "CREATE TABLE ABC (A VARCHAR(10), B VARCHAR(10), C VARCHAR(10));\n"
      "CREATE TABLE CUT (A CHAR(3), B INTEGER, C VARCHAR(5), F BOOLEAN);\n");
  // gtest evaluates the streamed text only when the assertion fails, so front() is not reached on
  // an empty vector.
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  std::vector<std::string> notices;
  engine_.Events().OnProgress = [&notices](TpFIBScript&, const std::string& message) {
    notices.push_back(message);
  };
  // The notice follows the statement's own ending, so it never splits its log line.
  engine_.Events().OnAfterExecuteStatement = [&notices](TpFIBScript&, const TScriptStatement& statement,
                                                        const std::string&, bool) {
    if (statement.Kind == StatementKind::kInsertEx) {
      notices.push_back("after INSERTEX");
    }
  };
  // In the third-last-column style of the CUT case, "abcdef,1,x,true" is cut to "abc" for CHAR(3),
  // "xy,2" leaves the missing C and F null, and a fifth field is dropped. With the column list (C,
  // A), the line "1\t2" puts 1 into C and 2 into A, while the unlisted B stays null.
  const struct {
    std::string data;
    std::string statement;  // the file is data.csv
    std::string query;
    Rows rows;
    // Each entry is a part of the message expected at the same index, not the whole text.
    std::vector<std::string> errors;
  } cases[] = {
      {"a;\"b;c\";d\n",
       "INSERTEX INTO ABC FROM CSV 'data.csv' DELIMITER ';' QUOTECHAR '\"'",
       "SELECT * FROM ABC",
       {"a|b;c|d"},
       {}},
      {"head\r\n1\t2\r\n3\t\r\n",
       "INSERTEX INTO ABC (C, A) FROM CSV 'data.csv' DELIMITER #9 SKIP 1",
       "SELECT * FROM ABC ORDER BY C",
       {"2|<null>|1", "<null>|<null>|3"},
       {}},
      {"x,y\n",
       "INSERTEX INTO \"new one\" FROM CSV 'data.csv' DELIMITER $2C",
       "SELECT \"f_1\", \"f_2\" FROM \"new one\"",
       {"x|y"},
       {}},
      {"abcdef,1,x,true\nxy,2\n  ,3,   ,0,extra\n",
       "insertex into cut from csv 'data.csv'",
       "SELECT A, B, C, F FROM CUT ORDER BY B",
       {"abc|1|x|true", "xy |2|<null>|<null>", "   |3|   |false"},
       {}},
      {"1,,,\nnumber,,,\n2,,,\n",
       "INSERTEX INTO CUT (B) FROM CSV 'data.csv'",
       "SELECT B FROM CUT ORDER BY B",
       {"1", "2"},
       {"conversion error from string \"number\"\r\nSource line (#2) is: number,,,"}},
      {"skipped\n\n1\n",
       "INSERTEX INTO CUT (B) FROM CSV 'data.csv' SKIP 1",
       "SELECT B FROM CUT",
       {},
       {"There is no data to insert."}},
      {"", "INSERTEX INTO CUT FROM 'data.csv'", "SELECT B FROM CUT", {}, {"Incorrect INSERTEX statement."}},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.statement);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // engine opens it. Binary mode keeps the \r\n of the data as written.
    std::ofstream(Path("data.csv"), std::ios::binary) << test_case.data;
    errors_.clear();
    notices.clear();
    // All cases share one database, so both tables are emptied and the deletion committed before
    // the statement under test runs.
    std::ofstream(Path("run.sql")) << Connect("i.fdb") << "DELETE FROM ABC;\nDELETE FROM CUT;\nCOMMIT;\n"
                                   << test_case.statement << ";\n";
    engine_.ExecuteScriptFile(Path("run.sql"));
    // This has to stop the test on a mismatch, because the loop below uses the same index for both
    // vectors.
    ASSERT_EQ(errors_.size(), test_case.errors.size()) << (errors_.empty() ? "" : errors_.front());
    for (std::size_t i = 0; i < errors_.size(); ++i) {
      EXPECT_NE(errors_[i].find(test_case.errors[i]), std::string::npos) << errors_[i];
    }
    // Rows are checked even where an error is expected: the bad line "number,,," is reported, yet
    // 1 and 2 from the lines around it are still imported.
    EXPECT_EQ(Query("i.fdb", test_case.query), test_case.rows);
  }
}

// A relative name resolves against the script's folder every time; a folder part never piles up.
TEST_F(SessionTest, InsertExFindsTheSameSubFolderFileTwice) {
  std::filesystem::create_directories(Path("sub"));
  std::ofstream(Path("sub/data.csv"), std::ios::binary) << "1\n";
  std::ofstream(Path("run.sql")) << Create("twice.fdb") << "CREATE TABLE N (B INTEGER);\n"
                                 << "INSERTEX INTO N FROM CSV 'sub/data.csv';\n"
                                 << "INSERTEX INTO N FROM CSV 'sub/data.csv';\n";
  engine_.ExecuteScriptFile(Path("run.sql"));
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  // Two equal rows prove that both statements found the file and that the second import added to
  // the first.
  EXPECT_EQ(Query("twice.fdb", "SELECT B FROM N"), (Rows{"1", "1"}));
}

TEST_F(SessionTest, InsertExTellsWhatAnEmptyLineLeftUnread) {
  std::ofstream(Path("data.csv"), std::ios::binary) << "1\n2\n\n3\n4\n";
  // The handlers below keep a reference to this local while engine_ outlives it, so no script may
  // run after the test body returns.
  std::vector<std::string> notices;
  engine_.Events().OnProgress = [&notices](TpFIBScript&, const std::string& message) {
    notices.push_back(message);
  };
  // The notice follows the statement's own ending, so it never splits its log line.
  engine_.Events().OnAfterExecuteStatement = [&notices](TpFIBScript&, const TScriptStatement& statement,
                                                        const std::string&, bool) {
    if (statement.Kind == StatementKind::kInsertEx) {
      notices.push_back("after INSERTEX");
    }
  };
  std::ofstream(Path("run.sql")) << Create("n.fdb") << "CREATE TABLE N (B INTEGER);\n"
                                 << "INSERTEX INTO N FROM CSV 'data.csv';\n";
  engine_.ExecuteScriptFile(Path("run.sql"));
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  // The empty line ends the import without an error, and the rows read before it are kept.
  EXPECT_EQ(Query("n.fdb", "SELECT B FROM N"), (Rows{"1", "2"}));
  EXPECT_EQ(notices,
            (std::vector<std::string>{
                "after INSERTEX",
                "INSERTEX stopped at the empty line 3 of the data; 2 more line(s) were not imported."}));
}

}  // namespace
}  // namespace qvs
