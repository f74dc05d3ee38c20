// A cashier's day at the sale window: what was typed or scanned is what the check keeps.
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "sale_check_fixture.h"

namespace cashdesk {
namespace {

// The tendered cash is typed key by key into the real field; the summary the window redraws meanwhile
// must leave the typed text alone.
TEST_F(SaleCheckTest, TheTenderedCashIsTypedAndTheChangeShown) {
  struct Case {
    const char* typed;
    const char* paid;    // PAY_SUMM afterwards
    const char* change;  // lblRest: none when nothing is due back
  };
  const Case cases[] = {{"200", "200.00", "Решта: 161,50 ₴"},
                        {"1000", "1000.00", "Решта: 961,50 ₴"},
                        {"50,5", "50.50", "Решта: 12,00 ₴"},
                        {"38.50", "38.50", ""}};
  Scan(QString::fromLatin1(kMilk));
  const std::string check = std::to_string(window_->CheckID());
  const std::string money = Row("select count(*) from m_money");
  QLineEdit* paid = window_->BottomPanel().edtPayed();
  for (const Case& c : cases) {
    paid->setFocus();
    paid->selectAll();
    QTest::keyClick(paid, Qt::Key_Backspace);
    // Key by key with the event loop between, as a cashier types.
    for (const QChar key : QString::fromUtf8(c.typed)) {
      QTest::keyClicks(paid, QString(key));
      QTest::qWait(20);
    }
    EXPECT_EQ(paid->text().toStdString(), QString::fromUtf8(c.typed).replace('.', ',').toStdString());
    EXPECT_EQ(Row("select pay_summ from out_check where id = " + check), c.paid) << c.typed;
    EXPECT_EQ(window_->BottomPanel().lblRest()->text().toStdString(), c.change) << c.typed;
  }
  EXPECT_EQ(Row("select count(*) from m_money"), money) << "typing pays nothing yet";
}

}  // namespace
}  // namespace cashdesk
