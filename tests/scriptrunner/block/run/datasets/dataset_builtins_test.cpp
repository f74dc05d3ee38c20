/*
 * Runs the qvsc_ds_ functions inside blocks on a real database: moving, describing fields,
 * editing, sorting, locating, saving, loading and the errors raised. The fixture fills a table
 * with three records, and each test selects them into the variable DS as its starting point. What
 * the calls return is joined into text and sent out by SUSPEND, so a test compares whole rows and
 * checks the collected errors apart from them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_db_fixture.h"

namespace qvs {
namespace {

class DatasetBuiltins : public BlockOnDatabase {
 protected:
  void SetUp() override {
    BlockOnDatabase::SetUp();
    db_.Execute(
        {"CREATE TABLE T (A INTEGER, B VARCHAR(20), N NUMERIC(18,4), BI BIGINT, D DATE, "
         "X BLOB SUB_TYPE TEXT)"});
    // The values show up a loss of precision: 9007199254740993 is 2^53 + 1, which a double cannot
    // hold, and 12345678901234.5678 has more digits than a double keeps. The NULLs and the
    // Cyrillic text serve the sorting and locating tests. The inserts go in a call of their own,
    // since Firebird lets them use a new table only once its creation is committed.
    db_.Execute({"INSERT INTO T VALUES (1, 'beta', 12345678901234.5678, 9007199254740993, '2024-02-29', 'x')",
                 "INSERT INTO T VALUES (2, 'Альфа', -0.0001, NULL, NULL, NULL)",
                 "INSERT INTO T VALUES (3, 'alpha', NULL, -5, '1999-12-31', 'довгий текст')"});
  }

  static constexpr const char* kDeclarations =
      "DECLARE VARIABLE DS VARIANT; DECLARE VARIABLE NONE VARIANT; DECLARE VARIABLE I INTEGER;";
  static constexpr const char* kSelect = "SELECT A, B, N, BI, D, X FROM T ORDER BY A AS DATASET DS;\n";
};

// Each walk writes the fields of every record as one row.
const char* kWalk =
    "qvsc_ds_First(DS);\n"
    "WHILE (NOT qvsc_ds_Eof(DS)) DO BEGIN\n"
    "  R = ''; I = 0;\n"
    "  WHILE (I < qvsc_ds_FieldCount(DS)) DO BEGIN\n"
    "    R = R || qvsc_Coalesce(qvsc_ds_GetField(DS, I), '<null>') || '|'; I = I + 1; END\n"
    "  SUSPEND; qvsc_ds_Next(DS); END\n";

TEST_F(DatasetBuiltins, NavigatesAndDescribesTheFields) {
  RunBody(
      kDeclarations,
      std::string(kSelect) +
          "R = qvsc_ds_RecordCount(DS) || ' ' || qvsc_ds_FieldCount(DS) || ' ' || qvsc_ds_Bof(DS) || ' ' || "
          "qvsc_ds_Last(DS) || ' ' || qvsc_ds_Eof(DS) || ' ' || qvsc_ds_Prior(DS) || ' ' || "
          "qvsc_ds_First(DS) || ' ' || qvsc_ds_Next(DS); SUSPEND;\n"
          "I = 0; WHILE (I < 6) DO BEGIN\n"
          "  R = qvsc_ds_FieldName(DS, I) || ' ' || qvsc_ds_FieldType(DS, I) || ' ' || "
          "qvsc_ds_FieldTypeN(DS, I); SUSPEND; I = I + 1; END\n"
          // a 64-bit value comes as marked text that arithmetic and the cast take whole
          "qvsc_ds_First(DS); R = (qvsc_ds_GetField(DS, 'BI') + 1) || ' ' || "
          "qvsc_Cast(qvsc_ds_GetField(DS, 3), 7); SUSPEND;\n"
          "R = qvsc_ds_GetField(DS, 'b') || '/' || qvsc_ds_GetField(DS, 'NOSUCH'); SUSPEND;\n"
          // no dataset: -1 for moves and edges, NULL for the rest
          "R = qvsc_ds_Eof(NONE) || ' ' || qvsc_ds_First(NONE) || ' ' || "
          "qvsc_Coalesce(qvsc_ds_RecordCount(NONE), 'null') || ' ' || qvsc_Coalesce(qvsc_ds_Post(NONE), "
          "'null'); "
          "SUSPEND;\n");
  ASSERT_EQ(ErrorTexts(), Rows{});
  // Moves answer with the record number counted from 1: Last gives 3, Prior 2, First 1, Next 2.
  // Eof is True right after Last, but reaching the last record by Next leaves it False, or kWalk
  // would lose that record. A field name that does not exist adds nothing to the text and raises
  // no error.
  EXPECT_EQ(rows_, (Rows{"3 6 True 3 True 2 1 2", "A 3 INTEGER", "B 1 VARCHAR(20)", "N 8 NUMERIC(18,4)",
                         "BI 25 BIGINT", "D 9 DATE", "X 16 BLOB SUB_TYPE 1",
                         "9007199254740994 9007199254740993", "beta/", "-1 -1 null null"}));
}

TEST_F(DatasetBuiltins, EditsRecordsThroughTheStates) {
  RunBody(
      kDeclarations,
      std::string(kSelect) +
          "R = qvsc_ds_Append(DS) || ' ' || qvsc_ds_SetField(DS, 'A', 4) || ' ' || "
          "qvsc_ds_SetField(DS, 'BI', '9223372036854775807') || ' ' || qvsc_ds_SetField(DS, 1, 'Ґанок') || "
          "' ' || qvsc_ds_Post(DS) || ' ' || qvsc_ds_RecordCount(DS); SUSPEND;\n"
          "qvsc_ds_First(DS); R = qvsc_ds_Edit(DS) || ' ' || qvsc_ds_SetField(DS, 'N', 0.5) || ' ' || "
          "qvsc_ds_Cancel(DS) || ' ' || qvsc_ds_GetField(DS, 'N'); SUSPEND;\n"
          "R = qvsc_ds_Delete(DS) || ' ' || qvsc_ds_RecordCount(DS) || ' ' || qvsc_ds_GetField(DS, 0); "
          "SUSPEND;\n");
  ASSERT_EQ(ErrorTexts(), Rows{});
  // SetField answers with the value as the field holds it, so 0.5 comes back as 0.5000 in a column
  // with four decimals. Cancel brings the old N back. Delete removes the first of four records,
  // leaves three and stands on the next one, whose A is 2.
  EXPECT_EQ(rows_, (Rows{"3 4 9223372036854775807 Ґанок 1 4", "2 0.5000 1 12345678901234.5678", "1 3 2"}));
}

TEST_F(DatasetBuiltins, SortsLocatesAndComesBackEqualFromAFile) {
  const std::string file = (dir_.path() / "ds.qds").string();
  RunBody(
      kDeclarations + std::string(" DECLARE VARIABLE KEYS VARIANT; DECLARE VARIABLE COPY VARIANT;"),
      std::string(kSelect) + "qvsc_ds_Sort(DS, 'B DESC'); R = 'sorted'; SUSPEND;\n" + kWalk +
          "qvsc_ds_Sort(DS, 'D desc, 0'); R = 'by date'; SUSPEND;\n" + kWalk +
          "R = qvsc_ds_Locate(DS, 'A', 3, 0) || ' ' || qvsc_ds_GetField(DS, 'B'); SUSPEND;\n"
          "KEYS[0] = 'ALPHA'; KEYS[1] = 3;\n"
          "R = qvsc_ds_Locate(DS, 'B,A', KEYS, 0) || ' ' || qvsc_ds_Locate(DS, 'B, A', KEYS, 1) || ' ' || "
          "qvsc_ds_Locate(DS, 'B', 'Аль', 2) || ' ' || qvsc_ds_GetField(DS, 'A'); SUSPEND;\n"
          "qvsc_ds_SaveToFile(DS, '" +
          file +
          "'); qvsc_ds_Close(DS);\n"
          "qvsc_ds_LoadFromFile(COPY, '" +
          file +
          "'); R = 'loaded ' || qvsc_ds_FieldTypeN(COPY, 2); SUSPEND;\n"
          "SELECT 1 FROM RDB$DATABASE AS DATASET DS; qvsc_ds_LoadFromFile(DS, '" +
          file + "');\n" + kWalk);
  ASSERT_EQ(ErrorTexts(), Rows{});
  // The sort 'D desc, 0' mixes a field name with a field index. The latest date comes first and
  // the NULL date last.
  const Rows by_date = {"1|beta|12345678901234.5678|9007199254740993|29.02.2024|x|",
                        "3|alpha|<null>|-5|31.12.1999|довгий текст|",
                        "2|Альфа|-0.0001|<null>|<null>|<null>|"};
  // Sorted by B downwards, the Cyrillic name stands before both Latin ones.
  Rows expected = {"sorted", "2|Альфа|-0.0001|<null>|<null>|<null>|",
                   "1|beta|12345678901234.5678|9007199254740993|29.02.2024|x|",
                   "3|alpha|<null>|-5|31.12.1999|довгий текст|", "by date"};
  expected.insert(expected.end(), by_date.begin(), by_date.end());
  // The last argument of Locate sets the match: with 0 'ALPHA' does not find 'alpha', with 1 case
  // is ignored and it does, and with 2 the beginning 'Аль' is enough to find 'Альфа', whose A is
  // 2.
  expected.insert(expected.end(), {"True alpha", "False True True 2", "loaded NUMERIC(18,4)"});
  // DS held a one-column dataset just before the load, so the file replaces both fields and
  // records. The records come back in the order they had when saved.
  expected.insert(expected.end(), by_date.begin(), by_date.end());
  EXPECT_EQ(rows_, expected);
}

TEST_F(DatasetBuiltins, ReportsWhatTheDatasetCannotDo) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"qvsc_ds_Sort(DS, 'A UPWARDS')", "Unknown sort order: UPWARDS."},
      {"qvsc_ds_GetField(DS, 9)", "List index out of bounds (9)"},
      {"qvsc_ds_SetField(DS, 'A', 5)", "Dataset not in edit or insert mode"},
      {"qvsc_ds_LoadFromFile(DS, '" + (dir_.path() / "missing").string() + "')", "Cannot open file"},
      {"qvsc_ds_Sort(NONE, 'A')", "There is no dataset NONE"},
  };
  for (const auto& [call, message] : cases) {
    // All the cases share one fixture, so errors left from the previous block would spoil the
    // count below.
    errors_.clear();
    RunBody(kDeclarations, std::string(kSelect) + "R = " + call + ";");
    // Stops the test before front() is called on an empty list.
    ASSERT_EQ(errors_.size(), 1u) << call;
    EXPECT_NE(errors_.front().message.find(message), std::string::npos) << errors_.front().message;
  }
}

}  // namespace
}  // namespace qvs
