/*
 * Prepares a one-page report from inline XML and checks it twice: as a PDF read back with external
 * tools, and as a rendered image. One template goes through loading, preparing and writing, so a
 * fault in any of these stages shows up here. The PDF part covers embedded fonts and extractable
 * Cyrillic text, the image part page size and fill colours.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <sstream>

#include "pdf_text.h"
#include "report/engine.h"
#include "report/qt_text_measurer.h"
#include "report/render.h"
#include "report/template_xml.h"

namespace report {
namespace {

class RenderTest : public ::testing::Test {
 protected:
  // Qt needs a GUI application object before fonts can be used, so it must exist before any test
  // body runs.
  static void SetUpTestSuite() { testing::EnsureGuiApplication(); }

  std::filesystem::path Path(const char* name) const {
    return std::filesystem::path(dir_.path().toStdString()) / name;
  }

  QTemporaryDir dir_;
};

TEST_F(RenderTest, PdfEmbedsACyrillicFontAndKeepsTheText) {
  const Template t = LoadTemplate(R"(<report version="1"><page margins="10">
      <band type="title" height="20">
        <text left="0" top="0" width="190" height="10" size="14" style="bold" align="center">Видаткова накладна № 17</text>
        <rect left="0" top="12" width="190" height="6" fill="#DDDDDD" thickness="0.3"/>
        <line left="0" top="19" width="190" height="0"/>
      </band>
      <band type="summary" height="30">
        <text left="0" top="0" width="60" height="12" stretch="true">Їжак і ґанок: довгий текст, що переноситься на кілька рядків</text>
        <barcode left="100" top="0" width="40" height="20" type="ean13" expression="'482000000001'"/>
      </band></page></report>)");
  const FunctionRegistry functions;
  const QtTextMeasurer measurer;
  const ReportEngine engine(functions, measurer);
  const PreparedReport report = engine.Prepare(t);
  const auto pdf = Path("fonts.pdf");
  WritePdf(report, pdf, "test");

  const std::string fonts = testing::RunTool("pdffonts", {QString::fromStdString(pdf.string())});
  EXPECT_NE(fonts.find("DejaVuSans"), std::string::npos) << fonts;
  // Columns end with: emb sub uni object-id generation.
  std::istringstream rows(fonts);
  std::string row;
  int font_rows = 0;
  while (std::getline(rows, row)) {
    std::vector<std::string> words;
    std::istringstream split(row);
    for (std::string w; split >> w;)
      words.push_back(w);
    // Skips the header and the dashed rule. The embedding flag is taken from the end of the row
    // because a font type such as "CID TrueType" contains a space and shifts columns counted from
    // the front.
    if (words.size() >= 6 && words[0] != "name" && words[0][0] != '-') {
      ++font_rows;
      EXPECT_EQ(words[words.size() - 5], "yes") << row;
    }
  }
  // Without this the loop would pass on output that lists no fonts.
  EXPECT_GT(font_rows, 0) << fonts;

  const auto pages = testing::PdfPages(pdf);
  ASSERT_EQ(pages.size(), 1u);
  const std::string all = [&] {
    std::string s;
    for (const auto& l : pages[0])
      s += l + "\n";
    return s;
  }();
  EXPECT_NE(all.find("Видаткова накладна № 17"), std::string::npos) << all;
  EXPECT_NE(all.find("Їжак і ґанок"), std::string::npos) << all;
  // The template gives twelve digits and the thirteenth is computed: 6 + 3 * 9 = 33, so the check
  // digit is 7.
  EXPECT_NE(all.find("4 820000 000017"), std::string::npos) << all;

  // The same page as an image: grey fill where the rectangle is, white in the margin.
  const QImage image = RenderPageImage(report.pages[0], 96);
  // 210 mm at 96 dpi is 793.7 pixels, rounded up to 794.
  EXPECT_EQ(image.width(), 794);
  const double px = 96 / 25.4;
  // With the 10 mm margin the rectangle spans 22 to 28 mm down the page, so 25 mm falls inside it.
  EXPECT_EQ(qGray(image.pixel(static_cast<int>(100 * px), static_cast<int>(25 * px))), 0xDD);
  EXPECT_EQ(qGray(image.pixel(5, 5)), 0xFF);
}

}  // namespace
}  // namespace report
