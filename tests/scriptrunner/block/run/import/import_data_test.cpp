/*
 * Tests qvsc_ImportData by writing source files, importing them into Firebird tables and reading
 * the tables back as text. Some files come from the program's own export, some are literal text,
 * and the binary ones are built by outside tools, by pxlib or by the byte-level helpers below.
 * Import runs one call and leaves either the row count or the error message in rows_, while Table
 * fetches what was stored. The refusal tests check the message and that nothing went in; the last
 * test calls the date and time parsers directly, without a database.
 */
#include <gtest/gtest.h>
// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "block_db_fixture.h"
#include "net/archive_pack.h"
#include "scriptrunner/block/run/import/import_formats.h"

namespace qvs {
namespace {

using namespace std::string_literals;

class ImportData : public BlockOnDatabase {
 protected:
  void SetUp() override {
    BlockOnDatabase::SetUp();
    // SRC and DST have the same columns, so their contents can be compared directly after a round
    // trip. TIMES has the types that need exact 64-bit numbers and times of day.
    db_.Execute(
        {"CREATE TABLE SRC (ID INTEGER, NAME VARCHAR(30), PRICE NUMERIC(15,4), D DATE, "
         "NOTE BLOB SUB_TYPE TEXT)",
         "CREATE TABLE DST (ID INTEGER, NAME VARCHAR(30), PRICE NUMERIC(15,4), D DATE, "
         "NOTE BLOB SUB_TYPE TEXT)",
         "CREATE TABLE TIMES (ID INTEGER, TS TIMESTAMP, T TIME, AMOUNT NUMERIC(18,4), BIG BIGINT)"});
    // The rows carry what tends to break a format: Cyrillic, embedded quotes, both common
    // delimiters, a whole row of NULLs and the smallest step of NUMERIC(15,4).
    db_.Execute(
        {"INSERT INTO SRC VALUES (1, 'Хліб житній', 12345678.9012, '2024-02-29', 'свіжий, \"теплий\"')",
         "INSERT INTO SRC VALUES (2, NULL, NULL, NULL, NULL)",
         "INSERT INTO SRC VALUES (3, 'a;b,c', -0.0001, '1999-12-31', 'line one')"});
  }

  void Write(const std::string& name, const std::string& text) {
    // Binary mode keeps the line ends as the test wrote them, LF or CR LF.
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
    // The arguments follow the connection in this order: target table, import type, file, source
    // table, options, column mappings, and a last one that is NULL throughout these tests. COMMIT
    // stands behind the TRY, so it also runs after an error and makes the rows inserted before it
    // visible to Table.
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
  // For CSV and HTML the options keep four decimals and write out the text BLOB; without them the
  // values could not match SRC. The import and export type numbers are separate lists: CSV is 2 on
  // the way out and 1 on the way in.
  const std::vector<Case> cases = {
      {2, "QuoteStrings;ExportTextBlobs;FloatFormat=0.0000", "a.csv", 1, ""},
      {7, "", "a.dbf", 8, ""},
      {6, "", "a.xml", 15, ""},
      {5, "ExportTextBlobs;FloatFormat=0.0000", "a.html", 14, ""},
      {10, "", "a.xlsx", 3, ""},
      {0, "", "a.xls", 3, ""},
      {11, "", "b.xls", 3, ""},  // a type without a name of its own writes a workbook too
  };
  for (const Case& c : cases) {
    rows_.clear();
    // DST is emptied before each format, so a row left by the previous one cannot pass for a good
    // result.
    db_.Execute({"DELETE FROM DST"});
    // Export and import run in one block, so the file has to be complete when qvsc_ds_Export
    // returns. The target is given in lower case and still finds DST.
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
  // Each mapping gives a start column, counted from 1, and a width. In the first line columns 1 to
  // 3 hold "  7", 4 to 13 the name with its padding and 14 to 19 " 12,50". The widths count
  // characters, not bytes, since a Cyrillic letter takes two bytes in UTF-8. A price of ",3" with
  // no leading zero is read as 0.3.
  Write("fixed.txt", "  7Олія       12,50\n 11Сіль         ,3 \n");
  Import("'DST', 1, '" + Path("fixed.txt") +
         "', NULL, 'FixedWidths; DecimalSeparator=,; RowNames=0', 'ID=1,3; NAME=4,10; PRICE=14,6', NULL");
  EXPECT_EQ(rows_, Rows{"2"});
  EXPECT_EQ(Table("SELECT ID, NAME, PRICE FROM DST ORDER BY ID"), (Rows{"7|Олія|12.5000", "11|Сіль|0.3000"}));

  db_.Execute({"DELETE FROM DST"});
  rows_.clear();
  // A spreadsheet's semicolon file with a comma for decimals and a thousands blank, mapped by name.
  Write("sheet.csv", "Code;Title;Sum\r\n5;Цукор;\"1 234,5\"\r\n6;'Сир';-0,25\r\n");
  // Both sides of a mapping accept a name or an index from 0. "NAME"=1 takes the second source
  // column, Title, and 2=Sum fills the third target column, PRICE. The blank in "1 234,5" is
  // dropped as a thousands mark, and the single quotes around 'Сир' remain part of the value
  // because they are not the file's quote character.
  Import("'DST', 1, '" + Path("sheet.csv") +
         "', NULL, 'CSVDelimiter=SEMICOLON;DecimalSeparator=\",\"', "
         "'ID=Code; \"NAME\"=1; 2=Sum', NULL");
  EXPECT_EQ(rows_, Rows{"2"});
  EXPECT_EQ(Table("SELECT ID, NAME, PRICE FROM DST ORDER BY ID"),
            (Rows{"5|Цукор|1234.5000", "6|'Сир'|-0.2500"}));

  // Times of day with PM, 64-bit and 18-digit numbers stay exact; US dates by the options (without
  // them the program's own d.m.y form is read).
  rows_.clear();
  // The amount is the largest 64-bit integer at scale 4, and the last column holds both ends of
  // the BIGINT range. A detour through double would lose their final digits. The two-digit year 21
  // is read as 2021, and a date without a time becomes midnight.
  Write("times.csv",
        "1,12/31/2020 11:30:00 PM,12:05:09.250 PM,922337203685477.5807,9223372036854775807\n"
        "2,1/2/21,00:00:01,-0.0001,-9223372036854775808\n");
  RunBody("DECLARE VARIABLE DEF VARIANT;",
          "DEF = qvsc_GetDefaultConnection(); R = qvsc_ImportData(DEF, 'TIMES', 1, '" + Path("times.csv") +
              "', NULL, 'RowNames=0;CommitAfter=0;DateOrder=MDY;DateSeparator=/', NULL, NULL); COMMIT; "
              "SUSPEND;");
  ASSERT_EQ(ErrorTexts(), Rows{});
  EXPECT_EQ(rows_, Rows{"2"});
  // 12:05:09 PM stays at hour 12, while 11:30 PM becomes 23:30.
  EXPECT_EQ(Table("SELECT ID, TS, T, AMOUNT, BIG FROM TIMES ORDER BY ID"),
            (Rows{"1|2020-12-31 23:30:00.0000|12:05:09.2500|922337203685477.5807|9223372036854775807",
                  "2|2021-01-02 00:00:00.0000|00:00:01.0000|-0.0001|-9223372036854775808"}));
}

// A Calc document as the office suite writes it: a second sheet picked, repeated rows and cells,
// kept spaces, typed values and the sheet's empty rest.
TEST_F(ImportData, CalcDocumentsAreReadFromTheirCells) {
  // This opening of a text cell is shared by the header and several data cells; the pieces after
  // it supply the text and the closing tags.
  const std::string cell_text = R"(<table:table-cell office:value-type="string"><text:p>)";
  // Where a cell has both a typed value and a displayed text, the typed one counts: the price
  // keeps 12345678.9012 although the text shows 12 345 678,90. Two paragraphs are joined by a line
  // break, and the annotation's text stays out. A row repeated twice gives two rows. The empty
  // block of 1048570 repeated rows gives none, so the count is 3.
  Write("content.xml",
        R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2">
<office:body><office:spreadsheet>
<table:table table:name="Other"><table:table-row><table:table-cell office:value-type="float" office:value="99"/></table:table-row></table:table>
<table:table table:name="Goods">
<table:table-header-rows><table:table-row>)" +
            cell_text + "ID</text:p></table:table-cell>" + cell_text + "NAME</text:p></table:table-cell>" +
            cell_text + "PRICE</text:p></table:table-cell>" + cell_text + "D</text:p></table:table-cell>" +
            cell_text + R"(NOTE</text:p></table:table-cell>
</table:table-row></table:table-header-rows>
<table:table-row><table:table-cell office:value-type="float" office:value="1"/>)" +
            cell_text + R"(Хліб<text:s text:c="2"/>житній</text:p></table:table-cell>
<table:table-cell office:value-type="currency" office:currency="UAH" office:value="12345678.9012"><text:p>12 345 678,90 ₴</text:p></table:table-cell>
<table:table-cell office:value-type="date" office:date-value="2024-02-29"><text:p>29.02.24</text:p></table:table-cell>
<table:table-cell office:value-type="string"><text:p>line one</text:p><text:p>line two</text:p><office:annotation><text:p>a note</text:p></office:annotation></table:table-cell></table:table-row>
<table:table-row table:number-rows-repeated="2"><table:table-cell office:value-type="float" office:value="7"/><table:table-cell table:number-columns-repeated="3"/>)" +
            cell_text + R"(same</text:p></table:table-cell></table:table-row>
<table:table-row table:number-rows-repeated="1048570"><table:table-cell table:number-columns-repeated="1024"/></table:table-row>
</table:table>
</office:spreadsheet></office:body></office:document-content>)");
  net::ArchiveOptions pack;
  // Storing no directories puts the entry into the archive as plain content.xml, without the
  // temporary folder's path.
  pack.stored_dirs = net::StoredDirs::kNone;
  net::PackFiles(net::ArchiveType::kZip, Path("goods.ods"), Path("content.xml"), "", pack, {});
  // Sheets are counted from 0, so Sheet=1 is "Goods" and the 99 in "Other" must not appear.
  Import("'DST', 6, '" + Path("goods.ods") + "', NULL, 'Sheet=1', NULL, NULL");
  EXPECT_EQ(rows_, Rows{"3"});
  EXPECT_EQ(Table("SELECT ID, NAME, PRICE, D, NOTE FROM DST ORDER BY ID"),
            (Rows{"1|Хліб  житній|12345678.9012|2024-02-29|line one\nline two", "7|<null>|<null>|<null>|same",
                  "7|<null>|<null>|<null>|same"}));
}

// A binary workbook as xlwt writes it: a shared string table long enough to go on in CONTINUE
// records (Cyrillic, 16 bits a character), numbers of both kinds, a date format, a Boolean and
// texts with line breaks.
TEST_F(ImportData, BinaryExcelWorkbooksAreReadFromTheirCells) {
  // The 300 texts are distinct and have 39 to 41 characters each, about 24,000 bytes at 16 bits a
  // character. A BIFF8 record holds at most 8224 bytes, so the string table has to be split. The
  // text carries its own index, which lets the check below rebuild it from ID - 100.
  Write("make_xls.py", R"(import sys, datetime, xlwt
book = xlwt.Workbook(encoding='utf-8')
book.add_sheet('Other').write(0, 0, 99)
sheet = book.add_sheet('Goods')
for column, name in enumerate(['ID', 'NAME', 'PRICE', 'D', 'NOTE']):
    sheet.write(0, column, name)
day = xlwt.easyxf(num_format_str='DD.MM.YYYY')
sheet.write(1, 0, 1)
sheet.write(1, 1, 'Хліб житній')
sheet.write(1, 2, 12345678.9012)
sheet.write(1, 3, datetime.date(2024, 2, 29), day)
sheet.write(1, 4, 'line one\nline two')
sheet.write(2, 0, 7.0)
sheet.write(2, 4, True)
for i in range(300):
    sheet.write(3 + i, 0, 100 + i)
    sheet.write(3 + i, 4, 'Довгий рядок номер %d для таблиці рядків' % i)
book.save(sys.argv[1])
)");
  // This needs the system's Python with the xlwt module; without a workbook the rest of the test
  // has nothing to read, so a failure ends it here.
  ASSERT_EQ(
      std::system(("/usr/bin/python3 '" + Path("make_xls.py") + "' '" + Path("goods.xls") + "'").c_str()), 0);
  Import("'DST', 3, '" + Path("goods.xls") + "', NULL, 'Sheet=1', NULL, NULL");
  // Two hand-made rows and 300 generated ones; the header row is not counted.
  EXPECT_EQ(rows_, Rows{"302"});
  EXPECT_EQ(
      Table("SELECT ID, NAME, PRICE, D, NOTE FROM DST WHERE ID < 100 ORDER BY ID"),
      (Rows{"1|Хліб житній|12345678.9012|2024-02-29|line one\nline two", "7|<null>|<null>|<null>|TRUE"}));
  // Counting matches inside the database compares all 300 texts at once: a piece lost or misread
  // where one record continues in the next would lower the number.
  EXPECT_EQ(Table("SELECT COUNT(*) FROM DST WHERE ID >= 100 AND "
                  "NOTE = 'Довгий рядок номер ' || (ID - 100) || ' для таблиці рядків'"),
            Rows{"300"});

  // The same workbook as Excel 5.0/95 keeps it (BIFF5, texts in a code page), written by gnumeric.
  ASSERT_EQ(std::system(("ssconvert -T Gnumeric_Excel:excel_biff7 '" + Path("goods.xls") + "' '" +
                         Path("goods95.xls") + "' 2>/dev/null")
                            .c_str()),
            0);
  db_.Execute({"DELETE FROM DST"});
  rows_.clear();
  Import("'DST', 3, '" + Path("goods95.xls") + "', NULL, 'Sheet=1', NULL, NULL");
  EXPECT_EQ(rows_, Rows{"302"});
  EXPECT_EQ(
      Table("SELECT ID, NAME, PRICE, D, NOTE FROM DST WHERE ID < 100 ORDER BY ID"),
      (Rows{"1|Хліб житній|12345678.9012|2024-02-29|line one\nline two", "7|<null>|<null>|<null>|TRUE"}));
  EXPECT_EQ(Table("SELECT COUNT(*) FROM DST WHERE ID >= 100 AND "
                  "NOTE = 'Довгий рядок номер ' || (ID - 100) || ' для таблиці рядків'"),
            Rows{"300"});
  rows_.clear();
  // The first 3000 bytes end inside the file. Either message is accepted, since it depends on
  // which structure the reader misses first.
  Write("cut.xls", Read("goods.xls").substr(0, 3000));
  Import("'DST', 3, '" + Path("cut.xls") + "', NULL, '', NULL, NULL");
  ASSERT_EQ(rows_.size(), 1u);
  EXPECT_TRUE(rows_[0].starts_with("Not an Excel workbook") ||
              rows_[0].starts_with("The workbook is damaged"))
      << rows_[0];
}

// Events and to-dos of vCalendar 1.0 (quoted-printable, a character set) and iCalendar (folded
// lines, escapes, an alarm inside); a bad date stops the import at its event's line.
// A worksheet record: its type, its length and its data, little-endian.
std::string WorksheetRecord(std::uint16_t type, const std::string& data) {
  // Both header words are 16 bits with the low byte first. An end record without data, for
  // instance, is its type followed by two zero bytes, four bytes in total. The data must stay
  // below 65536 bytes for the length to fit.
  std::string record;
  for (const std::uint16_t word : {type, static_cast<std::uint16_t>(data.size())}) {
    record += static_cast<char>(word & 0xFF);
    record += static_cast<char>(word >> 8);
  }
  return record + data;
}

std::string WorksheetCell(std::uint16_t type, unsigned char format, int column, int row,
                          const std::string& value) {
  // The five bytes before the value are the format, then column and row as 16-bit numbers whose
  // high bytes are fixed at zero. Both count from 0 and must stay below 256 here.
  const std::string head{static_cast<char>(format), static_cast<char>(column), 0, static_cast<char>(row), 0};
  return WorksheetRecord(type, head + value);
}

std::string DoubleBytes(double value) {
  // The bytes are copied in the host's order, which matches the worksheet's on a little-endian
  // machine.
  std::string bytes(8, '\0');
  std::memcpy(bytes.data(), &value, 8);
  return bytes;
}

// Lotus writes its cells column by column; a date is a number with a date format, a label keeps
// its alignment mark and its code page.
TEST_F(ImportData, LotusAndQuattroWorksheetsAreReadRowByRow) {
  constexpr unsigned char kFixed2 = 0x02;
  constexpr unsigned char kDayMonthYear = 0x72;
  // The s suffix matters: it keeps the zero bytes inside the literals, which conversion from a
  // plain C string would cut off. Record type 0x0F carries a label, 0x0D a two-byte integer, 0x0E
  // a double and 0x10 a double followed by two more bytes. The last data row has no cells for
  // PRICE and D, so they must be read as NULL.
  const std::string sheet =
      WorksheetRecord(0x00, std::string("\x06\x04", 2)) + WorksheetCell(0x0F, kFixed2, 0, 0, "'ID\0"s) +
      WorksheetCell(0x0D, kFixed2, 0, 1, "\x01\x00"s) +
      WorksheetCell(0x10, kFixed2, 0, 2, DoubleBytes(7) + "\x00\x00"s) +
      WorksheetCell(0x0F, kFixed2, 1, 0, "'NAME\0"s) +
      WorksheetCell(0x0F, kFixed2, 1, 1, "^\xD5\xEB\xB3\xE1\0"s) +
      WorksheetCell(0x0F, kFixed2, 1, 2, "\"right\0"s) + WorksheetCell(0x0F, kFixed2, 2, 0, "'PRICE\0"s) +
      WorksheetCell(0x0E, kFixed2, 2, 1, DoubleBytes(12345678.9012)) +
      WorksheetCell(0x0F, kFixed2, 3, 0, "'D\0"s) +
      WorksheetCell(0x0E, kDayMonthYear, 3, 1, DoubleBytes(45351)) + WorksheetRecord(0x01, "");
  Write("goods.wk1", sheet);
  Write("goods.wq1", sheet);
  // The same bytes serve both import types, so the two must give identical rows.
  for (const auto& [type, file] : {std::pair{4, "goods.wk1"}, std::pair{5, "goods.wq1"}}) {
    rows_.clear();
    db_.Execute({"DELETE FROM DST"});
    Import("'DST', " + std::to_string(type) + ", '" + Path(file) + "', NULL, '', NULL, NULL");
    EXPECT_EQ(rows_, Rows{"2"}) << file;
    // The marks ', ^ and " at the start of the labels are gone, and 45351 in the date format is
    // 2024-02-29.
    EXPECT_EQ(Table("SELECT ID, NAME, PRICE, D FROM DST ORDER BY ID"),
              (Rows{"1|Хліб|12345678.9012|2024-02-29", "7|right|<null>|<null>"}))
        << file;
  }
  rows_.clear();
  // The end record takes 4 bytes and the date cell before it 4 + 5 + 8 = 17. Cutting 20 leaves a
  // single byte of that cell's record, too little even for its header.
  Write("short.wk1", sheet.substr(0, sheet.size() - 20));
  Import("'DST', 4, '" + Path("short.wk1") + "', NULL, '', NULL, NULL");
  EXPECT_EQ(rows_, Rows{"The Lotus worksheet is damaged: " + Path("short.wk1")});
}

// A Paradox table as pxlib writes it, its names in the table's code page; zero bytes are NULL.
TEST_F(ImportData, ParadoxTablesAreReadInTheirCodePage) {
  pxdoc_t* table = PX_new();
  // pxlib frees the field list and its names with the table.
  auto* fields = static_cast<pxfield_t*>(table->malloc(table, 4 * sizeof(pxfield_t), "fields"));
  const std::tuple<const char*, char, int> layout[] = {
      {"ID", pxfLong, 4}, {"NAME", pxfAlpha, 30}, {"PRICE", pxfNumber, 8}, {"D", pxfDate, 4}};
  // The names are duplicated with the table's allocator for the same reason as the list: pxlib
  // releases them with the table.
  for (int i = 0; i < 4; ++i) {
    fields[i] = {PX_strdup(table, std::get<0>(layout[i])), std::get<1>(layout[i]), std::get<2>(layout[i]), 0};
  }
  ASSERT_EQ(PX_create_file(table, fields, 4, Path("goods.db").c_str(), pxfFileTypNonIndexDB), 0);
  // The code page is recorded in the table, which lets the importer decode the raw CP1251 bytes
  // written below.
  PX_set_value(table, "codepage", 1251);
  // The offsets used below are sums of the field lengths: ID at 0, NAME at 4, PRICE at 34 and D at
  // 42. A change to the layout has to be carried into them.
  std::vector<char> record(static_cast<std::size_t>(PX_get_recordsize(table)));
  PX_put_data_long(table, record.data(), 4, 1);
  std::string name = "\xD5\xEB\xB3\xE1";  // "Хліб" in CP1251
  PX_put_data_alpha(table, record.data() + 4, 30, name.data());
  PX_put_data_double(table, record.data() + 34, 8, 12345678.9012);
  // The serial day number is shifted so that 1 January of year 1 becomes day 1, the way Paradox
  // counts its dates.
  PX_put_data_long(table, record.data() + 42, 4, static_cast<int>(PX_GregorianToSdn(2024, 2, 29) - 1721425));
  PX_put_record(table, record.data());
  // The buffer is reused, so it is cleared first; what remains zero after the ID is set is read as
  // NULL.
  std::fill(record.begin(), record.end(), '\0');
  PX_put_data_long(table, record.data(), 4, 2);
  PX_put_record(table, record.data());
  // The table is closed before the import opens the file.
  PX_close(table);
  PX_delete(table);

  Import("'DST', 7, '" + Path("goods.db") + "', NULL, '', NULL, NULL");
  EXPECT_EQ(rows_, Rows{"2"});
  EXPECT_EQ(Table("SELECT ID, NAME, PRICE, D FROM DST ORDER BY ID"),
            (Rows{"1|Хліб|12345678.9012|2024-02-29", "2|<null>|<null>|<null>"}));

  rows_.clear();
  Write("not.db", "not a table");
  Import("'DST', 7, '" + Path("not.db") + "', NULL, '', NULL, NULL");
  ASSERT_EQ(rows_.size(), 1u);
  EXPECT_TRUE(rows_[0].starts_with("Not a Paradox table or damaged: " + Path("not.db"))) << rows_[0];
}

// A Clarion data file laid out as cldump reads it: the header, a descriptor per field, then every
// record behind its status byte and pointer.
struct ClarionField {
  // Offsets count from the first data byte of a record, behind the five bytes of status and
  // pointer. The last two members matter for DECIMAL and stay 0 for the other types.
  std::uint8_t type;  // 1 LONG, 2 REAL, 3 STRING, 5 BYTE, 6 SHORT, 7 GROUP, 8 DECIMAL
  const char* name;
  std::uint16_t offset;
  std::uint16_t length;
  std::uint8_t digits = 0;
  std::uint8_t decimals = 0;
};

// Builds a complete file in memory: header, descriptors, records. The record length is taken from
// the first record, so the list must not be empty and its members must be equally long. The
// attributes word is passed through unchanged, which lets the refusal test mark a file as
// encrypted or as having memos.
std::string ClarionFile(const std::vector<ClarionField>& fields, const std::vector<std::string>& records,
                        std::uint16_t attributes = 0) {
  std::string out;
  // Appends the low bytes of a value, lowest first. Once the value is used up it adds zeros, so
  // put(0, n) also serves as padding.
  const auto put = [&out](std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i, value >>= 8) {
      out += static_cast<char>(value & 0xFF);
    }
  };
  // A record counts as deleted when bit 0x10 of its status byte is set. The header total still
  // includes it.
  const std::size_t deleted =
      std::count_if(records.begin(), records.end(), [](const std::string& r) { return (r[0] & 0x10) != 0; });
  put(0x3343, 2);
  put(attributes, 2);
  put(0, 1);               // keys
  put(records.size(), 4);  // records, the deleted ones included
  put(deleted, 4);         // deleted records
  put(fields.size(), 2);   // fields
  put(0, 2);               // pictures
  put(0, 2);               // arrays
  put(records.front().size(), 2);
  // The fixed header takes 85 bytes and a descriptor 27, so with seven fields the records begin at
  // 85 + 189 = 274. A field added to either part must be added to this sum as well.
  put(85 + 27 * fields.size(), 4);  // where the records begin
  put(records.size(), 4);           // logical end
  put(1, 4);                        // logical beginning
  put(0, 4);                        // first free record
  out += "GOODS       ";
  out += std::string(12, '\0');  // no memo file
  out += "GDSGDS";
  put(0, 2 + 2 + 4 + 4 + 4 + 2);  // memo length and width, reserved, change time and date, reserved
  for (const ClarionField& field : fields) {
    put(field.type, 1);
    std::string name = field.name;
    // Names occupy 16 bytes: shorter ones are padded with blanks and longer ones cut.
    name.resize(16, ' ');
    out += name;
    put(field.offset, 2);
    put(field.length, 2);
    put(field.digits, 1);
    put(field.decimals, 1);
    put(0, 2 + 2);  // array and picture numbers
  }
  for (const std::string& record : records) {
    out += record;
  }
  return out;
}

// Writes the low bytes first and drops what does not fit. Negative numbers are cast to the
// unsigned type of their width beforehand, so -5 as a LONG becomes FB FF FF FF.
std::string LittleBytes(std::uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i, value >>= 8) {
    out += static_cast<char>(value & 0xFF);
  }
  return out;
}

// Status byte, pointer, then ID LONG, NAME STRING(20) in CP1251, PRICE DECIMAL(15,4) with its sign
// nibble, RATE REAL, QTY SHORT, FLAG BYTE.
std::string GoodsRecord(std::uint8_t status, std::int32_t id, const std::string& name,
                        const std::string& price, double rate, std::int16_t quantity, std::uint8_t flag) {
  // The parts add up to 5 + 4 + 20 + 8 + 8 + 2 + 1 = 48 bytes and must agree with the offsets and
  // lengths in the test's field list.
  std::string record =
      LittleBytes(status, 1) + LittleBytes(0, 4) + LittleBytes(static_cast<std::uint32_t>(id), 4);
  // The name may have 20 bytes at most; the subtraction is unsigned and would wrap for a longer
  // one.
  record += name + std::string(20 - name.size(), ' ');
  const bool negative = price[0] == '-';
  std::string digits;
  // The point is dropped, so the text has to spell out its four decimals: "12345678.9012" gives
  // 123456789012, padded on the left to 15 digits.
  for (char c : price) {
    if (c >= '0' && c <= '9') {
      digits += c;
    }
  }
  digits = std::string(15 - digits.size(), '0') + digits;
  // Sixteen half-bytes hold the sign and 15 digits, the higher half first. 12345678.9012 becomes
  // 00 00 12 34 56 78 90 12, and -0.0001 becomes F0, six zero bytes and 01.
  std::string packed(8, '\0');
  for (std::size_t nibble = 0; nibble < 16; ++nibble) {
    const int value = nibble == 0 ? (negative ? 0xF : 0) : digits[nibble - 1] - '0';
    packed[nibble / 2] = static_cast<char>(packed[nibble / 2] | (nibble % 2 == 0 ? value << 4 : value));
  }
  record += packed;
  // Going through an integer writes the double with its low byte first, independent of the host's
  // byte order.
  std::uint64_t bits = 0;
  std::memcpy(&bits, &rate, sizeof bits);
  record +=
      LittleBytes(bits, 8) + LittleBytes(static_cast<std::uint16_t>(quantity), 2) + LittleBytes(flag, 1);
  return record;
}

// The file is first read by cldump, a reader of its own: it must see the fields and rows written.
// The import then takes every value exactly, also those cldump shows otherwise (a negative LONG,
// SHORT or DECIMAL; a REAL past six decimals); deleted records stay out.
TEST_F(ImportData, ClarionTablesAreReadValueForValue) {
  db_.Execute(
      {"CREATE TABLE CLARION (ID INTEGER, NAME VARCHAR(30), PRICE NUMERIC(15,4), "
       "RATE DOUBLE PRECISION, QTY SMALLINT, FLAG SMALLINT)"});
  // LABEL is a group lying over the same 20 bytes as NAME. It must not produce a column of its
  // own, or the values after it would shift by one.
  const std::vector<ClarionField> fields = {
      {1, "GDS:ID", 0, 4},    {7, "GDS:LABEL", 4, 20}, {3, "GDS:NAME", 4, 20}, {8, "GDS:PRICE", 24, 8, 15, 4},
      {2, "GDS:RATE", 32, 8}, {6, "GDS:QTY", 40, 2},   {5, "GDS:FLAG", 42, 1}};
  const std::string bread = "\xD5\xEB\xB3\xE1 \xE6\xE8\xF2\xED\xB3\xE9";  // "Хліб житній" in CP1251
  // The middle record is marked deleted and must not be imported. The third has delimiters and
  // quotes in its name, negative numbers, a rate that is an exact power of two and the largest
  // BYTE, 255, which must come back unsigned.
  Write("goods.dat",
        ClarionFile(fields, {GoodsRecord(0x01, 1, bread, "12345678.9012", 0.5, 3, 1),
                             GoodsRecord(0x10, 99, "deleted", "1", 0, 0, 0),
                             GoodsRecord(0x02, -5, "a;b,c\"'", "-0.0001", 0.0009765625, -4, 255)}));
  ASSERT_EQ(std::system(("cldump -c -d '" + Path("goods.dat") + "' > '" + Path("cldump.csv") + "'").c_str()),
            0);
  const std::string dumped = Read("cldump.csv");
  // The expected line has six values for seven descriptors, because cldump does not print the
  // group either.
  EXPECT_EQ(dumped.substr(0, dumped.find('\n')), "1;" + bread + ";12345678.9012;0.500000;3;1");
  EXPECT_EQ(std::count(dumped.begin(), dumped.end(), '\n'), 2);

  RunBody("DECLARE VARIABLE DEF VARIANT;",
          "DEF = qvsc_GetDefaultConnection();\n"
          "TRY R = qvsc_ImportData(DEF, 'CLARION', 13, '" +
              Path("goods.dat") +
              "', NULL, '', NULL, NULL); EXCEPT R = qvsc_GetLastError(); END COMMIT; SUSPEND;");
  EXPECT_EQ(rows_, Rows{"2"});
  EXPECT_EQ(Table("SELECT ID, NAME, PRICE, RATE, QTY, FLAG FROM CLARION ORDER BY ID"),
            (Rows{"-5|a;b,c\"'|-0.0001|0.0009765625|-4|255", "1|Хліб житній|12345678.9012|0.5|3|1"}));
}

// What the reader cannot read faithfully is refused by name before any row goes in.
TEST_F(ImportData, ClarionTablesItCannotReadAreRefused) {
  const std::vector<ClarionField> fields = {{1, "GDS:ID", 0, 4}};
  // A record of nine bytes: status, pointer and one LONG.
  const std::string record = LittleBytes(1, 1) + LittleBytes(0, 4) + LittleBytes(7, 4);
  const std::string whole = ClarionFile(fields, {record, record});
  // The cut removes three bytes of the second record. The first is still intact, yet no row may be
  // imported, so the size has to be checked before reading starts.
  Write("cut.dat", whole.substr(0, whole.size() - 3));
  Write("memo.dat", ClarionFile(fields, {record}, 0x0008));
  Write("secret.dat", ClarionFile(fields, {record}, 0x0004));
  // The descriptor claims eight bytes where the record has four bytes of data, so the field would
  // run past the record's end.
  Write("wide.dat", ClarionFile({{1, "GDS:ID", 0, 8}}, {record}));
  Write("other.dat", "not a table");
  const std::pair<const char*, const char*> cases[] = {
      {"cut.dat", "is cut short or damaged"},
      {"memo.dat", "has memo entries, which cannot be read here"},
      {"secret.dat", "is encrypted"},
      {"wide.dat", "is cut short or damaged"},
      {"other.dat", "Not a Clarion data file: "},
  };
  for (const auto& [name, message] : cases) {
    rows_.clear();
    Import("'DST', 13, '" + Path(name) + "', NULL, '', NULL, NULL");
    ASSERT_EQ(rows_.size(), 1u) << name;
    EXPECT_NE(rows_[0].find(message), std::string::npos) << rows_[0];
  }
  EXPECT_EQ(Table("SELECT COUNT(*) FROM DST"), Rows{"0"});
}

TEST_F(ImportData, CalendarEventsBecomeRows) {
  db_.Execute(
      {"CREATE TABLE EVENTS (KIND VARCHAR(10), UID VARCHAR(40), SUMMARY VARCHAR(100), "
       "DESCRIPTION BLOB SUB_TYPE TEXT, START_AT TIMESTAMP, END_AT TIMESTAMP, DUE_ON DATE, PRIORITY "
       "INTEGER)"});
  // The left names are columns of EVENTS and the right ones the fields the calendar reader offers;
  // one list serves events and to-dos, and what an entry lacks becomes NULL.
  const std::string mappings =
      "'KIND=Kind; UID=UID; SUMMARY=Summary; DESCRIPTION=Description; START_AT=Start; END_AT=End; "
      "DUE_ON=Due; PRIORITY=Priority'";
  // The quoted-printable summary breaks off with = at the line end and continues on the next line.
  // The alarm has its own DESCRIPTION, which must not reach the event, so that column stays NULL.
  // In the to-do a folded line starts with two blanks: the first marks the fold and the second
  // belongs to the text, giving "second line".
  Write(
      "a.vcs",
      "BEGIN:VCALENDAR\r\nVERSION:1.0\r\n"
      "BEGIN:VEVENT\r\nUID:e1\r\nSUMMARY;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=86=D0=BD=\r\n"
      "=D0=B2=D0=B5=D0=BD=D1=82=D0=B0=D1=80\r\nDTSTART:20240229T090000\r\nDTEND:20240229T180000Z\r\n"
      "PRIORITY:2\r\nBEGIN:VALARM\r\nDESCRIPTION:not this\r\nEND:VALARM\r\nEND:VEVENT\r\n"
      "BEGIN:VTODO\r\nUID:t1\r\nSUMMARY:Call the supplier\\, then pay\r\nDESCRIPTION:first line\\nsecond\r\n"
      "  line\r\nDUE;VALUE=DATE:20240301\r\nEND:VTODO\r\n"
      "END:VCALENDAR\r\n");
  RunBody("DECLARE VARIABLE DEF VARIANT;",
          "DEF = qvsc_GetDefaultConnection(); R = qvsc_ImportData(DEF, 'EVENTS', 17, '" + Path("a.vcs") +
              "', NULL, '', " + mappings + ", NULL); COMMIT; SUSPEND;");
  ASSERT_EQ(ErrorTexts(), Rows{});
  EXPECT_EQ(rows_, Rows{"2"});
  // The end time carries a Z and is stored as the written 18:00, without conversion to a local
  // time zone.
  EXPECT_EQ(
      Table("SELECT KIND, UID, SUMMARY, DESCRIPTION, START_AT, END_AT, DUE_ON, PRIORITY FROM EVENTS "
            "ORDER BY UID"),
      (Rows{"EVENT|e1|Інвентар|<null>|2024-02-29 09:00:00.0000|2024-02-29 18:00:00.0000|<null>|2",
            "TODO|t1|Call the supplier, then pay|first line\nsecond line|<null>|<null>|2024-03-01|<null>"}));

  db_.Execute({"DELETE FROM EVENTS"});
  rows_.clear();
  Write("bad.ics",
        "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:ok\nDTSTART:20240101\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:bad\nDTSTART:2024-01-02\nEND:VEVENT\nEND:VCALENDAR\n");
  Import("'EVENTS', 17, '" + Path("bad.ics") + "', NULL, '', " + mappings + ", NULL");
  EXPECT_EQ(rows_, Rows{"(Record #2, line 6): Invalid date 2024-01-02 (1 records imported)"});
  EXPECT_EQ(Table("SELECT UID, START_AT FROM EVENTS"), Rows{"ok|2024-01-01 00:00:00.0000"});
}

TEST_F(ImportData, ABadRowStopsTheImportAtItsLineWithTheEarlierRowsCommitted) {
  Write("bad.csv", "ID,NAME\n1,a\n2,b\n\"3\",\"multi\nline\"\n4x,d\n5,e\n");
  Import("'DST', 1, '" + Path("bad.csv") + "', NULL, 'CommitAfter=2', NULL, NULL");
  EXPECT_EQ(rows_, Rows{"(Record #4, line 6): '4x' is not a valid integer value (3 records imported)"});
  // Row 3 came after the last full batch of two and is kept all the same; row 5 is not reached.
  EXPECT_EQ(Table("SELECT ID, NAME FROM DST ORDER BY ID"), (Rows{"1|a", "2|b", "3|multi\nline"}));
}

TEST_F(ImportData, RefusesWhatItCannotImport) {
  // This valid CSV file doubles as wrong content for the formats below that expect a zip archive,
  // XML, a calendar or an Access database.
  Write("small.csv", "A,B,C\n1,2,3\n");
  Write("old.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
  // Several cases also fix which check comes first: NOPE is reported although the file 'x' does
  // not exist, and type 12 is refused without looking for its file. DST has five columns with
  // indexes 0 to 4, so the target 5 lies just past the end. The source file has columns A, B and
  // C, hence no Z.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"'DST', 0, 'x', NULL, '', NULL, NULL", "Unknown import type"},
      {"'', 1, 'x', NULL, '', NULL, NULL", "Target table is not specified"},
      {"'DST', 1, '', NULL, '', NULL, NULL", "Source file is not specified"},
      {"'NOPE', 1, 'x', NULL, '', NULL, NULL", "There is no NOPE table in the destination database."},
      {"'DST', 3, '" + Path("old.xls") + "', NULL, '', NULL, NULL", "Not an Excel workbook"},
      {"'DST', 2, NULL, NULL, '', NULL, NULL", "needs the clipboard of a program with windows"},
      {"'DST', 12, 'x.dat', NULL, '', NULL, NULL",
       "Import type 12 (DBISAM table) cannot be read on this system"},
      {"'DST', 3, '" + Path("small.csv") + "', NULL, '', NULL, NULL", "Not a well-formed XML spreadsheet"},
      {"'DST', 6, '" + Path("small.csv") + "', NULL, '', NULL, NULL", "Not a zip file or damaged"},
      {"'DST', 17, '" + Path("small.csv") + "', NULL, '', NULL, NULL", "Not a vCalendar file"},
      // No Debian package writes Access databases, so only libmdb's refusals are tried here.
      {"'DST', 9, '" + Path("small.csv") + "', 'GOODS', '', NULL, NULL", "Not an Access database"},
      {"'DST', 9, '" + Path("small.csv") + "', NULL, '', NULL, NULL",
       "The Access table to import is not named"},
      {"'DST', 1, '" + Path("small.csv") + "', NULL, '', '5=A', NULL", "Invalid target field name/index: 5"},
      {"'DST', 1, '" + Path("small.csv") + "', NULL, '', 'ID=Z', NULL", "Invalid source field name/index: Z"},
      {"'DST', 1, '" + Path("missing.csv") + "', NULL, '', NULL, NULL", "Cannot open file"},
  };
  for (const auto& [arguments, message] : cases) {
    // Clearing first makes the single row expected below the answer to this case.
    rows_.clear();
    Import(arguments);
    ASSERT_EQ(rows_.size(), 1u) << arguments;
    EXPECT_NE(rows_[0].find(message), std::string::npos) << rows_[0];
  }
  RunBody("",
          "TRY R = qvsc_ImportData(12345, 'DST', 1, 'x', NULL, '', NULL, NULL); EXCEPT "
          "R = qvsc_GetLastError(); END SUSPEND;");
  // rows_ still holds the row of the last case, so the new answer is at the back.
  EXPECT_EQ(rows_.back(), "Invalid target connection.");
  EXPECT_EQ(Table("SELECT COUNT(*) FROM DST"), Rows{"0"});
}

TEST(ImportFormatsTest, DatesAndTimesFollowTheFormats) {
  // The defaults are month, day, year with a slash, as the first cases show; the other two objects
  // change order and separator.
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
  // The part after the date is ignored, a leading blank and a month name are accepted, and 20
  // means 2020. A day or month outside the calendar, a missing year and the year 3001 give no
  // value.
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
  // The last member of a time counts hundredths, so .5 becomes 50. 12 PM stays at hour 12 and 12
  // am becomes hour 0.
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
  // A text without a time still gives a timestamp, with a default Time.
  EXPECT_EQ(ParseDateTimeText("12/31/2020", mdy), (fb::Timestamp{fb::Date{2020, 12, 31}, fb::Time{}}));
}

}  // namespace
}  // namespace qvs
