/*
 * Prints a register of invoices grouped by client from an embedded database to PDF and reads the
 * file back as text. The template is cut out of the documentation page, so a change to that
 * example changes what is tested. The same rows reach the engine by two routes, SQL sources and
 * linked window datasets, and ExpectRegister holds both printouts to the same lines. SetUp commits
 * the rows before a test opens its own read transaction.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <fstream>
#include <sstream>

#include "data/sql_dataset.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "pdf_text.h"
#include "report/dataset_bindings.h"
#include "report/engine.h"
#include "report/qt_text_measurer.h"
#include "report/render.h"
#include "report/sql_data_source.h"
#include "report/template_xml.h"
#include "temp_database.h"

namespace report {
namespace {

// The complete example of the template documentation, so that the page stays true.
std::string DocumentedExample() {
  std::ifstream file(std::string(std::getenv("TORNEL_SOURCE_DIR")) + "/docs/report-templates.md");
  std::stringstream text;
  text << file.rdbuf();
  const std::string doc = text.str();
  const std::size_t start = doc.find("```xml\n");
  // The opening fence with its line break is 7 characters long, so the search for the closing
  // fence starts behind it. Only the first xml block of the page is used.
  const std::size_t end = doc.find("```", start + 7);
  if (start == std::string::npos || end == std::string::npos) {
    return {};
  }
  return doc.substr(start + 7, end - start - 7);
}

std::string PngBytes() {
  // A real PNG is encoded in memory, so the blob field holds an image that can be decoded and
  // drawn.
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(Qt::darkBlue);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

class DatabaseReportTest : public ::testing::Test {
 protected:
  // The fixture's members, the Qt measurer among them, are constructed before SetUp runs, so the
  // application has to exist from the suite's start.
  static void SetUpTestSuite() { testing::EnsureGuiApplication(); }

  void SetUp() override {
    db_.Execute({
        "CREATE TABLE COMPANY (NAME VARCHAR(100), EDRPOU VARCHAR(10), LOGO BLOB SUB_TYPE 0)",
        "CREATE TABLE DOCS (ID INTEGER NOT NULL PRIMARY KEY, DOC_NUM VARCHAR(20), DOC_DATE DATE, "
        "CLIENT VARCHAR(100), MANAGER VARCHAR(100))",
        "CREATE TABLE DOC_LINES (ID INTEGER NOT NULL PRIMARY KEY, DOC_ID INTEGER, NAME VARCHAR(200), "
        "QTY NUMERIC(15,3), PRICE NUMERIC(15,2))",
    });
    // The rows are written in a transaction of their own and committed below; the tests read them
    // through another one.
    fb::Transaction write(db_.attachment(), fb::TransactionParams::WriteReadCommitted());
    fb::Statement company(write, "INSERT INTO COMPANY VALUES (:NAME, :EDRPOU, :LOGO)");
    company.SetParam("NAME", "ТОВ «Торнель»");
    company.SetParam("EDRPOU", "12345678");
    company.SetParam("LOGO", fb::Bytes{PngBytes()});
    company.Execute();
    fb::Statement doc(write, "INSERT INTO DOCS VALUES (:ID, :NUM, :DAY, :CLIENT, :MANAGER)");
    const std::tuple<int, const char*, fb::Date, const char*, const char*> docs[] = {
        {1, "A-001", {2026, 12, 1}, "ТОВ Альфа", "Петренко Олена Іванівна"},
        {2, "A-002", {2026, 12, 3}, "ТОВ Альфа", "Петренко Олена Іванівна"},
        {3, "B-001", {2026, 12, 2}, "ФОП Бета", "Коваль Андрій"},
    };
    // One prepared statement serves all the rows: each pass sets every parameter anew before it
    // executes.
    for (const auto& [id, num, day, client, manager] : docs) {
      doc.SetParam("ID", id);
      doc.SetParam("NUM", num);
      doc.SetParam("DAY", day);
      doc.SetParam("CLIENT", client);
      doc.SetParam("MANAGER", manager);
      doc.Execute();
    }
    fb::Statement line(write, "INSERT INTO DOC_LINES VALUES (:ID, :DOC, :NAME, :QTY, :PRICE)");
    int line_id = 0;
    // Numbers the lines through, across the invoices, so ORDER BY ID gives the order of the calls.
    // Quantities and prices are parsed from text into exact decimals and never pass through a
    // double.
    const auto add_line = [&](int doc_id, const std::string& name, const char* qty, const char* price) {
      line.SetParam("ID", ++line_id);
      line.SetParam("DOC", doc_id);
      line.SetParam("NAME", name);
      line.SetParam("QTY", fb::Numeric::Parse(qty));
      line.SetParam("PRICE", fb::Numeric::Parse(price));
      line.Execute();
    };
    // Enough lines in the first invoice to need a second sheet.
    for (int i = 1; i <= 35; ++i) {
      // Quantity i at 10.00: the 35 lines add up to 10 * 630 = 6300.00.
      add_line(1, "Товар " + std::to_string(i), std::to_string(i).c_str(), "10.00");
    }
    add_line(2, "Кава зернова", "2", "250.00");
    add_line(2, "Цукор", "1.5", "30.00");
    add_line(3, "Чай зелений", "3", "85.50");
    // Without the commit the tests' read-committed transactions would find no rows.
    write.Commit();
    functions_.Register({"GetInitials", "function GetInitials(s: string): string", "Tornel",
                         "Повертає прізвище і ініціали для S якщо S - повне ім'я людини.",
                         [](const auto& args) {
                           // Enough of the real thing for two names:
                           // "Петренко Олена Іванівна" -> "Петренко О. І."
                           std::istringstream words(args.at(0).AsString());
                           std::string surname, out, word;
                           words >> surname;
                           out = surname;
                           // The surname stays whole and each further word gives its first letter
                           // with a point: "Коваль Андрій" becomes "Коваль А.".
                           while (words >> word) {
                             out += " " + word.substr(0, 2) + ".";  // one Cyrillic letter is two bytes
                           }
                           return Value(out);
                         }});
  }

  testsupport::TempDir dir_;
  testsupport::TempDatabase db_;
  FunctionRegistry functions_;
  const QtTextMeasurer measurer_;
  // Declared last because members are built in the order of declaration and the engine takes the
  // two above. It is built before SetUp registers GetInitials, so it has to see functions added
  // later.
  ReportEngine engine_{functions_, measurer_};
};

// Finds each expected piece in a later line than the one before it.
void ExpectInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
  std::size_t at = 0;
  for (const std::string& piece : expected) {
    // A piece only has to be part of a line, and lines between two matches are passed over.
    while (at < lines.size() && lines[at].find(piece) == std::string::npos) {
      ++at;
    }
    if (at == lines.size()) {
      std::string all;
      for (const auto& l : lines)
        all += l + "\n";
      ADD_FAILURE() << "missing, or out of order: '" << piece << "' in\n" << all;
      // Stops at the first miss: with the lines used up, every later piece would be reported too.
      return;
    }
    // Steps past the matched line, so two pieces cannot be found in the same one.
    ++at;
  }
}

// The documented register, printed to PDF; the engine has its datasets bound.
void ExpectRegister(const PreparedReport& report, const std::filesystem::path& pdf) {
  WritePdf(report, pdf);
  const auto pages = testing::PdfPages(pdf);
  // The exact count is asserted before pages[0] and pages[1] are read; a failure here leaves only
  // this helper.
  ASSERT_EQ(pages.size(), 2u);
  // The 35 lines of the first invoice do not fill the sheet: A-002 still fits below them, and the
  // client's total goes over to the next one.
  ExpectInOrder(pages[0], {
                              "Реєстр видаткових накладних",
                              "ТОВ «Торнель», код ЄДРПОУ 12345678",
                              "№ Товар К-сть Ціна Сума",
                              "Покупець: ТОВ Альфа",
                              "Накладна № A-001 від 01.12.2026, менеджер Петренко О. І.",
                              "1 Товар 1 1 10,00 10,00",
                              "35 Товар 35 35 10,00 350,00",
                              "Накладна № A-002 від 03.12.2026",
                              "1 Кава зернова 2 250,00 500,00",
                              "2 Цукор 1,5 30,00 45,00",
                              "Сторінка 1 з 2",
                          });
  // The column titles come again on the second sheet. The client's total is 6300.00 + 500.00 +
  // 45.00 = 6845.00, and with 3 * 85.50 = 256.50 the register comes to 7101.50.
  ExpectInOrder(pages[1], {
                              "№ Товар К-сть Ціна Сума",
                              "Разом по покупцю, накладних 2: 6 845,00",
                              "Покупець: ФОП Бета",
                              "Накладна № B-001 від 02.12.2026, менеджер Коваль А.",
                              "1 Чай зелений 3 85,50 256,50",
                              "Разом по покупцю, накладних 1: 256,50",
                              "Всього за реєстром: 7 101,50",
                              "Сторінка 2 з 2",
                          });
  // The title's picture comes from the blob field.
  const std::string images = testing::RunTool("pdfimages", {"-list", QString::fromStdString(pdf.string())});
  // pdfimages names an ordinary picture "image" in the type column of its list.
  EXPECT_NE(images.find("image"), std::string::npos) << images;
}

TEST_F(DatabaseReportTest, MasterDetailOverTheDatabaseRendersToPdf) {
  fb::Transaction read(db_.attachment(), fb::TransactionParams::ReadCommitted());
  SqlDataSource company(read, "SELECT NAME, EDRPOU, LOGO FROM COMPANY");
  // Sorted by client first, so that a client's invoices stand together and the group gets one
  // header and one total.
  SqlDataSource documents(read,
                          "SELECT ID, DOC_NUM, DOC_DATE, CLIENT, MANAGER FROM DOCS ORDER BY CLIENT, DOC_NUM");
  SqlDataSource lines(read,
                      "SELECT DOC_ID, NAME, QTY, PRICE FROM DOC_LINES WHERE DOC_ID = :DOC_ID ORDER BY ID");
  engine_.Bind("frdIntCAgent", company);
  engine_.Bind("frdMaster", documents);
  engine_.Bind("frdDetail", lines);
  ExpectRegister(engine_.Prepare(LoadTemplate(DocumentedExample())), dir_.path() / "register.pdf");
}

// A window's datasets, the window on the last invoice: the other invoices' lines are read for the report.
TEST_F(DatabaseReportTest, WindowDatasetsPrintTheSameRegister) {
  fb::Transaction read(db_.attachment(), fb::TransactionParams::ReadCommitted());
  data::SqlDataSet company("company");
  data::SqlDataSet documents("documents");
  data::SqlDataSet lines("lines");
  company.SetSelectSql("SELECT NAME, EDRPOU, LOGO FROM COMPANY");
  documents.SetSelectSql("SELECT ID, DOC_NUM, DOC_DATE, CLIENT, MANAGER FROM DOCS ORDER BY CLIENT, DOC_NUM");
  // The parameter bears the name of the master's ID column, through which the linked dataset gets
  // its value; the SQL source above calls it DOC_ID.
  lines.SetSelectSql("SELECT DOC_ID, NAME, QTY, PRICE FROM DOC_LINES WHERE DOC_ID = :ID ORDER BY ID");
  for (data::SqlDataSet* dataset : {&company, &documents, &lines}) {
    dataset->set_transaction(&read);
  }
  lines.SetMaster(&documents);
  company.Open();
  documents.Open();
  // Leaves the window on B-001, whose single line is all that the linked dataset holds at this
  // moment. The report still has to print the lines of the two other invoices.
  documents.Last();

  DataSetBindings bindings(engine_);
  bindings.Bind("frdIntCAgent", company);
  bindings.Bind("frdMaster", documents);
  bindings.Bind("frdDetail", lines);
  ExpectRegister(engine_.Prepare(LoadTemplate(DocumentedExample())), dir_.path() / "window.pdf");
  // Record numbers start at 0, so 2 is the third and last invoice: the window is back where it
  // stood, with that invoice's one line.
  EXPECT_EQ(documents.RecNo(), 2);
  EXPECT_EQ(lines.RecordCount(), 1);
}

}  // namespace
}  // namespace report
