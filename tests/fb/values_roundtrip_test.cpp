/*
 * Sends values of the column types to the server and reads them back, to show that nothing is
 * lost, padded or converted unexpectedly on the way. Values go in through parameters and come out
 * of a later SELECT or a cast, so both directions of the conversion are covered. Limits, NULLs,
 * impossible dates and text in different connection character sets get tests of their own.
 * SelectOne serves the checks that need only one value from a query.
 */
#include <gtest/gtest.h>

#include <limits>

#include "fb/fb.h"
#include "fb_test.h"

namespace {

using testsupport::FbTest;
using testsupport::TempDatabase;

// Covers each byte value from 0 to 255, so a binary blob cut at a zero byte or converted as text
// would not compare equal.
std::string AllBytes() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) {
    bytes.push_back(static_cast<char>(i));
  }
  return bytes;
}

// Reads one value back through a fresh statement.
fb::Value SelectOne(fb::Transaction& tx, const std::string& sql) {
  fb::Statement st(tx, sql);
  st.Execute();
  // A missing row is recorded as a failure but does not stop the function, so the query must yield
  // a row for the Get below to make sense.
  EXPECT_TRUE(st.Fetch()) << sql;
  return st.Get(0);
}

class ValuesTest : public FbTest {};

TEST_F(ValuesTest, EveryTypeRoundTripsAndNullsStayNull) {
  db_.Execute(
      {"create table t (id integer, sm smallint, i integer, bi bigint, n numeric(18,4), d decimal(9,2), "
       "f float, dp double precision, c char(5), vc varchar(20), oc varchar(8) character set octets, "
       "dt date, tm time, ts timestamp, b boolean, bt blob sub_type text, bb blob sub_type binary)"});
  std::string long_text;
  // Each piece is five 2-byte letters and a space, 11 bytes, so the text reaches 220,000 bytes.
  // That is more than one blob segment can hold (65,535 bytes), so it has to travel in several.
  for (int i = 0; i < 20000; ++i) {
    long_text += "Ґанок ";
  }
  const std::vector<std::pair<std::string, fb::Value>> values = {
      {"sm", std::int16_t{-32768}},
      {"i", std::int32_t{2147483647}},
      {"bi", std::numeric_limits<std::int64_t>::min()},
      {"n", fb::Numeric{-123456789, -4}},
      {"d", fb::Numeric{-1234567, -2}},
      {"f", 1.5f},
      {"dp", 0.1},
      {"c", "ab"},
      {"vc", "тест"},
      {"oc", fb::Bytes{std::string("\0\xff\x01", 3)}},
      {"dt", fb::Date{1, 1, 1}},
      {"tm", fb::Time{23, 59, 59, 9999}},
      {"ts", fb::Timestamp{{9999, 12, 31}, {0, 0, 0, 1}}},
      {"b", true},
      {"bt", long_text},
      {"bb", fb::Bytes{AllBytes()}},
  };
  fb::Transaction tx(db_.attachment());
  fb::Statement insert(
      tx,
      "insert into t (id, sm, i, bi, n, d, f, dp, c, vc, oc, dt, tm, ts, b, bt, bb) values (:id, "
      ":sm, :i, :bi, :n, :d, :f, :dp, :c, :vc, :oc, :dt, :tm, :ts, :b, :bt, :bb)");
  insert.SetParam("id", 1);
  for (const auto& [name, value] : values) {
    insert.SetParam(name, value);
  }
  insert.Execute();
  // Parameters without a value are sent as NULL, so the second row has its id and NULL in every
  // other column.
  insert.ClearParams();
  insert.SetParam("id", 2);
  insert.Execute();
  tx.Commit();

  fb::Statement select(tx, "select * from t order by id");
  select.Execute();
  ASSERT_TRUE(select.Fetch());
  for (const auto& [name, value] : values) {
    // The server pads char(5) with blanks, so "ab" comes back with three spaces; the other columns
    // return just what was sent.
    const fb::Value expected = name == "c" ? fb::Value("ab   ") : value;
    EXPECT_EQ(select.Get(name), expected) << name << ": " << select.Get(name).AsString();
  }
  ASSERT_TRUE(select.Fetch());
  for (const auto& [name, value] : values) {
    EXPECT_TRUE(select.IsNull(select.ColumnIndex(name))) << name;
    EXPECT_TRUE(select.Get(name).IsNull()) << name;
  }
  EXPECT_FALSE(select.Fetch());
}

// A numeric(18,4) is stored as a 64-bit integer of ten-thousandths, so the column's limits are
// those of int64 with the point moved four places.
TEST_F(ValuesTest, Numeric18x4KeepsItsLimitsExactAndRefusesOverflow) {
  db_.Execute({"create table m (v numeric(18,4))"});
  fb::Transaction tx(db_.attachment());
  fb::Statement insert(tx, "insert into m values (:v)");
  for (const char* text : {"922337203685477.5807", "-922337203685477.5808", "0.0001", "-0.0001"}) {
    // Each number is stored twice, once as an exact Numeric and once as text.
    insert.SetParam("v", fb::Numeric::Parse(text));
    insert.Execute();
    // Text goes through the server's own conversion.
    insert.SetParam("v", text);
    insert.Execute();
  }
  // Grouping compares the two routes: if they stored the same number, every group counts 2; a
  // difference would split it into groups of 1.
  fb::Statement select(tx, "select v, count(*) from m group by v order by v");
  select.Execute();
  std::vector<std::string> seen;
  while (select.Fetch()) {
    seen.push_back(select.Get(0).Get<fb::Numeric>().ToString());
    EXPECT_EQ(select.Get(1).AsInt64(), 2);
  }
  EXPECT_EQ(seen,
            (std::vector<std::string>{"-922337203685477.5808", "-0.0001", "0.0001", "922337203685477.5807"}));

  // One hundredth more than the maximum cannot be stored.
  insert.SetParam("v", fb::Numeric{std::numeric_limits<std::int64_t>::max() / 100 + 1, -2});
  EXPECT_THROW(insert.Execute(), fb::Error);
  // More decimals than the column keeps are rounded by the server, not truncated.
  EXPECT_EQ(
      SelectOne(tx, "select cast(1.23456 as numeric(18,4)) from rdb$database").Get<fb::Numeric>().ToString(),
      "1.2346");
}

TEST_F(ValuesTest, TimestampsKeepTenThousandthsOfASecond) {
  fb::Transaction tx(db_.attachment());
  EXPECT_EQ(SelectOne(tx, "select cast('2024-02-29 13:14:15.1234' as timestamp) from rdb$database"),
            fb::Value(fb::Timestamp{{2024, 2, 29}, {13, 14, 15, 1234}}));
  fb::Statement echo(tx,
                     "select cast(:t as timestamp), cast(:t as time), cast(:t as date) from rdb$database");
  // The last field counts ten-thousandths, so 9 means .0009 and a lost leading zero would show.
  // The repeated :t is one parameter, and the casts take the time and the date out of the same
  // value.
  echo.SetParam("t", fb::Timestamp{{1999, 12, 31}, {23, 59, 59, 9}});
  echo.Execute();
  ASSERT_TRUE(echo.Fetch());
  EXPECT_EQ(echo.Get(0), fb::Value(fb::Timestamp{{1999, 12, 31}, {23, 59, 59, 9}}));
  EXPECT_EQ(echo.Get(1), fb::Value(fb::Time{23, 59, 59, 9}));
  EXPECT_EQ(echo.Get(2), fb::Value(fb::Date{1999, 12, 31}));

  // Impossible dates and times are refused, not rolled over.
  fb::Statement date(tx, "select cast(:d as date) from rdb$database");
  // 2023 is no leap year, April has 30 days, year 0 lies before the first valid date, hour 24 is
  // past the last, and 10000 ten-thousandths would be a whole further second.
  for (const fb::Value& bad :
       {fb::Value(fb::Date{2023, 2, 29}), fb::Value(fb::Date{2024, 4, 31}), fb::Value(fb::Date{0, 1, 1}),
        fb::Value(fb::Time{24, 0, 0, 0}), fb::Value(fb::Time{1, 2, 3, 10000})}) {
    // Setting the value is expected to succeed; the refusal comes only when Execute encodes or
    // sends it.
    date.SetParam("d", bad);
    EXPECT_THROW(date.Execute(), fb::Error) << bad.AsString();
  }
  // The same statement still works after the refusals, and 2000 is a leap year because it divides
  // by 400.
  date.SetParam("d", fb::Date{2000, 2, 29});
  date.Execute();
  ASSERT_TRUE(date.Fetch());
  EXPECT_EQ(date.Get(0), fb::Value(fb::Date{2000, 2, 29}));
}

// Text written through one connection character set reads back the same through the others, and is
// stored as proper text of the column's set (octet_length tells). A NONE connection gets the bytes of
// the column's own set, blobs included.
TEST(CyrillicTest, TextSurvivesWin1251CyrlUtf8AndNoneConnections) {
  TempDatabase db("UTF8");
  db.Execute(
      {"create table t (id integer, u varchar(10) character set utf8, w varchar(10) character set win1251, "
       "c char(8) character set utf8, bu blob sub_type text character set utf8, "
       "bw blob sub_type text character set win1251)"});
  const std::string text = "Привіт, їжак";  // 12 letters, 2 bytes each in UTF-8 except ", "
  const std::string short_text = "Щастя";
  // Each of the four sets writes once and is read back through all four, which makes 16 pairs.
  for (const char* charset : {"WIN1251", "CYRL", "UTF8", "NONE"}) {
    SCOPED_TRACE(charset);
    fb::Attachment att = db.Attach(charset);
    fb::Transaction tx(att);
    // Leaves only the row of the current writer, so a reader cannot match one written through an
    // earlier character set.
    tx.ExecuteImmediate("delete from t");
    // The same :s goes to a UTF-8 and a WIN1251 column, so one value has to be converted
    // separately for each target.
    fb::Statement insert(tx, "insert into t values (1, :s, :s, :short, :t, :t)");
    insert.SetParam("s", short_text);
    insert.SetParam("short", short_text);
    insert.SetParam("t", text);
    insert.Execute();
    // The readers use attachments of their own and see the row only once it is committed.
    tx.Commit();

    for (const char* reader_charset : {"WIN1251", "CYRL", "UTF8", "NONE"}) {
      fb::Attachment reader = db.Attach(reader_charset);
      fb::Transaction rtx(reader);
      // The SQL text holds Cyrillic literals itself, so it must reach the server in the right
      // encoding too: otherwise the WHERE clause would match no row.
      fb::Statement select(
          rtx, "select u, w, c, bu, bw, octet_length(u), octet_length(w), 'Ґ' from t where u = 'Щастя'");
      select.Execute();
      ASSERT_TRUE(select.Fetch()) << reader_charset;
      EXPECT_EQ(select.Get(0).AsString(), short_text);
      EXPECT_EQ(select.Get(1).AsString(), short_text);
      // Padding is counted in characters, not bytes: 5 letters in char(8) leave 3 spaces.
      EXPECT_EQ(select.Get(2).AsString(), short_text + "   ");
      EXPECT_EQ(select.Get(3).AsString(), text);
      EXPECT_EQ(select.Get(4).AsString(), text);
      // The five letters take 2 bytes each in UTF-8 and 1 byte each in WIN1251, hence 10 here and
      // 5 below, whichever connection wrote them.
      EXPECT_EQ(select.Get(5).AsInt64(), 10);
      EXPECT_EQ(select.Get(6).AsInt64(), 5);
      EXPECT_EQ(select.Get(7).AsString(), "Ґ");
    }
  }
}

}  // namespace
