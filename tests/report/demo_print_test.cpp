/*
 * Prints the demo shop's stock through its template and compares the result with separate SQL
 * queries on the same transaction. The prepared report is first searched for every goods code and
 * the total as complete texts. It is then exported as xlsx and ods, and a Python script turns each
 * file back into rows of cells, where one item's figures and their number formats are checked.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "base/numbers/format_float.h"
#include "base/numbers/format_settings.h"
#include "fb/transaction.h"
#include "pdf_text.h"
#include "report/engine.h"
#include "report/export/export_format.h"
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

// Collects the distinct texts of all pages. A code that was cut or broken over two items is not in
// the set as one string, which is how the test notices it.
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
  // A concurrency transaction reads one snapshot, so the report and the queries it is compared
  // with see the same stock.
  fb::Transaction read(db, fb::TransactionParams::Parse("read, concurrency, nowait"));
  const std::string rests = "select * from select_rests_ondate(null, null, null, null) order by tovar_code";
  SqlDataSource lines(read, rests);
  FunctionRegistry functions;
  // Answers with a fixed day, so the printout doesn't depend on when the test runs.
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
  // Makes sure the stock has 13-character codes at all, since short ones would fit in nearly any
  // column and prove little.
  EXPECT_EQ(longest, 13u);
  EXPECT_GT(count, 100u);

  fb::Statement total(read, "select sum(out_summ) from select_rests_ondate(null, null, null, null)");
  total.Execute();
  ASSERT_TRUE(total.Fetch());
  // Formatted with the Ukrainian settings, as the total has to match the printed text character
  // for character.
  const std::string figure =
      base::FormatFloat("#,##0.00", std::stod(total.Get(0).AsString()), base::UkrainianFormatSettings());
  EXPECT_TRUE(texts.count(figure)) << "the total " << figure << " printed whole on one line";

  // Exported, the stock reads back as numbers in the report's formats, its column titles once.
  const std::string first_code = texts.count("2000000000107") ? "2000000000107" : "";
  // The export check below rests on this code; if the report lacks it, the test ends here.
  ASSERT_FALSE(first_code.empty());
  fb::Statement row(read,
                    "select sum(tovar_amount), max(out_price), sum(out_summ) from select_rests_ondate(null, "
                    "null, null, null) where tovar_code = '2000000000107' group by stor_id order by stor_id");
  // The item may lie in several stores, one row for each. Only the first by stor_id is fetched, to
  // match the first row found in the export.
  row.Execute();
  ASSERT_TRUE(row.Fetch());
  const auto number = [](const fb::Value& value) {
    char text[32];
    // 15 digits are what a double keeps reliably, and %g drops trailing zeros: "2.50" becomes
    // "2.5".
    std::snprintf(text, sizeof text, "%.15g", std::stod(value.AsString()));
    return std::string(text);
  };
  const std::string amount = number(row.Get(0));
  const std::string price = number(row.Get(1));
  const std::string summ = number(row.Get(2));
  const QTemporaryDir dir;
  // The expected cells in the script's notation, "#", the value, "|" and the format: an amount of
  // 2.5 is "#2.5|#,##0.###" in xlsx and "#2.5|3,g" in ods.
  struct Case {
    ExportFormat format;
    const char* reader;
    std::string amount, price, summ;
  };
  const Case cases[] = {
      {ExportFormat::kSpreadsheet, "xlsx", "#" + amount + "|#,##0.###", "#" + price + "|#,##0.00",
       "#" + summ + "|#,##0.00"},
      {ExportFormat::kOds, "ods", "#" + amount + "|3,g", "#" + price + "|2,g", "#" + summ + "|2,g"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reader);
    const std::string file = dir.filePath(QString("rests") + c.reader).toStdString() + "." + c.reader;
    ExportReport(report, c.format, file, "rests");
    // The script prints one line for each row, with tabs between the cells.
    const std::string text = testing::RunTool(
        "python3",
        {QString(TORNEL_REPORT_READERS_DIR) + "/read_export.py", c.reader, QString::fromStdString(file)});
    std::stringstream exported(text);
    std::size_t titles = 0;
    bool found = false;
    for (std::string line; std::getline(exported, line);) {
      std::vector<std::string> cells;
      std::stringstream split(line);
      for (std::string cell; std::getline(split, cell, '\t');) {
        // Dropping empty cells also closes the gaps in the numbering, so amount, price and sum
        // stand at 2, 3 and 4 in both formats.
        if (!cell.empty()) {  // the page footer's column stands between the price and the sum
          cells.push_back(cell);
        }
      }
      // Adds 1 for a row that starts with the title of the code column.
      titles += !cells.empty() && cells[0] == "Код";
      if (!found && !cells.empty() && cells[0] == first_code) {
        found = true;
        ASSERT_GE(cells.size(), 5u) << line;
        // xlsx writes the binary value's digits; as a spreadsheet shows them, 15
        for (std::size_t i = 2; i <= 4; ++i) {
          if (c.format == ExportFormat::kSpreadsheet && cells[i].rfind('#', 0) == 0) {
            char shown[32];
            // For example "#0.30000000000000004|#,##0.00" becomes "#0.3|#,##0.00"; the format
            // after the bar is kept.
            std::snprintf(shown, sizeof shown, "%.15g", std::stod(cells[i].substr(1)));
            cells[i] = "#" + std::string(shown) + cells[i].substr(cells[i].find('|'));
          }
        }
        EXPECT_EQ(cells[2], c.amount);
        EXPECT_EQ(cells[3], c.price);
        EXPECT_EQ(cells[4], c.summ);
      }
    }
    // Without this an export that lost the item would pass, as the comparisons above would never
    // run.
    EXPECT_TRUE(found);
    EXPECT_EQ(titles, 1u) << "the page header once, not on every page";
  }
}

}  // namespace
}  // namespace report
