// The stock hint after a scan shows the amount as the desk shows amounts, in the hint's own words.
#include <QLabel>

#include <gtest/gtest.h>

#include "sale_check_fixture.h"

namespace cashdesk {
namespace {

TEST_F(SaleCheckTest, TheStockHintShowsTheAmountInTheDesksNumberFormat) {
  struct Case {
    const char* code;
    double stock;  // left at the desk's storage after the scan
    const char* hint;
  };
  // Within a hundredth of a whole number the hint shows the whole number.
  const Case cases[] = {{kMilk, 11.3, "Залишилось 11,30 одиниць товару "},
                        {kMilk, 5.004, "Залишилось 5 одиниць товару "},
                        {kMilk, 4.98, "Залишилось 4,98 одиниць товару "},
                        {kMilk, 1234.5, "Залишилось 1234,50 одиниць товару "}};
  Exec({"update r_tovar set ttype = 1, min_amount = 0 where id = 1"});
  const std::string storage = std::to_string(main_->StorageID());
  for (const Case& c : cases) {
    const double stock = std::stod(Row("select coalesce(sum(case when snd_storage = " + storage +
                                       " then -amount when rcv_storage = " + storage +
                                       " then amount end), 0) from m_tovar where tovar_id = 1"));
    // One piece more than the case's stock comes in; the scan sells it.
    Exec(
        {"insert into m_tovar (doc_type, doc_id, tovar_id, tovar_code, amount, rcv_storage) values (1, 0, 1, "
         "'" +
         std::string(c.code) + "', " + std::to_string(c.stock + 1 - stock) + ", " + storage + ")"});
    window_->CreateNewCheck();
    Scan(QString::fromLatin1(c.code));
    const QString hint = window_->BottomPanel().lblRestNow()->text();
    EXPECT_TRUE(hint.startsWith(QString::fromUtf8(c.hint))) << hint.toStdString();
  }
}

}  // namespace
}  // namespace cashdesk
