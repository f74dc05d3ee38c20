// "Перегляд" on the demo shop offers the sale check's template and prints the current check from it.
#include <QAction>
#include <QDialog>

#include <gtest/gtest.h>

#include "common/ui/reports/report_choice_dialog.h"
#include "common/ui/reports/report_printing.h"
#include "report/ui/preview_window.h"
#include "sale_check_fixture.h"

namespace cashdesk {
namespace {

TEST_F(SaleCheckTest, ThePreviewOffersTheSaleCheckTemplateAndPrintsTheCheck) {
  Scan(QString::fromLatin1(kMilk));
  Scan(QString::fromLatin1(kMilk));
  // The program's template choice, answered by the test.
  common::TdlgSelReport choice_dialog(main_.get());
  main_->ReportPrinting().SetReportChooser(
      common::ReportChooserOf(choice_dialog, [this](QDialog& dialog) { return main_->RunModal(dialog); }));
  QStringList offered;
  main_->SetModalRunner([&offered](QDialog& dialog) {
    auto* choice = dynamic_cast<common::TdlgSelReport*>(&dialog);
    if (choice == nullptr) {
      return false;
    }
    auto& list = choice->fdsReportList();
    for (list.First(); !list.Eof(); list.Next()) {
      offered << QString::fromStdString(list.FieldByName("R_NAME").AsString());
    }
    return list.Locate("R_NAME", fb::Value("Товарний чек"));
  });
  std::string printed;
  main_->ReportPrinting().SetPreviewShower([&printed](report::PreviewWindow& preview) {
    for (const report::PreparedPage& page : preview.Report().pages) {
      for (const auto& item : page.items) {
        if (const auto* line = std::get_if<report::TextItem>(&item)) {
          printed += line->text + "\n";
        }
      }
    }
  });
  main_->ToolButton(QStringLiteral("tbtPreview"))->trigger();
  EXPECT_EQ(offered, QStringList{QStringLiteral("Товарний чек")}) << LogText();
  const std::string number =
      Row("select number from out_check where id = " + std::to_string(window_->CheckID()));
  for (const std::string expected : {"Товарний чек № " + number, std::string("Молоко 2,5% 900 г"),
                                     std::string("77,00"), std::string("Сімдесят сім гривень")}) {
    EXPECT_NE(printed.find(expected), std::string::npos) << expected << "\n" << printed;
  }
}

}  // namespace
}  // namespace cashdesk
