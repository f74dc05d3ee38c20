// The payment method dialog's own rules, offscreen.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "base/numbers/format_float.h"
#include "cashdesk/sale/payment/payment_method_dialog.h"
#include "cashdesk/shell/vesk_main.h"
#include "fb/transaction.h"
#include "program_test.h"

namespace cashdesk {
namespace {

using base::Currency;

// Each test drives a dialog built on a real main window, with 100 due. Events are delivered
// synchronously and straight to the widgets, so no window has to be shown or focused, and a test
// can check the amounts and the result code right after the call.
class PaymentDialogTest : public common::ProgramTest {
 protected:
  // The base set-up comes first because Place(), db_ and prompter_ come from it. The dialog is
  // handed a raw pointer to the main window, which therefore has to exist already.
  void SetUp() override {
    ProgramTest::SetUp();
    main_ = std::make_unique<TfrmVeskMain>(Place());
    main_->FormCreate();
    dialog_ = std::make_unique<TdlgBonusCalcs>(main_.get());
    dialog_->SetPaySumm(Currency(100));
  }
  // Runs in reverse of the set-up: the dialog goes while the main window it points to is still
  // alive.
  void TearDown() override {
    dialog_.reset();
    main_.reset();
    ProgramTest::TearDown();
  }
  // Sends the release alone, without a press, so a test using it shows that the release is enough
  // to trigger the key's action.
  void Key(Qt::Key key) {
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog_.get(), &release);
  }
  void Focus(QLineEdit* edit) {
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(edit, &in);
  }
  // Qt emits textEdited for a user's edits but not for setText, so the signal is raised by hand to
  // run the handlers that typing would run.
  void Type(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    Q_EMIT edit->textEdited(text);
  }

  std::unique_ptr<TfrmVeskMain> main_;
  std::unique_ptr<TdlgBonusCalcs> dialog_;
};

TEST_F(PaymentDialogTest, F6PaysAllByCard) {
  dialog_->SetPayWithCash(Currency(100));
  Key(Qt::Key_F6);
  EXPECT_EQ(dialog_->PayWithTerm(), Currency(100));
  EXPECT_EQ(dialog_->PayWithCash(), Currency());
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
}

TEST_F(PaymentDialogTest, F6TypedInAnAmountFieldPaysByCard) {
  dialog_->SetPayWithCash(Currency(100));
  // Here the key goes to the cash field, as it would while the cashier is typing there. Qt passes
  // a key event the field leaves unaccepted on to its parent, and that has to end in the same full
  // card payment.
  for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent key(type, Qt::Key_F6, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog_->enePayWithCash(), &key);
  }
  EXPECT_EQ(dialog_->PayWithTerm(), Currency(100));
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
}

TEST_F(PaymentDialogTest, TheRestOfTheCardOrTheBonusGoesToCash) {
  Type(dialog_->enePayWithTerm(), QStringLiteral("30,00"));
  Focus(dialog_->enePayWithCash());
  EXPECT_EQ(dialog_->PayWithCash(), Currency(70));

  dialog_->SetBonusTotal(Currency(500));
  // The 30 typed for the card is not subtracted as well: cash becomes 100 - 25 = 75, not 45. It
  // also follows the typing directly, with no focus event.
  Type(dialog_->enePayWithBonus(), QStringLiteral("25"));
  EXPECT_EQ(dialog_->PayWithCash(), Currency(75));
}

TEST_F(PaymentDialogTest, AScannedCertificatePaysWhatItHolds) {
  fb::Transaction tx(db_, fb::TransactionParams::WriteReadCommitted());
  tx.ExecuteImmediate(
      "insert into r_tovar (id, name, ttype, min_amount) values (9000, 'Сертифікат 100', 8, 950)");
  tx.ExecuteImmediate(
      "insert into c_aggrtovar (tovar_id, tovar_code, sll_price) values (9000, '2990000000001', 100)");
  tx.ExecuteImmediate(
      "insert into m_money (pay_summ, incoming, ext_bank_id, commited) values (40, 0, 950, 1)");
  // Other transactions cannot see these rows until they are committed, so this has to precede the
  // scan.
  tx.Commit();
  dialog_->SetPayWithCash(Currency(100));
  dialog_->ScanBarcode(QStringLiteral("2990000000001"));
  EXPECT_EQ(dialog_->CertificateAcc(), 950);
  EXPECT_EQ(dialog_->PayWithCert(), Currency(40));
  EXPECT_EQ(dialog_->PayWithCash(), Currency(60));
  EXPECT_EQ(dialog_->lblInfo()->text(), QStringLiteral("На сертифікаті 2990000000001 доступно 40 грн."));

  fb::Transaction more(db_, fb::TransactionParams::WriteReadCommitted());
  more.ExecuteImmediate(
      "insert into m_money (pay_summ, incoming, ext_bank_id, commited) values (110, 0, 950, 1)");
  more.Commit();
  // The second movement brings account 950 to 40 + 110 = 150. That is more than the 100 due, so
  // the certificate part stops at 100.
  dialog_->SetPayWithCash(Currency(100));
  dialog_->ScanBarcode(QStringLiteral("2990000000001"));
  EXPECT_EQ(dialog_->PayWithCert(), Currency(100));
  EXPECT_EQ(dialog_->PayWithCash(), Currency(100)) << "cash stays when the certificate covers it all";
  dialog_->ScanBarcode(QStringLiteral("2000000000015"));  // milk is no certificate
  EXPECT_EQ(dialog_->PayWithCert(), Currency(100));
}

TEST_F(PaymentDialogTest, OkRefusesPartsBeyondTheBalanceOrTheAmountDue) {
  dialog_->SetBonusTotal(Currency(20));
  dialog_->SetPayWithCash(Currency(50));
  // 50 + 50 matches the 100 due, so the bonus balance of 20 is the one limit broken. The answer is
  // queued before the click because the message is asked during it.
  dialog_->SetPayWithBonus(Currency(50));
  prompter_->Queue(gui::Answer::kOk);
  dialog_->btnOK()->click();
  EXPECT_NE(dialog_->result(), QDialog::Accepted);
  ASSERT_EQ(prompter_->asked().size(), 1u);
  EXPECT_EQ(prompter_->asked()[0].question.text,
            QStringLiteral("Бонусів доступно лише %1 грн.")
                .arg(QString::fromStdString(base::FormatCurr("0.00", Currency(20)))));
  EXPECT_EQ(dialog_->PayWithBonus(), Currency(50)) << "the input stays for correction";

  dialog_->SetPayWithBonus(Currency(20));
  dialog_->SetPayWithCash(Currency(80));
  dialog_->btnOK()->click();
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
}

}  // namespace
}  // namespace cashdesk
