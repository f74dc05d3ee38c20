// Fiscal calls go with the token of a worker who is logged in: after "Відмінити поточний чек" nobody
// is, and the next call outside a check asks for the login first.
#include <gtest/gtest.h>

#include "cashdesk/sale/devices/ecr_cash_dialog.h"
#include "sale_walk.h"

namespace cashdesk {
namespace {

using FiscalLoginTest = SaleWalkTest;

TEST_F(FiscalLoginTest, AFiscalCallWhileNobodyIsLoggedInAsksForTheLoginFirst) {
  int logins = 0;
  main_->SetLoginDialog([this, &logins] {
    ++logins;
    return LogInCashier();
  });
  Scan(QString::fromLatin1(kMilk));
  Desk().DeleteCheck();  // "Відмінити поточний чек"
  ASSERT_EQ(main_->UserID(), 0);
  logins = 0;

  // Service cash with no shift open: the shift is opened from the cash menu, then the cash put in.
  modal_ = [](QDialog& dialog) {
    auto& cash = dynamic_cast<TdlgECRCash&>(dialog);
    cash.SetOperation(TdlgECRCash::kPutIn);
    cash.edtSumm()->setText(QStringLiteral("5300"));
    return true;
  };
  prompter_->Queue(gui::Answer::kYes);  // the direction and the sum confirmed
  main_->MoveCash();
  EXPECT_EQ(main_->UserID(), 2);
  // The worker who logged in for the call is the one who opens the shift: asked once, not twice.
  EXPECT_EQ(logins, 1);
  const nlohmann::json shifts = Ledger()["shifts"];
  ASSERT_EQ(shifts.size(), 1u) << LastMessage();
  EXPECT_EQ(shifts[0]["cash_in"], "5300.00") << LastMessage();
}

}  // namespace
}  // namespace cashdesk
