// Whole comparisons between two embedded databases: every kind of difference, the script run on
// the target by the script runner, the online worker, and comparing again afterwards.
#include <gtest/gtest.h>

#include "compare_fixture.h"

namespace qvs {
namespace {

using Rows = std::vector<std::string>;

// Builds the same bytes for the same size on each call, so two photos differ only at changed_at.
// The default, npos, is never below the size and leaves the pattern as it is.
std::string Photo(std::size_t size, std::size_t changed_at = std::string::npos) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 7) % 251);
  }
  if (changed_at < size) {
    // Flipping the lowest bit is certain to change the byte, whatever it was: at 999 the pattern
    // gives 6993 % 251 = 216, which becomes 217.
    bytes[changed_at] = static_cast<char>(bytes[changed_at] ^ 1);
  }
  return bytes;
}

// Returns letters + 1 Cyrillic letters of two bytes each in UTF-8, so 40000 gives 80002 bytes. Two
// notes of the same count have the same length and can differ in their last letter alone.
std::string Note(std::size_t letters, char32_t last) {
  std::string text;
  for (std::size_t i = 0; i < letters; ++i) {
    text += i % 2 == 0 ? "ж" : "ї";
  }
  // Any last letter other than 'я' comes out as 'ю'.
  return text + (last == U'я' ? "я" : "ю");
}

// Goods and the orders that reference them, with a difference of every kind between the sides.
class TableCompare : public testing::CompareFixture {
 protected:
  void SetUp() override {
    // GOODS has to be created first, because ORDERS references it.
    Both(
        {"CREATE TABLE GOODS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), PRICE NUMERIC(18,4), "
         "NOTE BLOB SUB_TYPE TEXT, PHOTO BLOB, CODE CHAR(8), BIN VARCHAR(8) CHARACTER SET OCTETS, "
         "STAMP TIMESTAMP, AT_TIME TIME, RATE DOUBLE PRECISION, FLAG BOOLEAN, "
         "W VARCHAR(20) CHARACTER SET WIN1251)",
         "CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY, GOODS_ID INTEGER REFERENCES GOODS (ID), "
         "QTY INTEGER)"});
    const std::string same =
        "'same', 1.5, 'note', 'C1', x'00', '2024-03-05 10:00:00.0001', '10:00:00', 0.1, TRUE, 'Київ'";
    const std::string columns = "(ID, NAME, PRICE, NOTE, CODE, BIN, STAMP, AT_TIME, RATE, FLAG, W)";
    for (testsupport::TempDatabase* db : {&master_, &target_}) {
      // ID 2 is left out here and added to the master alone below. Row 1 is not touched again and
      // stays equal on both sides, as does order 2, which references it.
      for (const int id : {1, 3, 4, 5, 6, 7, 8, 9, 10, 11}) {
        db->Execute({"INSERT INTO GOODS " + columns + " VALUES (" + std::to_string(id) + ", " + same + ")"});
      }
      db->Execute({"INSERT INTO ORDERS VALUES (2, 1, 1)"});
    }
    // Order 1 references goods row 2, so the target can take the order only once it has that row.
    // Row 4 sets NULL against an empty string, rows 5 and 6 swap the two ends of the 64-bit range
    // behind NUMERIC(18,4), and row 10 moves its times by one ten-thousandth of a second.
    master_.Execute({"INSERT INTO GOODS " + columns + " VALUES (2, " + same + ")",
                     "INSERT INTO ORDERS VALUES (1, 2, 5)", "UPDATE GOODS SET NAME = 'Привіт' WHERE ID = 3",
                     "UPDATE GOODS SET NAME = NULL WHERE ID = 4",
                     "UPDATE GOODS SET PRICE = 922337203685477.5807 WHERE ID = 5",
                     "UPDATE GOODS SET PRICE = -922337203685477.5808 WHERE ID = 6",
                     "UPDATE GOODS SET STAMP = '2024-03-05 10:00:00.0002', AT_TIME = '10:00:00.0001', "
                     "RATE = 9.223372036854778e18 WHERE ID = 10",
                     "UPDATE GOODS SET BIN = x'00FF', CODE = 'C2', RATE = 0.30000000000000004, FLAG = FALSE, "
                     "W = 'Ґанок' WHERE ID = 11"});
    // Order 3 references goods row 99, and both exist in the target alone: the order has to be
    // deleted before the row it points to.
    target_.Execute({"INSERT INTO GOODS (ID, NAME) VALUES (99, 'only in the target')",
                     "INSERT INTO ORDERS VALUES (3, 99, 7)", "UPDATE GOODS SET NAME = 'Привит' WHERE ID = 3",
                     "UPDATE GOODS SET NAME = '' WHERE ID = 4",
                     "UPDATE GOODS SET PRICE = -922337203685477.5808 WHERE ID = 5",
                     "UPDATE GOODS SET PRICE = 922337203685477.5807 WHERE ID = 6"});
    // Over the size that travels with the rows, and under it; one byte or letter apart.
    Run(master_, "UPDATE GOODS SET PHOTO = ? WHERE ID = 7", {fb::Bytes{Photo(100000)}});
    // The changed byte lies beyond the first 65536, where a comparison of just the first 64 KB
    // would miss it.
    Run(target_, "UPDATE GOODS SET PHOTO = ? WHERE ID = 7", {fb::Bytes{Photo(100000, 70000)}});
    Run(master_, "UPDATE GOODS SET PHOTO = ? WHERE ID = 8", {fb::Bytes{Photo(1000)}});
    // Here it is the very last byte, which a comparison that stops one byte short would miss.
    Run(target_, "UPDATE GOODS SET PHOTO = ? WHERE ID = 8", {fb::Bytes{Photo(1000, 999)}});
    Run(master_, "UPDATE GOODS SET NOTE = ? WHERE ID = 9", {Note(40000, U'я')});
    // Both notes have 40001 letters, so their length does not tell them apart.
    Run(target_, "UPDATE GOODS SET NOTE = ? WHERE ID = 9", {Note(40000, U'ю')});
  }

  // PHOTO is read by length and hash and NOTE by its length, which keeps the rows short enough to
  // print when a test fails.
  static constexpr const char* kGoods =
      "SELECT ID, NAME, PRICE, CODE, BIN, STAMP, AT_TIME, RATE, FLAG, W, "
      "OCTET_LENGTH(PHOTO), HASH(PHOTO), CHAR_LENGTH(NOTE) FROM GOODS ORDER BY ID";
};

TEST_F(TableCompare, FindsEveryDifferenceAndTheScriptMakesTheTargetEqual) {
  const Result found =
      Compare({"ORDERS", "GOODS"}, [this](TxQVSDataComparer& c) { c.SetFileName(ScriptPath()); });
  ASSERT_TRUE(found.errors.empty()) << found.errors.front();
  // The tables were named the other way round: the referenced one is moved to the front, so its
  // new rows are there before the orders that need them.
  EXPECT_EQ(found.tables, (Rows{"GOODS", "ORDERS"}));
  // Inserted are goods 2 and order 1, updated are goods 3 to 11, and deleted are goods 99 and
  // order 3.
  EXPECT_EQ(found.inserts, 2);
  EXPECT_EQ(found.updates, 9);
  EXPECT_EQ(found.deletes, 2);
  const std::string script = ReadScript();
  // Referencing rows are deleted before the rows they reference, after everything else.
  EXPECT_LT(script.find("DELETE FROM ORDERS"), script.find("DELETE FROM GOODS")) << script;
  // rfind takes the last UPDATE of GOODS, so all of them have to stand before the first delete.
  EXPECT_LT(script.rfind("UPDATE GOODS"), script.find("DELETE FROM ORDERS")) << script;
  EXPECT_NE(script.find("SET NAME = NULL"), std::string::npos) << script;
  EXPECT_NE(script.find("SET PRICE = 922337203685477.5807"), std::string::npos) << script;
  // The fraction has to be written to its fourth digit: the target holds .0001, and a value cut to
  // milliseconds would lose the difference.
  EXPECT_NE(script.find("STAMP = '5-MAR-2024 10:00:00.0002'"), std::string::npos) << script;
  EXPECT_NE(script.find("SET BLOBFILE 'sync.lob';"), std::string::npos) << script;

  ApplyScript();
  EXPECT_EQ(TargetRows(kGoods), testsupport::QueryRows(master_.path(), kGoods));
  // Comparing again also covers what kGoods does not read in full, such as the text of NOTE.
  const Result again = Compare({"ORDERS", "GOODS"});
  EXPECT_EQ(again.Differences(), 0);
  EXPECT_TRUE(again.errors.empty());
}

TEST_F(TableCompare, OnlineSyncMakesTheTargetEqual) {
  const Result found = Compare({"GOODS", "ORDERS"}, [](TxQVSDataComparer& c) {
    c.Options.SyncOnline = true;
    // With 13 statements, a limit of 3 puts commits in the middle of the run, between changes to
    // the same table.
    c.Options.CommitAfter = 3;
  });
  ASSERT_TRUE(found.errors.empty() && found.sync_errors.empty());
  // The 13 are two inserts, nine updates and two deletes.
  EXPECT_EQ(found.Differences(), 13);
  EXPECT_EQ(TargetRows(kGoods), testsupport::QueryRows(master_.path(), kGoods));
  EXPECT_EQ(Compare({"GOODS", "ORDERS"}).Differences(), 0);
}

// Statements gathered into EXECUTE BLOCKs, except those carrying BLOB values as parameters.
TEST_F(TableCompare, BlocksCarryTheSameChanges) {
  const Result found = Compare({"GOODS", "ORDERS"}, [this](TxQVSDataComparer& c) {
    c.Options.UseBlocks = true;
    // The same run applies the statements and writes them to the script, so the blocks can be read
    // in the file and their effect in the target.
    c.Options.SyncOnline = true;
    c.SetFileName(ScriptPath());
  });
  ASSERT_TRUE(found.errors.empty() && found.sync_errors.empty());
  EXPECT_EQ(found.Differences(), 13);
  EXPECT_NE(ReadScript().find("EXECUTE BLOCK\r\nAS\r\nBEGIN\r\nUPDATE GOODS"), std::string::npos)
      << ReadScript();
  // The target is read after the run without applying the script: the worker has already made the
  // changes.
  EXPECT_EQ(TargetRows(kGoods), testsupport::QueryRows(master_.path(), kGoods));
}

// An unknown function makes the comparison fall back to the content of the BLOBs.
class HashedBlobs : public TableCompare, public ::testing::WithParamInterface<const char*> {};

TEST_P(HashedBlobs, FindTheSameDifferences) {
  const Result found = Compare({"GOODS", "ORDERS"}, [](TxQVSDataComparer& c) {
    c.Options.UseHashFunc = true;
    c.Options.HashFunction = GetParam();
    c.Options.SyncOnline = true;
  });
  ASSERT_TRUE(found.errors.empty()) << found.errors.front();
  ASSERT_TRUE(found.sync_errors.empty()) << found.sync_errors.front();
  // Nine are reached only if rows 7, 8 and 9 are found, and those differ in nothing but a BLOB.
  EXPECT_EQ(found.updates, 9);
  EXPECT_EQ(TargetRows(kGoods), testsupport::QueryRows(master_.path(), kGoods));
}

INSTANTIATE_TEST_SUITE_P(Templates, HashedBlobs, ::testing::Values("", "NO_SUCH_FUNCTION"));

TEST_F(TableCompare, SwitchesLeaveOutWhatTheyName) {
  const Result found = Compare({"ORDERS", "GOODS"}, [](TxQVSDataComparer& c) {
    // With deletes and updates switched off, goods 2 and order 1 are all that reaches the target.
    c.Options.ProcessDELETEs = false;
    c.Options.ProcessUPDATEs = false;
    c.Options.SyncOnline = true;
  });
  EXPECT_EQ(found.Differences(), 2);
  // Run with the switches back at their defaults, the second comparison shows what was left: the
  // nine updates and two deletes are still due, and the inserts are gone because they were
  // applied.
  const Result left = Compare({"ORDERS", "GOODS"});
  EXPECT_EQ(left.inserts, 0);
  EXPECT_EQ(left.updates, 9);
  EXPECT_EQ(left.deletes, 2);
}

}  // namespace
}  // namespace qvs
