/*
 * Tests a script function that loads CSV, fixed-width, DBF, XML and HTML files into database
 * tables, plus the parsers for date and time text. The import tests write or export a file, run a
 * short script against a fresh database, and compare the rows the script yields, collected in
 * rows_, and then the table contents. Since rows_ and DST carry over within a test, a test that
 * imports repeatedly clears them where a later check depends on it. The parser tests need no
 * database and call the functions directly.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "block_db_fixture.h"
#include "scriptrunner/block/run/import_formats.h"

namespace qvs {
namespace {

class ImportData : public BlockOnDatabase {
 protected:
  // The base SetUp has to run first, because db_ is used right after it. The tables get an Execute
  // call of their own ahead of the inserts, as Firebird lets data statements use a new table only
  // after its creation is committed.
  void SetUp() override {
    BlockOnDatabase::SetUp();
    db_.Execute(
        {"CREATE TABLE SRC (ID INTEGER, NAME VARCHAR(30), PRICE NUMERIC(15,4), D DATE, "
         "NOTE BLOB SUB_TYPE TEXT)",
         "CREATE TABLE DST (ID INTEGER, NAME VARCHAR(30), PRICE NUMERIC(15,4), D DATE, "
         "NOTE BLOB SUB_TYPE TEXT)",
         "CREATE TABLE TIMES (ID INTEGER, TS TIMESTAMP, T TIME, AMOUNT NUMERIC(18,4), BIG BIGINT)"});
    // The rows are chosen to strain a text format: Cyrillic, a comma and double quotes inside a
    // blob, a leap day, a row that is NULL except for its ID, both common delimiters inside a
    // name, and the smallest negative step of NUMERIC(15,4).
    db_.Execute(
        {"INSERT INTO SRC VALUES (1, 'Хліб житній', 12345678.9012, '2024-02-29', 'свіжий, \"теплий\"')",
         "INSERT INTO SRC VALUES (2, NULL, NULL, NULL, NULL)",
         "INSERT INTO SRC VALUES (3, 'a;b,c', -0.0001, '1999-12-31', 'line one')"});
  }

  // Binary mode keeps \n and \r\n exactly as the test spells them. The temporary stream closes at
  // the end of the statement, so the text is on disk before a script opens the file.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  Rows Table(const std::string& sql) const { return testsupport::QueryRows(db_.path(), sql); }

  // Runs one qvsc_ImportData call into DST on DEFAULT; R holds its result or the error.
  void Import(const std::string& arguments) {
    // The arguments are pasted into the script as they are, so callers supply their own quotes and
    // NULLs. TRY turns a failure into the text of R, and SUSPEND then yields it as a row, so
    // success and failure are both checked through rows_.
    RunBody("DECLARE VARIABLE DEF VARIANT;",
            "DEF = qvsc_GetDefaultConnection();\n"
            "TRY R = qvsc_ImportData(DEF, " +
                arguments + "); EXCEPT R = qvsc_GetLastError(); END COMMIT; SUSPEND;");
  }
};

TEST_F(ImportData, EveryTypeReadsBackWhatItsExportWrote) {
  const std::string kAll = "SELECT ID, NAME, PRICE, D, NOTE FROM SRC ORDER BY ID";
  const Rows source = Table(kAll);
  struct Case {
    int export_type;
    std::string export_options;
    std::string file;
    int import_type;
    std::string import_options;
  };
  // Export and import number their formats differently: CSV is 2 on the way out and 1 on the way
  // in. FloatFormat=0.0000 keeps four decimals, without which -0.0001 could not survive the trip,
  // and QuoteStrings protects the delimiter inside 'a;b,c'.
  const std::vector<Case> cases = {
      {2, "QuoteStrings;ExportTextBlobs;FloatFormat=0.0000", "a.csv", 1, ""},
      {7, "", "a.dbf", 8, ""},
      {6, "", "a.xml", 15, ""},
      {5, "ExportTextBlobs;FloatFormat=0.0000", "a.html", 14, ""},
  };
  for (const Case& c : cases) {
    rows_.clear();
    db_.Execute({"DELETE FROM DST"});
    // One script exports the dataset and imports the file it has just written. The target is given
    // as 'dst' in lower case, so this also checks that the name finds table DST.
    RunBody("DECLARE VARIABLE DS VARIANT; DECLARE VARIABLE DEF VARIANT;",
            "SELECT ID, NAME, PRICE, D, NOTE FROM SRC ORDER BY ID AS DATASET DS;\n"
            "qvsc_ds_Export(DS, " +
                std::to_string(c.export_type) + ", '" + Path(c.file) + "', '" + c.export_options +
                "');\n"
                "DEF = qvsc_GetDefaultConnection();\n"
                "R = qvsc_ImportData(DEF, 'dst', " +
                std::to_string(c.import_type) + ", '" + Path(c.file) + "', NULL, '" + c.import_options +
                "', '', NULL); COMMIT; SUSPEND;");
    ASSERT_EQ(ErrorTexts(), Rows{}) << c.file << "\n" << Read(c.file);
    EXPECT_EQ(rows_, Rows{"3"}) << c.file;
    // DBF knows no NULL text: an empty text reads back as NULL, as in the source.
    EXPECT_EQ(Table("SELECT ID, NAME, PRICE, D, NOTE FROM DST ORDER BY ID"), source) << c.file << "\n"
                                                                                     << Read(c.file);
  }
}

TEST_F(ImportData, FixedWidthsMappingsAndSeparatorsOfOtherTools) {
  Write("fixed.txt", "  7Олія       12,50\n 11Сіль         ,3 \n");
  // A mapping here is start,length, counted from 1 in characters, not bytes: NAME=4,10 takes
  // "Олія" and six blanks, leaving " 12,50" for PRICE=14,6. Padding is dropped, and ",3" without a
  // leading digit reads as 0.3.
  Import("'DST', 1, '" + Path("fixed.txt") +
         "', NULL, 'FixedWidths; DecimalSeparator=,; RowNames=0', 'ID=1,3; NAME=4,10; PRICE=14,6', NULL");
  EXPECT_EQ(rows_, Rows{"2"});
  EXPECT_EQ(Table("SELECT ID, NAME, PRICE FROM DST ORDER BY ID"), (Rows{"7|Олія|12.5000", "11|Сіль|0.3000"}));

  db_.Execute({"DELETE FROM DST"});
  rows_.clear();
  // A spreadsheet's semicolon file with a comma for decimals and a thousands blank, mapped by name.
  Write("sheet.csv", "Code;Title;Sum\r\n5;Цукор;\"1 234,5\"\r\n6;'Сир';-0,25\r\n");
  // Numeric indexes count from 0 on both sides: source 1 is Title, and target 2 is PRICE. Only
  // double quotes enclose a value, so the apostrophes around 'Сир' stay in the name.
  Import("'DST', 1, '" + Path("sheet.csv") +
         "', NULL, 'CSVDelimiter=SEMICOLON;DecimalSeparator=\",\"', "
         "'ID=Code; \"NAME\"=1; 2=Sum', NULL");
  EXPECT_EQ(rows_, Rows{"2"});
  EXPECT_EQ(Table("SELECT ID, NAME, PRICE FROM DST ORDER BY ID"),
            (Rows{"5|Цукор|1234.5000", "6|'Сир'|-0.2500"}));

  // Times of day with PM, 64-bit and 18-digit numbers stay exact; US dates by the options (without
  // them the program's own d.m.y form is read).
  rows_.clear();
  // The amount and the BIG values sit at the limits of a signed 64-bit integer, where a detour
  // through double would lose digits. 12:05 PM must stay 12, and 1/2/21 must become 2 January 2021
  // at midnight.
  Write("times.csv",
        "1,12/31/2020 11:30:00 PM,12:05:09.250 PM,922337203685477.5807,9223372036854775807\n"
        "2,1/2/21,00:00:01,-0.0001,-9223372036854775808\n");
  RunBody("DECLARE VARIABLE DEF VARIANT;",
          "DEF = qvsc_GetDefaultConnection(); R = qvsc_ImportData(DEF, 'TIMES', 1, '" + Path("times.csv") +
              "', NULL, 'RowNames=0;CommitAfter=0;DateOrder=MDY;DateSeparator=/', NULL, NULL); COMMIT; "
              "SUSPEND;");
  ASSERT_EQ(ErrorTexts(), Rows{});
  EXPECT_EQ(rows_, Rows{"2"});
  EXPECT_EQ(Table("SELECT ID, TS, T, AMOUNT, BIG FROM TIMES ORDER BY ID"),
            (Rows{"1|2020-12-31 23:30:00.0000|12:05:09.2500|922337203685477.5807|9223372036854775807",
                  "2|2021-01-02 00:00:00.0000|00:00:01.0000|-0.0001|-9223372036854775808"}));
}

TEST_F(ImportData, ABadRowStopsTheImportAtItsLineWithTheEarlierRowsCommitted) {
  Write("bad.csv", "ID,NAME\n1,a\n2,b\n\"3\",\"multi\nline\"\n4x,d\n5,e\n");
  Import("'DST', 1, '" + Path("bad.csv") + "', NULL, 'CommitAfter=2', NULL, NULL");
  EXPECT_EQ(rows_, Rows{"(Record #4, line 6): '4x' is not a valid integer value (3 records imported)"});
  EXPECT_EQ(Table("SELECT ID, NAME FROM DST ORDER BY ID"), (Rows{"1|a", "2|b", "3|multi\nline"}));
}

TEST_F(ImportData, RefusesWhatItCannotImport) {
  Write("small.csv", "A,B,C\n1,2,3\n");
  // Several cases name a file 'x' that was not written, yet expect a complaint about another
  // argument, so those checks must come before the file is opened. DST has five fields, indexed 0
  // to 4, which makes 5 the first invalid index.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"'DST', 0, 'x', NULL, '', NULL, NULL", "Unknown import type"},
      {"'', 1, 'x', NULL, '', NULL, NULL", "Target table is not specified"},
      {"'DST', 1, '', NULL, '', NULL, NULL", "Source file is not specified"},
      {"'NOPE', 1, 'x', NULL, '', NULL, NULL", "There is no NOPE table in the destination database."},
      {"'DST', 3, 'x.xls', NULL, '', NULL, NULL",
       "Import type 3 (Excel workbook) cannot be read on this system"},
      {"'DST', 1, '" + Path("small.csv") + "', NULL, '', '5=A', NULL", "Invalid target field name/index: 5"},
      {"'DST', 1, '" + Path("small.csv") + "', NULL, '', 'ID=Z', NULL", "Invalid source field name/index: Z"},
      {"'DST', 1, '" + Path("missing.csv") + "', NULL, '', NULL, NULL", "Cannot open file"},
  };
  for (const auto& [arguments, message] : cases) {
    rows_.clear();
    Import(arguments);
    ASSERT_EQ(rows_.size(), 1u) << arguments;
    EXPECT_NE(rows_[0].find(message), std::string::npos) << rows_[0];
  }
  RunBody("",
          "TRY R = qvsc_ImportData(12345, 'DST', 1, 'x', NULL, '', NULL, NULL); EXCEPT "
          "R = qvsc_GetLastError(); END SUSPEND;");
  // rows_ is not cleared before this run, so back() picks the newest row.
  EXPECT_EQ(rows_.back(), "Invalid target connection.");
  EXPECT_EQ(Table("SELECT COUNT(*) FROM DST"), Rows{"0"});
}

TEST(ImportFormatsTest, DatesAndTimesFollowTheFormats) {
  // The default-constructed formats must mean month/day/year with a slash, as the expectations
  // below rely on it.
  ImportFormats mdy;
  ImportFormats dmy;
  dmy.date_order = DateOrder::kDMY;
  dmy.date_separator = '.';
  ImportFormats ymd;
  ymd.date_order = DateOrder::kYMD;
  ymd.date_separator = '-';
  struct Case {
    const char* text;
    const ImportFormats* formats;
    std::optional<fb::Date> date;
  };
  // Impossible dates are rejected, not adjusted: 13/1/2024 is not retried as day first, and 2/30
  // does not roll into March. A missing year also fails, while a two-digit 20 becomes 2020.
  const std::vector<Case> dates = {
      {"12/31/2020 11:30:00 PM", &mdy, fb::Date{2020, 12, 31}},
      {" Dec/31/20", &mdy, fb::Date{2020, 12, 31}},
      {"31.12.2020", &dmy, fb::Date{2020, 12, 31}},
      {"2024-02-29", &ymd, fb::Date{2024, 2, 29}},
      {"2024-02-29", &mdy, fb::Date{2024, 2, 29}},  // ISO is read whatever the order
      {"2/30/2024", &mdy, std::nullopt},
      {"13/1/2024", &mdy, std::nullopt},
      {"12/31", &mdy, std::nullopt},
      {"1/1/3001", &mdy, std::nullopt},
  };
  for (const Case& c : dates) {
    EXPECT_EQ(ParseDatePart(c.text, *c.formats), c.date) << c.text;
  }
  // The last field of Time holds hundredths, so ".5" gives 50. On the 12-hour clock 12 PM stays 12
  // and 12 am becomes 0, with the marker accepted in either case.
  const std::vector<std::pair<const char*, std::optional<fb::Time>>> times = {
      {"11:30:00 PM", fb::Time{23, 30, 0, 0}},
      {"12:00:00 PM", fb::Time{12, 0, 0, 0}},
      {"12:10:00 am", fb::Time{0, 10, 0, 0}},
      {"7:05:09.5", fb::Time{7, 5, 9, 50}},
      {"11:30", std::nullopt},  // without seconds no time
      {"25:00:00", std::nullopt},
      {"10:60:00", std::nullopt},
  };
  for (const auto& [text, time] : times) {
    EXPECT_EQ(ParseTimeOfDay(text, mdy), time) << text;
  }
  EXPECT_EQ(ParseDateTimeText("12/31/2020 11:30:00 PM", mdy),
            (fb::Timestamp{fb::Date{2020, 12, 31}, fb::Time{23, 30, 0, 0}}));
  // A date without a time is valid here and means midnight.
  EXPECT_EQ(ParseDateTimeText("12/31/2020", mdy), (fb::Timestamp{fb::Date{2020, 12, 31}, fb::Time{}}));
}

}  // namespace
}  // namespace qvs
