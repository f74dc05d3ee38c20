/*
 * Checks the XML form of report templates: saving and loading a rich template without loss, the
 * defaults of a nearly empty one, and the messages for faulty input. The round trip rests on a
 * hand-built template that covers many object kinds and on the equality operator of the template
 * types. Load faults must arrive as ReportError with a recognisable text, since the last test
 * matches fragments of it.
 */
#include <gtest/gtest.h>

#include "report/report_value.h"
#include "report/template_xml.h"

namespace report {
namespace {

// Builds a template with many values away from their defaults. A field the writer forgot would
// come back as its default, so a new field is only really covered by the round trip if it gets a
// different value here.
Template FullTemplate() {
  Template t;
  // The ampersand and angle brackets must be escaped on saving and restored on loading.
  t.name = "Рахунок & <накладна>";
  t.variables.push_back({"Vat", "frdMaster.SUMM * 0.2"});
  t.databases.push_back({"Shop",
                         "/data/shop.fdb",
                         "libfbclient.so.2",
                         1,
                         true,
                         true,
                         true,
                         {"user_name=SYSDBA", "lc_ctype=UTF8"}});
  // The counterpart of the database above, with empty strings, cleared flags and no params, so
  // that absent settings also come back as they were.
  t.databases.push_back({"Other", "", "", 3, false, false, false, {}});
  // The SQL contains a line break and both comparison signs, which must survive unchanged. The
  // second parameter has an empty expression, which is legal and must not be dropped.
  t.queries.push_back(
      {"frdSales",
       "Shop",
       "SELECT * FROM SALES\nWHERE DAY >= :FROM_DAY AND QTY < 5",
       {{"FROM_DAY", QueryParamType::kDate, "FromDay"}, {"EMPTY", QueryParamType::kText, ""}}});
  t.queries.push_back({"frdOther", "", "SELECT 1 FROM RDB$DATABASE", {}});
  Page page;
  page.landscape = true;
  page.width = 148;
  page.height = 210;
  page.margin_left = 15.5;

  Band master;
  master.type = BandType::kMasterData;
  master.name = "Docs";
  master.dataset = "Звіт";
  master.height = 12.5;
  master.start_new_page = true;

  TextObject text;
  // Leading and trailing spaces, the line break, the quotes and the markup characters all belong
  // to the text, so a loader that trimmed or normalised whitespace would fail the comparison.
  text.text = "  № [frdMaster.NUM]\nрядок 2 <&> \"лапки\"  ";
  text.font = {"DejaVu Serif", 12, true, false, true};
  text.halign = HAlign::kRight;
  text.valign = VAlign::kBottom;
  text.word_wrap = false;
  text.stretch = true;
  text.format = {DisplayFormat::Kind::kNumber, "#,##0.00;-#,##0.00"};
  text.frame = {true, false, true, true, 0.5};
  // Colours are numbers in RRGGBB order, here red 0x10, green 0x20 and blue 0x30.
  text.color = 0x102030;
  text.fill = 0xFFEEDD;
  master.objects.push_back({"Num", {1, 2, 3.25, 4}, text});
  master.objects.push_back({"", {0, 11, 190, 0}, LineObject{0.3, 0xFF0000}});
  master.objects.push_back({"Box", {0, 0, 10, 10}, RectObject{0, 0, 0x00FF00}});
  // This picture takes its image from a data field and the next one from a file. A picture with
  // neither is refused, as the fault table below shows.
  master.objects.push_back({"Logo", {0, 0, 20, 10}, PictureObject{"frdIntCAgent.LOGO", "", false}});
  master.objects.push_back({"File", {0, 0, 20, 10}, PictureObject{"", "logo.png", true}});
  master.objects.push_back(
      {"Code", {0, 0, 40, 15}, BarcodeObject{BarcodeType::kEan13, "frdMaster.EAN", false}});
  CrossTabObject cross;
  cross.dataset = "frdCross";
  cross.row_field = "WORKER_NAME";
  cross.column_field = "WORKER_DATE";
  cross.cell_field = "HOURS";
  cross.function = CrossTabFunction::kMax;
  cross.corner = "Працівник / дата";
  cross.totals = false;
  cross.total_caption = "Усього";
  cross.row_header_width = 35.5;
  cross.cell_width = 12;
  cross.row_height = 4.5;
  cross.font = {"DejaVu Sans", 8, false, true, false};
  cross.format = {DisplayFormat::Kind::kNumber, "0.0"};
  master.objects.push_back({"Hours", {0, 0, 190, 20}, cross});
  // A count needs no cell field, so it is left unset here and the loader must accept that. For a
  // cross table that names no function, the fault table below expects a missing cell-field to be
  // an error.
  CrossTabObject counted;
  counted.dataset = "frdCross";
  counted.row_field = "A";
  counted.column_field = "B";
  counted.function = CrossTabFunction::kCount;
  master.objects.push_back({"", {0, 0, 100, 10}, counted});
  RichTextObject rich;
  // The markup is itself a string with tags and entities. Its &lt; must come back as the same four
  // characters, not as a plain angle bracket, so saving and loading have to undo exactly one level
  // of escaping.
  rich.markup = "<b>Разом:</b> [frdMaster.SUMM] <font color=\"#FF0000\" size=\"12\">&lt;увага&gt;</font>";
  rich.font = {"DejaVu Serif", 9, false, false, false};
  rich.stretch = true;
  rich.frame = {true, true, true, true, 0.3};
  rich.color = 0x000080;
  rich.fill = 0xEEEEEE;
  master.objects.push_back({"Rich", {0, 0, 100, 10}, rich});
  // Stores a copy, so the band has to be complete at this point; later changes to the local
  // variable would not reach the page.
  page.bands.push_back(master);

  Band detail;
  detail.type = BandType::kDetailData;
  detail.name = "Lines";
  detail.dataset = "frdDetail";
  // Bands are linked by name: this detail and the group below refer to "Docs", and the child band
  // refers to the group "G". Renaming one means changing its references too.
  detail.master = "Docs";
  detail.params.push_back({"DOC_ID", "frdMaster.ID"});
  detail.height = 5;
  page.bands.push_back(detail);

  Band group;
  group.type = BandType::kGroupHeader;
  group.name = "G";
  group.data_band = "Docs";
  group.condition = "frdMaster.CLIENT";
  group.height = 5;
  page.bands.push_back(group);

  Band child;
  child.type = BandType::kChild;
  child.parent = "G";
  child.height = 3;
  page.bands.push_back(child);
  t.pages.push_back(page);
  // A page with nothing set checks that defaults survive the round trip and that a template can
  // hold pages without bands.
  t.pages.push_back(Page{});
  return t;
}

TEST(TemplateXml, SaveAndLoadRoundTrip) {
  const Template original = FullTemplate();
  const std::string xml = SaveTemplate(original);
  EXPECT_NE(xml.find("<report version=\"1\""), std::string::npos) << xml;
  // Compares the objects, which catches a field lost or altered on either side.
  EXPECT_EQ(LoadTemplate(xml), original) << xml;
  // Saving the loaded template must give the same text again, so the output is stable and repeated
  // saves do not change a template.
  EXPECT_EQ(SaveTemplate(LoadTemplate(xml)), xml);
}

TEST(TemplateXml, DefaultsOfAMinimalTemplate) {
  const Template t = LoadTemplate(R"(<report version="1"><page><band type="title" height="5">
      <text left="0" top="0" width="50" height="5">Hi</text></band></page></report>)");
  ASSERT_EQ(t.pages.size(), 1u);
  const Page& page = t.pages[0];
  // Without any size attributes the page is A4 in portrait, 210 by 297 mm.
  EXPECT_EQ(page.PaperWidth(), 210);
  EXPECT_EQ(page.PaperHeight(), 297);
  EXPECT_EQ(page.margin_top, 10);
  // A missing band or object, or a body of another kind, throws here and fails the test instead of
  // reading something invalid.
  const auto& text = std::get<TextObject>(page.bands.at(0).objects.at(0).body);
  EXPECT_EQ(text.text, "Hi");
  EXPECT_EQ(text.font, Font{});
  EXPECT_TRUE(text.word_wrap);
}

TEST(TemplateXml, FaultsAreReportedWithTheirPlace) {
  struct Case {
    const char* xml;
    const char* message;
  };
  const Case cases[] = {
      {"<report version=\"1\"><page>", "not well-formed"},
      {"<report version=\"2\"><page/></report>", "unsupported template version 2"},
      {"<report><page/></report>", "unsupported template version"},
      {"<report version=\"1.5\"><page/></report>", "unsupported template version 1.5"},
      {"<report version=\"1e300\"><page/></report>", "unsupported template version"},
      {"<report version=\"1\"><page width=\"nan\"/></report>", "not a number: 'nan'"},
      {"<report version=\"1\"><page><band type=\"title\" height=\"inf\"/></page></report>",
       "not a number: 'inf'"},
      {"<report version=\"1\"/>", "at least one <page>"},
      {"<report version=\"1\"><page><band type=\"footer\"/></page></report>", "unknown value 'footer'"},
      {"<report version=\"1\"><page><band height=\"5\"/></page></report>", "'type' is required"},
      {"<report version=\"1\">\n<page><band type=\"title\" hieght=\"5\"/></page></report>",
       "line 2: <band>: unknown attribute 'hieght'"},
      {"<report version=\"1\"><page><band type=\"title\" height=\"5,5\"/></page></report>",
       "not a number: '5,5'"},
      {"<report version=\"1\"><page margins=\"1 2\"/></report>", "one or four numbers"},
      {"<report version=\"1\"><page margins=\"150\"/></report>", "no room"},
      {"<report version=\"1\"><page><band type=\"title\"><text size=\"0\"/></band></page></report>",
       "font size"},
      {"<report version=\"1\"><page><band type=\"title\"><text color=\"red\"/></band></page></report>",
       "colour #RRGGBB"},
      {"<report version=\"1\"><page><band type=\"title\"><picture/></band></page></report>", "either"},
      {"<report version=\"1\"><page><band type=\"title\"><barcode type=\"pdf417\" expression=\"1\"/></band>"
       "</page></report>",
       "unknown value 'pdf417'"},
      {"<report version=\"1\"><page><band type=\"title\"><text><b>x</b></text></band></page></report>",
       "only text"},
      {"<report version=\"1\"><page><band type=\"title\"><circle/></band></page></report>", "unknown object"},
      {"<report version=\"1\"><page><band type=\"title\"><crosstab dataset=\"d\" row-field=\"a\" "
       "column-field=\"b\"/></band></page></report>",
       "'cell-field' is required"},
      {"<report version=\"1\"><page><band type=\"title\"><crosstab dataset=\"d\" row-field=\"a\" "
       "column-field=\"b\" cell-field=\"c\" cell-width=\"0\"/></band></page></report>",
       "must be positive"},
      {"<report version=\"1\"><page><band type=\"title\"><crosstab dataset=\"d\" row-field=\"a\" "
       "column-field=\"b\" cell-field=\"c\" function=\"avg\"/></band></page></report>",
       "unknown value 'avg'"},
      {"<report version=\"1\"><database/><page/></report>", "'name' is required"},
      {"<report version=\"1\"><database name=\"D\" sql-dialect=\"4\"/><page/></report>", "1, 2 or 3"},
      {"<report version=\"1\"><database name=\"D\"><param/></database><page/></report>", "expected <params>"},
      {"<report version=\"1\"><query name=\"Q\"/><page/></report>", "needs its <sql>"},
      {"<report version=\"1\"><query name=\"Q\"><sql>a</sql><sql>b</sql></query><page/></report>",
       "one <sql>"},
      {"<report version=\"1\"><query name=\"Q\"><sql>a</sql><param name=\"P\" type=\"int\"/></query>"
       "<page/></report>",
       "unknown value 'int'"},
      // Entities are never expanded and DTDs are refused outright.
      {"<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><report version=\"1\"><page/></report>",
       "DOCTYPE"},
      {"<report version=\"1\" name=\"&e;\"><page/></report>", "not well-formed"},
  };
  for (const Case& c : cases) {
    try {
      LoadTemplate(c.xml);
      // Reached only when loading did not throw, and prints the template that was wrongly
      // accepted.
      ADD_FAILURE() << c.xml;
    } catch (const ReportError& e) {
      // Only a fragment is compared, so the wording around it may change. An exception of another
      // type is not caught here and fails the test.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.xml << "\n -> " << e.what();
    }
  }
}

}  // namespace
}  // namespace report
