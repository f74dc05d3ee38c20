/*
 * Checks the HTML, spreadsheet XML and workbook exports from two sides: ReadBack shows what a
 * parser gets out of the file, and searches in the raw text pin down the exact markup. Most tests
 * export the fixture's table T through a script block. The page-splitting test drives TVHTMLExport
 * on an in-memory table instead, where it sets the writer's fields itself.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "data/mem_table.h"
#include "export_fixture.h"
#include "scriptrunner/export/html_table_export.h"

namespace qvs {
namespace {

using nlohmann::json;

// This and kName2 repeat the NAME values that the fixture inserts for rows 1 and 2, so both places
// must change together.
const char* const kName1 = "Привіт, \"світ\"; a|b";
const char* const kName2 = "<b>two</b> &\r\nlines";
const std::string kNbsp = "\u00A0";  // what a browser makes of "&nbsp"

TEST_F(ExportTest, HtmlPageShowsDataAsTextInAlternatingRows) {
  const std::string path = Export("html", "page.html", "ExportTextBlobs", "ID, NAME, AMOUNT, F, NOTE");
  const json page = ReadBack("html", path);
  EXPECT_EQ(page["charset"], "text/html; charset=utf-8");  // the connection is UTF8
  // F shows the default float format, with two digits on either side of the point: 1.5 becomes
  // 01.50, while AMOUNT keeps its four decimals. NOTE is an empty string in row 2 and NULL in row
  // 3, yet both give the same cell.
  EXPECT_EQ(page["rows"],
            json::array({{"ID", "NAME", "AMOUNT", "F", "NOTE"},
                         {"1", kName1, "12345678901234.5678", "01.50", "line1\r\nline2 / \"q\" \x1F"},
                         {"2", kName2, "-0.0001", "-02.25", kNbsp},
                         {"3", kNbsp, kNbsp, kNbsp, kNbsp}}));
  const std::string text = FileText(path);
  // Markup in the data stays text; an empty cell is "&nbsp" without a semicolon.
  EXPECT_NE(text.find("    <td class=\"TrRows\">&lt;b&gt;two&lt;/b&gt; &amp;\r\nlines</td>\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("    <td class=\"TrOdd\">3</td>\r\n    <td class=\"TrOdd\">&nbsp</td>\r\n"),
            std::string::npos);
  EXPECT_STARTS(
      text,
      "<HTML>\r\n<HEAD>\r\n<META content=\"text/html; charset=utf-8\" http-equiv=\"Content-Type\">\r\n");
  EXPECT_NE(text.find("  .ThRows { background-color: #FF0000;  color: #FFFFFF;\r\n"
                      "            font-weight: bold; text-align: center }\r\n"),
            std::string::npos);
  EXPECT_ENDS(text, "  </tr>\r\n</Table>\r\n<br>\r\n</BODY>\r\n</HTML>\r\n");
}

TEST_F(ExportTest, HtmlTemplateFontAndDeclaredCharsetApply) {
  // The blanks around windows-1251 are deliberate: the charset declared in the page has none.
  const std::string path =
      Export("HTML", "gray.html", "ColorShema=Gray;FontFace=Verdana;Encoding= windows-1251 ", "ID, NAME");
  const json page = ReadBack("html", path, "cp1251");  // the bytes are in the charset the page declares
  EXPECT_EQ(page["charset"], "text/html; charset=windows-1251");
  EXPECT_EQ(page["rows"][1][1], kName1);
  const std::string text = FileText(path);
  EXPECT_NE(text.find("  BODY { background: #FFFFFF; color: #000000;\r\n         font-family: Verdana;\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("  .TrOdd  { background-color: #EEEEEE;  color: #000000 }\r\n"), std::string::npos);
  // A name in other letter case is no template: Classic stays.
  // The font option cannot close the style element.
  const std::string classic =
      Export("HTML", "classic.html", "ColorShema=gray;FontFace=\"Arial</Style><script>x()</script>\"", "ID");
  EXPECT_NE(FileText(classic).find("background: #333399;"), std::string::npos);
  // Quotes, angle brackets and parentheses are dropped from the font name while letters and
  // slashes stay, which turns the option into Arial/Stylescriptx/script.
  EXPECT_NE(FileText(classic).find("font-family: Arial/Stylescriptx/script;"), std::string::npos);
}

// Three rows at two to a page put 1 and 2 into rows1.htm and 3 into rows2.htm, with no empty third
// page. The page number goes before the extension.
TEST(HtmlPages, MaxRecordsSplitsIntoNumberedPagesEachStartingOdd) {
  testsupport::TempDir dir;
  data::MemTable table;
  FillNumbers(table, 3);
  TVHTMLExport writer;
  writer.file_name = (dir.path() / "rows.htm").string();
  writer.dataset = &table;
  writer.max_records = 2;
  // The style rules go into a file of their own, rows.css, named after the file without a page
  // number and linked from the page.
  writer.using_css = TUsingCSS::usExternal;
  writer.columns_align.Add("n=left");
  writer.columns_align.Add("N = R");  // the later line wins
  // An unknown word does not undo the earlier choice: the cells still come out as Right, for which
  // R is a short form.
  writer.columns_align.Add("N=sideways");
  writer.Execute();
  const auto text = [&](const char* name) { return ExportTest::FileText((dir.path() / name).string()); };
  EXPECT_NE(text("rows1.htm")
                .find("\"TrOdd\" align=\"Right\">1</td>\r\n  </tr>\r\n  <tr>\r\n    <td class=\"TrRows\" "
                      "align=\"Right\">2</td>"),
            std::string::npos);
  EXPECT_NE(text("rows2.htm").find("<td class=\"TrOdd\" align=\"Right\">3</td>\r\n  </tr>\r\n</Table>"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "rows3.htm"));
  EXPECT_NE(text("rows2.htm")
                .find(" <link rel=\"stylesheet\" type=\"text/css\" href=\"" +
                      (dir.path() / "rows.css").string() + "\">\r\n"),
            std::string::npos);
  EXPECT_STARTS(text("rows.css"), "  BODY { background: #333399; color: #FFFFFF;\r\n");
}

TEST_F(ExportTest, SpreadsheetXmlHasTypedCellsAndColumnStyles) {
  const std::string path = Export("XMLSPREADSHEET", "Report [2024] with a rather long sheet name.xml",
                                  "ExportTextBlobs;FloatFormat=0.000");
  const json book = ReadBack("xmlss", path);  // ElementTree: well-formed, namespaces right
  // The sheet is named after the file: the brackets are removed and the rest is cut to 31
  // characters, Excel's limit, which here leaves a blank at the end.
  EXPECT_EQ(book["sheet"], "Report 2024 with a rather long ");
  EXPECT_EQ(book["rows"][0][1], json::array({"String", "NAME", "s11"}));
  // Style numbers follow the columns, from s20 for ID to s29 for OK. The binary blob PIC gives no
  // cell, hence the jump from s27 to s29. The byte 1F at the end of NOTE is gone, since XML 1.0
  // cannot hold it.
  EXPECT_EQ(book["rows"][1], json::parse(R"([["Number","1","s20"],["String","Привіт, \"світ\"; a|b","s21"],
    ["Number","9999999999999999.99","s22"],["Number","12345678901234.5678","s23"],
    ["DateTime","2024-01-31T00:00:00.000","s24"],["DateTime","2024-01-31T12:30:05.000","s25"],
    ["Number","1.5","s26"],["String","line1\r\nline2 / \"q\" ","s27"],["String","True","s29"]])"));
  EXPECT_EQ(book["rows"][2][1], json::array({"String", kName2, "s21"}));
  // A NULL keeps its cell here, typed and styled but without a value.
  EXPECT_EQ(book["rows"][3][2], json::array({"Number", "", "s22"}));
  EXPECT_EQ(book["styles"]["s24"], "dd.MM.yyyy");
  EXPECT_EQ(book["styles"]["s26"], "0.000");
  // Column 2 is NAME: 40 characters at 6 units each make 240.
  EXPECT_EQ(book["widths"], json::parse(R"([["2","240"],["8","60"]])"));
  const std::string text = FileText(path);
  EXPECT_STARTS(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
  // The line break is written as character references because an XML parser turns a literal CR LF
  // into a single LF, and the cell must read back with both.
  EXPECT_NE(text.find(">&lt;b&gt;two&lt;/b&gt; &amp;&#13;&#10;lines</Data>"), std::string::npos);
  EXPECT_ENDS(text, "  </Worksheet>\r\n</Workbook>");

  // OmitCaptions leaves out the caption style and row; XMLTABLE is the same writer.
  const std::string bare = Export("xmltable", "bare.xml", "OmitCaptions", "ID FROM T WHERE ID = 1");
  const json sheet = ReadBack("xmlss", bare);
  EXPECT_EQ(sheet["rows"], json::parse(R"([[["Number","1","s20"]]])"));
  EXPECT_FALSE(sheet["styles"].contains("s11"));
}

// The workbook's cells read as the data does: text exactly (markup characters once escaped by the
// file's XML only), numbers, dates and booleans typed, binary blobs empty.
TEST_F(ExportTest, WorkbookCellsReadAsTheDataDoes) {
  const std::string path = Export("XLSX", "book.xlsx", "", "ID, NAME, BIG, D, NOTE, PIC, OK");
  const json book = ReadBack("xlsx", path);
  EXPECT_EQ(book["rows"][0],
            json::parse(R"([["A1","s","ID"],["B1","s","NAME"],["C1","s","BIG"],["D1","s","D"],
    ["E1","s","NOTE"],["F1","s","PIC"],["G1","s","OK"]])"));
  // BIG has 18 digits, more than a double holds exactly, so its cell is text. The date is a day
  // number, 45322 for 2024-01-31. There is no F2, because PIC is a binary blob.
  EXPECT_EQ(book["rows"][1], json::parse(R"([["A2","n","1"],["B2","s","Привіт, \"світ\"; a|b"],
    ["C2","s","9999999999999999.99"],["D2","n","45322"],["E2","s","line1\r\nline2 / \"q\" "],["G2","b","1"]])"));
  EXPECT_EQ(book["rows"][2][1], json::array({"B3", "s", kName2}));
  // NULLs leave no cell at all here, unlike in the spreadsheet XML.
  EXPECT_EQ(book["rows"][3], json::parse(R"([["A4","n","3"]])"));
  // NAME is 40 characters wide, plus the cell's margin.
  EXPECT_EQ(book["widths"][1][0], "2");
  // The margin is 1.7109375, or 1 and 91/128, which a double holds exactly, so comparing for
  // equality works.
  EXPECT_EQ(std::stod(book["widths"][1][1].get<std::string>()), 41.7109375);

  // XLS writes the same workbook; OmitCaptions leaves the name row out.
  const json bare = ReadBack("xlsx", Export("xls", "bare.xls", "OmitCaptions", "ID FROM T WHERE ID = 1"));
  // Without the name row the data starts in A1.
  EXPECT_EQ(bare["rows"], json::parse(R"([[["A1","n","1"]]])"));
}

}  // namespace
}  // namespace qvs
