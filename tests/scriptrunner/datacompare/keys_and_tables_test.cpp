// Which rows a comparison pairs up: keys under collations and character sets, unique keys instead
// of primary ones, tables without a key, and tables that are missing.
#include <gtest/gtest.h>

#include "compare_fixture.h"

namespace qvs {
namespace {

using Rows = std::vector<std::string>;

class KeysAndTables : public testing::CompareFixture {};

// Keys whose collation orders them otherwise than their bytes ('a' < 'B' < 'b' under UNICODE, the
// dictionary order of PXW_CYRL), and a master that collates otherwise than the target: rows present
// on both sides must pair up, not come out as inserts and deletes that syncing would lose them by.
TEST_F(KeysAndTables, TextKeysPairUpWhateverTheirCollation) {
  master_.Execute(
      {"CREATE TABLE K (K VARCHAR(10) CHARACTER SET UTF8 NOT NULL COLLATE UNICODE, V INTEGER, PRIMARY KEY "
       "(K))",
       "CREATE TABLE W (K VARCHAR(10) CHARACTER SET WIN1251 NOT NULL COLLATE PXW_CYRL, V INTEGER, "
       "PRIMARY KEY (K))"});
  target_.Execute(
      {"CREATE TABLE K (K VARCHAR(10) CHARACTER SET UTF8 NOT NULL COLLATE UNICODE, V INTEGER, PRIMARY KEY "
       "(K))",
       "CREATE TABLE W (K VARCHAR(12) CHARACTER SET UTF8 NOT NULL COLLATE UNICODE, V INTEGER, PRIMARY KEY "
       "(K))"});
  for (const char* key : {"a", "B", "b", "Ж", "ё", "я", "Z", "a b", "a-c"}) {
    for (const char* table : {"K", "W"}) {
      Run(master_, std::string("INSERT INTO ") + table + " VALUES (?, 1)", {fb::Value(key)});
      if (std::string(key) != "B" && std::string(key) != "ё") {
        Run(target_, std::string("INSERT INTO ") + table + " VALUES (?, 1)", {fb::Value(key)});
      }
    }
  }
  target_.Execute({"INSERT INTO K VALUES ('c', 1)", "INSERT INTO W VALUES ('Ґ', 1)"});
  const Result found = Compare({"K", "W"}, [](TxQVSDataComparer& c) { c.Options.SyncOnline = true; });
  ASSERT_TRUE(found.errors.empty()) << found.errors.front();
  EXPECT_EQ(found.inserts, 4);
  EXPECT_EQ(found.deletes, 2);
  EXPECT_EQ(found.updates, 0);
  EXPECT_EQ(Compare({"K", "W"}).Differences(), 0);
}

// With nothing but its key, a table compares through a stand-in column that no statement writes.
TEST_F(KeysAndTables, ATableOfKeysOnlyIsInsertedAndDeleted) {
  Both({"CREATE TABLE PAIRS (A INTEGER NOT NULL, B INTEGER NOT NULL, PRIMARY KEY (A, B))"});
  master_.Execute({"INSERT INTO PAIRS VALUES (1, 1)", "INSERT INTO PAIRS VALUES (1, 2)"});
  target_.Execute({"INSERT INTO PAIRS VALUES (1, 2)", "INSERT INTO PAIRS VALUES (2, 1)"});
  const Result found = Compare({"PAIRS"}, [this](TxQVSDataComparer& c) {
    c.Options.NoConnect = true;
    c.SetFileName(ScriptPath());
  });
  EXPECT_EQ(found.inserts, 1);
  EXPECT_EQ(found.deletes, 1);
  EXPECT_EQ(found.updates, 0);
  EXPECT_EQ(ReadScript(),
            "INSERT INTO PAIRS (A, B)\r\n  VALUES (1, 1);\r\n\r\nCOMMIT WORK;\r\n\r\n"
            "DELETE FROM PAIRS\r\nWHERE (A = 2) AND (B = 1);\r\n\r\nCOMMIT WORK;\r\n\r\n");
}

TEST_F(KeysAndTables, TablesWithoutPrimaryKeyAreLeftOutOrComparedByTheirUniqueKey) {
  Both({"CREATE TABLE LOG (STAMP TIMESTAMP, LINE VARCHAR(20))",
        "CREATE TABLE CODES (CODE VARCHAR(5), NAME VARCHAR(20), CONSTRAINT UQ_CODES UNIQUE (CODE))"});
  master_.Execute({"INSERT INTO LOG VALUES ('2024-01-01', 'x')", "INSERT INTO CODES VALUES ('A', 'one')",
                   "INSERT INTO CODES VALUES ('B', 'two')"});
  target_.Execute({"INSERT INTO CODES VALUES ('A', 'uno')", "INSERT INTO CODES VALUES (NULL, 'no code')"});

  const Result primary_only = Compare({"LOG", "CODES"});
  EXPECT_EQ(primary_only.Differences(), 0);
  EXPECT_EQ(primary_only.warnings, (Rows{"Table LOG has no unique record key. It will be skipped.",
                                         "Table CODES has no unique record key. It will be skipped."}));

  const Result by_unique = Compare({"LOG", "CODES"}, [this](TxQVSDataComparer& c) {
    c.Options.UniqueKeyMode = 2;
    c.SetFileName(ScriptPath());
  });
  EXPECT_EQ(by_unique.warnings, Rows{"Table LOG has no unique record key. It will be skipped."});
  EXPECT_EQ(by_unique.inserts, 1);
  EXPECT_EQ(by_unique.updates, 1);
  EXPECT_EQ(by_unique.deletes, 1);
  // A NULL key is matched with IS NULL: "= NULL" would find no row.
  EXPECT_NE(ReadScript().find("DELETE FROM CODES\r\nWHERE (CODE IS NULL);"), std::string::npos)
      << ReadScript();
  ApplyScript();
  EXPECT_EQ(TargetRows("SELECT CODE, NAME FROM CODES ORDER BY CODE"), (Rows{"A|one", "B|two"}));
}

TEST_F(KeysAndTables, AKeyThatIsNotUniqueStopsThePairWithAnError) {
  Both({"CREATE TABLE CODES (CODE VARCHAR(5), NAME VARCHAR(20), CONSTRAINT UQ_CODES UNIQUE (CODE))"});
  target_.Execute({"INSERT INTO CODES VALUES (NULL, 'one')", "INSERT INTO CODES VALUES (NULL, 'two')"});
  const Result found = Compare({"CODES"}, [](TxQVSDataComparer& c) {
    c.Options.UniqueKeyMode = 2;
    c.Options.SyncOnline = true;
  });
  ASSERT_EQ(found.errors.size(), 1u);
  EXPECT_NE(
      found.errors.front().find("The rows of table CODES in the target database do not come in the order of "
                                "their key (the key is not unique)"),
      std::string::npos)
      << found.errors.front();
  EXPECT_EQ(TargetRows("SELECT COUNT(*) FROM CODES"), Rows{"2"});
}

// A script of a comparison that failed half-way would pass for a finished one (it ends with COMMIT
// WORK): it is put aside under a name that says so, and what an earlier run appended stays.
TEST_F(KeysAndTables, AFailedComparisonLeavesNoScriptThatLooksFinished) {
  Both({"CREATE TABLE CODES (CODE VARCHAR(5), NAME VARCHAR(20), CONSTRAINT UQ_CODES UNIQUE (CODE))",
        "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)"});
  master_.Execute({"INSERT INTO CODES VALUES ('A', 'one')", "INSERT INTO T VALUES (1)"});
  target_.Execute({"INSERT INTO CODES VALUES (NULL, 'one')", "INSERT INTO CODES VALUES (NULL, 'two')"});
  const std::string incomplete = ScriptPath() + ".incomplete";
  for (const bool append : {false, true}) {
    const Result found = Compare({"T", "CODES"}, [&](TxQVSDataComparer& c) {
      c.Options.UniqueKeyMode = 2;
      c.Options.AppendMode = append;
      c.Options.NoConnect = true;
      c.SetFileName(ScriptPath());
    });
    ASSERT_EQ(found.errors.size(), 1u) << append;
    EXPECT_NE(found.errors.front().find("the key is not unique"), std::string::npos);
    ASSERT_TRUE(std::filesystem::exists(incomplete)) << append;
    std::ifstream file(incomplete, std::ios::binary);
    const std::string left((std::istreambuf_iterator<char>(file)), {});
    EXPECT_NE(left.find("INSERT INTO T"), std::string::npos) << left;
    if (!append) {
      EXPECT_FALSE(std::filesystem::exists(ScriptPath()));
      // An earlier finished script, continued by the next run.
      std::ofstream(ScriptPath(), std::ios::binary) << "-- finished before\r\n";
    } else {
      EXPECT_EQ(ReadScript(), "-- finished before\r\n");
      EXPECT_FALSE(left.starts_with("-- finished before")) << left;
    }
  }
}

TEST_F(KeysAndTables, MissingTablesAreReported) {
  Both({"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)"});
  master_.Execute({"CREATE TABLE ONLY_MASTER (ID INTEGER NOT NULL PRIMARY KEY)", "INSERT INTO T VALUES (1)"});
  // A table missing in the target is left out, and the rest is compared; a table named in lower
  // case is found under its stored name.
  const Result partly = Compare({"t", "ONLY_MASTER"});
  EXPECT_EQ(partly.tables, (Rows{"T", "ONLY_MASTER"}));
  EXPECT_EQ(partly.warnings,
            Rows{"Table ONLY_MASTER does not exist in the target database. It will be skipped."});
  EXPECT_EQ(partly.inserts, 1);
  // Without the master table there is nothing to compare against: the run ends with an error, and
  // no script is made.
  const Result none =
      Compare({"T", "NOWHERE"}, [this](TxQVSDataComparer& c) { c.SetFileName(ScriptPath()); });
  EXPECT_EQ(none.errors, Rows{"Table NOWHERE does not exist in the master database"});
  EXPECT_EQ(none.Differences(), 0);
  EXPECT_FALSE(std::filesystem::exists(ScriptPath()));
}

}  // namespace
}  // namespace qvs
