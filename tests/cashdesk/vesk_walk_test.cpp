// A cashier's day at the sale window: what was typed or scanned is what the check keeps.
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

#include "cashdesk/sale/payment/payment_method_dialog.h"
#include "sale_check_fixture.h"
#include "side_windows_fixture.h"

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

// The cashier's amount fields take the keys of an amount only: letters never reach a field whose text
// is later read as an amount, or silently not.
TEST_F(SaleCheckTest, AmountFieldsRefuseLettersAsTheyAreTyped) {
  TdlgBonusCalcs payment(main_.get());
  payment.SetBonusTotal(base::Currency(100));  // the bonus part opens for typing
  struct Case {
    QLineEdit* field;
    const char* kept;  // of "-1a2b,5c,7"
  };
  // What is paid and its parts are negative for a return; a reduction never is.
  const Case cases[] = {{window_->BottomPanel().edtReduce(), "12,57"},
                        {window_->BottomPanel().edtPayed(), "-12,57"},
                        {payment.enePayWithCash(), "-12,57"},
                        {payment.enePayWithTerm(), "-12,57"},
                        {payment.enePayWithBonus(), "-12,57"}};
  for (const Case& c : cases) {
    c.field->clear();
    QTest::keyClicks(c.field, QStringLiteral("-1a2b,5c,7"));
    EXPECT_EQ(c.field->text().toStdString(), c.kept) << c.field->objectName().toStdString();
  }
}

// A demo client's printed card is the internal code of a client card with the number the client
// carries. Scanned on a check without lines, it attaches the client with the card holders' price and
// the bonus the payment step offers, and the goods scanned next still become a line.
TEST_F(SaleCheckTest, ADemoCardScannedOnAnEmptyCheckAttachesItsBuyerAndTheNextScanCounts) {
  struct Case {
    int card;
    int client;
    const char* due;  // the milk at the client's price
    base::Currency bonus;
  };
  const Case cases[] = {{99000174, 17, "37.35", base::Currency()},
                        {99000198, 19, "37.35", base::Currency(50)}};
  for (const Case& c : cases) {
    window_->CreateNewCheck();
    const int check = window_->CheckID();
    Scan(Internal("07", c.card));
    EXPECT_EQ(window_->ClientID(), c.client) << c.card;
    Scan(QString::fromLatin1(kMilk));
    EXPECT_EQ(window_->CheckID(), check) << c.card;
    EXPECT_EQ(CheckLines(), "1x1.000") << c.card;
    EXPECT_EQ(Row("select sll_summ from out_check where id = " + std::to_string(check)), c.due) << c.card;
    EXPECT_EQ(window_->Lookups().BonusBalance(fb::Value(c.client)), c.bonus) << c.card;
  }
}

// A client's check voided, the next check is nobody's: neither the window's message line nor its buyer
// name keeps the client.
TEST_F(SaleCheckTest, TheNextCheckAfterAVoidedClientsCheckShowsNoClient) {
  window_->CreateNewCheck();
  Scan(Internal("07", 99000198));
  const QString name = window_->ClientName();
  ASSERT_FALSE(name.isEmpty());
  ASSERT_TRUE(window_->BottomPanel().lblRestNow()->text().contains(name));
  window_->DeleteCheck();
  ASSERT_EQ(Row("select deleted from out_check where id = " + std::to_string(window_->CheckID())), "1");
  window_->CreateNewCheck();
  EXPECT_NE(window_->ClientID(), 19);
  EXPECT_TRUE(window_->ClientName().isEmpty()) << window_->ClientName().toStdString();
  EXPECT_FALSE(window_->BottomPanel().lblRestNow()->text().contains(name))
      << window_->BottomPanel().lblRestNow()->text().toStdString();
}

// The payment and fiscal buttons stay where the cashier's hand expects them, in one row: the lines keep
// the height the layout stores whatever the window's size, and the message line's text moves nothing.
TEST_F(SaleCheckTest, ThePaymentButtonsKeepTheirPlace) {
  main_->resize(1100, 700);
  main_->show();
  window_->showMaximized();
  QCoreApplication::processEvents();
  const auto place = [this](const char* button) {
    QCoreApplication::processEvents();
    const QWidget* widget = window_->findChild<QWidget*>(QString::fromLatin1(button));
    return widget->mapTo(window_, QPoint(0, 0));
  };
  // The lines dragged to a height of their own.
  QSplitterHandle* handle = window_->findChild<QSplitter*>(QStringLiteral("splHorisontal"))->handle(1);
  QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(5, 1));
  QTest::mouseMove(handle, QPoint(5, -40));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(5, -40));
  const int lines = window_->edbContents()->height();
  const QPoint pay = place("btnPayWithBonus");
  const QPoint del = place("btnDelPos");
  ASSERT_GT(pay.y(), 0);
  const auto expect_kept = [&](const char* after, bool height_only = false) {
    EXPECT_EQ(place("btnPayWithBonus").y(), pay.y()) << after;
    if (window_->BottomPanel().findChild<QWidget*>(QStringLiteral("btnPrintFiscalCheck"))->isVisible()) {
      EXPECT_EQ(place("btnPayWithBonus").y(), place("btnPrintFiscalCheck").y()) << after;
    }
    EXPECT_EQ(window_->edbContents()->height(), lines) << after;
    if (!height_only) {
      EXPECT_EQ(place("btnPayWithBonus"), pay) << after;
      EXPECT_EQ(place("btnDelPos"), del) << after;
    }
  };
  // The list of checks beside takes its share of a wider window.
  main_->resize(1500, 1000);
  expect_kept("a larger window", true);
  main_->resize(1100, 700);
  expect_kept("the first size again");
  window_->BottomPanel().ShowRestMessage(
      QStringLiteral("Чек чекає на фіскальний номер: відповіді фіскального сервісу на нього немає. Натисніть "
                     "кнопку фіскального чека, щоб з'ясувати його стан. Довге повідомлення займає місце."),
      Qt::black);
  expect_kept("a long message");
  window_->ReloadForm();
  expect_kept("the window read again");
  window_->FavRestore();
  expect_kept("the favourites built again");
}

// A desk without a fiscal register takes goods back and sells others in one check (an exchange).
TEST_F(SaleCheckTest, ADeskWithoutARegisterSellsAnExchangeInOneCheck) {
  ASSERT_FALSE(main_->Hardware().Kelvarn().Enabled && main_->Hardware().Kelvarn().RROEnabled);
  Scan(QString::fromLatin1(kMilk));
  Type("AMOUNT", "-1");
  Scan(QStringLiteral("2000000000022"));
  window_->BottomPanel().edtPayed()->setText(QStringLiteral("-8,60"));
  window_->CommitCheck();
  EXPECT_EQ(Row("select commited || ' ' || sll_summ from out_check where id = " +
                std::to_string(window_->CheckID())),
            "1 -8.60");
}

// The number printed on a loyalty card (the client's card code) attaches its client as the card's
// internal code does; a goods code of eight digits stays a goods code.
TEST_F(SaleCheckTest, TheNumberPrintedOnALoyaltyCardAttachesItsClient) {
  window_->CreateNewCheck();
  const int check = window_->CheckID();
  Scan(QStringLiteral("99000198"));
  EXPECT_EQ(window_->ClientID(), 19);
  EXPECT_TRUE(Messages().empty()) << Messages().front().toStdString();
  Scan(QString::fromLatin1(kMilk));
  EXPECT_EQ(window_->CheckID(), check);
  EXPECT_EQ(CheckLines(), "1x1.000");
  Exec({"insert into c_aggrtovar (id, tovar_id, tovar_code, sll_price) values (900, 2, '99000198', 29.9)"});
  Scan(QStringLiteral("99000198"));
  EXPECT_EQ(CheckLines(), "1x1.000 2x1.000");
}

// Whatever quantity the cashier types, the line keeps its amount or takes the new one, and a refusal
// is said: a number too large for the line is no exception.
TEST_F(SaleCheckTest, AnyTypedQuantityIsTakenOrRefusedInWords) {
  Scan(QString::fromLatin1(kMilk));
  struct Case {
    const char* typed;
    const char* said;
  };
  const Case cases[] = {
      {"99999999999", "Кількість у рядку чека не може бути більшою за 1 000 000."},
      // a double of this size has no thousandths: it was taken for a fraction and dropped unsaid
      {"99999999999999", "Кількість у рядку чека не може бути більшою за 1 000 000."},
      {"99999999999999999999", "Не вдалося обчислити \"99999999999999999999\": число завелике."},
  };
  for (const Case& c : cases) {
    prompter_->Queue(gui::Answer::kOk);
    const std::size_t before = prompter_->asked().size();
    Type("AMOUNT", c.typed);
    EXPECT_EQ(CheckLines(), "1x1.000") << c.typed;
    EXPECT_FALSE(window_->fdsContents().IsEditing()) << c.typed;
    ASSERT_EQ(prompter_->asked().size(), before + 1) << c.typed;
    EXPECT_EQ(Messages().back().toStdString(), c.said) << c.typed;
  }
}

// A weight label scanned for goods sold by the piece, or a fraction typed for them, is refused in words:
// the line was undone without one, and a label on an empty check was then called an unknown code.
TEST_F(SaleCheckTest, AFractionOfGoodsSoldByThePieceIsRefusedInWords) {
  window_->CreateNewCheck();
  prompter_->Queue(gui::Answer::kOk);
  Scan(QStringLiteral("2900001005004"));  // goods 1, 500 g
  EXPECT_EQ(CheckLines(), "<null>");
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages().back().toStdString(),
            "Цей товар продається лише цілими одиницями: кількість 0,500 не прийнято.");
  Scan(QString::fromLatin1(kMilk));
  prompter_->Queue(gui::Answer::kOk);
  Type("AMOUNT", "1,5");
  EXPECT_EQ(CheckLines(), "1x1.000");
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_EQ(Messages().back().toStdString(),
            "Цей товар продається лише цілими одиницями: кількість 1,500 не прийнято.");
}

// Another client's card scanned while a client's check is open moves the check only when the receptionist
// says so; the anonymous buyer's check is taken without a question.
TEST_F(SideWindowsTest, AClientsOpenCheckGoesToAnotherClientOnlyWhenConfirmed) {
  TfrmVetService* vet = main_->OpenVetService();
  ASSERT_NE(vet, nullptr);
  Scan(*vet, QStringLiteral("2220000002455"));
  Scan(*vet, QStringLiteral("2000000024516"));
  const std::string owner =
      "select ext_contragent from out_check where id = " + std::to_string(vet->CheckID());
  ASSERT_EQ(Row(owner), "245");

  prompter_->Queue(gui::Answer::kNo);
  Scan(*vet, QStringLiteral("2220000002462"));
  EXPECT_EQ(LastMessage(),
            "Відкритий чек належить клієнту Ковальчук Ігор Васильович. Перенести його на клієнта Гнатюк "
            "Софія Андріївна?");
  EXPECT_EQ(Row(owner), "245");
  EXPECT_EQ(vet->ClientID(), 246) << "the scanned client is shown for a check of her own";

  prompter_->Queue(gui::Answer::kYes);
  Scan(*vet, QStringLiteral("2220000002462"));
  EXPECT_EQ(Row(owner), "246");
  EXPECT_EQ(prompter_->asked().size(), 2u);
}

}  // namespace
}  // namespace cashdesk
