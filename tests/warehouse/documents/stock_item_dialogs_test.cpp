/*
 * Drives the dialogs that move, write off, order and reprice a single article: a test fills the
 * fields, calls the OK handler or feeds a scan, then reads the tables to see what was written.
 * Refusals are checked the same way, by figures that must stay as they were. Several tests reuse
 * one dialog for a refused and an accepted attempt, so the order of the steps within a test
 * matters.
 */
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include <gtest/gtest.h>

#include "common/core/program/abort.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "gui/app/status_bar.h"
#include "program_window_test.h"
#include "warehouse/documents/goods_move_dialog.h"
#include "warehouse/documents/goods_order_dialog.h"
#include "warehouse/documents/goods_write_off_dialog.h"
#include "warehouse/documents/price_history_dialog.h"

namespace warehouse {
namespace {

constexpr const char* kRyazhanka = "2000000000107";  // goods 10, delivered by supplier 2

class StockItemDialogsTest : public common::ProgramWindowTest {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    main_->SetUser(3, 2);
  }
  void TearDown() override {
    // The default locale belongs to the whole process, and one test sets it to Ukrainian.
    // Resetting it here keeps number parsing the same for the tests that follow, even when that
    // test fails.
    QLocale::setDefault(QLocale::c());
    ProgramWindowTest::TearDown();
  }
  double Stock(const char* code, int storage) {
    // The coalesce turns the sum over no rows into 0, so a code without stock still gives
    // std::stod a number.
    return std::stod(Value("select coalesce(sum(tovar_amount), 0) from m_tovar_agg where tovar_code = '" +
                           std::string(code) + "' and storage_id = " + std::to_string(storage)));
  }
};

TEST_F(StockItemDialogsTest, AMoveFromTheReportsMovesTheStockAndNeedsBothSides) {
  TdlgMoveTovar dialog;
  dialog.SetSndCAgent(1);  // before the first showing: applied once the lists are there
  dialog.SetSndStorage(2);
  dialog.SetTovarCode(QString::fromLatin1(kRyazhanka));
  dialog.SetAmount(3);
  dialog.show();
  EXPECT_EQ(dialog.SndCAgent(), 1);
  EXPECT_EQ(dialog.SndStorage(), 2);
  dialog.SetRcvCAgent(1);
  dialog.SetRcvStorage(1);
  const double back = Stock(kRyazhanka, 2);
  const double floor = Stock(kRyazhanka, 1);
  dialog.btnOKClick();
  EXPECT_EQ(Stock(kRyazhanka, 2), back - 3);
  EXPECT_EQ(Stock(kRyazhanka, 1), floor + 3);

  // Without an amount nothing is moved and the dialog says why.
  dialog.SetAmount(0);
  // The answer is queued before the click, because the message appears while btnOKClick is
  // running.
  prompter_->Queue(gui::Answer::kOk);
  EXPECT_THROW(dialog.btnOKClick(), common::AbortError);
  // Counted from the stock before the first move, so exactly the 3 pieces of that move are gone.
  EXPECT_EQ(Stock(kRyazhanka, 2), back - 3);
}

TEST_F(StockItemDialogsTest, AWriteOffNeedsALoginAndReadsEitherSeparator) {
  // Ukrainian writes decimals with a comma, so "1,5" is the local form and "1.5" the foreign one.
  // Both have to give 1.5.
  QLocale::setDefault(QLocale(QLocale::Ukrainian, QLocale::Ukraine));
  TdlgOffTovar dialog;
  dialog.SetTovarID(1);  // milk never came by delivery
  EXPECT_FALSE(dialog.cmbTovarCode()->isEnabled());
  EXPECT_EQ(dialog.cmbTovarCode()->currentText(), QString());
  for (const char* typed : {"1.5", "1,5"}) {
    dialog.findChild<QLineEdit*>(QStringLiteral("edtAmount"))->setText(QString::fromLatin1(typed));
    EXPECT_EQ(dialog.Amount(), 1.5) << typed;
  }

  dialog.SetTovarID(10);
  EXPECT_EQ(dialog.cmbTovarCode()->currentText(), QString::fromLatin1(kRyazhanka));
  dialog.SetAmount(2);
  dialog.edtReason()->setText(QStringLiteral("Бій"));
  dialog.edtUserName()->setText(QStringLiteral("petro"));
  dialog.edtPassword()->setText(QStringLiteral("wrong"));
  const double stock = Stock(kRyazhanka, main_->StorageID());
  dialog.btnOKClick();
  EXPECT_EQ(Stock(kRyazhanka, main_->StorageID()), stock) << "a wrong login writes nothing";
  // Only the password is corrected. The amount and the reason typed before must have outlived the
  // refused login.
  dialog.edtPassword()->setText(QStringLiteral("sklad-2024"));
  dialog.btnOKClick();
  EXPECT_EQ(Stock(kRyazhanka, main_->StorageID()), stock - 2);
  EXPECT_EQ(Value("select first 1 operator || '|' || note from int_off order by id desc"), "3|Бій");
}

TEST_F(StockItemDialogsTest, AnOrderGoesToTheSuppliersNewestOpenOrder) {
  TdlgOrderTovar dialog;
  dialog.SetTovarID(10);
  // Record numbers count from 0, so the last row is RecordCount() - 1.
  EXPECT_EQ(dialog.fdsDeliveries().RecNo(), dialog.fdsDeliveries().RecordCount() - 1)
      << "the newest delivery";
  EXPECT_EQ(dialog.fdsDeliveries().FieldByName("EXT_CAGENT").AsInteger(), 2);
  dialog.edtAmount()->setText(QStringLiteral("12"));
  dialog.btnOKClick();  // supplier 2 has the demo's open order 1
  // Two lines with 30.000 as the largest: the earlier line keeps its amount and the 12 becomes a
  // line of its own. Merging them would have given one line of 42.
  EXPECT_EQ(
      Value("select count(*) || '|' || max(amount) from out_orderbody where order_id = 1 and tovar_id = 10"),
      "2|30.000");
  EXPECT_EQ(Value("select amount from out_orderbody where order_id = 1 order by id desc"), "12.000");

  {
    // Posted directly in SQL and committed, so the dialog's next order finds no open order of
    // supplier 2 and has to start a new one.
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    fb::Statement posted(write, "update out_order set commited = 1 where id = 1");
    posted.Execute();
    write.Commit();
  }
  dialog.edtAmount()->setText(QStringLiteral("5"));
  dialog.btnOKClick();
  EXPECT_EQ(Value("select count(*) from out_order where ext_contragent = 2 and commited = 0"), "1");
  EXPECT_EQ(Value("select b.amount from out_orderbody b join out_order o on o.id = b.order_id "
                  "where o.ext_contragent = 2 and o.commited = 0"),
            "5.000");
}

TEST_F(StockItemDialogsTest, APriceChangeNeedsAReasonAPriceAndAManagersLogin) {
  TdlgPriceHistory dialog;
  dialog.SetTovarCode(QString::fromLatin1(kRyazhanka));
  dialog.SetTovarName(QStringLiteral("Ряжанка 'Галичина'"));
  dialog.show();
  EXPECT_GT(dialog.fdsHistory().RecordCount(), 0);
  struct Case {
    const char* reason;
    double price;
    bool ok;
  };
  // The reason "12" is not empty and is still refused, and a good reason does not help a price of
  // 0. Only the last case satisfies both conditions.
  for (const Case& c : {Case{"", 60, false}, Case{"12", 60, false}, Case{"Нова ціна", 0, false},
                        Case{"Нова ціна", 60, true}}) {
    dialog.edtReason()->setText(QString::fromUtf8(c.reason));
    dialog.edtOutPrice()->setValue(c.price);
    EXPECT_EQ(dialog.btnOK()->isEnabled(), c.ok) << c.reason << " " << c.price;
  }
  // A price change adds a row to r_prices, so the number of rows for the code shows whether one
  // was made.
  const std::string prices =
      "select count(*) from r_prices where tovar_code = '" + std::string(kRyazhanka) + "'";
  const std::string before = Value(prices);
  dialog.edtManager()->setText(QStringLiteral("taras"));  // rights 1: not enough
  dialog.edtPassword()->setText(QStringLiteral("prodavets"));
  dialog.btnOKClick();
  EXPECT_EQ(Value(prices), before);

  // Shown again and filled anew, so the accepted attempt does not rest on what the refused one
  // left in the fields.
  dialog.show();
  dialog.edtOutPrice()->setValue(60);
  dialog.edtReason()->setText(QStringLiteral("Нова ціна"));
  dialog.edtManager()->setText(QStringLiteral("admin"));
  dialog.edtPassword()->setText(QStringLiteral("admin-demo"));
  dialog.btnOKClick();
  EXPECT_EQ(std::stoi(Value(prices)), std::stoi(before) + 1);
  EXPECT_EQ(
      Value(
          "select first 1 sell_price || '|' || operator || '|' || reason from r_prices where tovar_code = '" +
          std::string(kRyazhanka) + "' order by id desc"),
      "60.0000|1|Нова ціна");
  // The quotes inside the goods name come out doubled, because the message puts the name in single
  // quotes itself: 'Галичина' becomes ''Галичина''.
  EXPECT_EQ(main_->StatusBar()->PanelText(gui::StatusBar::kMessagePanel),
            QStringLiteral("Ціну для товару 'Ряжанка ''Галичина''' змінено успішно."));

  // A manager's staff card stands for the login.
  dialog.show();
  dialog.edtOutPrice()->setValue(61);
  dialog.edtReason()->setText(QStringLiteral("Акція"));
  // No login is typed and OK is not pressed: the scan by itself has to identify the manager and
  // carry the change through.
  dialog.ScanInput(QString::fromStdString(testsupport::DemoStaffCard(main_->DatabaseUUID8(), 1)));
  EXPECT_EQ(Value("select first 1 sell_price from r_prices where tovar_code = '" + std::string(kRyazhanka) +
                  "' order by id desc"),
            "61.0000");
}

}  // namespace
}  // namespace warehouse
