/*
 * Exercises INSERTEX, which loads delimited text files into tables. The tests write a data file
 * and a run.sql next to it, then call ExecuteScriptFile, because the relative file name is
 * resolved against the script's folder. The outcome is judged by the rows in the table, the
 * messages in errors_ and, for cut values, the notices sent through OnProgress. Files are written
 * in binary mode so that line ends and raw bytes reach the importer unchanged.
 */
#include <filesystem>
#include <fstream>

#include "sql/sql_text.h"
#include "session_fixture.h"

namespace qvs {
namespace {

TEST_F(SessionTest, InsertExImportsDelimitedFiles) {
  Run(Create("i.fdb") +
      "CREATE TABLE ABC (A VARCHAR(10), B VARCHAR(10), C VARCHAR(10));\n"
      "CREATE TABLE CUT (A CHAR(3), B INTEGER, C VARCHAR(5), F BOOLEAN);\n");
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
  // The cases share one database. With a column list, fields go to the columns in list order: 1
  // and 2 into (C, A) give C = 1 and A = 2. Empty fields and fields missing at the end of a short
  // line become NULL, while a field of blanks keeps them. Fields beyond the listed columns are
  // ignored, as in 1,,, for (B); the limit on a line's length is the field count of the first
  // line. A table that doesn't exist, like "new one", is created with columns f_1, f_2.
  const struct {
    // A NUL byte is spelled as backslash and 0 here, since a string built from a literal would end
    // at a real one; it is put in when the file is written.
    std::string data;
    std::string statement;  // the file is data.csv
    std::string query;
    Rows rows;
    // Parts of the expected messages, in the order they are raised; their number must match
    // exactly.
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
      {"abcdef,1,x,true\nxy,2\n  ,3,   ,0\n",
       "insertex into cut from csv 'data.csv'",
       "SELECT A, B, C, F FROM CUT ORDER BY B",
       {"abc|1|x|true", "xy |2|<null>|<null>", "   |3|   |false"},
       {}},
      // A BOM is no data; a line longer than the first, or holding a NUL, is refused, not cut.
      {"\xEF\xBB\xBF"
       "1,a\n2,b,extra\n3,c\n4,d\\0x\n",
       "INSERTEX INTO CUT (B, C) FROM CSV 'data.csv'",
       "SELECT B, C FROM CUT ORDER BY B",
       {"1|a", "3|c"},
       {"The line has 3 fields, more than the 2 of the first line, and was not imported.\r\n"
        "Source line (#2) is: 2,b,extra\r\n0 row(s) of this import were committed before it.",
        "The line holds a NUL character and was not imported.\r\nSource line (#4) is: 4,d\\0x"}},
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
    std::ofstream(Path("data.csv"), std::ios::binary)
        << StrReplace(test_case.data, "\\0", std::string(1, '\0'), kReplaceAll);
    errors_.clear();
    notices.clear();
    // Both tables are emptied and the deletion committed, so rows of an earlier case can't show up
    // in this one.
    std::ofstream(Path("run.sql")) << Connect("i.fdb") << "DELETE FROM ABC;\nDELETE FROM CUT;\nCOMMIT;\n"
                                   << test_case.statement << ";\n";
    engine_.ExecuteScriptFile(Path("run.sql"));
    // Stops here on a mismatch, as the loop below indexes both lists with the same i.
    ASSERT_EQ(errors_.size(), test_case.errors.size()) << (errors_.empty() ? "" : errors_.front());
    for (std::size_t i = 0; i < errors_.size(); ++i) {
      EXPECT_NE(errors_[i].find(test_case.errors[i]), std::string::npos) << errors_[i];
    }
    EXPECT_EQ(Query("i.fdb", test_case.query), test_case.rows);
  }
}

// INSERTEX cuts a value longer than its text column (the tables it creates rely on that), and says so
// for each value with its data line, once the statement's own line is done.
TEST_F(SessionTest, InsertExWarnsOfEveryValueItCuts) {
  std::vector<std::string> notices;
  engine_.Events().OnProgress = [&notices](TpFIBScript&, const std::string& message) {
    notices.push_back(message);
  };
  engine_.Events().OnAfterExecuteStatement = [&notices](TpFIBScript&, const TScriptStatement& statement,
                                                        const std::string&, bool) {
    if (statement.Kind == StatementKind::kInsertEx) {
      notices.push_back("after INSERTEX");
    }
  };
  // The third field is four two-byte UTF-8 letters and xyz: 7 characters in 11 bytes. Cutting to 5
  // must count characters, which leaves the four letters and x.
  std::ofstream(Path("data.csv"), std::ios::binary)
      << "head\nabcdef,1,\xD0\xB6\xD0\xB6\xD0\xB6\xD0\xB6xyz\nab,2,ok\n";
  std::ofstream(Path("run.sql")) << Create("w.fdb")
                                 << "CREATE TABLE CUT (A CHAR(3), B INTEGER, C VARCHAR(5));\n"
                                 << "INSERTEX INTO CUT FROM CSV 'data.csv' SKIP 1;\n";
  engine_.ExecuteScriptFile(Path("run.sql"));
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(Query("w.fdb", "SELECT A, B, C FROM CUT ORDER BY B"),
            (Rows{"abc|1|\xD0\xB6\xD0\xB6\xD0\xB6\xD0\xB6x", "ab |2|ok"}));
  EXPECT_EQ(notices,
            (std::vector<std::string>{
                "after INSERTEX",
                "Warning: INSERTEX into CUT, data line 1: the value of A (6 characters) was cut to 3.",
                "Warning: INSERTEX into CUT, data line 1: the value of C (7 characters) was cut to 5."}));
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
  // If the first import had moved the base folder, the second would look for sub/sub/data.csv and
  // only one row would be here.
  EXPECT_EQ(Query("twice.fdb", "SELECT B FROM N"), (Rows{"1", "1"}));
}

// Data after an empty line would be lost without a word; blank lines at the end are no data.
TEST_F(SessionTest, InsertExDataAfterAnEmptyLineIsAnError) {
  std::ofstream(Path("run.sql")) << Create("n.fdb") << "CREATE TABLE N (B INTEGER);\n"
                                 << "INSERTEX INTO N FROM CSV 'data.csv';\n";
  std::ofstream(Path("data.csv"), std::ios::binary) << "1\n2\n\n3\n4\n";
  engine_.ExecuteScriptFile(Path("run.sql"));
  EXPECT_EQ(errors_,
            (std::vector<std::string>{
                "INSERTEX stopped at the empty line 3 of the data; 2 more line(s) were not imported.\r\n"
                "0 row(s) of this import were committed before it."}));

  errors_.clear();
  // run.sql begins by creating n.fdb, so the file of the first run has to go before the script can
  // run again.
  std::filesystem::remove(Path("n.fdb"));
  std::ofstream(Path("data.csv"), std::ios::binary) << "1\n2\n\n\n";
  engine_.ExecuteScriptFile(Path("run.sql"));
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(Query("n.fdb", "SELECT B FROM N"), (Rows{"1", "2"}));
}

// A row that fails after intermediate commits says how much of the import is in the database.
TEST_F(SessionTest, InsertExFailureTellsHowManyRowsWereCommitted) {
  std::string data;
  for (int i = 1; i <= 1200; ++i) {
    data += (i == 1100 ? std::string("bad") : std::to_string(i)) + "\n";
  }
  std::ofstream(Path("data.csv"), std::ios::binary) << data;
  // Makes the bad row end the import; by default a bad row is reported and the following ones are
  // still loaded, as the case with "number" shows.
  engine_.Settings().abort_on_error = true;
  std::ofstream(Path("run.sql")) << Create("c.fdb") << "CREATE TABLE N (B INTEGER);\n"
                                 << "INSERTEX INTO N FROM CSV 'data.csv';\n";
  engine_.ExecuteScriptFile(Path("run.sql"));
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(
      errors_[0].find("Source line (#1100) is: bad\r\n1000 row(s) of this import were committed before it."),
      std::string::npos)
      << errors_[0];
  // Rows 1001 to 1099 were valid, but they came after the last commit and are not in the database;
  // the count agrees with the message.
  EXPECT_EQ(Query("c.fdb", "SELECT COUNT(*) FROM N"), (Rows{"1000"}));
}

}  // namespace
}  // namespace qvs
