#include <QAction>
#include <QPrinter>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <utility>

#include <gtest/gtest.h>

#include "common/core/settings/start_options.h"
#include "common/ui/reports/report_choice_dialog.h"
#include "common/ui/reports/report_printing.h"
#include "demo_tarvo.h"
#include "fb/blob_filter.h"
#include "fb/statement.h"
#include "gui/app/mdi_area.h"
#include "gui/app/prompter.h"
#include "pdf_text.h"
#include "report/ui/preview_window.h"
#include "shop_database.h"
#include "warehouse/documents/incoming_delivery.h"
#include "warehouse/documents/order_windows.h"
#include "warehouse/documents/outgoing_documents.h"
#include "warehouse/documents/price_list_window.h"
#include "warehouse/documents/sales_check_window.h"
#include "warehouse/documents/stock_count_window.h"
#include "warehouse/documents/transfer_window.h"
#include "warehouse/shell/tarvo_dialogs.h"
#include "warehouse/shell/tarvo_main.h"
#include "warehouse/shell/tarvo_window_factories.h"

namespace warehouse {
namespace {

// The demo's open delivery of the working period and its goods receipt template.
constexpr int kOpenDelivery = 112;
constexpr const char* kGoodsReceipt = "Прибуткова накладна";

std::string PreviewText(const report::PreparedReport& prepared) {
  std::string text;
  for (const report::PreparedPage& page : prepared.pages) {
    for (const auto& item : page.items) {
      if (const auto* line = std::get_if<report::TextItem>(&item)) {
        text += line->text + "\n";
      }
    }
  }
  return text;
}

// The rows of an exported file as its format's own reader gives them, one line a row.
std::string ExportedText(const char* format, const std::filesystem::path& file) {
  return report::testing::RunTool(QStringLiteral("python3"),
                                  {QStringLiteral(TORNEL_REPORT_READERS_DIR "/read_export.py"),
                                   QString::fromLatin1(format), QString::fromStdString(file.string())});
}

// Tarvo as scripts/run starts it on the demo shop, with the storekeeper logged in; the template
// choice, the print dialog and the save dialog are answered by the test.
class DeliveryPrintTest : public testing::DemoTarvoTest {
 protected:
  void SetUp() override {
    testing::DemoTarvoTest::SetUp();
    answer = [this](QDialog& dialog) {
      auto& choice = dynamic_cast<common::TdlgSelReport&>(dialog);
      offered_ = QStringList();
      auto& list = choice.fdsReportList();
      for (list.First(); !list.Eof(); list.Next()) {
        offered_ << QString::fromStdString(list.FieldByName("R_NAME").AsString());
      }
      return list.Locate("R_NAME", fb::Value(chosen_));
    };
  }
  std::string Value(const std::string& sql) {
    const auto rows = testsupport::QueryRows(shop_.path(), sql);
    return rows.empty() ? std::string("<none>") : rows.front();
  }
  void Press(const char* button) {
    QAction* action = main_->ToolButton(QString::fromLatin1(button));
    ASSERT_NE(action, nullptr) << button;
    action->trigger();
  }

  QStringList offered_;
  std::string chosen_ = kGoodsReceipt;
};

TEST_F(DeliveryPrintTest, PostedDeliveryPreviewsPrintsAndExportsItsGoodsReceipt) {
  main_->ShowDocument(kOpenDelivery, TfrmDIDelivery::kDocumentType, 0, 0, 0);
  auto* window = dynamic_cast<TfrmDIDelivery*>(main_->ActiveChild());
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->DocumentID(), kOpenDelivery);
  prompter_->Queue(gui::Answer::kYes);
  window->CommitCurrentDocument();
  ASSERT_EQ(Value("select commited from inc_delivery where id = 112"), "1");

  // 20 × 46,62 + 12 × 40,36 + 6 × 55,17 + 10 × 129,91 = 3 046,84; at sale prices 3 585,00 (thousands
  // apart by a no-break space).
  const char* const printed[] = {
      "Прибуткова накладна № ПН-0112",
      "від 5 березня 2024 р.",
      "Постачальник: ПП \"Молочний світ\"",
      "Одержувач: ТОВ \"Затишок\"",
      "Ряжанка Галичина 4% 500 г",
      "4820907126193",  // a whole barcode
      "Сир твердий Клуб Сиру 200 г",
      "3\u00A0046,84",
      "Три тисячі сорок шість гривень",
      "3\u00A0585,00",
      "Сторінка 1 з 1",
  };

  int previews = 0;
  main_->ReportPrinting().SetPreviewShower([&](report::PreviewWindow& preview) {
    ++previews;
    EXPECT_EQ(preview.PageCount(), 1);
    const std::string text = PreviewText(preview.Report());
    for (const char* expected : printed) {
      EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    EXPECT_NE(text.find("Всього найменувань 4, кількість 48"), std::string::npos) << text;
  });
  Press("tbtPreviewReport");
  EXPECT_EQ(previews, 1);
  EXPECT_EQ(offered_, (QStringList{QStringLiteral("Прибуткова накладна"),
                                   QStringLiteral("Реєстр прихідних накладних")}));

  // The register lists the window's deliveries of the period, this one posted now.
  chosen_ = "Реєстр прихідних накладних";
  main_->ReportPrinting().SetPreviewShower([&](report::PreviewWindow& preview) {
    ++previews;
    const std::string text = PreviewText(preview.Report());
    const std::string period =
        (QStringLiteral("ТОВ \"Затишок\", з ") + window->StartDate().toString(u"dd.MM.yyyy") +
         QStringLiteral(" по ") + window->StopDate().toString(u"dd.MM.yyyy"))
            .toStdString();
    for (const std::string& expected :
         {std::string("Реєстр прихідних накладних"), period, std::string("ПН-0112"),
          std::string("05.03.2024"), std::string("Молочний світ"), std::string("3\u00A0046,84"),
          std::string("так")}) {
      EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
  });
  Press("tbtPreviewReport");
  EXPECT_EQ(previews, 2);
  chosen_ = kGoodsReceipt;

  const auto pdf = program_dir_.path() / "printed.pdf";
  main_->ReportPrinting().SetPrinterChooser([&](QPrinter& printer, QWidget*) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    return true;
  });
  Press("tbtPrintReport");
  std::string pdf_text;
  for (const auto& page : report::testing::PdfPages(pdf)) {
    for (const std::string& line : page) {
      pdf_text += line + "\n";
    }
  }
  // pdftotext gives the no-break space as a plain one.
  for (std::string expected : printed) {
    for (std::size_t at; (at = expected.find("\u00A0")) != std::string::npos;) {
      expected.replace(at, 2, " ");
    }
    EXPECT_NE(pdf_text.find(expected), std::string::npos) << expected << "\n" << pdf_text;
  }

  // Exports through the save dialog, each read back by its format's own reader.
  for (const char* format : {"odt", "csv"}) {
    const auto file = program_dir_.path() / (std::string("receipt.") + format);
    prompter_->Queue(std::optional<QString>(QString::fromStdString(file.string())));
    prompter_->Queue(gui::Answer::kOk);  // "Експорт завершено."
    Press("tbtExportReport");
    ASSERT_TRUE(std::filesystem::exists(file)) << format;
    const std::string text = ExportedText(format, file);
    for (const char* expected :
         {"Прибуткова накладна № ПН-0112", "Вершки Простоквашино 10% 1 л", "3\u00A0046,84"}) {
      EXPECT_NE(text.find(expected), std::string::npos) << format << ": " << expected << "\n" << text;
    }
  }
}

// Three lines of 3 × 1,005 each print 3,02, which add up to 9,06; the total said 9,05 (the exact 9,045)
// and so did its amount in words. What the window, the register and the paper show is the sum of the
// printed lines.
TEST_F(DeliveryPrintTest, TheTotalIsTheSumOfThePrintedLines) {
  Execute("update inc_deliverybody set amount = 3, price = 1.005 where doc_id = 112");
  Execute("delete from inc_deliverybody where doc_id = 112 and paper_pos > 3");
  main_->ShowDocument(kOpenDelivery, TfrmDIDelivery::kDocumentType, 0, 0, 0);
  ASSERT_NE(dynamic_cast<TfrmDIDelivery*>(main_->ActiveChild()), nullptr);
  std::string text;
  main_->ReportPrinting().SetPreviewShower(
      [&](report::PreviewWindow& preview) { text = PreviewText(preview.Report()); });
  Press("tbtPreviewReport");
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = text.find("\n3,02\n", at)) != std::string::npos; ++at) {
    ++lines;
  }
  EXPECT_EQ(lines, 3u) << text;
  EXPECT_NE(text.find("\n9,06\n"), std::string::npos) << text;
  EXPECT_NE(text.find("на суму 9,06 грн."), std::string::npos) << text;
  EXPECT_NE(text.find("Дев'ять гривень шість копійок"), std::string::npos) << text;
  EXPECT_EQ(Value("select price from vw_inc_delivery where id = 112"), "9.0600");
  EXPECT_EQ(Value("select sum(summ) from vw_inc_deliverybody where delivery_id = 112"), "9.0600");
}

// Where pdftotext finds a word of a PDF's first page, in millimetres: its top and bottom.
std::optional<std::pair<double, double>> PdfWordSpan(const std::filesystem::path& pdf,
                                                     const std::string& word) {
  const std::string boxes = report::testing::RunTool(
      QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-l"), QStringLiteral("1"),
                                    QString::fromStdString(pdf.string()), QStringLiteral("-")});
  const std::regex tag("yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">" + word + "</word>");
  std::smatch found;
  if (!std::regex_search(boxes, found, tag)) {
    return std::nullopt;
  }
  constexpr double kPointsPerMm = 72 / 25.4;
  return std::pair{std::stod(found[1]) / kPointsPerMm, std::stod(found[2]) / kPointsPerMm};
}

// A goods name wrapped over several lines must keep its row around it in the goods receipt: every cell
// of the row grows with the name, and the next row starts below it, on screen and in the PDF.
TEST_F(DeliveryPrintTest, AWrappedGoodsNameKeepsItsRowAroundIt) {
  const std::string name =
      "Ряжанка Галичина 4% 500 г термостатна у скляній пляшці з широкою шийкою для дитячого харчування";
  Execute("update r_tovar set name = '" + name +
          "' where id = (select tovar_id from inc_deliverybody where doc_id = 112 and paper_pos = 1)");
  main_->ShowDocument(kOpenDelivery, TfrmDIDelivery::kDocumentType, 0, 0, 0);
  ASSERT_NE(dynamic_cast<TfrmDIDelivery*>(main_->ActiveChild()), nullptr);

  std::vector<report::TextItem> texts;
  std::vector<report::LineItem> rules;
  main_->ReportPrinting().SetPreviewShower([&](report::PreviewWindow& preview) {
    ASSERT_EQ(preview.PageCount(), 1);
    for (const auto& item : preview.Report().pages[0].items) {
      if (const auto* text = std::get_if<report::TextItem>(&item)) {
        texts.push_back(*text);
      } else if (const auto* line = std::get_if<report::LineItem>(&item)) {
        rules.push_back(*line);
      }
    }
  });
  Press("tbtPreviewReport");
  const auto first = std::find_if(texts.begin(), texts.end(),
                                  [](const report::TextItem& t) { return t.text.starts_with("Ряжанка"); });
  ASSERT_NE(first, texts.end());
  const auto after = std::find_if(first, texts.end(), [&](const report::TextItem& t) {
    return t.left != first->left || name.find(t.text) == std::string::npos;
  });
  ASSERT_GE(after - first, 3) << "the name wraps";
  const double top = first->top;
  const double bottom = (after - 1)->top + (after - 1)->height;
  std::string printed;
  for (auto t = first; t != after; ++t) {
    if (!printed.empty()) {
      printed += ' ';
    }
    printed += t->text;
  }
  EXPECT_EQ(printed, name) << "the whole name, in order";

  // Every cell of the row (number, code, amount, prices) has its sides down to the name's bottom, and
  // no rule crosses the row before it.
  const auto side = [&](double x) {
    return std::any_of(rules.begin(), rules.end(), [&](const report::LineItem& l) {
      return std::abs(l.x1 - x) < 0.01 && l.x1 == l.x2 && std::min(l.y1, l.y2) <= top + 0.01 &&
             std::max(l.y1, l.y2) >= bottom - 0.01;
    });
  };
  for (const double x : {15.0, 25.0, 55.0, 118.0, 134.0, 154.0, 178.0, 200.0}) {
    EXPECT_TRUE(side(x)) << "the side at " << x << " mm runs down to the name's bottom";
  }
  for (const report::LineItem& l : rules) {
    const bool crosses = l.y1 == l.y2 && l.y1 > top + 0.01 && l.y1 < bottom - 0.01;
    EXPECT_FALSE(crosses) << "a rule at " << l.y1 << " mm from " << l.x1 << " mm crosses the row";
  }
  for (auto t = after; t != texts.end(); ++t) {
    if (t->text == "2") {
      EXPECT_GE(t->top, bottom) << "the next row starts below the name";
      break;
    }
  }

  const auto pdf = program_dir_.path() / "wrapped.pdf";
  main_->ReportPrinting().SetPrinterChooser([&](QPrinter& printer, QWidget*) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    return true;
  });
  Press("tbtPrintReport");
  const auto last_word = PdfWordSpan(pdf, "харчування");
  const auto next_name = PdfWordSpan(pdf, "Вершки");
  ASSERT_TRUE(last_word && next_name);
  EXPECT_LE(last_word->second, bottom + 0.5) << "the name's last line within its row in the PDF";
  EXPECT_LE(last_word->second, next_name->first) << "and above the next row";
}

// A template of the window's document type that prints one line per row of the window's filtered
// data source.
constexpr const char* kFilteredTemplate =
    R"(<report version="1"><page margins="10"><band type="master" dataset="frdFiltered" height="6">)"
    R"(<text left="0" top="0" width="190" height="6">%s</text></band></page></report>)";

std::vector<std::string> PreviewLines(TfrmTarvoMain& main) {
  std::vector<std::string> lines;
  main.ReportPrinting().SetPreviewShower([&](report::PreviewWindow& preview) {
    for (const report::PreparedPage& page : preview.Report().pages) {
      for (const auto& item : page.items) {
        if (const auto* line = std::get_if<report::TextItem>(&item)) {
          lines.push_back(line->text);
        }
      }
    }
  });
  main.ToolButton(QStringLiteral("tbtPreviewReport"))->trigger();
  return lines;
}

TEST_F(DeliveryPrintTest, FilteredDataSourcesFollowTheirWindows) {
  const auto store = [&](const char* name, const std::string& line, int doc_type) {
    std::string body = kFilteredTemplate;
    body.replace(body.find("%s"), 2, line);
    common::StoreReportTemplateRow(main_->ftrWrite(), {-1, name, body, doc_type});
  };
  // Outgoing deliveries: the tax summary per customer with a tax rate, over the posted deliveries of
  // the window's period and internal counterparty.
  store("Податковий підсумок", "[frdFiltered.NAME] | [frdFiltered.IPN] | [frdFiltered.SPRICE]", 2);
  main_->ShowDocument(1, 2, 0, 0, 0);
  auto* deliveries = dynamic_cast<TfrmDODelivery*>(main_->ActiveChild());
  ASSERT_NE(deliveries, nullptr);
  deliveries->SetStartDate(QDate(2024, 3, 1));
  deliveries->SetStopDate(QDate(2024, 3, 31));
  chosen_ = "Податковий підсумок";
  // The demo's posted delivery ВН-0001: 4 × 53,60 + 2 × 48,30 to a customer with a tax rate; ВН-0002
  // is open and goes to a customer without one.
  EXPECT_EQ(PreviewLines(*main_), std::vector<std::string>{"ТОВ \"Кафе Ранок\" |  | 311"});
  deliveries->SetStartDate(QDate(2023, 1, 1));
  deliveries->SetStopDate(QDate(2023, 1, 31));
  EXPECT_EQ(PreviewLines(*main_), std::vector<std::string>{}) << "a period without deliveries";

  // Sales checks: today's cash report of every cash desk, opened with the window.
  for (const char* sql :
       {"insert into out_check (id, int_contragent, ext_contragent, number, doc_date, doc_time, storage, "
        "cachedesk, sll_summ) values (1003, 1, 3, '1003', current_date, '09:00:00', 1, 1, 107.2)",
        "insert into out_checkbody (id, check_id, tovar_id, tovar_code, amount, sll_price, sll_summ) "
        "values (10031, 1003, 10, (select first 1 tovar_code from c_aggrtovar where tovar_id = 10), 2, 53.6, "
        "107.2)",
        "update out_check set commited = 1 where id = 1003"}) {
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    fb::Statement(write, sql).Execute();
    write.Commit();
  }
  store("Касовий звіт", "[frdFiltered.TOVAR_NAME] x [frdFiltered.TOVAR_AMOUNT] = [frdFiltered.TOVAR_SUMM]",
        3);
  main_->ShowDocument(1003, 3, 0, 0, 0);
  ASSERT_NE(dynamic_cast<TfrmDOCheck*>(main_->ActiveChild()), nullptr);
  chosen_ = "Касовий звіт";
  const std::vector<std::string> today = PreviewLines(*main_);
  ASSERT_EQ(today.size(), 1u);
  EXPECT_TRUE(today[0].starts_with(Value("select name from r_tovar where id = 10") + " x 2")) << today[0];
}

// The demo database carries the template files of db/demo/templates as they stand.
TEST(DemoTemplatesTest, StoredBodiesAreTheTemplateFiles) {
  testsupport::ShopDatabase shop;
  fb::Attachment db = shop.Attach();
  db.RegisterBlobFilter(fb::kBzip2BlobSubType, std::make_shared<fb::Bzip2BlobFilter>());
  fb::Transaction read(db, fb::TransactionParams::ReadCommitted());
  int files = 0;
  // Templates of the incoming delivery lie in the folder itself, those of another window in a folder
  // named by its document type.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(TORNEL_DEMO_TEMPLATES_DIR)) {
    if (entry.is_directory()) {
      continue;
    }
    const std::string file_name = entry.path().stem().string();
    const int id = std::stoi(file_name);
    const auto row = common::LoadReportTemplateRow(read, id);
    ASSERT_TRUE(row.has_value()) << file_name;
    EXPECT_EQ(std::to_string(id) + " " + row->name, file_name);
    const std::string folder = entry.path().parent_path().filename().string();
    EXPECT_EQ(row->doc_type, entry.path().parent_path() == TORNEL_DEMO_TEMPLATES_DIR ? 1 : std::stoi(folder))
        << file_name;
    std::ifstream in(entry.path(), std::ios::binary);
    EXPECT_EQ(row->body, std::string(std::istreambuf_iterator<char>(in), {})) << file_name;
    ++files;
  }
  // And every stored template has its file.
  fb::Statement stored(read, "select count(*) from s_reports");
  stored.Execute();
  ASSERT_TRUE(stored.Fetch());
  EXPECT_EQ(files, stored.Get(std::size_t{0}).AsInt64());
}

}  // namespace
}  // namespace warehouse
