/*
 * Checks that a prepared report survives saving and loading, and that it comes out right as
 * laid-out text, spreadsheet XML and cell formats. The first three tests share one sample report,
 * built afresh by each call, so a test may alter its copy freely. They pick items by position and
 * compare exact strings, so a changed order, box or text in the sample shifts expectations in
 * several tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "report/export/cell_formats.h"
#include "report/export/text_layout_export.h"
#include "report/export/xml_spreadsheet_export.h"
#include "report/prepared_io.h"
#include "report/report_value.h"

namespace report {
namespace {

TextItem Text(double left, double top, double width, std::string text, HAlign align = HAlign::kLeft) {
  TextItem item;
  item.left = left;
  item.top = top;
  item.width = width;
  item.height = 5;
  item.text = std::move(text);
  item.align = align;
  return item;
}

// Two pages: a title, a framed row with a right-aligned sum, a picture; then a page with one line.
PreparedReport TwoPages() {
  PreparedReport report;
  report.name = "Звіт «Продажі»";
  PreparedPage first;
  first.items.push_back(Text(10, 10, 100, "Продажі за грудень"));
  first.items.push_back(RectItem{{10, 20, 102, 10}, 0.2, 0x112233, 0xEEEEEE});
  first.items.push_back(Text(12.54, 22, 50, "Кава <зернова> & чай"));
  TextItem sum = Text(60, 22, 50.8, "1 234,50", HAlign::kRight);
  sum.font = Font{"DejaVu Serif", 12, true, false, true};
  // The typed number differs from the printed 1 234,50, which lets the spreadsheet test tell which
  // of the two was exported.
  sum.typed = TypedValue{TypedValue::Kind::kNumber, 123456789.5, "#,##0.00"};
  first.items.push_back(sum);
  first.items.push_back(LineItem{10, 40, 112, 40, 0.5, 0});
  // The explicit length of 6 keeps the zero byte and what follows it; without it the string would
  // stop after PNG.
  first.items.push_back(ImageItem{{150, 10, 20, 10}, std::string("\x89PNG\0\x01", 6), false});
  PreparedPage second;
  second.width = 148;
  second.height = 210;
  second.items.push_back(Text(10, 10, 60, "Разом", HAlign::kCenter));
  std::get<TextItem>(second.items.back()).role = BandRole::kPageFooter;
  report.pages = {first, second};
  return report;
}

TEST(PreparedReportBytes, LoadGivesBackWhatWasSavedAndNothingElseLoads) {
  const std::string bytes = SavePreparedReport(TwoPages());
  const PreparedReport loaded = LoadPreparedReport(bytes);
  EXPECT_EQ(loaded.name, "Звіт «Продажі»");
  ASSERT_EQ(loaded.pages.size(), 2u);
  EXPECT_EQ(loaded.pages[1].width, 148);
  const auto& sum = std::get<TextItem>(loaded.pages[0].items[3]);
  EXPECT_EQ(sum.text, "1 234,50");
  EXPECT_EQ(sum.font, (Font{"DejaVu Serif", 12, true, false, true}));
  EXPECT_EQ(sum.align, HAlign::kRight);
  EXPECT_EQ(sum.typed, (TypedValue{TypedValue::Kind::kNumber, 123456789.5, "#,##0.00"}));
  EXPECT_EQ(std::get<TextItem>(loaded.pages[1].items[0]).role, BandRole::kPageFooter);
  EXPECT_EQ(std::get<RectItem>(loaded.pages[0].items[1]).fill, 0xEEEEEEu);
  EXPECT_EQ(std::get<ImageItem>(loaded.pages[0].items[5]).data, std::string("\x89PNG\0\x01", 6));
  // Saving again must give identical bytes, which also covers the fields not compared one by one
  // above.
  EXPECT_EQ(SavePreparedReport(loaded), bytes);

  // Every cut of the bytes, and bytes after the end, are refused.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    EXPECT_THROW(LoadPreparedReport(bytes.substr(0, size)), ReportError) << size;
  }
  EXPECT_THROW(LoadPreparedReport(bytes + "x"), ReportError);
  // A count larger than the data, a position far off the paper, a text with no font size.
  std::string forged = bytes;
  // The name counts in bytes, not letters: in UTF-8 it takes 27, so the changed index is 12 + 4 +
  // 27 = 43. A change to what is saved before the page count moves this index.
  forged[12 + 4 + loaded.name.size()] = '\xFF';  // the first byte of the page count
  EXPECT_THROW(LoadPreparedReport(forged), ReportError);
  PreparedReport far = TwoPages();
  std::get<TextItem>(far.pages[1].items[0]).top = 1e9;
  EXPECT_THROW(LoadPreparedReport(SavePreparedReport(far)), ReportError);
  PreparedReport no_size = TwoPages();
  std::get<TextItem>(no_size.pages[1].items[0]).font.size = 0;
  EXPECT_THROW(LoadPreparedReport(SavePreparedReport(no_size)), ReportError);
}

TEST(TextLayout, TextsStandWhereTheyWerePrintedWithFramesAndPageBreaksOnRequest) {
  const PreparedReport report = TwoPages();
  TextLayoutSettings utf8;
  utf8.code_page = "UTF-8";
  // The sum ends where its box ends; the centred word stands around its box's middle.
  EXPECT_EQ(TextLayout(report, utf8),
            "    Продажі за грудень\r\n"
            "     Кава <зернова> & чай           1 234,50\r\n"
            "\f              Разом\r\n");

  TextLayoutSettings framed = utf8;
  framed.frames = true;
  framed.empty_lines = true;
  framed.page_breaks = false;
  // The frame's sides land on columns 4 and 44, just outside the texts, so switching frames on
  // moves no text sideways. With page breaks off, the second page follows without a form feed.
  EXPECT_EQ(TextLayout(report, framed),
            "\r\n\r\n"
            "    Продажі за грудень\r\n"
            "\r\n"
            "    +---------------------------------------+\r\n"
            "    |Кава <зернова> & чай           1 234,50|\r\n"
            "    |                                       |\r\n"
            "    +---------------------------------------+\r\n"
            "\r\n"
            "    -----------------------------------------\r\n"
            "\r\n\r\n"
            "              Разом\r\n");

  // CP1251 by default; the OEM code page on request.
  EXPECT_EQ(TextLayout(report).substr(4, 7), "\xCF\xF0\xEE\xE4\xE0\xE6\xB3");
  TextLayoutSettings oem;
  oem.code_page = "CP866//TRANSLIT";
  // CP866 has no Ukrainian і, so transliteration puts a Latin i in its place; the other six
  // letters have codes of their own.
  EXPECT_EQ(TextLayout(report, oem).substr(4, 7), "\x8F\xE0\xAE\xA4\xA0\xA6i");
}

TEST(XmlSpreadsheet, CellsStylesAndPageBreaks) {
  const std::string xml = XmlSpreadsheetDocument(TwoPages(), {true, true});
  EXPECT_NE(xml.find("<Data ss:Type=\"String\">Кава &lt;зернова&gt; &amp; чай</Data>"), std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<Style ss:ID=\"s2\"><Font ss:Bold=\"1\" ss:Underline=\"Single\"/>"
                     "<Alignment ss:Horizontal=\"Right\"/><NumberFormat ss:Format=\"#,##0.00\"/></Style>"),
            std::string::npos)
      << xml;
  // The sum is a number in the report's own format, not its printed text.
  EXPECT_NE(xml.find("<Data ss:Type=\"Number\">123456789.5</Data>"), std::string::npos) << xml;
  // The first page fills two spreadsheet rows, the title and the framed row, so the break stands
  // after row 2.
  EXPECT_NE(xml.find("<RowBreaks><RowBreak><Row>2</Row></RowBreak></RowBreaks>"), std::string::npos) << xml;
  const std::string plain = XmlSpreadsheetDocument(TwoPages(), {false, false});
  EXPECT_EQ(plain.find("ss:Bold"), std::string::npos);
  // Equal first and last positions mean that no second cell refers to a style.
  EXPECT_EQ(plain.find("ss:StyleID"), plain.rfind("ss:StyleID"))
      << "only the number keeps a style, its format";
  EXPECT_NE(plain.find("<NumberFormat ss:Format=\"#,##0.00\"/>"), std::string::npos);
  EXPECT_EQ(plain.find("RowBreak"), std::string::npos);
}

// Numbers and dates keep the report's own format in a spreadsheet: Delphi's pictures as Excel codes and
// OpenDocument data styles.
TEST(SpreadsheetCellFormats, TheReportsPicturesBecomeTheSpreadsheetsFormats) {
  using Kind = TypedValue::Kind;
  struct Case {
    TypedValue typed;
    const char* excel;
    const char* odf;
  };
  // Delphi writes minutes as nn, Excel as mm, and the separators become quoted literals. With an
  // empty pattern the value decides: 45352 is a whole day and gets a date only, while 45352.5 also
  // gets a time. A null odf skips the OpenDocument check.
  const Case cases[] = {
      {{Kind::kNumber, 1, "#,##0.00"},
       "#,##0.00",
       "<number:number number:decimal-places=\"2\" number:min-decimal-places=\"2\" "
       "number:min-integer-digits=\"1\" number:grouping=\"true\"/>"},
      {{Kind::kNumber, 1, "0.###"},
       "0.###",
       "<number:number number:decimal-places=\"3\" number:min-decimal-places=\"0\" "
       "number:min-integer-digits=\"1\"/>"},
      {{Kind::kNumber, 1, ""}, "General", "<number:number/>"},
      {{Kind::kDate, 45352, "dd.mm.yyyy hh:nn"},
       "dd\".\"mm\".\"yyyy\" \"hh\":\"mm",
       "<number:day number:style=\"long\"/><number:text>.</number:text><number:month number:style=\"long\"/>"
       "<number:text>.</number:text><number:year number:style=\"long\"/><number:text> </number:text>"
       "<number:hours number:style=\"long\"/><number:text>:</number:text><number:minutes "
       "number:style=\"long\"/>"},
      {{Kind::kDate, 45352, ""}, "dd\".\"mm\".\"yyyy", nullptr},
      {{Kind::kDate, 45352.5, ""}, "dd\".\"mm\".\"yyyy\" \"hh\":\"mm\":\"ss", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.pattern);
    EXPECT_EQ(ExcelFormat(c.typed), c.excel);
    if (c.odf != nullptr) {
      EXPECT_NE(OdfDataStyle(c.typed, "N1").find(c.odf), std::string::npos) << OdfDataStyle(c.typed, "N1");
    }
  }
  // Day 45352 is 1 March 2024, and .75 of a day is 18 hours. A day number too large for a date
  // gives an empty string.
  EXPECT_EQ(IsoDateTime(45352.75), "2024-03-01T18:00:00");
  EXPECT_EQ(IsoDateTime(1e9), "");
  // All digits must survive: the six significant digits that streams print by default would give
  // 1.05079e+06.
  EXPECT_EQ(NumberText(1050790.62), "1050790.62");
  EXPECT_EQ(NumberText(-0.5), "-0.5");
}

}  // namespace
}  // namespace report
