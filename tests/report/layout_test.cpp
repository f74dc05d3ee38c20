/*
 * Checks how the report engine turns template bands and data rows into pages. A test builds
 * template XML with Wrap and TextBand, passes it through LoadTemplate and ReportEngine::Prepare,
 * then compares either the texts that PageLines gathers from a page or the positions of the page's
 * items. The fixture binds a master and a detail dataset, and tests bind further sources to the
 * same engine. Text widths come from a fixed-pitch measurer, so line breaks can be worked out by
 * hand. Positions are millimetres from the paper's corner, which puts the first band at 10, below
 * the margin.
 */
#include <gtest/gtest.h>

#include <map>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "page_lines.h"
#include "report/engine.h"
#include "report/template_xml.h"

namespace report {
namespace {

using testing::PageLines;
using testing::TextBand;
using testing::Wrap;

class LayoutTest : public ::testing::Test {
 protected:
  // Documents 1 and 2 share a client and 3 has another, which gives two groups, and DOC_ID ties a
  // line to its document. The lines are worth 2 × 12.5 = 25, 1 × 4 = 4, 10 × 0.35 = 3.5 and 1 ×
  // 12.5 = 12.5, together 45.
  LayoutTest()
      : documents_({"ID", "DOC_NUM", "CLIENT"}, {{Value(1), Value("A-1"), Value("Оптовик")},
                                                 {Value(2), Value("A-2"), Value("Оптовик")},
                                                 {Value(3), Value("B-1"), Value("Роздріб")}}),
        lines_({"DOC_ID", "NAME", "QTY", "PRICE"},
               {{Value(1), Value("Кава"), Value(2), Value(Money::FromRaw(125000))},
                {Value(1), Value("Чай"), Value(1), Value(Money::FromRaw(40000))},
                {Value(2), Value("Цукор"), Value(10), Value(Money::FromRaw(3500))},
                {Value(3), Value("Кава"), Value(1), Value(Money::FromRaw(125000))}}),
        engine_(functions_, measurer_) {
    engine_.Bind("frdMaster", documents_);
    engine_.Bind("frdDetail", lines_);
  }

  // Loading and preparing happen in one call, so a test of a faulty template catches the error
  // whichever step finds it.
  PreparedReport Prepare(const std::string& xml) { return engine_.Prepare(LoadTemplate(xml)); }

  FunctionRegistry functions_;
  FixedPitchMeasurer measurer_;
  MemoryDataSource documents_;
  MemoryDataSource lines_;
  // Declared last, so the engine is built after the registry, measurer and sources and destroyed
  // before them. Moving it up would hand its constructor members that are not yet built.
  ReportEngine engine_;
};

TEST_F(LayoutTest, MasterDetailWithGroupsAndTotals) {
  // Bands are tied together by name: the group header and the detail band point at Docs, the group
  // footer points at ByClient, and totals outside the detail band name Lines as their last
  // argument. The param element limits Lines to the rows whose DOC_ID equals the ID of the current
  // document.
  const std::string xml = Wrap(
      "",
      TextBand("type=\"title\"", "Накладні") + TextBand("type=\"page-header\"", "Документи") +
          TextBand("type=\"group-header\" name=\"ByClient\" data=\"Docs\" condition=\"frdMaster.CLIENT\"",
                   "Клієнт: [frdMaster.CLIENT]") +
          TextBand("type=\"master\" name=\"Docs\" dataset=\"frdMaster\"", "[Line]) № [frdMaster.DOC_NUM]") +
          "<band type=\"detail\" name=\"Lines\" dataset=\"frdDetail\" master=\"Docs\" height=\"6\">"
          "<param name=\"DOC_ID\" expression=\"frdMaster.ID\"/>"
          "<text left=\"0\" top=\"0\" width=\"90\" height=\"6\">[Line]. [frdDetail.NAME]</text>"
          "<text left=\"100\" top=\"0\" width=\"90\" height=\"6\" align=\"right\" "
          "number-format=\"#,##0.00\">"
          "[frdDetail.QTY * frdDetail.PRICE]</text></band>" +
          TextBand("type=\"group-footer\" data=\"ByClient\"",
                   "Документів: [COUNT()], рядків: [COUNT(Lines)], сума: [SUM(frdDetail.QTY * "
                   "frdDetail.PRICE, Lines)]") +
          TextBand("type=\"summary\"",
                   "Всього: [FormatFloat('#,##0.00', SUM(frdDetail.QTY * frdDetail.PRICE, Lines))], "
                   "макс. [MAX(frdDetail.PRICE, Lines)], середня [AVG(frdDetail.QTY, Lines)]") +
          TextBand("type=\"page-footer\"", "Сторінка [Page] з [TotalPages]"));
  const PreparedReport report = Prepare(xml);
  ASSERT_EQ(report.pages.size(), 1u);
  // The number of a detail row starts again at 1 under each document. The first group footer adds
  // 25 + 4 + 3.5 = 32.5 over three lines. The summary covers all four lines: 45 in total, and an
  // average quantity of (2 + 1 + 10 + 1) / 4 = 3.5. A value without a format prints without
  // trailing zeros, 32,5 and not 32,50.
  const std::vector<std::string> expected = {
      "Накладні",
      "Документи",
      "Клієнт: Оптовик",
      "1) № A-1",
      "1. Кава | 25,00",
      "2. Чай | 4,00",
      "2) № A-2",
      "1. Цукор | 3,50",
      "Документів: 2, рядків: 3, сума: 32,5",
      "Клієнт: Роздріб",
      "3) № B-1",  // Line counts the band's rows across groups
      "1. Кава | 12,50",
      "Документів: 1, рядків: 1, сума: 12,5",
      "Всього: 45,00, макс. 12,5, середня 3,5",
      "Сторінка 1 з 1",
  };
  EXPECT_EQ(PageLines(report.pages[0]), expected);
}

TEST_F(LayoutTest, NestedGroupsCloseInnerFirstAndShowTheirOwnRows) {
  // Between the third and fourth row both region and shop change. That is the case that shows the
  // closing order: the shop footer, the region footer, the child of the region footer, and then
  // the two new headers.
  MemoryDataSource sales({"REGION", "SHOP", "AMOUNT"}, {{Value("North"), Value("N1"), Value(1)},
                                                        {Value("North"), Value("N1"), Value(2)},
                                                        {Value("North"), Value("N2"), Value(3)},
                                                        {Value("South"), Value("S1"), Value(4)}});
  engine_.Bind("Sales", sales);
  const std::string xml =
      Wrap("", TextBand("type=\"group-header\" name=\"Region\" data=\"Rows\" condition=\"Sales.REGION\"",
                        "Region [Sales.REGION]") +
                   TextBand("type=\"group-header\" name=\"Shop\" data=\"Rows\" condition=\"Sales.SHOP\"",
                            "Shop [Sales.SHOP]") +
                   TextBand("type=\"master\" name=\"Rows\" dataset=\"Sales\"",
                            "[Sales.AMOUNT], running [SUM(Sales.AMOUNT)]") +
                   TextBand("type=\"group-footer\" data=\"Shop\"", "Shop [Sales.SHOP]: [SUM(Sales.AMOUNT)]") +
                   TextBand("type=\"group-footer\" name=\"RegionEnd\" data=\"Region\"",
                            "Region [Sales.REGION]: [SUM(Sales.AMOUNT)] in [COUNT()]") +
                   TextBand("type=\"child\" parent=\"RegionEnd\"", "---"));
  // A footer still names the shop it closes, though the next row already belongs to another. Its
  // sum covers its own group, 1 + 2 = 3 for N1, while the sum in the data band runs on across
  // groups: 1, 3, 6, 10.
  EXPECT_EQ(PageLines(Prepare(xml).pages.at(0)),
            (std::vector<std::string>{"Region North", "Shop N1", "1, running 1", "2, running 3", "Shop N1: 3",
                                      "Shop N2", "3, running 6", "Shop N2: 3", "Region North: 6 in 3", "---",
                                      "Region South", "Shop S1", "4, running 10", "Shop S1: 4",
                                      "Region South: 4 in 1", "---"}));
}

TEST_F(LayoutTest, BandOverflowBreaksPages) {
  std::vector<std::vector<Value>> rows;
  for (int i = 1; i <= 20; ++i) {
    rows.push_back({Value(i)});
  }
  MemoryDataSource numbers({"N"}, rows);
  engine_.Bind("Numbers", numbers);
  // 100 mm paper, 10 mm margins, 10 mm header and footer: room for six 10 mm rows a page.
  const std::string page = "paper=\"custom\" width=\"210\" height=\"100\" margins=\"10\"";
  const std::string xml =
      Wrap(page, TextBand("type=\"page-header\"", "Header [Page]", 10) +
                     TextBand("type=\"master\" dataset=\"Numbers\"", "Row [Numbers.N]", 10) +
                     TextBand("type=\"page-footer\"", "[SUM(Numbers.N)] on page [Page] of [TotalPages]", 10));
  // Twenty rows at six a page fall into 6 + 6 + 6 + 2, four pages. A sum in the page footer covers
  // the rows of its page: 1 to 6 give 21, and 19 + 20 give 39. TotalPages has to be right on page
  // one, although the number is not known until the last row has been placed.
  const PreparedReport report = Prepare(xml);
  ASSERT_EQ(report.pages.size(), 4u);
  EXPECT_EQ(PageLines(report.pages[0]),
            (std::vector<std::string>{"Header 1", "Row 1", "Row 2", "Row 3", "Row 4", "Row 5", "Row 6",
                                      "21 on page 1 of 4"}));
  EXPECT_EQ(PageLines(report.pages[3]),
            (std::vector<std::string>{"Header 4", "Row 19", "Row 20", "39 on page 4 of 4"}));
  // The last page keeps the full paper height although it holds just two rows.
  for (const PreparedPage& p : report.pages) {
    EXPECT_EQ(p.height, 100);
  }

  // Bands taller than the page body (80 mm) are split where they start and go on on the next page:
  // 3 x 95 mm fill four pages.
  const PreparedReport tall =
      Prepare(Wrap(page, TextBand("type=\"master\" dataset=\"frdMaster\"", "[frdMaster.ID]", 95)));
  // The bands take 285 mm in bodies of 80 mm and start at 0, 95 and 190 mm, which is on pages one,
  // two and three. Page four receives the rest, from 240 to 285 mm, and does not repeat the text.
  ASSERT_EQ(tall.pages.size(), 4u);
  EXPECT_EQ(PageLines(tall.pages[0]), std::vector<std::string>{"1"});
  EXPECT_EQ(PageLines(tall.pages[1]), std::vector<std::string>{"2"});
  EXPECT_EQ(PageLines(tall.pages[2]), std::vector<std::string>{"3"});
  EXPECT_TRUE(PageLines(tall.pages[3]).empty());

  // start-new-page puts every row after the first on a page of its own.
  const PreparedReport split = Prepare(Wrap(
      "", TextBand("type=\"master\" dataset=\"frdMaster\" start-new-page=\"true\"", "[frdMaster.DOC_NUM]")));
  // No break comes before the first row, so three rows make three pages and not four.
  ASSERT_EQ(split.pages.size(), 3u);
  EXPECT_EQ(PageLines(split.pages[2]), std::vector<std::string>{"B-1"});
}

// A data band of columns fills each row of them left to right (labels on a sheet); the band after it
// starts below the last row, and a row that does not fit goes to the next page.
TEST_F(LayoutTest, ColumnedBandsFillRowsBeforeGoingDown) {
  std::vector<std::vector<Value>> rows;
  for (int i = 1; i <= 20; ++i) {
    rows.push_back({Value(i)});
  }
  MemoryDataSource numbers({"N"}, rows);
  engine_.Bind("Numbers", numbers);
  const std::string page = "paper=\"custom\" width=\"210\" height=\"100\" margins=\"10\"";
  const std::string label =
      "<band type=\"master\" dataset=\"Numbers\" columns=\"3\" height=\"10\">"
      "<text left=\"0\" top=\"0\" width=\"40\" height=\"10\">L[Numbers.N]</text></band>";
  // The 100 mm paper less margins and page header leaves 70 mm, or seven label rows. Twenty labels
  // in threes are six full rows and one of two, so the body is exactly full and the summary has to
  // open page two.
  const PreparedReport report = Prepare(Wrap(page, TextBand("type=\"page-header\"", "Header [Page]", 10) +
                                                       label + TextBand("type=\"summary\"", "end")));
  ASSERT_EQ(report.pages.size(), 2u);
  EXPECT_EQ(PageLines(report.pages[0]),
            (std::vector<std::string>{"Header 1", "L1 | L2 | L3", "L4 | L5 | L6", "L7 | L8 | L9",
                                      "L10 | L11 | L12", "L13 | L14 | L15", "L16 | L17 | L18", "L19 | L20"}))
      << "seven rows of 10 mm fill the 70 mm body";
  EXPECT_EQ(PageLines(report.pages[1]), (std::vector<std::string>{"Header 2", "end"}));
  // Finds a text on page one by its exact content. A missing label gives -1, which makes the
  // distance check below fail.
  const auto left_of = [&](const std::string& text) {
    for (const PageItem& item : report.pages[0].items) {
      if (const auto* t = std::get_if<TextItem>(&item); t && t->text == text) {
        return t->left;
      }
    }
    return -1.0;
  };
  // The body is 210 less 20, or 190 mm, so a column is 63.33 mm wide.
  EXPECT_NEAR(left_of("L2") - left_of("L1"), 190.0 / 3, 1e-6) << "the body width shared evenly";

  const PreparedReport narrow = Prepare(
      Wrap(page,
           "<band type=\"master\" dataset=\"frdMaster\" columns=\"2\" column-width=\"50\" height=\"10\">"
           "<text left=\"0\" top=\"0\" width=\"40\" height=\"10\">[frdMaster.DOC_NUM]</text></band>"));
  // The given count holds even where there is room for more: 190 mm would take three columns of 50
  // mm, but the third document starts a new row.
  EXPECT_EQ(PageLines(narrow.pages.at(0)), (std::vector<std::string>{"A-1 | A-2", "B-1"}));
  // Columns are refused on a title band, and below a count that is not whole is refused too. The
  // broad exception type does not fix at which step the template fails.
  EXPECT_THROW(Prepare(Wrap("", TextBand("type=\"title\" columns=\"2\"", "x"))), std::exception);
  EXPECT_THROW(Prepare(Wrap("", TextBand("type=\"master\" dataset=\"frdMaster\" columns=\"1.5\"", "x"))),
               std::exception);
}

TEST_F(LayoutTest, StretchedTextGrowsItsBandAndWrapsAtSpaces) {
  // Fixed pitch: 10 pt characters are 2.1167 mm wide; a 22 mm box (21 mm inside) holds 9 of them.
  const std::string xml = Wrap("",
                               "<band type=\"title\" height=\"5\"><text left=\"0\" top=\"0\" width=\"22\" "
                               "height=\"5\" stretch=\"true\">"
                               "one two three fourteenchars</text></band>" +
                                   TextBand("type=\"summary\"", "after"));
  const PreparedReport report = Prepare(xml);
  // "one two" has 7 characters and the next word would make it 13, so "three" moves down.
  // "fourteenchars" has 13 characters and no blank to break at, so it is cut after the ninth.
  EXPECT_EQ(PageLines(report.pages[0]),
            (std::vector<std::string>{"one two", "three", "fourteenc", "hars", "after"}));
  const double line = measurer_.LineHeight(Font{});
  const auto& last = std::get<TextItem>(report.pages[0].items.back());
  // The summary starts four lines below the margin, which shows that the band grew from 5 mm to
  // the height of its text.
  EXPECT_NEAR(last.top, 10 + 4 * line, 1e-6);
}

// A 13-digit code printed without its last digit, a bold total cut at its thousands space: a value
// that does not fit its box shrinks the font or grows the box, and a number is never broken.
TEST_F(LayoutTest, AValueThatDoesNotFitItsBoxShrinksOrGrowsAndIsNeverCut) {
  struct Case {
    const char* what;
    double width;
    const char* attributes;
    std::string text;
    bool grows;  // does not fit even at half the size: the box and its band grow
  };
  // A character at 10 pt is 2.1167 mm wide. The 13 digits of the goods code take 27.5 mm, slightly
  // more than the 28 mm box offers inside its edges, so the font shrinks a little. The last total
  // has 12 characters: 25.4 mm at 10 pt and still 12.7 mm at 5 pt, so in a 12 mm box it has to go
  // below half size.
  const Case cases[] = {
      {"goods code", 28, "", "2000000032025", false},
      {"bold total", 30, "style=\"bold\"", "Разом: 1\u00A0050\u00A0790,62", false},
      {"total with plain spaces", 24, "", "1 062 208,80", false},
      {"long name", 40, "", "Сир твердий Гауда витриманий ваговий", false},
      {"name of many lines", 20, "", "один два три чотири п'ять шість сім вісім дев'ять десять", true},
      {"text without wrap", 20, "wrap=\"false\"", "Рахунок-фактура", false},
      // it ran over the next cells unseen: it shrinks on, whole and within its cell
      {"total too wide even at half the size", 12, "", "1 062 208,80", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string xml = Wrap("", "<band type=\"title\" height=\"6\"><text left=\"0\" top=\"0\" width=\"" +
                                         std::to_string(c.width) + "\" height=\"6\" " + c.attributes + ">" +
                                         c.text + "</text></band>" + TextBand("type=\"summary\"", "after"));
    const PreparedReport report = Prepare(xml);
    std::vector<const TextItem*> items;
    for (const PageItem& item : report.pages[0].items) {
      // Gathers the pieces of the tested box; "after" belongs to the summary band and marks where
      // the title band ends.
      if (const auto* text = std::get_if<TextItem>(&item); text && text->text != "after") {
        items.push_back(text);
      }
    }
    ASSERT_FALSE(items.empty());
    std::string printed;
    double bottom = 0;
    for (const TextItem* item : items) {
      // Wrapping drops the blank at a line break, so joining the pieces with one blank restores
      // the text. A word cut in two would gain a blank and fail the comparison below.
      printed += (printed.empty() ? "" : " ") + item->text;
      bottom = std::max(bottom, item->top + item->height);
      EXPECT_LE(measurer_.TextWidth(item->font, item->text), item->width + 1e-6) << item->text;
      // Just the 12 mm case may fall below 5 pt, half the default size.
      if (c.width > 12) {
        EXPECT_GE(item->font.size, 5.0);
      }
    }
    std::string plain = c.text;
    // A non-breaking space is two bytes in UTF-8 and becomes one blank. Both strings are treated
    // alike, so the comparison ignores which kind of blank was printed.
    for (std::size_t at; (at = plain.find("\u00A0")) != std::string::npos;) {
      plain.replace(at, 2, " ");
    }
    for (std::size_t at; (at = printed.find("\u00A0")) != std::string::npos;) {
      printed.replace(at, 2, " ");
    }
    EXPECT_EQ(printed, plain) << "every character printed, words whole";
    // A case counts as a number when its text is all digits or its name contains "total", so
    // renaming a case can silently drop this check.
    if (std::string(c.text).find_first_not_of("0123456789") == std::string::npos ||
        std::string(c.what).find("total") != std::string::npos) {
      EXPECT_EQ(items.size(), 1u) << "a number stays on one line";
    }
    // The summary follows directly below the title band, so its top tells where that band ended:
    // at 10 + 6 = 16 mm if nothing grew.
    const double after = std::get<TextItem>(report.pages[0].items.back()).top;
    if (c.grows) {
      EXPECT_GT(after, 16 + 1e-6) << "the band grew";
      EXPECT_NEAR(after, bottom, 1e-6);
    } else {
      EXPECT_NEAR(after, 16, 1e-6) << "the box kept its size";
      EXPECT_LE(bottom, 16 + 1e-6);
    }
  }
}

// A wrapped name grew only its own cell, and the row's grid broke; with "stretch-row" the cells beside
// it take its bottom, and a template without the option reads as before.
TEST_F(LayoutTest, CellsOfARowStretchTogetherWhereTheBandAsksForIt) {
  // Lays out a row of three framed cells with the given band attributes and returns where the
  // bottom frame of each cell lies.
  const auto row_bottoms = [&](const std::string& band_attributes) {
    const std::string xml = Wrap(
        "",
        "<band type=\"title\" height=\"6\" " + band_attributes +
            "><text left=\"0\" top=\"0\" width=\"20\" height=\"6\" frame=\"all\">A-1</text>"
            "<text left=\"20\" top=\"0\" width=\"22\" height=\"6\" stretch=\"true\" frame=\"all\">"
            "one two three four</text>"
            "<text left=\"42\" top=\"0\" width=\"20\" height=\"6\" align=\"right\" frame=\"all\">12,50</text>"
            "</band>" +
            TextBand("type=\"summary\"", "after"));
    const PreparedReport report = Prepare(xml);
    // The bottom frame line of each cell, by its left end.
    std::map<double, double> bottoms;
    for (const PageItem& item : report.pages[0].items) {
      // Equal y values pick out the horizontal rules, and the limit of 10.5 leaves out the top
      // frame lines, which lie at 10 mm.
      if (const auto* rule = std::get_if<LineItem>(&item); rule && rule->y1 == rule->y2 && rule->y1 > 10.5) {
        bottoms[rule->x1] = rule->y1;
      }
    }
    return bottoms;
  };
  const double line = measurer_.LineHeight(Font{});
  // The 22 mm cell holds 9 characters a line, so its text breaks into "one two", "three" and
  // "four"; "three four" would need 10.
  const double grown_bottom = 10 + 3 * line;  // three lines of the middle cell
  const std::map<double, double> together = row_bottoms("stretch-row=\"true\"");
  ASSERT_EQ(together.size(), 3u);
  for (const auto& [left, bottom] : together) {
    EXPECT_NEAR(bottom, grown_bottom, 1e-6) << "cell at " << left;
  }
  // Without the option the outer cells still end at 10 + 6 = 16 mm. Their left ends are whole
  // numbers, the margin plus 0, 20 and 42, so looking them up by an exact double key works.
  const std::map<double, double> apart = row_bottoms("");
  ASSERT_EQ(apart.size(), 3u);
  EXPECT_NEAR(apart.at(10), 16, 1e-6);
  EXPECT_NEAR(apart.at(30), grown_bottom, 1e-6);
  EXPECT_NEAR(apart.at(52), 16, 1e-6);

  // The option has to survive saving and loading, and it must be off when the attribute is absent,
  // or the layout of such templates would change.
  Template stored = LoadTemplate(Wrap("", "<band type=\"title\" height=\"6\" stretch-row=\"true\"/>"));
  EXPECT_TRUE(LoadTemplate(SaveTemplate(stored)).pages[0].bands[0].stretch_row);
  EXPECT_FALSE(LoadTemplate(Wrap("", "<band type=\"title\" height=\"6\"/>")).pages[0].bands[0].stretch_row);
}

TEST_F(LayoutTest, ObjectsBelowAStretchedTextMoveDownAndThoseBesideItStay) {
  // "below" and the rule start under the 5 mm box and overlap its width of 0 to 22 mm, so they
  // have to move. "beside" starts at the same height as the box and "below beside" starts at 50
  // mm, clear of that width, so both stay.
  const std::string xml =
      Wrap("",
           "<band type=\"title\" height=\"12\">"
           "<text left=\"0\" top=\"0\" width=\"22\" height=\"5\" stretch=\"true\">one two three four</text>"
           "<text left=\"30\" top=\"0\" width=\"40\" height=\"5\">beside</text>"
           "<text left=\"0\" top=\"6\" width=\"40\" height=\"5\">below</text>"
           "<line left=\"0\" top=\"11\" width=\"40\" height=\"0\"/>"
           "<text left=\"50\" top=\"6\" width=\"40\" height=\"5\">below beside</text></band>" +
               TextBand("type=\"summary\"", "after"));
  const PreparedReport report = Prepare(xml);
  const double line = measurer_.LineHeight(Font{});
  const double grown = 3 * line - 5;  // three lines in a 5 mm box
  std::map<std::string, double> tops;
  double line_y = 0;
  for (const PageItem& item : report.pages[0].items) {
    if (const auto* text = std::get_if<TextItem>(&item))
      tops[text->text] = text->top;
    if (const auto* rule = std::get_if<LineItem>(&item))
      line_y = rule->y1;
  }
  EXPECT_NEAR(tops["beside"], 10, 1e-6);
  EXPECT_NEAR(tops["below beside"], 16, 1e-6);
  // The text moves by the growth alone, so the 1 mm gap that the template leaves between the two
  // boxes is kept.
  EXPECT_NEAR(tops["below"], 16 + grown, 1e-6);
  EXPECT_NEAR(line_y, 21 + grown, 1e-6);
  EXPECT_NEAR(tops["after"], 10 + 12 + grown, 1e-6);  // the band grew by as much
}

TEST_F(LayoutTest, ALongTextIsSplitBetweenLinesAndItsFrameContinues) {
  // A 15 mm box holds at most 7 characters at 2.1167 mm. Two words need 11 or more, so they cannot
  // share a line, and 30 words make 30 lines.
  std::string long_text;
  for (int i = 1; i <= 30; ++i)
    long_text += "word" + std::to_string(i) + " ";
  // 60 mm paper with 10 mm margins: 40 mm of body a page; the text needs 30 lines.
  const PreparedReport report =
      Prepare(Wrap("width=\"60\" height=\"60\" margins=\"10\"",
                   "<band type=\"summary\" height=\"5\"><text left=\"0\" top=\"0\" "
                   "width=\"15\" height=\"5\" stretch=\"true\" frame=\"left right\">" +
                       long_text + "</text></band>"));
  ASSERT_GE(report.pages.size(), 2u);
  std::vector<std::string> all;
  for (const PreparedPage& p : report.pages) {
    for (const std::string& line : PageLines(p))
      all.push_back(line);
    for (const PageItem& item : p.items) {
      if (const auto* text = std::get_if<TextItem>(&item)) {
        EXPECT_LE(text->top + text->height, 50 + 1e-6);  // no line crosses the page's bottom
      }
      // The side frame has to be drawn in parts, one within the body of each page, between 10 and
      // 50 mm. Taking the smaller and larger y makes the check independent of the direction in
      // which a rule is drawn.
      if (const auto* rule = std::get_if<LineItem>(&item)) {
        EXPECT_GE(std::min(rule->y1, rule->y2), 10 - 1e-6);
        EXPECT_LE(std::max(rule->y1, rule->y2), 50 + 1e-6);
      }
    }
  }
  // Exactly 30 lines over all pages means that none was lost or printed twice at a page break.
  ASSERT_EQ(all.size(), 30u);
  EXPECT_EQ(all.front(), "word1");
  EXPECT_EQ(all.back(), "word30");
}

TEST_F(LayoutTest, PicturesComeFromBlobsOrFromInsideThePictureFolder) {
  namespace fs = std::filesystem;
  // The process number keeps test runs at the same time apart, and remove_all clears what an
  // earlier process with the same number may have left.
  const fs::path root = fs::temp_directory_path() / ("report_pictures_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "logos");
  // These bytes are not a real image. They come back unchanged, so Prepare does not need to decode
  // a picture.
  std::ofstream(root / "logos" / "logo.png", std::ios::binary) << "PNG-BYTES";
  std::ofstream(root / "secret.png", std::ios::binary) << "SECRET";
  // The link lies inside the picture folder but leads out of it, so its path alone looks
  // acceptable; it has to be resolved to be refused.
  fs::create_symlink(root / "secret.png", root / "logos" / "link.png");
  engine_.SetPictureFolder(root / "logos");
  MemoryDataSource company({"LOGO"}, {{Value(Bytes{"BLOB-BYTES"})}});
  engine_.Bind("frdIntCAgent", company);

  // Prepares a report with one picture and returns the bytes of the first image on the page. A
  // page without an image gives a marker text, which then shows up in the failed comparison.
  const auto picture = [&](const std::string& attributes) {
    const PreparedReport report =
        Prepare(Wrap("",
                     "<band type=\"title\" height=\"20\"><picture left=\"1\" top=\"2\" "
                     "width=\"30\" height=\"15\" " +
                         attributes + "/></band>"));
    for (const PageItem& item : report.pages.at(0).items) {
      if (const auto* image = std::get_if<ImageItem>(&item)) {
        return image->data;
      }
    }
    return std::string("<none>");
  };
  EXPECT_EQ(picture("file=\"logo.png\""), "PNG-BYTES");
  EXPECT_EQ(picture("expression=\"frdIntCAgent.LOGO\""), "BLOB-BYTES");
  // The ways out are a step to the parent, an absolute path, a detour through a folder that does
  // not exist, and the link made above. They have to be refused with this message, not merely
  // reported as files that cannot be read.
  for (const char* outside : {"../secret.png", "/etc/hostname", "x/../../secret.png", "link.png"}) {
    try {
      picture(std::string("file=\"") + outside + "\"");
      ADD_FAILURE() << outside;
    } catch (const ReportError& e) {
      EXPECT_NE(std::string(e.what()).find("outside the picture folder"), std::string::npos) << e.what();
    }
  }
  // A missing file within the folder is an error too and does not leave an empty space on the
  // page.
  EXPECT_THROW(picture("file=\"missing.png\""), ReportError);
  fs::remove_all(root);
}

TEST_F(LayoutTest, FaultsOfATemplateFailBeforeAnyOutput) {
  struct Case {
    std::string bands;
    const char* message;
  };
  // SUM without a band name adds up the data band it belongs to, and a title has none, so that
  // case fails. In the last case the child band names itself as parent, the shortest loop there
  // can be. The message has to name the faulty part, not just report a failure.
  const Case cases[] = {
      {TextBand("type=\"title\"", "[NoSuchFn(1)]"), "unknown function 'NoSuchFn'"},
      {TextBand("type=\"master\" dataset=\"frdMaster\"", "[Pagee]"), "unknown variable 'Pagee'"},
      {TextBand("type=\"master\" dataset=\"Nowhere\"", "x"), "dataset 'Nowhere' is not bound"},
      {TextBand("type=\"master\" dataset=\"frdMaster\"", "[frdMaster.NOPE]"), "has no field 'NOPE'"},
      {TextBand("type=\"detail\" dataset=\"frdDetail\" master=\"Ghost\"", "x"), "unknown band 'Ghost'"},
      {TextBand("type=\"summary\"", "[SUM(frdDetail.QTY, Ghost)]"), "must name a data band"},
      {TextBand("type=\"title\"", "[SUM(frdDetail.QTY)]"), "no data band to add up"},
      {TextBand("type=\"title\"", "[1 +]"), "unexpected end"},
      {TextBand("type=\"child\" name=\"C\" parent=\"C\"", "x"), "loop"},
  };
  for (const Case& c : cases) {
    try {
      Prepare(Wrap("", c.bands));
      ADD_FAILURE() << c.message;
    } catch (const ReportError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST_F(LayoutTest, CrossTableSumsWhereRowsAndColumnsMeetAndPushesWhatIsBelow) {
  // One worker has two rows for day 1, which have to be added, and the other has a null for day 3,
  // which still creates a column. The rows are not in order, so the test also shows the sorting.
  MemoryDataSource hours({"WORKER", "DAY", "HOURS"}, {{Value("Мельник"), Value(2), Value(8)},
                                                      {Value("Коваль"), Value(1), Value(6)},
                                                      {Value("Мельник"), Value(1), Value(4)},
                                                      {Value("Мельник"), Value(1), Value(3)},
                                                      {Value("Коваль"), Value(3), Value()}});
  engine_.Bind("frdHours", hours);
  const auto table = [&](const std::string& attributes) {
    return Prepare(Wrap("",
                        "<band type=\"title\" height=\"12\">"
                        "<crosstab left=\"0\" top=\"0\" width=\"100\" height=\"5\" dataset=\"frdHours\" "
                        "row-field=\"WORKER\" column-field=\"DAY\" corner=\"Хто\" " +
                            attributes +
                            "/>"
                            "<text left=\"0\" top=\"6\" width=\"100\" height=\"5\">Підпис</text></band>"));
  };
  // Rows and columns in ascending order; an empty meeting shows nothing, a null value counts nothing.
  const PreparedReport sums = table("cell-field=\"HOURS\"");
  // Empty cells leave no text, so the numbers in a line do not line up with the header. In the
  // second worker's row 7 is 4 + 3 on day 1, 8 is day 2 and 15 is the total. The last table line
  // holds 6 + 7 = 13 for day 1, 8 for day 2, nothing for day 3, and 21 overall.
  EXPECT_EQ(PageLines(sums.pages.at(0)),
            (std::vector<std::string>{"Хто | 1 | 2 | 3 | Разом",
                                      "Коваль | 6 | 6",  // day 3: null
                                      "Мельник | 7 | 8 | 15", "Разом | 13 | 8 | 21", "Підпис"}))
      << "the text below moved under the grown table";
  const PreparedReport counts = table("function=\"count\" totals=\"false\"");
  // Without a cell field the function counts rows, so here the null hours do count: the two ones
  // of the first worker are day 1 and day 3.
  EXPECT_EQ(PageLines(counts.pages.at(0)),
            (std::vector<std::string>{"Хто | 1 | 2 | 3", "Коваль | 1 | 1", "Мельник | 2 | 1", "Підпис"}));
  EXPECT_THROW(table("cell-field=\"MINUTES\""), ReportError);
}

TEST_F(LayoutTest, RichTextKeepsItsStylesWrapsAndLeavesValuesPlain) {
  // The value carries tags of its own. Tags work in the template's text only, so the value has to
  // print with its angle brackets and without bold type.
  MemoryDataSource note({"TEXT"}, {{Value("<b>не жирний</b>")}});
  engine_.Bind("frdNote", note);
  const PreparedReport report =
      Prepare(Wrap("",
                   "<band type=\"title\" height=\"12\">"
                   "<richtext left=\"0\" top=\"0\" width=\"40\" height=\"5\" stretch=\"true\">"
                   "&lt;b&gt;Увага:&lt;/b&gt; [frdNote.TEXT]&lt;br/&gt;"
                   "&lt;font color=\"#FF0000\" size=\"14\"&gt;Червоний&lt;/font&gt; кінець</richtext>"
                   "<text left=\"0\" top=\"6\" width=\"40\" height=\"5\">Нижче</text></band>"));
  std::vector<std::string> pieces;
  for (const PageItem& item : report.pages.at(0).items) {
    if (const auto* text = std::get_if<TextItem>(&item)) {
      // Style marks are added to the text so that one comparison covers content, order, weight,
      // colour and size.
      pieces.push_back(text->text + (text->font.bold ? " (b)" : "") +
                       (text->color == 0xFF0000
                            ? " (red " + std::to_string(static_cast<int>(text->font.size)) + ")"
                            : ""));
    }
  }
  // 40 mm at 10 pt fixed pitch hold 18 letters: the value wraps at a blank, as its own text.
  EXPECT_EQ(pieces, (std::vector<std::string>{"Увага: (b)", " <b>не", "жирний</b>", "Червоний (red 14)",
                                              " кінець", "Нижче"}));
  // PageLines puts the 14 pt and the 10 pt word on lines of their own although they are printed
  // side by side, which is why their bottoms are compared below.
  EXPECT_EQ(PageLines(report.pages.at(0)),
            (std::vector<std::string>{"Увага: |  <b>не", "жирний</b>", "Червоний", " кінець", "Нижче"}))
      << "the grown text pushes the one below";
  std::vector<double> bottoms;
  for (const PageItem& item : report.pages.at(0).items) {
    if (const auto* text = std::get_if<TextItem>(&item);
        text && (text->text == "Червоний" || text->text == " кінець")) {
      bottoms.push_back(text->top + text->height);
    }
  }
  ASSERT_EQ(bottoms.size(), 2U);
  // Eight letters at 14 pt take 23.7 mm and seven characters at 10 pt take 14.8 mm. Together that
  // is 38.5 mm, so both fit on one line of the 40 mm box.
  EXPECT_NEAR(bottoms[0], bottoms[1], 1e-9) << "type of two sizes stands on one line";
  // An unknown tag, tags without a name and a self-closed "b" are errors and are not printed as
  // text. Of the tags used here, "br" is the one accepted in self-closed form.
  for (const char* markup : {"&lt;blink&gt;x", "&lt;/&gt;x", "&lt;/&gt;", "&lt;&gt;x", "&lt;b/&gt;x"}) {
    SCOPED_TRACE(markup);
    EXPECT_THROW(Prepare(Wrap("", std::string("<band type=\"title\" height=\"5\"><richtext left=\"0\" "
                                              "top=\"0\" width=\"40\" height=\"5\">") +
                                      markup + "</richtext></band>")),
                 ReportError);
  }
}

}  // namespace
}  // namespace report
