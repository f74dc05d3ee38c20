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

  // A script that leaves tables out would not make the target equal: it is kept as unfinished.
  const Result primary_only =
      Compare({"LOG", "CODES"}, [this](TxQVSDataComparer& c) { c.SetFileName(ScriptPath()); });
  EXPECT_EQ(primary_only.Differences(), 0);
  EXPECT_EQ(
      primary_only.warnings,
      (Rows{"Table LOG has no unique record key. It was left out of the comparison.",
            "Table CODES has no unique record key. It was left out of the comparison.",
            "The comparison failed: its script is kept as " + ScriptPath() + ".incomplete, unfinished."}));
  EXPECT_FALSE(std::filesystem::exists(ScriptPath()));
  EXPECT_TRUE(std::filesystem::exists(ScriptPath() + ".incomplete"));

  const Result by_unique = Compare({"CODES"}, [this](TxQVSDataComparer& c) {
    c.Options.UniqueKeyMode = 2;
    c.SetFileName(ScriptPath());
  });
  EXPECT_EQ(by_unique.warnings, Rows{});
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
    EXPECT_TRUE(
        left.starts_with("-- This script is unfinished: the comparison that wrote it failed: The rows of "
                         "table CODES in the target database"))
        << left;
    if (!append) {
      EXPECT_FALSE(std::filesystem::exists(ScriptPath()));
      // An earlier finished script, continued by the next run.
      std::ofstream(ScriptPath(), std::ios::binary) << "-- finished before\r\n";
    } else {
      EXPECT_EQ(ReadScript(), "-- finished before\r\n");
      EXPECT_FALSE(left.starts_with("-- finished before")) << left;
    }
  }
  // Run by mistake, the unfinished script stops at its first statement, saying why; its INSERT, and
  // the UPDATE that would give both rows without a code the same name, never run.
  std::filesystem::remove(ScriptPath());
  Compare({"T", "CODES"}, [&](TxQVSDataComparer& c) {
    c.Options.UniqueKeyMode = 2;
    c.SetFileName(ScriptPath());
  });
  std::filesystem::rename(incomplete, ScriptPath());
  const std::string output = ApplyWithIsql();
  EXPECT_NE(output.find("conversion error from string \"This script is unfinished: do not run it\""),
            std::string::npos)
      << output;
  EXPECT_EQ(TargetRows("SELECT COUNT(*) FROM T"), Rows{"0"});
}

// Under the target's UNICODE_CI the master's 'abc' and 'ABC' are one key, which the master itself
// keeps apart: the refusal names the collation that makes them one.
TEST_F(KeysAndTables, KeysThatAreOneUnderTheTargetsCollationAreRefusedNamingIt) {
  master_.Execute(
      {"CREATE TABLE K (K VARCHAR(10) CHARACTER SET UTF8 NOT NULL COLLATE UNICODE, PRIMARY KEY (K))",
       "INSERT INTO K VALUES ('ABC')", "INSERT INTO K VALUES ('abc')"});
  target_.Execute(
      {"CREATE TABLE K (K VARCHAR(10) CHARACTER SET UTF8 NOT NULL COLLATE UNICODE_CI, PRIMARY KEY (K))"});
  const Result found = Compare({"K"});
  ASSERT_EQ(found.errors.size(), 1u);
  EXPECT_NE(
      found.errors.front().find("Rows of table K in the master database have keys that are one key under "
                                "the collation of the target's column K"),
      std::string::npos)
      << found.errors.front();
}

TEST_F(KeysAndTables, MissingTablesAreReported) {
  Both({"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)"});
  master_.Execute({"CREATE TABLE ONLY_MASTER (ID INTEGER NOT NULL PRIMARY KEY)", "INSERT INTO T VALUES (1)"});
  // A table missing in the target is left out, and the rest is compared; a table named in lower
  // case is found under its stored name.
  const Result partly = Compare({"t", "ONLY_MASTER"});
  EXPECT_EQ(partly.tables, (Rows{"T", "ONLY_MASTER"}));
  EXPECT_EQ(
      partly.warnings,
      Rows{"Table ONLY_MASTER does not exist in the target database. It was left out of the comparison."});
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
