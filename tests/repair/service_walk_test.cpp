// A repair clerk's day at the desk: what one client paid is never shown on the next client's repair.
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

}  // namespace
}  // namespace repair
