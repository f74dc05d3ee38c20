// "Перегляд" on the demo shop offers the sale check's template and prints the current check from it.
#include <QAction>
#include <QDialog>

#include <gtest/gtest.h>

#include "common/ui/reports/report_choice_dialog.h"
#include "common/ui/reports/report_printing.h"
#include "sale_check_fixture.h"
#include "template_preview.h"

namespace cashdesk {
namespace {

using common::TemplatePreview;

TEST_F(SaleCheckTest, ThePreviewOffersTheSaleCheckTemplateAndPrintsTheCheck) {
  Scan(QString::fromLatin1(kMilk));
  Scan(QString::fromLatin1(kMilk));
  // The program's template choice, answered by the test.
  common::TdlgSelReport choice_dialog(main_.get());
  main_->ReportPrinting().SetReportChooser(
      common::ReportChooserOf(choice_dialog, [this](QDialog& dialog) { return main_->RunModal(dialog); }));
  TemplatePreview preview("Товарний чек");
  main_->SetModalRunner(preview.Chooser());
  main_->ReportPrinting().SetPreviewShower(preview.Shower());
  main_->ToolButton(QStringLiteral("tbtPreview"))->trigger();
  EXPECT_EQ(preview.offered, QStringList{QStringLiteral("Товарний чек")}) << LogText();
  const std::string number =
      Row("select number from out_check where id = " + std::to_string(window_->CheckID()));
  for (const std::string& expected : {"Товарний чек № " + number, std::string("Молоко 2,5% 900 г"),
                                     std::string("77,00"), std::string("Сімдесят сім гривень")}) {
    EXPECT_NE(preview.printed.find(expected), std::string::npos) << expected << "\n" << preview.printed;
  }
}

}  // namespace
}  // namespace cashdesk
