/*
 * Tests of making reports in a block script and exporting them to files. The fixture attaches to a
 * shop database, writes a report template beside it and runs a script that puts the prepared
 * report into P; the test's own script lines then export P. The files are read back and compared
 * with rows queried straight from the database, with fixed first bytes or with one another. The
 * last test needs no fixture: it runs the script program as a separate process in a folder laid
 * out like a project.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "block_fixture.h"
#include "fb/transaction.h"
#include "pdf_text.h"
#include "shop_database.h"

namespace qvs {
namespace {

using Rows = std::vector<std::string>;

// The shop's sales by goods group: groups and their sale lines come from the template's own queries
// on the block's connection; the title and the first day from the block's parameters.
constexpr const char* kSalesTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<report version="1" name="Продажі за групами">
  <database name="Shop" auto-fill-params="true"/>
  <query name="Groups">
    <sql>SELECT G.ID, G.NAME FROM R_GROUPS G WHERE EXISTS (SELECT 1 FROM C_GROUPTOVAR CG JOIN M_TOVAR M
      ON M.TOVAR_ID = CG.TOVAR_ID WHERE CG.GROUP_ID = G.ID AND M.DOC_TYPE = 3 AND M.DOC_DATE >= :FROM_DATE)
      ORDER BY G.ID</sql>
    <param name="FROM_DATE" type="date" expression="FromDate"/>
  </query>
  <query name="Sales">
    <sql>SELECT T.NAME, M.AMOUNT, CAST(M.AMOUNT * M.SLL_PRICE AS NUMERIC(18, 2)) AS SUMMA FROM M_TOVAR M
      JOIN R_TOVAR T ON T.ID = M.TOVAR_ID JOIN C_GROUPTOVAR CG ON CG.TOVAR_ID = M.TOVAR_ID
      WHERE CG.GROUP_ID = :GROUP_ID AND M.DOC_TYPE = 3 AND M.DOC_DATE >= :FROM_DATE ORDER BY M.ID</sql>
    <param name="FROM_DATE" type="date" expression="FromDate"/>
  </query>
  <page margins="10">
    <band type="title" height="10"><text left="0" top="0" width="190" height="8" size="12" style="bold">[Title]</text></band>
    <band type="master" name="G" dataset="Groups" height="7">
      <text left="0" top="0" width="190" height="6" style="bold">Група [Groups.NAME]</text></band>
    <band type="detail" name="L" dataset="Sales" master="G" height="6"><param name="GROUP_ID" expression="Groups.ID"/>
      <text left="5" top="0" width="120" height="6" wrap="false">[Sales.NAME]</text>
      <text left="125" top="0" width="25" height="6" align="right" number-format="0.###">[Sales.AMOUNT]</text>
      <text left="150" top="0" width="40" height="6" align="right" number-format="0.00">[Sales.SUMMA]</text></band>
    <band type="summary" height="8">
      <text left="0" top="1" width="190" height="6" style="bold" align="right" number-format="0.00">Разом [SUM(Sales.SUMMA, L)]</text></band>
  </page>
</report>)";

// Makes a string literal for the script: quotes inside the text are doubled, so it's becomes
// 'it''s'. Paths and option strings go through here before they are pasted into a script body.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c == '\'' ? "''" : std::string(1, c);
  }
  return quoted + "'";
}

// Binary mode keeps line ends and image bytes as they are on disk. A file that can't be opened
// gives an empty string, just as an empty file does, so a test that needs the file to exist has to
// check for emptiness.
std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A line of text with runs of blanks squeezed to one.
std::string Squeezed(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // A blank is kept only after a character that is not a blank, which drops leading blanks too;
    // one trailing blank can remain and is popped below. "  a   b " becomes "a b". Tabs are not
    // touched.
    if (c != ' ' || (!out.empty() && out.back() != ' ')) {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') {
    out.pop_back();
  }
  return out;
}

// The text extractor reads the font's fi and fl ligatures as one character each.
std::string WithoutLigatures(std::string text) {
  for (const auto& [ligature, letters] :
       {std::pair<std::string, std::string>{"\xEF\xAC\x81", "fi"}, {"\xEF\xAC\x82", "fl"}}) {
    // The search restarts from the beginning after a replacement. It ends because the letters put
    // in never contain a ligature. The three UTF-8 bytes shrink to two letters.
    for (std::size_t at; (at = text.find(ligature)) != std::string::npos;) {
      text.replace(at, ligature.size(), letters);
    }
  }
  return text;
}

// Owns the database side of a report test: the shop, an attachment to it and a transaction on that
// attachment. Scripts run through RunBound, or through WithSalesReport when they need the prepared
// report in P. Both leave their results in the errors_, rows_ and block_ of the base fixture,
// where the test checks them.
class BlockReports : public BlockTest {
 protected:
  void SetUp() override {
    BlockTest::SetUp();
    // The attachment comes first because the transaction is started on it. The template is written
    // to the path that WithSalesReport loads.
    database_ = std::make_unique<fb::Attachment>(shop_.Attach());
    transaction_ = std::make_unique<fb::Transaction>(*database_);
    std::ofstream(Path("sales.xml"), std::ios::binary) << kSalesTemplate;
  }

  // Wraps the body in a block that returns R and STEP, then prepares, binds and executes it. The
  // declarations must bring their own line end, since BEGIN is appended right after them. A failed
  // ASSERT_TRUE leaves only this function: the block is not executed, but the calling test goes on
  // to its own checks.
  void RunBound(const std::string& declarations, const std::string& body) {
    block_.SetText("EXECUTE QVSBLOCK RETURNS (R VARCHAR(10), STEP VARCHAR(10))\nAS\n" + declarations +
                   "BEGIN\n" + body + "\nEND");
    block_.Prepare();
    ASSERT_TRUE(block_.GetPrepared()) << block_.SyntaxErrorMessage();
    // Bind gets plain pointers; the fixture's unique_ptr members stay the owners, so both objects
    // must live as long as the block may use them.
    block_.GetDefaultConnection()->Bind(database_.get(), transaction_.get());
    block_.Execute();
  }

  // Prepares the sales report into P and runs `body` after it.
  void WithSalesReport(const std::string& body) {
    // The keys TITLE and fromdate differ in case from the template's Title and FromDate, so the
    // tests also rely on parameter names matching without regard to case. The body is appended
    // last and can use P at once.
    RunBound("DECLARE VARIABLE P VARIANT;\nDECLARE VARIABLE A VARIANT;\n",
             "  A['TITLE'] = 'Продажі магазину «Затишок»';\n  A['fromdate'] = '2024-01-01';\n"
             "  P = qvsc_CreateReport(qvsc_LoadFromFile(" +
                 Quoted(Path("sales.xml")) + "), A, '');\n" + body);
  }

  std::string Path(const std::string& name) const { return (shop_.folder() / name).string(); }

  std::string Output(const std::string& name) const {
    for (const TVar* var : block_.GetOutputVars()) {
      if (var->Name() == name) {
        return var->Value().IsNull() ? "<null>" : var->Value().ToString();
      }
    }
    return "<none>";
  }

  // The order of these members matters: they are destroyed in reverse, so the transaction goes
  // first, then the attachment, then the shop they both work on.
  testsupport::ShopDatabase shop_;
  std::unique_ptr<fb::Attachment> database_;
  std::unique_ptr<fb::Transaction> transaction_;
};

TEST_F(BlockReports, ShopSalesBecomeAPdfAndAWorkbookWithEveryLine) {
  WithSalesReport("  R = qvsc_ExportReport(P, " + Quoted(Path("sales.pdf")) +
                  ", __erPDF, 'Subject=\"Продажі\"');\n"
                  "  R = R || qvsc_ExportReport(P, " +
                  Quoted(Path("sales.xlsx")) + ", __erXLS, '');\n  SUSPEND;");
  ASSERT_TRUE(errors_.empty()) << errors_[0].message;
  // Two successful exports give True each, and || joins them as text. STEP is never assigned,
  // hence the null after the column separator.
  EXPECT_EQ(rows_, Rows{"TrueTrue|<null>"});

  // Every sale line of every group, in the order the report prints them.
  const Rows sales = testsupport::QueryRows(
      shop_.path(),
      "SELECT 'Група ' || G.NAME, T.NAME, M.AMOUNT, CAST(M.AMOUNT * M.SLL_PRICE AS NUMERIC(18, 2)) FROM "
      "R_GROUPS G "
      "JOIN C_GROUPTOVAR CG ON CG.GROUP_ID = G.ID JOIN M_TOVAR M ON M.TOVAR_ID = CG.TOVAR_ID "
      "JOIN R_TOVAR T ON T.ID = M.TOVAR_ID WHERE M.DOC_TYPE = 3 ORDER BY G.ID, M.ID");
  // Guards the comparisons below against a shop with next to no sales. The query has no date
  // condition while the template starts at FROM_DATE, so the lists can match only if these sales
  // are dated 2024-01-01 or later.
  ASSERT_GT(sales.size(), 3u);
  Rows expected{"Продажі магазину «Затишок»"};
  Rows in_book{"Продажі магазину «Затишок»"};
  std::string group;
  for (const std::string& sale : sales) {
    std::vector<std::string> cells;
    std::stringstream split(sale);
    for (std::string cell; std::getline(split, cell, '|');) {
      cells.push_back(cell);
    }
    // The heading is added once, when the group changes, as the master band prints it. This relies
    // on the query being ordered by group.
    if (cells[0] != group) {
      group = cells[0];
      expected.push_back(group);
      in_book.push_back(group);
    }
    // Quantities without their padding zeros, sums with two decimals and a comma.
    std::string amount = cells[2];
    // Cuts "2.500" to "2.5" and "3.000" to "3". The test for a point protects whole numbers: once
    // the point is popped the loop stops, so "10.00" ends as "10" and not as "1".
    while (amount.find('.') != std::string::npos && (amount.back() == '0' || amount.back() == '.')) {
      amount.pop_back();
    }
    std::replace(amount.begin(), amount.end(), '.', ',');
    std::string summa = cells[3];
    std::replace(summa.begin(), summa.end(), '.', ',');
    expected.push_back(cells[1] + " " + amount + " " + summa);
    // The workbook holds the numbers themselves.
    std::string book_summa = cells[3];
    // The same trimming for the sum, since the workbook side is compared by value and not by the
    // 0.00 format: 12.50 is expected as 12.5 in the book, but as 12,50 in the PDF.
    while (book_summa.find('.') != std::string::npos &&
           (book_summa.back() == '0' || book_summa.back() == '.')) {
      book_summa.pop_back();
    }
    std::replace(amount.begin(), amount.end(), ',', '.');
    in_book.push_back(cells[1] + " " + amount + " " + book_summa);
  }
  Rows printed;
  for (const auto& page : report::testing::PdfPages(Path("sales.pdf"))) {
    for (const std::string& line : page) {
      // The total line has no counterpart in the expected list, so lines starting with its word
      // are left out. rfind with position 0 tests only the start of the line.
      if (line.rfind("Разом", 0) != 0) {
        printed.push_back(WithoutLigatures(line));
      }
    }
  }
  EXPECT_EQ(printed, expected);
  // The word given in the Subject option is looked for in the metadata that pdfinfo prints.
  EXPECT_NE(report::testing::RunTool("pdfinfo", {"-meta", QString::fromStdString(Path("sales.pdf"))})
                .find("Продажі"),
            std::string::npos);

  const std::string workbook =
      report::testing::RunTool("python3", {QString::fromStdString(std::string(TORNEL_REPORT_READER)), "xlsx",
                                           QString::fromStdString(Path("sales.xlsx"))});
  Rows cells;
  std::stringstream lines(workbook);
  for (std::string line; std::getline(lines, line);) {
    // A number cell reads "#value|format": its value is what the line holds.
    std::string plain;
    std::stringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) {
      if (field.rfind('#', 0) == 0 && field.find('|') != std::string::npos) {
        // as a spreadsheet shows it: 15 digits (the file holds the binary value's 17)
        char shown[32];
        // For "#12.5|0.00" the bar is at 5, so substr(1, 4) gives "12.5". Printing 15 digits turns
        // a stored 101.09999999999999 back into 101.1, which the expected text holds.
        std::snprintf(shown, sizeof shown, "%.15g", std::stod(field.substr(1, field.find('|') - 1)));
        field = shown;
      }
      plain += (plain.empty() ? "" : " ") + field;
    }
    line = plain;
    // Empty cells between filled ones leave runs of blanks in the joined line, so it is squeezed
    // before comparing. Empty rows and the total row are dropped, as they are not in the expected
    // list.
    if (const std::string squeezed = Squeezed(line); !squeezed.empty() && squeezed.rfind("Разом", 0) != 0) {
      cells.push_back(squeezed);
    }
  }
  EXPECT_EQ(cells, in_book);
}

TEST_F(BlockReports, EveryExportTypeWritesItsFormatTunedByItsOptions) {
  struct Case {
    const char* type;
    const char* options;
    const char* file;
    std::string start;  // the first bytes of the file
  };
  // One block runs these exports in turn on the same prepared report. The "PK" expected for
  // __erXLS is the mark of a zip container, whatever extension the file name has.
  const Case cases[] = {
      {"__erPDF", "", "r.pdf", "%PDF-"},
      {"__erTXT", "", "r.txt", ""},
      {"__erCSV", "", "semicolons.csv", ""},
      {"__erCSV", "Separator=,", "commas.csv", ""},
      {"__erHTML", "ExportStyles=0", "r.html", "<!DOCTYPE html>"},
      {"__erXLS", "", "r.xls", "PK"},
      {"__erXML_XLS", "", "r.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
      {"__erRTF", "", "r.rtf", "{\\rtf1"},
      {"__erBMP", "Monochrome", "r.bmp", "BM"},
      {"__erJPEG", "", "r.jpg", "\xFF\xD8\xFF"},
      {"__erTIFF", "CropImages", "r.tif", ""},
      {"__erGIF", "", "r.gif", "GIF8"},
  };
  std::string body;
  for (const Case& c : cases) {
    body += "  R = qvsc_ExportReport(P, " + Quoted(Path(c.file)) + ", " + c.type + ", " + Quoted(c.options) +
            ");\n";
  }
  WithSalesReport(body);
  ASSERT_TRUE(errors_.empty()) << errors_[0].message;
  for (const Case& c : cases) {
    const std::string bytes = FileBytes(Path(c.file));
    ASSERT_FALSE(bytes.empty()) << c.file;
    // With an empty start this compares two empty strings, so for those formats only the non-empty
    // check above counts here; their content is examined further down.
    EXPECT_EQ(bytes.substr(0, c.start.size()), c.start) << c.file;
  }
  // Text: laid out as printed in CP1251, without blank lines.
  const std::string text = FileBytes(Path("r.txt"));
  EXPECT_NE(text.find("\xCF\xF0\xEE\xE4\xE0\xE6\xB3 \xEC\xE0\xE3\xE0\xE7\xE8\xED\xF3"),
            std::string::npos);  // Продажі магазину
  EXPECT_EQ(text.find("\r\n\r\n"), std::string::npos);
  const std::string semicolons = FileBytes(Path("semicolons.csv"));
  const std::string commas = FileBytes(Path("commas.csv"));
  EXPECT_NE(semicolons.find(';'), std::string::npos);
  EXPECT_EQ(commas.find(';'), std::string::npos);
  // In the semicolon file, semicolons separate fields and commas belong to the data, such as
  // decimal commas. With a comma as separator both kinds become commas: a row like A;2,5;10,00 has
  // two of each, so its other form must have four.
  EXPECT_EQ(std::count(commas.begin(), commas.end(), ','),
            std::count(semicolons.begin(), semicolons.end(), ';') +
                std::count(semicolons.begin(), semicolons.end(), ','));
  EXPECT_EQ(FileBytes(Path("r.html")).find("font-family"), std::string::npos);
  EXPECT_NE(FileBytes(Path("r.xml")).find("<Data ss:Type=\"String\">Продажі магазину «Затишок»</Data>"),
            std::string::npos);
  // Monochrome must give one bit per pixel.
  EXPECT_EQ(QImage(QString::fromStdString(Path("r.bmp"))).depth(), 1);
  const QImage cropped(QString::fromStdString(Path("r.tif")));
  const QImage full(QString::fromStdString(Path("r.jpg")));
  ASSERT_FALSE(cropped.isNull());
  // CropImages must make the picture narrower than the whole page. The JPEG serves as the full
  // width: 210 mm / 25.4 * 96 = 793.7, rounded to 794.
  EXPECT_LT(cropped.width(), full.width());
  EXPECT_EQ(full.width(), 794);  // A4 at 96 dots per inch
  EXPECT_FALSE(QImage(QString::fromStdString(Path("r.gif"))).isNull());
}

TEST_F(BlockReports, JpegQualityIsQualityElseJpegQuality) {
  // Quality is checked by comparing whole files, which works because the same picture at the same
  // quality encodes to the same bytes. both.jpg names JPEGQuality first and Quality second, and
  // must still come out as q70.jpg.
  WithSalesReport("  R = qvsc_ExportReport(P, " + Quoted(Path("both.jpg")) +
                  ", __erJPEG, 'JPEGQuality=50;Quality=70');\n"
                  "  R = qvsc_ExportReport(P, " +
                  Quoted(Path("q70.jpg")) +
                  ", __erJPEG, 'Quality=70');\n"
                  "  R = qvsc_ExportReport(P, " +
                  Quoted(Path("j50.jpg")) +
                  ", __erJPEG, 'JPEGQuality=50');\n"
                  "  R = qvsc_ExportReport(P, " +
                  Quoted(Path("q50.jpg")) +
                  ", __erJPEG, 'Quality=50');\n"
                  "  R = qvsc_ExportReport(P, " +
                  Quoted(Path("none.jpg")) +
                  ", __erJPEG, '');\n"
                  "  R = qvsc_ExportReport(P, " +
                  Quoted(Path("q90.jpg")) + ", __erJPEG, 'Quality=90');\n");
  ASSERT_TRUE(errors_.empty()) << errors_[0].message;
  EXPECT_EQ(FileBytes(Path("both.jpg")), FileBytes(Path("q70.jpg")));
  EXPECT_EQ(FileBytes(Path("j50.jpg")), FileBytes(Path("q50.jpg")));
  // Without options the quality is 90.
  EXPECT_EQ(FileBytes(Path("none.jpg")), FileBytes(Path("q90.jpg")));
  // Shows that the number does change the file; without this the equalities above would prove
  // nothing.
  EXPECT_NE(FileBytes(Path("q70.jpg")), FileBytes(Path("q50.jpg")));
}

TEST_F(BlockReports, AnUnknownExportTypeEndsTheBlockWhateverTryPartSurroundsIt) {
  for (const char* type : {"11", "-1", "NULL"}) {
    // The fixture object is shared by the passes of the loop, so results of the pass before must
    // be cleared or the count of errors would be wrong.
    errors_.clear();
    rows_.clear();
    WithSalesReport(std::string("  TRY\n    R = qvsc_ExportReport(P, ") + Quoted(Path("x.pdf")) + ", " +
                    type + ", '');\n    STEP = 'ran';\n  EXCEPT\n    STEP = 'caught';\n  END\n  SUSPEND;");
    ASSERT_EQ(errors_.size(), 1u) << type;
    EXPECT_EQ(errors_[0].message, "Unknown export type");
    // The TRY around the call must not take the error: neither STEP assignment leads to a row,
    // because SUSPEND is never reached.
    EXPECT_FALSE(errors_[0].handled_inside);
    EXPECT_TRUE(rows_.empty()) << type;
    EXPECT_EQ(Output("R"), "False") << type;
  }
  EXPECT_FALSE(std::filesystem::exists(Path("x.pdf")));

  // Bytes that are no prepared report, and a template that does not load, are ordinary errors.
  errors_.clear();
  // Here TRY does catch. The first failure sets STEP to 'caught', the second appends '2', and the
  // last line shows that a null template gives a null report, so the row reads True and caught2.
  RunBound("", "  TRY R = qvsc_ExportReport('not a report', " + Quoted(Path("x.pdf")) +
                   ", __erPDF, ''); EXCEPT STEP = 'caught'; END\n"
                   "  TRY R = qvsc_CreateReport('<report>', NULL, ''); EXCEPT STEP = STEP || '2'; END\n"
                   "  R = qvsc_CreateReport(NULL, NULL, '') IS NULL; SUSPEND;");
  EXPECT_EQ(rows_, Rows{"True|caught2"}) << (errors_.empty() ? "" : errors_[0].message);
}

// The example script turns the demo shop's sales into a PDF report and a cube file, as its comment says.
TEST(SalesReportExample, TheDemoShopsSalesBecomeAPdfReportAndACubeFile) {
  testsupport::ShopDatabase shop;
  const std::filesystem::path folder = shop.folder() / "project";
  std::filesystem::create_directories(folder / "build" / "demo");
  std::filesystem::create_directories(folder / "examples");
  std::filesystem::copy_file(shop.path(), folder / "build" / "demo" / "shop.fdb");
  // TORNEL_SOURCE_DIR must be set in the environment of the test; the example's template and
  // script are taken from there.
  const std::filesystem::path source = std::getenv("TORNEL_SOURCE_DIR");
  std::filesystem::copy_file(source / "examples" / "sales_report.xml",
                             folder / "examples" / "sales_report.xml");
  // The cd makes relative paths in the script fall inside the temporary project folder. Input
  // comes from /dev/null so that the program can't wait for a user, and its output is kept to
  // explain a failed run.
  const std::string command = "cd '" + folder.string() + "' && '" + QVSSCRIPT_PROGRAM + "' '" +
                              (source / "examples" / "sales_report.sql").string() +
                              "' </dev/null >output.txt 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << FileBytes(folder / "output.txt");

  // The sum of the sales, as the report's last line prints it: "101 415,60".
  std::string total =
      testsupport::QueryRows(shop.path(),
                             "SELECT SUM(CAST(M.AMOUNT * M.SLL_PRICE AS NUMERIC(18, 2))) FROM M_TOVAR M "
                             "JOIN C_GROUPTOVAR CG ON CG.TOVAR_ID = M.TOVAR_ID WHERE M.DOC_TYPE = 3")
          .at(0);
  std::replace(total.begin(), total.end(), '.', ',');
  // Inserts a blank before each group of three digits, going left from the comma. For "101415,60"
  // the comma is at 6, a blank goes in at 3 and the loop stops; "1234567,00" gets blanks at 4 and
  // then at 1. Working leftwards keeps the remaining positions valid.
  for (std::size_t at = total.find(','); at > 3; at -= 3) {
    total.insert(at - 3, " ");
  }
  const auto pages = report::testing::PdfPages(folder / "build" / "demo" / "sales.pdf");
  ASSERT_FALSE(pages.empty());
  EXPECT_EQ(pages.front().front(), "Продажі магазину «Затишок»");
  const auto& last = pages.back();
  EXPECT_NE(std::find(last.begin(), last.end(), "Разом: " + total), last.end()) << total;

  const std::string cube = FileBytes(folder / "build" / "demo" / "sales_cube.xml");
  EXPECT_EQ(cube.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PivotCube. version=\"1\"", 0), 0u);
  std::string exact = total;
  // Undoes the print format to get the number as the cube file writes it: "101 415,60" becomes
  // "101415,60", then "101415.60", then "101415.6".
  exact.erase(std::remove(exact.begin(), exact.end(), ' '), exact.end());
  std::replace(exact.begin(), exact.end(), ',', '.');
  while (exact.back() == '0') {
    exact.pop_back();
  }
  EXPECT_NE(cube.find("<cell d1=\"all\" d2=\"all\" rows=\""), std::string::npos);
  EXPECT_NE(cube.find(" m1=\"" + exact + "\""), std::string::npos) << exact;
  EXPECT_EQ(FileBytes(folder / "build" / "demo" / "sales_cube.xlsx").substr(0, 2), "PK");
}

}  // namespace
}  // namespace qvs
