/*
 * Exercises the sale window from scan to totals: goods, weight, serial and card codes, typed
 * amounts, favourites, payment form, reductions, and checks left from an earlier day. A test scans
 * or types through the fixture, and the window writes the check to the database, where SQL reads
 * its lines and sums back. Messages and questions go to the prompter, so the answer has to be
 * queued before the action that asks. Steps within a test build on one another, as they mostly
 * work on the same check.
 */
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include "sale_check_fixture.h"

namespace cashdesk {
namespace {

// One check is kept through the whole table, so each expected list holds the lines of the earlier
// cases too; inserting a case changes the ones after it.
TEST_F(SaleCheckTest, ScansBecomeLinesOfAnOpenCheck) {
  struct Case {
    const char* code;
    const char* lines;    // tovar x amount of the check after the scan
    const char* message;  // shown, or empty
  };
  const Case cases[] = {
      {kMilk, "1x1.000", ""},
      {"2901234007508", "1x1.000 1234x0.750", ""},  // weight code: goods 1234, 750 g
      {"290123400750", "1x1.000 1234x0.750", "Код 290123400750 в базі даних не зареєстрований."},
      {"4820000000000", "1x1.000 1234x0.750", "Код 4820000000000 в базі даних не зареєстрований."},
      {kMilk, "1x1.000 1234x0.750 1x1.000", ""},  // without accumulation: a new line
  };
  for (const Case& c : cases) {
    // The message is answered while the scan is still running, so its answer has to be waiting
    // beforehand.
    if (*c.message != '\0') {
      prompter_->Queue(gui::Answer::kOk);
    }
    Scan(QString::fromLatin1(c.code));
    EXPECT_EQ(CheckLines(), c.lines) << c.code;
    if (*c.message != '\0') {
      ASSERT_FALSE(Messages().empty());
      EXPECT_EQ(Messages().back().toStdString(), c.message);
    }
  }
  EXPECT_EQ(logins_, 1) << "strict_new_check asks once, for the new check";
  // The first column is the worker that the login callback returned, kCashier, stored as the
  // check's operator.
  EXPECT_EQ(Row("select operator || ' ' || sll_summ from out_check where id = " +
                std::to_string(window_->CheckID())),
            "2 392.00");  // 2 x 38.50 + 0.75 x 420
  EXPECT_NE(window_->BottomPanel().lblCheckSumm()->text().toStdString().find("392,00"), std::string::npos);
  EXPECT_EQ(Row("select count(*) from m_tovar where doc_type = 3 and doc_id = " +
                std::to_string(window_->CheckID())),
            "3")
      << "each line moves its goods out of the storage";
}

// A keyboard-wedge scanner types the code and Enter at once: a scan. The same keys typed into an
// edit box stay the cashier's own input.
TEST_F(SaleCheckTest, AKeyboardScannersFastKeysAreAScan) {
  // Events are sent one after another with no pause, which is what makes the keys as fast as a
  // scanner's. The character's code serves as the key code, which holds for the digits typed here.
  const auto type = [](QWidget* target, const QString& text, bool enter) {
    for (const QChar character : text) {
      QKeyEvent press(QEvent::KeyPress, character.unicode(), Qt::NoModifier, QString(character));
      QCoreApplication::sendEvent(target, &press);
    }
    if (enter) {
      QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QCoreApplication::sendEvent(target, &key);
    }
  };
  type(window_->edbContents()->view(), QString::fromLatin1(kMilk), true);
  EXPECT_EQ(CheckLines(), "1x1.000");
  window_->BottomPanel().edtPayed()->clear();
  // Sent without Enter, and to the edit box itself: the text must arrive there whole and the check
  // must not gain a line.
  type(window_->BottomPanel().edtPayed(), QStringLiteral("50"), false);
  EXPECT_EQ(window_->BottomPanel().edtPayed()->text(), QStringLiteral("50"));
  EXPECT_EQ(CheckLines(), "1x1.000");
}

// The cashier starts by scanning or with F9: the keys go to the lines, not to a control the window
// does not show.
TEST_F(SaleCheckTest, TheWindowStartsWithTheFocusOnTheLines) {
  main_->show();
  main_->activateWindow();
  // The application has no focus widget until one of its windows is active, so the check below has
  // to wait for that.
  ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
  EXPECT_EQ(QApplication::focusWidget(), window_->edbContents()->view())
      << (QApplication::focusWidget() != nullptr ? QApplication::focusWidget()->objectName().toStdString()
                                                 : std::string("none"));
}

// F3 and F6 typed wherever the focus is in the window set the open check's payment form.
TEST_F(SaleCheckTest, F3AndF6SetThePaymentForm) {
  Scan(QString::fromLatin1(kMilk));
  // The form is set on the release of the key, so no press is sent. The event goes to the grid of
  // lines, not to a payment control.
  const auto release = [this](Qt::Key key) {
    QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(window_->edbContents()->view(), &event);
  };
  const std::string form = "select pay_form from out_check where id = ";
  release(Qt::Key_F6);
  EXPECT_EQ(Row(form + std::to_string(window_->CheckID())), "3");
  // F3 comes second so that its 1 has to replace the 3 just stored, and cannot be merely the value
  // the check began with.
  release(Qt::Key_F3);
  EXPECT_EQ(Row(form + std::to_string(window_->CheckID())), "1");
}

// A favourite button adds its goods; the buttons are this desk's, for every workstation or this one.
TEST_F(SaleCheckTest, AFavouriteButtonAddsItsGoods) {
  Exec({"delete from s_favourites"});
  TFavouritesPanel& panel = *window_->FavouritesPanel();
  window_->FavRestore();
  // What the favourite dialog will return when the add button below opens it.
  picked_ = TPickedGoods{1, QStringLiteral("Молоко")};
  panel.btnAddFav()->click();
  ASSERT_EQ(panel.Buttons().size(), 1u);
  panel.Buttons()[0]->click();
  EXPECT_EQ(CheckLines(), "1x1.000");
  // The first row is for this desk but another workstation's address; the second has no address,
  // so it is for every workstation, but of desk 2. Neither may add a button here.
  Exec({"insert into s_favourites (cashdesk_id, cashdesk_addr, tovar_id) values (1, '10.9.9.9', 1)",
        "insert into s_favourites (cashdesk_id, cashdesk_addr, tovar_id) values (2, null, 1)"});
  window_->FavRestore();
  EXPECT_EQ(panel.Buttons().size(), 1u) << "another workstation's and another desk's favourites stay theirs";
  prompter_->Queue(gui::Answer::kYes);
  panel.DeleteFavourite(0);
  EXPECT_TRUE(panel.Buttons().empty());

  // The limit lies between these two: 25 characters stay as they are, while 26 become the first 23
  // and three dots. A Cyrillic letter takes two bytes in UTF-8, so counting bytes instead of
  // characters would fail here.
  EXPECT_EQ(TFavouritesPanel::Caption(QString(25, QChar(0x0416))), QString(25, QChar(0x0416)));
  EXPECT_EQ(TFavouritesPanel::Caption(QString(26, QChar(0x0416))),
            QString(23, QChar(0x0416)) + QStringLiteral("..."));
}

TEST_F(SaleCheckTest, AccumulatedScansAddToOneLine) {
  // Has to come before the scans: without it the second scan of the same code starts a new line,
  // as ScansBecomeLinesOfAnOpenCheck shows.
  SetBehaviour("accumulate_amounts", true);
  Scan(QString::fromLatin1(kMilk));
  Scan(QString::fromLatin1(kMilk));
  EXPECT_EQ(CheckLines(), "1x2.000");
}

// Ctrl+B with a code that is neither goods nor a known serial number asks before the code becomes
// the current line's serial number.
TEST_F(SaleCheckTest, AnUnknownTypedCodeBecomesASerialNumberOnlyWhenConfirmed) {
  Scan(QString::fromLatin1(kMilk));
  const std::string serial = "select coalesce(ser_numb, '-') from out_checkbody where check_id = ";
  prompter_->Queue(gui::Answer::kNo);
  // Called directly, not through Scan, so an AbortError would fail the test instead of being
  // swallowed: declining is an ordinary outcome here.
  window_->ScanInput(QStringLiteral("ZX-404"));
  ASSERT_EQ(prompter_->asked().size(), 1u);
  EXPECT_TRUE(Messages().back().startsWith(QStringLiteral("Код ZX-404 не зареєстрований")))
      << Messages().back().toStdString();
  EXPECT_EQ(Row(serial + std::to_string(window_->CheckID())), "-");
  prompter_->Queue(gui::Answer::kYes);
  window_->ScanInput(QStringLiteral("ZX-404"));
  EXPECT_EQ(Row(serial + std::to_string(window_->CheckID())), "ZX-404");
}

TEST_F(SaleCheckTest, TypedAmountsAreExpressionsAndNonDivisibleGoodsStayWhole) {
  Scan(QString::fromLatin1(kMilk));
  struct Case {
    const char* typed;
    const char* amount;
  };
  // Each amount starts from the one before: 3 is set, +2 makes it 5, 3*2 replaces it with 6, and
  // the refused 2,5 leaves 6. 2,0004 is accepted, as it is whole once rounded to the three
  // decimals of an amount, and 2** then leaves that 2.
  const Case cases[] = {
      {"3", "1x3.000"},      {"+2", "1x5.000"},
      {"3*2", "1x6.000"},    {"2,5", "1x6.000"},  // a fraction of goods sold by the piece is refused
      {"2,0004", "1x2.000"}, {"2**", "1x2.000"},  // malformed: the cell keeps its value
  };
  for (const Case& c : cases) {
    // These are the two inputs that bring up a message; another refused case added to the table
    // needs its answer queued here too.
    if (std::string(c.typed) == "2**" || std::string(c.typed) == "2,5") {
      prompter_->Queue(gui::Answer::kOk);
    }
    Type("AMOUNT", c.typed);
    EXPECT_EQ(CheckLines(), c.amount) << c.typed;
    // The cell must be out of editing after a refusal as well, or the next case would start in a
    // half-edited line.
    EXPECT_FALSE(window_->fdsContents().IsEditing()) << c.typed;
  }
  // A quantity beyond what a line can sum is said in words, with the largest one allowed.
  prompter_->Queue(gui::Answer::kOk);
  Type("AMOUNT", "99999999999");
  EXPECT_EQ(CheckLines(), "1x2.000");
  EXPECT_EQ(Messages().back().toStdString(), "Кількість у рядку чека не може бути більшою за 1 000 000.");
}

// A malformed amount typed into a new line refuses the amount, not the line.
TEST_F(SaleCheckTest, AMalformedAmountKeepsTheNewLine) {
  Scan(QString::fromLatin1(kMilk));
  window_->fdsContents().Append();
  prompter_->Queue(gui::Answer::kOk);
  Type("AMOUNT", "2**");
  // Still inserting means the new line survived the refusal. Cancel then drops it, so the check is
  // back to the one scanned line.
  EXPECT_EQ(window_->fdsContents().State(), data::DataSetState::kInsert);
  window_->fdsContents().Cancel();
  EXPECT_EQ(CheckLines(), "1x1.000");
}

TEST_F(SaleCheckTest, ATypedShortCodeIsPaddedToAnInternalCode) {
  Scan(QString::fromLatin1(kMilk));
  window_->fdsContents().Append();
  Type("TOVAR_CODE", "15");  // "2" and the code padded to 12 digits: goods 1's code
  EXPECT_EQ(CheckLines(), "1x1.000 1x1.000");
}

TEST_F(SaleCheckTest, ASerialRangeAddsTheNumbersBetween) {
  // The first serial number adds its own line and is remembered as the start of a possible range.
  Scan(QStringLiteral("AB10003"));
  EXPECT_EQ(window_->Lines().PrevSerial(), "AB10003");
  prompter_->Queue(gui::Answer::kYes);
  // With Yes, the numbers 10004 to 10006 are filled in between the remembered 10003 and the
  // scanned 10007, so one scan adds four lines.
  Scan(QStringLiteral("AB10007"));
  EXPECT_EQ(Row("select list(ser_numb, ' ') from (select ser_numb from out_checkbody where check_id = " +
                std::to_string(window_->CheckID()) + " order by paper_pos)"),
            "AB10003 AB10004 AB10005 AB10006 AB10007");
  EXPECT_EQ(CheckLines(), "1300x1.000 1300x1.000 1300x1.000 1300x1.000 1300x1.000");
  ASSERT_EQ(prompter_->asked().size(), 1U) << "asked once";
  EXPECT_NE(Messages().front().toStdString().find("Попередній відсканований серійний номер 'AB10003'"),
            std::string::npos);

  // Declining the range still adds the serial number scanned.
  prompter_->Queue(gui::Answer::kNo);
  Scan(QStringLiteral("AB10001"));
  prompter_->Queue(gui::Answer::kNo);
  Scan(QStringLiteral("AB10002"));
  // Five lines from the range and one for each of the two declined scans make seven.
  EXPECT_EQ(Row("select count(*) from out_checkbody where check_id = " + std::to_string(window_->CheckID())),
            "7");
}

TEST_F(SaleCheckTest, ClientCardsAttachTheBuyerAndBlockedOnesAreRefused) {
  // The number on a card is matched with code_ean8, not with the id: 174 finds client 17 and 228
  // finds client 22. Today's mem_date is what brings up the note about the memorable date at the
  // end.
  Exec({"update r_contragents set code_ean8 = '174', mem_date = current_date where id = 17",
        "update r_contragents set code_ean8 = '228' where id = 22"});
  Scan(QString::fromLatin1(kMilk));
  prompter_->Queue(gui::Answer::kOk);
  Scan(Internal("07", 228));
  EXPECT_EQ(Messages().back().toStdString(), "Картка заблокована.");
  prompter_->Queue(gui::Answer::kOk);
  Scan(Internal("07", 999));
  EXPECT_EQ(Messages().back().toStdString(), "Код картки 999 не зареєстровано у базі даних.");
  // Neither the blocked card nor the unknown one may leave a buyer on the check.
  EXPECT_EQ(window_->ClientID(), 0);

  Scan(Internal("07", 174));
  EXPECT_EQ(window_->ClientID(), 17);
  EXPECT_EQ(Row("select ext_contragent from out_check where id = " + std::to_string(window_->CheckID())),
            "17");
  EXPECT_EQ(window_->BottomPanel().lblRestNow()->text().toStdString(),
            "У клієнта Литвиненко Олена Миколаївна сьогодні пам'ятна дата.");
  EXPECT_EQ(window_->BottomPanel().lblRestNow()->palette().color(QPalette::WindowText), QColor(Qt::red));
}

TEST_F(SaleCheckTest, AMarketingAgentsCardIsRecordedForTheCheck) {
  Scan(QString::fromLatin1(kMilk));
  Scan(Internal("22", 23));
  // Here the number on the card comes back as cagent_id itself; 3 is the document type that the
  // goods movements and payments of a check carry too.
  EXPECT_EQ(Row("select cagent_id || ' ' || doc_type from c_netmarket where doc_id = " +
                std::to_string(window_->CheckID())),
            "23 3");
}

TEST_F(SaleCheckTest, AScanOnAClosedCheckStartsANewOne) {
  Scan(QString::fromLatin1(kMilk));
  const int closed = window_->CheckID();
  // Closed straight in the database and without refreshing the window, so the scan itself has to
  // find out that the check is closed.
  Exec({"update out_check set commited = 1 where id = " + std::to_string(closed)});
  Scan(QStringLiteral("2000000000022"));
  EXPECT_NE(window_->CheckID(), closed);
  EXPECT_EQ(CheckLines(), "2x1.000");
  EXPECT_EQ(Row("select count(*) from out_checkbody where check_id = " + std::to_string(closed)), "1");
  // One login for each new check: the first scan and the one after the closing.
  EXPECT_EQ(logins_, 2);
}

TEST_F(SaleCheckTest, ReductionsInMoneyAndPerCentSpreadOverTheLines) {
  Scan(QString::fromLatin1(kMilk));
  Type("AMOUNT", "2");
  Scan(QStringLiteral("2000000000022"));  // 29.90
  window_->ReduceBySumm(base::Currency(10));
  // 2 x 38.50 + 29.90 = 106.90, less 10.00 gives 96.90. The reduction is 9.35 per cent of the full
  // sum, kept as the whole number 9.
  EXPECT_EQ(Row("select out_summ || ' ' || rdc_summ || ' ' || sll_summ || ' ' || avgreduce from out_check "
                "where id = " +
                std::to_string(window_->CheckID())),
            "106.90 10.00 96.90 9");
  EXPECT_EQ(
      Row("select sum(rdc_summ) from out_checkbody where check_id = " + std::to_string(window_->CheckID())),
      "10.00")
      << "the lines carry exactly the reduction";
  EXPECT_EQ(window_->BottomPanel().edePercReduce()->value(), 9);
  EXPECT_NE(window_->BottomPanel().lblCheckSumm()->text().toStdString().find("Сума по чеку:"),
            std::string::npos);

  window_->ReduceByPercent(10);
  // The per cent is taken from the full 106.90 and replaces the earlier 10.00: 10.69 off leaves
  // 96.21. Taken from the already reduced 96.90 it would be 9.69.
  EXPECT_EQ(Row("select rdc_summ || ' ' || sll_summ from out_check where id = " +
                std::to_string(window_->CheckID())),
            "10.69 96.21");
  EXPECT_EQ(window_->BottomPanel().edtReduce()->text().toStdString(), "10,69");
  // A line added later takes the check's per cent too.
  Scan(QStringLiteral("2000000000039"));  // 189.00
  // 189.00 less 10 per cent, 18.90, is 170.10.
  EXPECT_EQ(Row("select sll_summ from out_checkbody where check_id = " + std::to_string(window_->CheckID()) +
                " and tovar_id = 3"),
            "170.10");
}

TEST_F(SaleCheckTest, AMixedPaymentShowsItsCashPart) {
  Scan(QString::fromLatin1(kMilk));
  const std::string id = std::to_string(window_->CheckID());
  // The two payments add up to the check: 20.1234 in form 1, the cash, and 18.3766 in form 3 make
  // 38.50.
  Exec({"update out_check set pay_form = 5 where id = " + id,
        "insert into m_money (pay_summ, pay_form, doc_type, doc_id, commited) values (20.1234, 1, 3, " + id +
            ", 1)",
        "insert into m_money (pay_summ, pay_form, doc_type, doc_id, commited) values (18.3766, 3, 3, " + id +
            ", 1)"});
  // The rows were changed behind the window, so the header has to be read again before the summary
  // is drawn from it.
  window_->fdsHeaders().Refresh();
  window_->ShowSummary();
  // Raw currency counts ten-thousandths, so 385000 is 38.50 and 201234 is 20.1234. The expected
  // text comes from CheckSummaryText, so the figures are checked here and not the wording.
  EXPECT_EQ(window_->BottomPanel().lblCheckSumm()->text().toStdString(),
            CheckSummaryText({base::Currency::FromRaw(385000),
                              {},
                              base::Currency::FromRaw(385000),
                              kMixedPayment,
                              base::Currency::FromRaw(201234)}));
}

TEST_F(SaleCheckTest, ChecksOfAnEarlierDayAreMovedToToday) {
  Exec(
      {"insert into out_check (id, doc_date, storage, cachedesk, int_contragent) "
       "values (50, current_date - 1, 1, 1, 1)",
       "insert into out_checkbody (check_id, tovar_code, amount) values (50, '2000000000015', 1)"});
  window_->InitChild();
  // Yesterday's check is not among the headers at first, so finding check 50 current at the end
  // shows that the move brought it in.
  ASSERT_TRUE(window_->fdsHeaders().IsEmpty());
  // The first option moves the checks to today; the date difference below then becomes 0.
  option_ = 0;
  window_->CheckPrevChecks();
  ASSERT_EQ(questions_.size(), 1U);
  EXPECT_EQ(questions_.front().toStdString(), "Що робити з вчорашніми чеками?");
  EXPECT_EQ(Row("select doc_date - current_date from out_check where id = 50"), "0");
  EXPECT_EQ(window_->CheckID(), 50);
}

TEST_F(SaleCheckTest, ChecksOfAnEarlierDayLeftInPlaceRemindOfTheCash) {
  Exec(
      {"insert into out_check (id, doc_date, storage, cachedesk) "
       "values (50, current_date - 1, 1, 1)"});
  window_->InitChild();
  // The second option leaves the checks at their date, so the difference stays -1, and shows a
  // reminder that needs its OK queued.
  option_ = 1;
  prompter_->Queue(gui::Answer::kOk);
  window_->CheckPrevChecks();
  EXPECT_EQ(Messages().back().toStdString(), "Не забудьте здати вчорашню касу");
  EXPECT_EQ(Row("select doc_date - current_date from out_check where id = 50"), "-1");
}

TEST_F(SaleCheckTest, ADeletedLineLeavesTheCheckTotals) {
  Scan(QString::fromLatin1(kMilk));
  Scan(QStringLiteral("2000000000022"));
  // Deletes the current line, which after two scans is the last one, goods 2; the total falls from
  // 68.40 to 38.50.
  window_->DeleteLine();
  EXPECT_EQ(CheckLines(), "1x1.000");
  EXPECT_EQ(Row("select sll_summ from out_check where id = " + std::to_string(window_->CheckID())), "38.50");
}

}  // namespace
}  // namespace cashdesk
