// A repair clerk's day at the desk: what one client paid is never shown on the next client's repair,
// the paid field takes amounts only, and a refused repair's footer says what its lines say.
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "service_fixture.h"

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

}  // namespace
}  // namespace repair
