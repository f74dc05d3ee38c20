// Synchronisation on data that is hard to write down: keys equal under a case-blind collation but
// not byte for byte, floating-point values at the edges of their range, and a target connection in
// another character set. Whichever applier brings the target into line (isql-fb, the script runner
// or the online worker), it ends with the master's rows, stored exactly as the master holds them.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "compare_fixture.h"

namespace qvs {
namespace {

using Rows = std::vector<std::string>;

class HardData : public testing::CompareFixture, public ::testing::WithParamInterface<testing::Applier> {
 protected:
  void ExpectTargetHoldsTheMaster(const std::string& sql) {
    EXPECT_EQ(ExactRows(target_.path(), sql), ExactRows(master_.path(), sql));
  }
};

// Under UNICODE_CI 'abc' and 'ABC' are one key: the target's row is the master's with its key
// spelled otherwise, not a row to delete beside a row to insert (which its primary key refuses).
TEST_P(HardData, KeysEqualUnderTheirCollationAreUpdated) {
  Both(
      {"CREATE TABLE CI (K VARCHAR(10) CHARACTER SET UTF8 NOT NULL COLLATE UNICODE_CI, V INTEGER, "
       "PRIMARY KEY (K))",
       "CREATE TABLE CI2 (K VARCHAR(10) CHARACTER SET UTF8 NOT NULL COLLATE UNICODE_CI, N INTEGER NOT NULL, "
       "V INTEGER, PRIMARY KEY (K, N))"});
  // 'B2' sorts before 'abc' byte by byte and after it under the collation.
  master_.Execute({"INSERT INTO CI VALUES ('abc', 1)", "INSERT INTO CI VALUES ('B2', 2)",
                   "INSERT INTO CI VALUES ('Ёж', 3)", "INSERT INTO CI VALUES ('x', 4)",
                   "INSERT INTO CI VALUES ('same', 5)", "INSERT INTO CI2 VALUES ('abc', 1, 1)",
                   "INSERT INTO CI2 VALUES ('ABC', 2, 2)", "INSERT INTO CI2 VALUES ('b', 1, 3)"});
  target_.Execute({"INSERT INTO CI VALUES ('ABC', 1)", "INSERT INTO CI VALUES ('b2', 2)",
                   "INSERT INTO CI VALUES ('ЁЖ', 30)", "INSERT INTO CI VALUES ('y', 4)",
                   "INSERT INTO CI VALUES ('same', 5)", "INSERT INTO CI2 VALUES ('Abc', 2, 2)",
                   "INSERT INTO CI2 VALUES ('B', 1, 3)"});
  Sync({"CI", "CI2"}, GetParam());
  if (GetParam() != testing::Applier::kOnline) {
    EXPECT_NE(ReadScript().find("UPDATE CI\r\nSET K = 'abc'\r\nWHERE (K = 'ABC');"), std::string::npos)
        << ReadScript();
  }
  ExpectTargetHoldsTheMaster("SELECT K, V FROM CI ORDER BY K");
  ExpectTargetHoldsTheMaster("SELECT K, N, V FROM CI2 ORDER BY K, N");
  EXPECT_EQ(Compare({"CI", "CI2"}).Differences(), 0);
}

// Literals that Firebird 3 reads back to the same bits: its own reading of a decimal with an
// exponent is not exact, and refuses some values in range.
TEST_P(HardData, FloatingPointValuesKeepTheirBits) {
  Both({"CREATE TABLE NUMS (ID INTEGER NOT NULL PRIMARY KEY, D DOUBLE PRECISION, F FLOAT)"});
  constexpr double kMax = std::numeric_limits<double>::max();
  constexpr float kFloatMax = std::numeric_limits<float>::max();
  const std::vector<std::pair<double, float>> values = {
      {kMax, kFloatMax},
      {-kMax, -kFloatMax},
      {DBL_MIN, FLT_MIN},
      {-DBL_MIN, -FLT_MIN},
      {std::numeric_limits<double>::denorm_min(), std::numeric_limits<float>::denorm_min()},
      {-2.5e-310, -1e-40f},
      {9007199254740993.0, 16777217.0f},  // 2^53 + 1 and 2^24 + 1, as the types hold them
      {9007199254740994.0, 3.0e38f},
      {1.0 / 3.0, 1.0f / 3.0f},
      {0.1, 0.1f},
      {-0.0, -0.0f},
      {1.2345678901234568e-300, 1.17549421e-38f},
      {-9.758738803124023e+05, 3.4028232e38f},
      {1e22, 1e10f},
      {1e23, 123456.789f},
      {123456789012345678.0, -7.0f},
      {2.18e+02, 0.0f},
      {1e-22, 1e-30f},
  };
  std::vector<std::vector<fb::Value>> master_rows;
  std::vector<std::vector<fb::Value>> target_rows;
  int id = 0;
  for (const auto& [d, f] : values) {
    master_rows.push_back({fb::Value(++id), fb::Value(d), fb::Value(f)});
    // Every other row is there to update, from values that differ in their last bit.
    if (id % 2 == 0) {
      target_rows.push_back(
          {fb::Value(id), fb::Value(std::nextafter(d, 0.0)), fb::Value(std::nextafter(f, 1.0f))});
    }
  }
  RunEach(master_, "INSERT INTO NUMS VALUES (?, ?, ?)", master_rows);
  RunEach(target_, "INSERT INTO NUMS VALUES (?, ?, ?)", target_rows);
  Sync({"NUMS"}, GetParam());
  ExpectTargetHoldsTheMaster("SELECT ID, D, F FROM NUMS ORDER BY ID");
  EXPECT_EQ(Compare({"NUMS"}).Differences(), 0);
}

// The script is written in UTF-8 whatever the character set of the target's connection, and says so.
TEST_P(HardData, TextArrivesWhateverTheTargetConnectionsCharacterSet) {
  Both(
      {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, U VARCHAR(20) CHARACTER SET UTF8, "
       "W VARCHAR(20) CHARACTER SET WIN1251, N BLOB SUB_TYPE TEXT CHARACTER SET WIN1251)"});
  master_.Execute({"INSERT INTO T VALUES (1, 'Ґанок їжак', 'Ґанок їжак', 'Ґанок їжак')",
                   "INSERT INTO T VALUES (2, 'Привіт', 'Привіт', 'Привіт')"});
  target_.Execute({"INSERT INTO T VALUES (2, 'Привит', 'Привит', 'Привит')"});
  fb::Attachment win1251 = target_.Attach("WIN1251");
  Sync(
      {"T"}, GetParam(),
      [&](TxQVSDataComparer& c) {
        c.SetTargetDatabase(&win1251);
        c.Options.BlobsAsHex = true;
      },
      [&] { win1251.Detach(); });
  ExpectTargetHoldsTheMaster("SELECT ID, U, W, CAST(N AS VARCHAR(40)) FROM T ORDER BY ID");
  if (GetParam() != testing::Applier::kOnline) {
    EXPECT_NE(ReadScript().find("SET NAMES UTF8;"), std::string::npos) << ReadScript();
  }
}

// Text of no character set may hold bytes that are no UTF-8: they arrive as bytes.
TEST_P(HardData, BytesOfTextWithoutACharacterSetArriveAsTheyAre) {
  Both(
      {"CREATE TABLE RAW_TEXT (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(10) CHARACTER SET NONE, "
       "B BLOB SUB_TYPE TEXT CHARACTER SET NONE)"});
  master_.Execute({"INSERT INTO RAW_TEXT VALUES (1, x'CFF0E8E2B3F2', x'62616420FFFE')",
                   "INSERT INTO RAW_TEXT VALUES (2, 'plain', x'FF')"});
  target_.Execute({"INSERT INTO RAW_TEXT VALUES (2, x'FE', 'plain')"});
  Sync({"RAW_TEXT"}, GetParam(), [](TxQVSDataComparer& c) { c.Options.BlobsAsHex = true; });
  ExpectTargetHoldsTheMaster(
      "SELECT ID, CAST(S AS VARCHAR(10) CHARACTER SET OCTETS), CAST(B AS VARCHAR(10) CHARACTER SET OCTETS) "
      "FROM RAW_TEXT ORDER BY ID");
  EXPECT_EQ(Compare({"RAW_TEXT"}).Differences(), 0);
}

std::string ApplierName(const ::testing::TestParamInfo<testing::Applier>& param) {
  switch (param.param) {
    case testing::Applier::kIsql:
      return "Isql";
    case testing::Applier::kScriptRunner:
      return "ScriptRunner";
    case testing::Applier::kOnline:
      break;
  }
  return "Online";
}

INSTANTIATE_TEST_SUITE_P(Appliers, HardData,
                         ::testing::Values(testing::Applier::kIsql, testing::Applier::kScriptRunner,
                                           testing::Applier::kOnline),
                         ApplierName);

}  // namespace
}  // namespace qvs
