// A repair clerk's day at the desk: what one client paid is never shown on the next client's repair,
// the paid field takes amounts only, a refused repair's footer says what its lines say, and the repair
// list is read whole.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include "common/ui/shell/main_window_base.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/grid_view.h"
#include "service_fixture.h"
#include "whole_texts.h"

namespace repair {
namespace {

TEST_F(ServiceTest, ThePaidAmountAndChangeBelongToTheirRepairOnly) {
  main_->Login();
  TfrmRepair* repair = main_->Repair();
  ASSERT_TRUE(repair->fdsHeaders().Locate("ID", 3));  // 650,00 to pay
  main_->ReturnToClient();
  ASSERT_TRUE(repair->Committed());
  QTest::keyClicks(repair->edtPayed(), QStringLiteral("1000"));
  EXPECT_TRUE(repair->lblRest()->text().startsWith(QStringLiteral("Здача: 350,00")))
      << repair->lblRest()->text().toStdString();

  // Another desk's change re-reads the list: the clerk's amount stays with its client.
  repair->ProcessEvent(QStringLiteral("int_repair_updated"), 1);
  EXPECT_EQ(repair->edtPayed()->text(), QStringLiteral("1000"));
  EXPECT_TRUE(repair->lblRest()->text().startsWith(QStringLiteral("Здача: 350,00")));

  for (const int next : {2, 3}) {
    ASSERT_TRUE(repair->fdsHeaders().Locate("ID", next));
    EXPECT_EQ(repair->edtPayed()->text(), QStringLiteral("0,00")) << next;
    EXPECT_EQ(repair->lblRest()->text(), QStringLiteral("Здача:")) << next;
  }
}

TEST_F(ServiceTest, ThePaidFieldTakesAmountsOnly) {
  main_->Login();
  TfrmRepair* repair = main_->Repair();
  ASSERT_TRUE(repair->fdsHeaders().Locate("ID", 3));  // 650,00 to pay
  repair->edtPayed()->clear();
  QTest::keyClicks(repair->edtPayed(), QStringLiteral("-1o0x0.5"));
  EXPECT_EQ(repair->edtPayed()->text().toStdString(), "100.5");
  repair->edtPayed()->clear();
  QTest::keyClicks(repair->edtPayed(), QStringLiteral("1000.5"));
  EXPECT_TRUE(repair->lblRest()->text().startsWith(QStringLiteral("Здача: 350,50")))
      << repair->lblRest()->text().toStdString();
}

TEST_F(ServiceTest, ARefusedRepairsFooterAgreesWithItsLines) {
  main_->Login();
  TfrmRepair* repair = main_->Repair();
  ASSERT_TRUE(repair->fdsHeaders().Locate("ID", 2));  // no lines yet
  prompter_->Queue(gui::Answer::kOk);                 // the SMS queued
  repair->FinishWithRefusal();
  // The refusal's line: the diagnostics at its price, nothing to pay.
  EXPECT_EQ(
      Query("select sum(tovar_amount * tovar_out) from int_repairbody where deleted = 0 and repair_id = 2")
          .AsDouble(),
      150);
  EXPECT_EQ(Query("select sum(tovar_sll) from int_repairbody where deleted = 0 and repair_id = 2").AsDouble(),
            0);
  EXPECT_EQ(repair->lblCheckSumm()->text().toStdString(),
            "Вартість ремонту: 150,00. До оплати: 0,00. Причина відмови: Причина відмови у ремонті");
  // Where nothing was taken off, the cost is what the client pays.
  ASSERT_TRUE(repair->fdsHeaders().Locate("ID", 3));
  EXPECT_EQ(repair->lblCheckSumm()->text().toStdString(), "Вартість ремонту: 650,00");
}

// The clerk's keys right after the start go to the repairs' list, not to a box of the closed options
// panel.
TEST_F(ServiceTest, TheKeysRightAfterTheStartGoToTheRepairs) {
  main_->show();
  main_->Login();
  TfrmRepair* repair = main_->Repair();
  ASSERT_NE(repair, nullptr);
  main_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
  QWidget* focus = QApplication::focusWidget();
  EXPECT_EQ(focus, repair->edbHeaders()->view())
      << (focus != nullptr
              ? focus->metaObject()->className() + std::string(" ") + focus->objectName().toStdString()
              : std::string("none"));
}

}  // namespace
}  // namespace repair

namespace repair {
namespace {

// The desk as a shop starts it, on the configuration its genconfig run stored: the repairs' list shows
// its times as "dd.mm.yy hh:nn", the titles of its first columns (the stated defect's among them)
// whole within the list; the lines show their goods codes whole.
TEST_F(ServiceTest, TheRepairListIsReadWholeOnTheGeneratedConfiguration) {
  dialogs_.reset();
  main_.reset();
  {
    TfrmServiceMain generator(Place({"genconfig"}));
    std::unique_ptr<TServiceDialogs> dialogs;
    ASSERT_EQ(common::StartMainWindow(generator, [&] { dialogs = CreateServiceDialogs(generator); }), 0);
  }
  main_ = std::make_unique<TfrmServiceMain>(Place());
  main_->FormCreate();
  dialogs_ = CreateServiceDialogs(*main_);
  main_->SetLoginDialog([this] { return login_; });
  main_->resize(1440, 900);
  main_->show();
  main_->Login();
  TfrmRepair* repair = main_->Repair();
  ASSERT_NE(repair, nullptr);
  ASSERT_TRUE(repair->fdsHeaders().Locate("ID", 3));
  QCoreApplication::processEvents();
  const gui::DataGrid& list = *repair->edbHeaders();
  testsupport::ExpectWholeCaptions(list, 3);
  testsupport::ExpectWholeCells(list, {"INC_REPAIR_TIME", "REPAIR_NUMBER", "REPAIR_BEFORE"});
  const QString accepted =
      list.CellText(list.CurrentShownRow(), list.ColumnIndex(QStringLiteral("INC_REPAIR_TIME")));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d$"))
                  .match(accepted)
                  .hasMatch())
      << accepted.toStdString();
  testsupport::ExpectWholeCells(*repair->edbContents(), {"TOVAR_CODE"});
}

}  // namespace
}  // namespace repair
