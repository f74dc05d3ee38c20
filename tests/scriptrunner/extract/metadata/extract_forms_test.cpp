// The statement forms the options choose for routines, triggers and table data.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "extract_fixture.h"
#include "fb/attachment.h"

namespace qvs {
namespace {

// Extracts one small database under different option settings and checks which statement forms
// appear in the script and which do not. The database is built once for the suite and shared
// through a static pointer, so a test that changed it would affect the tests after it. Each test
// hands a configure callback to Script, which sets up a fresh extractor, lets the callback adjust
// it and returns the whole script as one text. The tests then search that text for fragments, or
// expect the extraction to throw.
class ExtractForms : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    db_ = new testsupport::TempDatabase("UTF8");
    // T_DATA has no primary key while T_KEYED has a compound one, which is what separates the two
    // outcomes of the update-or-insert case. ONLY_BLOB has no column left once BLOBs are left out,
    // so by default it must yield no INSERT.
    db_->Execute(
        {"CREATE TABLE T_DATA (ID INTEGER, F DOUBLE PRECISION, OC CHAR(2) CHARACTER SET OCTETS, "
         "BL BLOB SUB_TYPE TEXT)",
         "CREATE TABLE ONLY_BLOB (B BLOB SUB_TYPE BINARY)",
         "CREATE TABLE T_KEYED (K1 INTEGER NOT NULL, K2 VARCHAR(5) NOT NULL, V INTEGER, PRIMARY KEY (K1, "
         "K2))",
         "CREATE VIEW V_DATA (ID) AS SELECT ID FROM T_DATA",
         "CREATE PROCEDURE P_EXE (A TYPE OF COLUMN T_DATA.ID) AS BEGIN INSERT INTO T_DATA (ID) VALUES "
         "(:A); END",
         "CREATE TRIGGER T_CONNECT ON CONNECT AS BEGIN END",
         "CREATE TRIGGER T_DATA_BI FOR T_DATA BEFORE INSERT AS BEGIN NEW.ID = COALESCE(NEW.ID, 0); END",
         "CREATE TRIGGER V_DATA_BI FOR V_DATA BEFORE INSERT AS BEGIN INSERT INTO T_DATA (ID) VALUES "
         "(NEW.ID); END"});
    // Row 1 of T_DATA fills every column and row 2 only ID, so literals and NULLs both show. The
    // bytes x'4142' appear as 'AB' by default and as X'4142' in the hexadecimal case.
    db_->Execute({"INSERT INTO T_DATA VALUES (1, 1.5, x'4142', 'blob1')",
                  "INSERT INTO T_DATA VALUES (2, NULL, NULL, NULL)", "INSERT INTO ONLY_BLOB VALUES (x'00FF')",
                  "INSERT INTO T_KEYED VALUES (1, 'a', 5)"});
  }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }

  // The script of every kind and the rows of both tables, BLOB columns left out unless configured.
  static std::string Script(const std::function<void(TpFIBExtract&)>& configure) {
    TpFIBExtract extract;
    testing::SelectEverything(extract);
    extract.SetExtractAll(TExtractObject::eoData, true);
    extract.ExtractBlobs = false;
    // Runs after the defaults above, so a case can override them, as the last test does with
    // ExtractBlobs.
    configure(extract);
    extract.SetDatabase(&db_->attachment());
    std::vector<std::string> lines;
    extract.ExtractToStrings(lines);
    std::string text;
    for (const std::string& line : lines) {
      // Joining with a bare line feed lets an expected fragment span several lines of the script.
      text += line + "\n";
    }
    return text;
  }

  // Static because gtest makes a new fixture object for each test; owned from SetUpTestSuite to
  // TearDownTestSuite.
  static testsupport::TempDatabase* db_;
};

testsupport::TempDatabase* ExtractForms::db_ = nullptr;

TEST_F(ExtractForms, OptionsChooseTheStatementForms) {
  using enum TExtractOption;
  using enum TExtractOptionEx;
  struct Case {
    std::string what;
    std::function<void(TpFIBExtract&)> configure;
    std::vector<std::string> present;
    // Plain substrings too: "\nALTER PROCEDURE" needs its leading line feed, or it would also
    // match inside "CREATE OR ALTER PROCEDURE".
    std::vector<std::string> absent;
  };
  const std::vector<Case> cases = {
      {"defaults",
       [](TpFIBExtract&) {},
       {"INSERT INTO T_DATA (ID, F, OC) VALUES (1, 15e-1, 'AB');\nINSERT INTO T_DATA (ID, F, OC) VALUES "
        "(2, NULL, NULL);",
        // The first pass declares the column's type, the second refers to the column.
        "CREATE PROCEDURE P_EXE (\n    A INTEGER /* TYPE OF COLUMN T_DATA.ID */)\nAS\nBEGIN\n  EXIT;\nEND^",
        "ALTER PROCEDURE P_EXE (\n    A TYPE OF COLUMN T_DATA.ID)\nAS\nBEGIN INSERT",
        // A view trigger first posts a dummy event, then gets its body.
        "CREATE TRIGGER V_DATA_BI FOR V_DATA\nACTIVE BEFORE INSERT POSITION 0\nAS\nBEGIN\n  POST_EVENT "
        "'DUMMY_EVENT';",
        "ALTER TRIGGER V_DATA_BI\nAS BEGIN INSERT",
        "CREATE TRIGGER T_CONNECT\nACTIVE ON CONNECT POSITION 0\n"},
       {"INSERT INTO ONLY_BLOB", "REINSERT"}},
      {"reinsert",
       [](TpFIBExtract& e) { e.Options.Set(eopUseReinsert); },
       {"INSERT INTO T_DATA (ID, F, OC) VALUES (1, 15e-1, 'AB');\nREINSERT (2, NULL, NULL);"},
       {}},
      {"update or insert",
       [](TpFIBExtract& e) {
         // Both options are set on purpose: REINSERT must be absent, so update-or-insert takes
         // precedence, even for the table without a key.
         e.Options.Set(eopUseReinsert);
         e.OptionsEx.Set(eoxUseUpdateOrInsert);
       },
       // The rows come before the primary key, so they name it; a table without one has no row to
       // update and takes plain INSERTs.
       {"UPDATE OR INSERT INTO T_KEYED (K1, K2, V) VALUES (1, 'a', 5) MATCHING (K1, K2);",
        "INSERT INTO T_DATA (ID, F, OC) VALUES (2, NULL, NULL);"},
       {"REINSERT", "UPDATE OR INSERT INTO T_DATA"}},
      {"octets and BLOBs as hexadecimal",
       [](TpFIBExtract& e) { e.OptionsEx.Set(eoxOctetsAsHex).Set(eoxBlobsAsHex); },
       {"VALUES (1, 15e-1, X'4142', _UTF8 X'626C6F6231');", "INSERT INTO ONLY_BLOB (B) VALUES (X'00FF');"},
       {}},
      {"whole routines at once",
       [](TpFIBExtract& e) { e.Options.Set(eopCreateProcsOnly); },
       {"CREATE PROCEDURE P_EXE (\n    A TYPE OF COLUMN T_DATA.ID)\nAS\nBEGIN INSERT"},
       {"ALTER PROCEDURE", "EXIT;"}},
      {"create or alter",
       [](TpFIBExtract& e) { e.UseCreateOrAlter = true; },
       {"CREATE OR ALTER PROCEDURE P_EXE", "CREATE OR ALTER TRIGGER T_DATA_BI FOR T_DATA"},
       {"\nALTER PROCEDURE"}},
      {"delayed activation",
       [](TpFIBExtract& e) { e.OptionsEx.Set(eoxDelayedTriggerActivation); },
       {"CREATE TRIGGER T_CONNECT\nINACTIVE ON CONNECT", "Activation of database event and DDL triggers",
        "ALTER TRIGGER T_CONNECT ACTIVE;"},
       {}},
      {"alter triggers only",
       [](TpFIBExtract& e) { e.AlterTriggersOnly = true; },
       {"ALTER TRIGGER T_DATA_BI\nAS BEGIN", "ALTER TRIGGER T_CONNECT\nAS BEGIN END"},
       {"CREATE TRIGGER", "DUMMY_EVENT"}},
  };
  for (const Case& c : cases) {
    const std::string script = Script(c.configure);
    for (const std::string& part : c.present) {
      // A missing fragment prints the whole script, and the loop goes on to the remaining
      // fragments and cases.
      EXPECT_NE(script.find(part), std::string::npos) << c.what << ": " << part << "\n" << script;
    }
    for (const std::string& part : c.absent) {
      EXPECT_EQ(script.find(part), std::string::npos) << c.what << ": " << part;
    }
  }
}

// Script collects lines in memory without naming an output file, and this case does not ask for
// hexadecimal, so the BLOB values have no place to be written.
TEST_F(ExtractForms, ABlobWithNowhereToGoFailsTheRun) {
  // Written as NULL it would be lost without a word.
  EXPECT_THROW(Script([](TpFIBExtract& e) { e.ExtractBlobs = true; }), std::runtime_error);
}

}  // namespace
}  // namespace qvs
