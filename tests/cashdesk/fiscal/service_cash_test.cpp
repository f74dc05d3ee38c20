// A service cash movement of the fiscal register is registered only after the cashier has seen its
// direction and sum: the dialog keeps the direction of the last movement.
#include <QLineEdit>

#include <gtest/gtest.h>

#include "cashdesk/sale/devices/ecr_cash_dialog.h"
#include "vesk_sim_test.h"

namespace cashdesk {
namespace {

using nlohmann::json;

TEST_F(VeskSimTest, AServiceCashMovementIsRegisteredOnlyAfterItsDirectionAndSumAreConfirmed) {
  const auto move = [this](int operation, const char* summ) {
    modal_ = [operation, summ](QDialog& dialog) {
      auto& cash = dynamic_cast<TdlgECRCash&>(dialog);
      if (operation >= 0) {
        cash.SetOperation(operation);
      }
      cash.edtSumm()->setText(QString::fromUtf8(summ));
      return true;
    };
    main_->MoveCash();
  };
  const auto ledger = [this](const char* field) {
    return sim_.Control("/sim/ledger", {{"register", "10"}})["shifts"][0][field].get<std::string>();
  };
  const auto question = [this] {
    return prompter_->asked().empty() ? QString() : prompter_->asked().back().question.text;
  };
  prompter_->Queue(gui::Answer::kYes);
  move(TdlgECRCash::kPutIn, "5000");
  EXPECT_EQ(question().toStdString(), "Зареєструвати внесення готівки в касу на суму 5\u00a0000,00 ₴?");
  EXPECT_EQ(ledger("cash_in"), "5000.00");

  // The cash-out typed next in the dialog that still says "Внесення": the question shows it, No
  // registers nothing.
  prompter_->Queue(gui::Answer::kNo);
  move(-1, "5000");
  EXPECT_EQ(question().toStdString(), "Зареєструвати внесення готівки в касу на суму 5\u00a0000,00 ₴?");
  EXPECT_EQ(ledger("cash_in"), "5000.00");

  prompter_->Queue(gui::Answer::kYes);
  move(TdlgECRCash::kTakeOut, "1200,50");
  EXPECT_EQ(question().toStdString(), "Зареєструвати видачу готівки з каси на суму 1\u00a0200,50 ₴?");
  EXPECT_EQ(ledger("cash_out"), "1200.50");
}

}  // namespace
}  // namespace cashdesk
