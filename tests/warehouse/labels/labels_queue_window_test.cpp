/*
 * Drives the label queue window inside the demo program: goods are scanned, counted in sheets,
 * switched between labels and price tags, and printed from the main window's toolbar. No dialog
 * waits for a person: the answer callback picks the report template, and the prompter gives out
 * replies that must be queued before it asks. A printer chooser diverts printing either to a PDF
 * whose text is read back or to a flag that must stay false.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPrinter>
#include <QSpinBox>

#include <gtest/gtest.h>

#include "report/ui/preview_window.h"

#include "common/ui/reports/report_choice_dialog.h"
#include "common/ui/reports/report_printing.h"
#include "demo_tarvo.h"
#include "pdf_text.h"
#include "report/ui/preview_window.h"
#include "warehouse/labels/labels_queue_window.h"

namespace warehouse {
namespace {

constexpr const char* kMilk = "2000000000015";    // 38.50
constexpr const char* kBread = "2000000000022";   // 29.90
constexpr const char* kCoffee = "2000000000039";  // 189.00

// The template choice is answered with the labels template.
class LabelsQueueWindowTest : public testing::DemoTarvoTest {
 protected:
  void SetUp() override {
    DemoTarvoTest::SetUp();
    answer = [](QDialog& dialog) {
      // A dialog of another type gives a null pointer and the answer is false. For the report
      // choice, Locate makes the template the current row, and a missing template also gives
      // false.
      auto* choice = dynamic_cast<common::TdlgSelReport*>(&dialog);
      return choice != nullptr && choice->fdsReportList().Locate("R_NAME", fb::Value("Етикетки 38x21,2"));
    };
  }
  // The base is named explicitly, since this method hides the template of the same name that it
  // calls.
  TfrmBarcodes& OpenFromMenu() { return DemoTarvoTest::OpenFromMenu<TfrmBarcodes>("mniExtSpooler"); }
  // The texts of a printed PDF, one line each; pdftotext gives the no-break space as a plain one.
  static std::string PdfText(const std::filesystem::path& pdf) {
    std::string text;
    for (const auto& page : report::testing::PdfPages(pdf)) {
      for (const std::string& line : page) {
        // Each line ends with a break, so a search finds only texts that the PDF keeps on one
        // line.
        text += line + "\n";
      }
    }
    return text;
  }
};

TEST_F(LabelsQueueWindowTest, ScannedGoodsAreCountedInSheetsAndConvertedBetweenTypes) {
  TfrmBarcodes& window = OpenFromMenu();
  EXPECT_EQ(window.DocumentType, TfrmBarcodes::kDocumentType);
  EXPECT_EQ(window.cmbLabelSize()->currentText(), QStringLiteral("65 (38x21.2)*")) << "the configured size";
  EXPECT_EQ(window.LabelsPerSheet(), 65);
  EXPECT_EQ(window.lblTotal()->text(),
            QStringLiteral("В черзі 0 етикеток на 0 листах; 0 етикеток на останньому листі."));

  window.ScanBarcode(QString::fromLatin1(kMilk));
  window.ScanBarcode(QString::fromLatin1(kBread));
  window.ScanBarcode(QString::fromLatin1(kMilk));  // already queued: only moves to its line
  EXPECT_EQ(
      Rows("select tovar_code || ' ' || amount || ' ' || price || ' ' || tovar_id from s_printing order by "
           "id"),
      (std::vector<std::string>{std::string(kMilk) + " 1 38.5000 1", std::string(kBread) + " 1 29.9000 2"}));
  EXPECT_EQ(window.fdsPrintList().FieldByName("TOVAR_CODE").AsString(), kMilk);

  // The amount is stored as it is set.
  window.fdsPrintList().Edit();
  // Goes to the milk line, which the repeated scan has left current. With the one label of bread
  // the queue then holds 129 + 1 = 130 labels, two full sheets of 65.
  window.fdsPrintList().FieldByName("AMOUNT").SetAsInteger(129);
  EXPECT_FALSE(window.fdsPrintList().IsEditing());
  EXPECT_EQ(window.lblTotal()->text(),
            QStringLiteral("В черзі 130 етикеток на 2 листах; 65 етикеток на останньому листі."));

  // Queued ahead of the scan, because the message about the unknown code is shown while
  // ScanBarcode runs.
  prompter_->Queue(gui::Answer::kOk);
  window.ScanBarcode(QStringLiteral("2999999999992"));
  EXPECT_EQ(Rows("select count(*) from s_printing"), std::vector<std::string>{"2"})
      << "an unknown code adds nothing";

  // Price tags for all: asked, and the whole queue follows on Yes.
  prompter_->Queue(gui::Answer::kYes);
  window.ChoosePrintType(TPrintType::kPriceTag);
  EXPECT_EQ(Rows("select distinct print_id from s_printing"), std::vector<std::string>{"2"});
  // All 130 copies have become price tags: at 20 a sheet, 6 sheets hold 120 and the last 10 need a
  // seventh.
  EXPECT_EQ(
      window.lblTotal()->text(),
      QStringLiteral("В черзі 0 етикеток на 0 листах; 0 етикеток на останньому листі.; 130 цінників на 7 "
                     "листах"));
  prompter_->Queue(gui::Answer::kNo);
  // The answer No concerns only the lines already queued, so the window's type and the type of
  // those lines differ from here on.
  window.ChoosePrintType(TPrintType::kLabel);
  EXPECT_EQ(Rows("select distinct print_id from s_printing"), std::vector<std::string>{"2"})
      << "No keeps them";
  EXPECT_EQ(window.PrintType(), TPrintType::kLabel) << "new lines take the choice";

  prompter_->Queue(gui::Answer::kYes);
  window.btnClearClick();
  EXPECT_EQ(window.fdsPrintList().RecordCount(), 0);
}

// Labels of three goods printed through the report engine to a PDF: each carries its name, its
// barcode's digits and its price; the skipped labels and the gap between goods stay empty.
TEST_F(LabelsQueueWindowTest, LabelsOfThreeGoodsArePrintedToPdf) {
  TfrmBarcodes& window = OpenFromMenu();
  window.ScanBarcode(QString::fromLatin1(kMilk));
  window.ScanBarcode(QString::fromLatin1(kBread));
  window.AddTovar(QString::fromLatin1(kCoffee), 189);
  // AddTovar leaves its own line current, so the amount of 2 goes to the coffee.
  window.fdsPrintList().Edit();
  window.fdsPrintList().FieldByName("AMOUNT").SetAsInteger(2);
  window.SetSkipLabels(3);
  window.SetSkipHoles(true);
  // The sum is 9 rows. Gaps stand only between goods, two for three goods, and none follows the
  // coffee.
  EXPECT_EQ(window.fdsLabels().RecordCount(), 3 + 1 + 1 + 1 + 1 + 2)
      << "skipped, milk, gap, bread, gap, 2 coffee";

  const auto pdf = program_dir_.path() / "labels.pdf";
  // Stands in for the choice of a printer: it sends the output to a file, and returning true lets
  // the printing go on. It has to be set before the button is triggered.
  main_->ReportPrinting().SetPrinterChooser([&](QPrinter& printer, QWidget*) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    return true;
  });
  main_->ToolButton(QStringLiteral("tbtPrintReport"))->trigger();
  // Stops here when nothing was printed, since the text of a missing file cannot be read.
  ASSERT_TRUE(std::filesystem::exists(pdf));
  const std::string text = PdfText(pdf);
  // The last text is the milk's code as printed under the bars, its 13 digits in groups of 1, 6
  // and 6. Prices are expected with a decimal comma, unlike the values in the database.
  for (const char* expected : {"Молоко 2,5% 900 г", "Хліб житній 700 г", "Кава мелена 250 г", "38,50 грн",
                               "29,90 грн", "189,00 грн", "2 000000 000015"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
  // The 9 places taken, empty ones included, fit on one sheet of 65.
  EXPECT_EQ(report::testing::PdfPages(pdf).size(), 1u);
}

// "Цінники" over a queue of barcode rows printed a blank page without a word: it says why instead,
// and prints nothing.
TEST_F(LabelsQueueWindowTest, PriceTagsOfAQueueOfBarcodeRowsSayWhyNothingIsPrinted) {
  // Replaces the answer given in SetUp, so that the price tag template is chosen for a queue that
  // holds labels.
  answer = [](QDialog& dialog) {
    auto* choice = dynamic_cast<common::TdlgSelReport*>(&dialog);
    return choice != nullptr && choice->fdsReportList().Locate("R_NAME", fb::Value("Цінники"));
  };
  TfrmBarcodes& window = OpenFromMenu();
  window.ScanBarcode(QString::fromLatin1(kMilk));
  // The premise of the test: the scanned line is a label, so the price tag template has no row to
  // print.
  ASSERT_EQ(window.PrintType(), TPrintType::kLabel);
  bool printed = false;
  // Being called at all means that printing got as far as the printer. The flag records that, and
  // false stops the job there. The chooser stays in place for the preview and the export below.
  main_->ReportPrinting().SetPrinterChooser([&](QPrinter&, QWidget*) {
    printed = true;
    return false;
  });
  prompter_->Queue(gui::Answer::kOk);
  main_->ToolButton(QStringLiteral("tbtPrintReport"))->trigger();
  EXPECT_FALSE(printed);
  // Checked before back(), which must not be called on an empty list.
  ASSERT_FALSE(prompter_->asked().empty());
  const QString said = prompter_->asked().back().question.text;
  EXPECT_TRUE(said.contains(QStringLiteral("«Цінники» не отримав жодного рядка"))) << said.toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("лише рядки типу «Штрих-код»"))) << said.toStdString();

  // The preview's print and the export led to a blank page and an empty file as silently.
  main_->ReportPrinting().SetPreviewShower([&](report::PreviewWindow& preview) {
    // Queued inside the callback, because for the preview the question comes only when its print
    // action is triggered.
    prompter_->Queue(gui::Answer::kOk);
    preview.findChild<QAction*>(QStringLiteral("actPrint"))->trigger();
  });
  for (const char* button : {"tbtPreviewReport", "tbtExportReport"}) {
    SCOPED_TRACE(button);
    // The prompter's list keeps growing, so each button is judged by what it adds: exactly one
    // message.
    const std::size_t asked = prompter_->asked().size();
    // Only the export asks directly from the button. The preview queues its own reply in the
    // callback above, and a second one would be left over.
    if (std::string_view(button) == "tbtExportReport") {
      prompter_->Queue(gui::Answer::kOk);
    }
    main_->ToolButton(QString::fromLatin1(button))->trigger();
    ASSERT_EQ(prompter_->asked().size(), asked + 1);
    EXPECT_TRUE(
        prompter_->asked().back().question.text.contains(QStringLiteral("лише рядки типу «Штрих-код»")));
  }
  // Covers all three ways together: the print button, the print action of the preview and the
  // export.
  EXPECT_FALSE(printed);
}

}  // namespace
}  // namespace warehouse
