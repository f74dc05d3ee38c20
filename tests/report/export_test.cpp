/*
 * Checks the report exports from end to end: a report is prepared from a template and rows in
 * memory, written to disk, then read back and compared with what the template should print. The
 * sheet, ODT, HTML and RTF files come back through ReadBack, which runs a Python script and turns
 * its output into rows of cells, so those tests need python3. PDF pages, raw CSV bytes, file modes
 * and the bitmap are examined directly. The fixture gives a test its own temporary folder and its
 * own delivery note, so a test may change the report or leave files behind.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <fstream>
#include <set>
#include <sstream>

#include "pdf_text.h"
#include "report/engine.h"
#include "report/export/export_format.h"
#include "report/export/image_export.h"
#include "report/qt_text_measurer.h"
#include "report/template_xml.h"

namespace report {
namespace {

using Rows = std::vector<std::string>;

// A delivery note of two pages: a title, a header row, 30 lines with awkward texts and a footer.
PreparedReport DeliveryNote() {
  // Qt's font classes need a QGuiApplication, so this call stands before the Qt measurer is built
  // and text is laid out.
  testing::EnsureGuiApplication();
  std::vector<std::vector<Value>> lines;
  for (int i = 1; i <= 30; ++i) {
    const std::string name = i == 1   ? "Кава \"Арабіка\"; 1 кг"
                             : i == 2 ? "Чай\tзелений"
                                      : "Товар " + std::to_string(i);
    lines.push_back({Value(name), Value(i), Value(Money::FromRaw(i * 1250000))});
  }
  MemoryDataSource source({"NAME", "QTY", "SUMM"}, std::move(lines));
  const FunctionRegistry functions;
  const QtTextMeasurer measurer;
  ReportEngine engine(functions, measurer);
  engine.Bind("frdDetail", source);
  // The 150 mm page less two 10 mm margins leaves 130 mm. Page one gives 10 mm to the title and 12
  // mm to the page header and footer, so 108 mm remain for 18 lines of 6 mm, and the other 12
  // lines go to page two. Changing a height or the number of lines can upset the page and row
  // counts that the tests expect.
  const Template t = LoadTemplate(R"(<report version="1"><page margins="10" height="150">
      <band type="title" height="10">
        <text left="0" top="0" width="190" height="8" size="12" style="bold">Прибуткова накладна № 7</text></band>
      <band type="page-header" height="6">
        <text left="0" top="0" width="70" height="6" style="bold">Товар</text>
        <text left="80" top="0" width="30" height="6" style="bold" align="right">К-сть</text>
        <text left="120" top="0" width="40" height="6" style="bold" align="right">Сума</text></band>
      <band type="master" dataset="frdDetail" height="6">
        <text left="0" top="0" width="70" height="6" wrap="false">[frdDetail.NAME]</text>
        <text left="80" top="0" width="30" height="6" align="right">[frdDetail.QTY]</text>
        <text left="120" top="0" width="40" height="6" align="right" number-format="0.00">[frdDetail.SUMM]</text></band>
      <band type="page-footer" height="6">
        <text left="0" top="0" width="190" height="6">Сторінка [Page] з [TotalPages]</text></band>
      </page></report>)");
  PreparedReport report = engine.Prepare(t);
  // A picture in the corner of the first page.
  QImage logo(8, 8, QImage::Format_RGB32);
  logo.fill(Qt::red);
  QByteArray png;
  // The buffer writes into png through a pointer, so png has to outlive it.
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  logo.save(&buffer, "PNG");
  // The picture joins the items after layout, so it moves no text. Its data is the encoded PNG
  // file, not pixels.
  report.pages.at(0).items.push_back(ImageItem{Rect{180, 5, 10, 10}, png.toStdString(), true});
  return report;
}

std::vector<Rows> ReadBack(const std::string& kind, const std::filesystem::path& file) {
  // The script's path comes from a build definition, so the working folder of the test run does
  // not matter.
  const std::string reader = std::string(TORNEL_TEST_SOURCE_DIR) + "/readers/read_export.py";
  const std::string text = testing::RunTool(
      "python3",
      {QString::fromStdString(reader), QString::fromStdString(kind), QString::fromStdString(file.string())});
  std::vector<Rows> rows;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    Rows cells;
    std::size_t start = 0;
    // Cells that end in a tab are taken here, and the push after the loop takes the rest of the
    // line. A line without tabs thus gives one cell, and a tab at the end gives an empty last
    // cell.
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
      cells.push_back(line.substr(start, tab - start));
    }
    cells.push_back(line.substr(start));
    rows.push_back(cells);
  }
  return rows;
}

class ExportTest : public ::testing::Test {
 protected:
  std::filesystem::path Path(const std::string& name) const {
    return std::filesystem::path(dir_.path().toStdString()) / name;
  }
  // The folder is deleted with its contents when the fixture ends, so one test cannot find the
  // files of another.
  QTemporaryDir dir_;
  // GoogleTest builds a new fixture object for each test, so the note is laid out again each time
  // and items added by one test do not reach the next.
  PreparedReport report_ = DeliveryNote();
};

TEST_F(ExportTest, TheReportHasTwoPages) {
  // Later expectations such as the footer text of page 2 of 2 rest on this split.
  ASSERT_EQ(report_.pages.size(), 2u);
}

// The sheet formats put what was printed under each other into one column, the page header and footer
// once; the spreadsheets hold numbers as numbers in the report's format, not as their printed text.
TEST_F(ExportTest, SheetFormatsReadBackAsPrinted) {
  // A number read from a spreadsheet comes back as a hash sign, the value, a bar and its format,
  // as in "#125|0.00". CSV and plain text return the printed string, 125,00.
  struct Case {
    ExportFormat format;
    std::string reader;
    Rows first_line;  // name, quantity, sum
  };
  const Case cases[] = {
      {ExportFormat::kCsv, "csv", {"Кава \"Арабіка\"; 1 кг", "1", "125,00"}},
      {ExportFormat::kText, "txt", {"Кава \"Арабіка\"; 1 кг", "1", "125,00"}},
      {ExportFormat::kSpreadsheet, "xlsx", {"Кава \"Арабіка\"; 1 кг", "#1|General", "#125|0.00"}},
      {ExportFormat::kOds, "ods", {"Кава \"Арабіка\"; 1 кг", "#1|", "#125|2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reader);
    // The ending .any belongs to none of the formats, so it is replaced by the extension of the
    // format under test.
    const auto file = WithExportExtension(Path("note.any"), c.format);
    ExportReport(report_, c.format, file, "note");
    const std::vector<Rows> rows = ReadBack(c.reader, file);
    ASSERT_EQ(rows.size(), 33u);  // title, the page header once, 30 lines, the footer once
    EXPECT_EQ(rows[0], (Rows{"Прибуткова накладна № 7"}));
    EXPECT_EQ(rows[1], (Rows{"Товар", "К-сть", "Сума"}));
    EXPECT_EQ(rows[2], c.first_line);
    // The tab comes back as a backslash and a "t", which keeps the name in one cell.
    EXPECT_EQ(rows[3][0], "Чай\\tзелений");
    // The one footer row that remains is that of the last page.
    EXPECT_EQ(rows.back(), (Rows{"Сторінка 2 з 2"}));
    int data_rows = 0;
    for (const Rows& row : rows) {
      // Title and footer rows have a single cell and the header is known by its first text, so
      // just the goods lines add 1.
      data_rows += row.size() == 3 && row[0] != "Товар";
    }
    EXPECT_EQ(data_rows, 30);
  }
}

// A goods name wrapped over lines of the printed cell put its lines on rows of their own in the sheet
// exports (53 of 300 lines with an empty or partial name); 4 × 21,17 was stored as 84.68000000000001.
TEST(SheetExportTest, AWrappedTextStaysInOneCellAndANumberIsItsDecimalValue) {
  testing::EnsureGuiApplication();
  // About 70 characters in a 40 mm column wrap over several printed lines. The short names before
  // and after it make a misplaced piece show up as an extra row.
  const std::string long_name = "Ряжанка Галичина 4% 500 г термостатна у скляній пляшці з широкою шийкою";
  std::vector<std::vector<Value>> lines;
  for (int i = 1; i <= 3; ++i) {
    // 211700 raw is 21.17, and 4 × 21.17 is 84.68, a product that binary floating point misses by
    // a hair.
    lines.push_back(
        {Value(i == 2 ? long_name : "Кефір " + std::to_string(i)), Value(4), Value(Money::FromRaw(211700))});
  }
  MemoryDataSource source({"NAME", "QTY", "PRICE"}, std::move(lines));
  const FunctionRegistry functions;
  const QtTextMeasurer measurer;
  ReportEngine engine(functions, measurer);
  engine.Bind("frdDetail", source);
  const Template t = LoadTemplate(R"(<report version="1"><page margins="10">
      <band type="master" dataset="frdDetail" height="6" stretch-row="true">
        <text left="0" top="0" width="40" height="6" stretch="true">[frdDetail.NAME]</text>
        <text left="50" top="0" width="20" height="6" align="right">[frdDetail.QTY]</text>
        <text left="80" top="0" width="30" height="6" align="right" number-format="0.00">[frdDetail.QTY * frdDetail.PRICE]</text></band>
      </page></report>)");
  const PreparedReport report = engine.Prepare(t);
  QTemporaryDir dir;
  struct Case {
    ExportFormat format;
    const char* reader;
    const char* sum;
  };
  // CSV takes the printed text with its decimal comma, while the two spreadsheets must store the
  // value itself without the rounding tail.
  for (const Case& c :
       {Case{ExportFormat::kCsv, "csv", "84,68"}, Case{ExportFormat::kSpreadsheet, "xlsx", "#84.68|0.00"},
        Case{ExportFormat::kOds, "ods", "#84.68|2"}}) {
    SCOPED_TRACE(c.reader);
    const auto file =
        WithExportExtension(std::filesystem::path(dir.path().toStdString()) / "lines.any", c.format);
    ExportReport(report, c.format, file, "lines");
    const std::vector<Rows> rows = ReadBack(c.reader, file);
    // The template has no title or page header, so three data lines have to give exactly three
    // rows.
    ASSERT_EQ(rows.size(), 3u) << "one row a line";
    EXPECT_EQ(rows[1].at(0), long_name);
    EXPECT_EQ(rows[1].at(2), c.sum);
  }
}

TEST_F(ExportTest, CsvIsAnsiWithSemicolonsAndQuotesOnlyWhereNeeded) {
  const auto file = Path("note.csv");
  ExportReport(report_, ExportFormat::kCsv, file, "note");
  // Binary mode keeps the bytes as written. getline stops at the line feed and drops it, so the
  // carriage return left at the end of the header row shows that lines end in CR LF.
  std::ifstream in(file, std::ios::binary);
  std::string first, second, third;
  std::getline(in, first);
  std::getline(in, second);
  std::getline(in, third);
  EXPECT_EQ(second,
            "\xD2\xEE\xE2\xE0\xF0;\xCA-\xF1\xF2\xFC;\xD1\xF3\xEC\xE0\r");  // "Товар;К-сть;Сума" in CP1251
  // The first goods name holds both a quote and a semicolon, so its field opens with a quote; the
  // header fields above need none and stay bare.
  EXPECT_EQ(third.substr(0, 1), "\"");
}

TEST_F(ExportTest, PageFormatsKeepPagesTextsAndPictures) {
  const auto pdf = Path("note.pdf");
  ExportReport(report_, ExportFormat::kPdf, pdf, "note");
  const auto pages = testing::PdfPages(pdf);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0][0], "Прибуткова накладна № 7");
  EXPECT_EQ(pages[1].back(), "Сторінка 2 з 2");

  for (const auto& [format, reader] :
       {std::pair{ExportFormat::kOdt, "odt"}, std::pair{ExportFormat::kHtml, "html"}}) {
    SCOPED_TRACE(reader);
    const auto file = WithExportExtension(Path("note.x"), format);
    ExportReport(report_, format, file, "note");
    const std::vector<Rows> rows = ReadBack(reader, file);
    // A row from these two readers is a page number and something found on that page, with
    // "picture" for an image. The rows are looked up in any order, so the test does not depend on
    // how a format arranges its content.
    std::vector<Rows> expected_some = {{"1", "Прибуткова накладна № 7"},
                                       {"1", "Кава \"Арабіка\"; 1 кг"},
                                       {"1", "picture"},
                                       {"2", "Сторінка 2 з 2"}};
    for (const Rows& row : expected_some) {
      EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << row[1];
    }
  }

  const auto rtf = Path("note.rtf");
  ExportReport(report_, ExportFormat::kRtf, rtf, "note");
  const std::vector<Rows> rtf_rows = ReadBack("rtf", rtf);
  std::vector<std::string> lines;
  for (const Rows& row : rtf_rows) {
    // The RTF reader returns a printed line as one cell, its columns joined by blanks.
    lines.push_back(row[0]);
  }
  // Flowing text without page breaks: both footers, every line, in print order.
  ASSERT_EQ(lines.size(), 35u);
  // The 35 lines are 1 title, 2 page headers, 30 goods lines and 2 footers.
  EXPECT_EQ(lines[0], "Прибуткова накладна № 7");
  EXPECT_EQ(lines[1], "Товар К-сть Сума");
  EXPECT_EQ(lines[2], "Кава \"Арабіка\"; 1 кг 1 125,00");
  EXPECT_EQ(lines.back(), "Сторінка 2 з 2");
}

TEST_F(ExportTest, AFailedExportLeavesTheOldFileAndNoLeftovers) {
  const auto file = Path("note.csv");
  { std::ofstream(file) << "old"; }
  report_.pages[0].items.push_back(
      TextItem{0, 140, 50, 5, "emoji \xF0\x9F\x98\x80", Font{}});  // not in CP1251
  EXPECT_THROW(ExportReport(report_, ExportFormat::kCsv, file, "note"), ReportError);
  std::ifstream in(file);
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "old");
  // A single entry in the folder means that no temporary or half-written file stays beside
  // note.csv.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);

  // The folder "missing" does not exist, so no output can be created there. The type of the
  // exception is left open.
  EXPECT_ANY_THROW(ExportReport(report_, ExportFormat::kOds, Path("missing/note.ods"), "note"));
  EXPECT_ANY_THROW(ExportReport(report_, ExportFormat::kSpreadsheet, Path("missing/note.xlsx"), "note"));
}

TEST_F(ExportTest, FilterTableAndExtensions) {
  // Position 0 gives the same format as position 3, the spreadsheet.
  EXPECT_EQ(ExportFormatAt(3).format, ExportFormat::kSpreadsheet);
  EXPECT_EQ(ExportFormatAt(0).format, ExportFormat::kSpreadsheet);
  EXPECT_EQ(ExportFormatAt(8).format, ExportFormat::kText);
  // A name typed with the format's own extension stays as typed; another gets the format's.
  const std::pair<const char*, const char*> names[] = {
      {"a/Накладна.fr3", "a/Накладна.html"},
      {"a/Накладна.html", "a/Накладна.html"},
      {"a/Накладна.htm", "a/Накладна.htm"},
      {"a/Накладна.HTML", "a/Накладна.HTML"},
  };
  for (const auto& [typed, written] : names) {
    EXPECT_EQ(WithExportExtension(typed, ExportFormat::kHtml), std::filesystem::path(written)) << typed;
  }
  // Unlike .htm for HTML, .xls does not count as the spreadsheet's own extension, so it is
  // replaced.
  EXPECT_EQ(WithExportExtension("b.xls", ExportFormat::kSpreadsheet), std::filesystem::path("b.xlsx"));
  const std::string filter = ExportFilterText();
  // Fifteen bars cut the filter into sixteen parts, two for each of eight formats, so a ninth
  // format would need 17.
  EXPECT_EQ(std::count(filter.begin(), filter.end(), '|'), 15);
}

// A GIF came out readable by its owner only, where every other export follows the umask.
TEST_F(ExportTest, EveryExportGetsTheSameFileMode) {
  // The umask belongs to the whole process. It is fixed here so that the result does not depend on
  // the caller's shell, and put back before the check. Under 022 a file created with 0666 ends up
  // as 0644.
  const mode_t old_mask = ::umask(022);
  // Equal modes fall together in the set, so a single export with other rights shows as a second
  // element.
  std::set<unsigned> modes;
  for (const ImageFormat format :
       {ImageFormat::kBmp, ImageFormat::kJpeg, ImageFormat::kTiff, ImageFormat::kGif}) {
    const auto file = Path("note" + std::to_string(static_cast<int>(format)));
    WriteReportImage(report_, file, format, {});
    modes.insert(static_cast<unsigned>(std::filesystem::status(file).permissions()));
  }
  for (const ExportFormatInfo& info : kExportFormats) {
    const auto file = WithExportExtension(Path("note.x"), info.format);
    ExportReport(report_, info.format, file, "note");
    modes.insert(static_cast<unsigned>(std::filesystem::status(file).permissions()));
  }
  ::umask(old_mask);
  EXPECT_EQ(modes, (std::set<unsigned>{0644}));
}

TEST_F(ExportTest, MonochromeBitmapHoldsEveryPage) {
  const auto file = Path("tmpprint.bmp");
  WriteMonochromeBitmap(report_, file, 50);
  const QImage image(QString::fromStdString(file.string()));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.depth(), 1);
  // Two pages of 150 mm at 50 dots an inch are 300 / 25.4 × 50, about 590.6 pixels, so the pages
  // stand one below the other. The tolerance of 4 leaves room for rounding.
  EXPECT_NEAR(image.height(), 2 * 150 / 25.4 * 50, 4);
}

}  // namespace
}  // namespace report
