#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "base/format_float.h"
#include "base/format_settings.h"
#include "fb/transaction.h"
#include "pdf_text.h"
#include "report/engine.h"
#include "report/qt_text_measurer.h"
#include "report/sql_data_source.h"
#include "report/template_xml.h"
#include "shop_database.h"

// The demo shop's stock printed through its own template, in the fonts the programs print with, held
// against SQL: every code and the total as the database holds them, whole.
namespace report {
namespace {

Template DemoTemplate(const std::string& file) {
  std::ifstream in(std::string(TORNEL_DEMO_TEMPLATES_DIR) + "/" + file);
  std::stringstream text;
  text << in.rdbuf();
  return LoadTemplate(text.str());
}

std::set<std::string> Texts(const PreparedReport& report) {
  std::set<std::string> texts;
  for (const PreparedPage& page : report.pages) {
    for (const PageItem& item : page.items) {
      if (const auto* text = std::get_if<TextItem>(&item)) {
        texts.insert(text->text);
      }
    }
  }
  return texts;
}

TEST(DemoPrintTest, TheStockReportPrintsEveryCodeAndItsTotalWhole) {
  testing::EnsureGuiApplication();
  const testsupport::ShopDatabase shop;
  fb::Attachment db = shop.Attach("UTF8");
  fb::Transaction read(db, fb::TransactionParams::Parse("read, concurrency, nowait"));
  const std::string rests = "select * from select_rests_ondate(null, null, null, null) order by tovar_code";
  SqlDataSource lines(read, rests);
  FunctionRegistry functions;
  functions.Register({"GetStartDate", "function GetStartDate: date", "Tornel", "",
                      [](const auto&) { return Value(DateTime{45000}); }});
  const QtTextMeasurer measurer;
  ReportEngine engine(functions, measurer);
  engine.Bind("frdDetail", lines);
  const PreparedReport report = engine.Prepare(DemoTemplate("28/30 Залишки товару.xml"));
  const std::set<std::string> texts = Texts(report);

  fb::Statement codes(read,
                      "select tovar_code, char_length(tovar_code) from select_rests_ondate(null, null, "
                      "null, null) order by 2 desc");
  codes.Execute();
  std::size_t count = 0;
  std::size_t longest = 0;
  while (codes.Fetch()) {
    const std::string code = codes.Get(0).AsString();
    longest = std::max(longest, code.size());
    EXPECT_TRUE(texts.count(code)) << "code " << code << " printed whole";
    ++count;
  }
  EXPECT_EQ(longest, 13u);
  EXPECT_GT(count, 100u);

  fb::Statement total(read, "select sum(out_summ) from select_rests_ondate(null, null, null, null)");
  total.Execute();
  ASSERT_TRUE(total.Fetch());
  const std::string figure =
      base::FormatFloat("#,##0.00", std::stod(total.Get(0).AsString()), base::UkrainianFormatSettings());
  EXPECT_TRUE(texts.count(figure)) << "the total " << figure << " printed whole on one line";
}

}  // namespace
}  // namespace report
