// The day's cash hand-over and the check viewer, offscreen against a shop database.
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <map>

#include <gtest/gtest.h>

#include "base/numbers/format_float.h"
#include "base/time/date_serial.h"
#include "cashdesk/clients/birthday_dialog.h"
#include "cashdesk/clients/checks_history_dialog.h"
#include "cashdesk/reports/cash_report.h"
#include "cashdesk/reports/cash_report_dialog.h"
#include "cashdesk/sale/closing/check_viewer_dialog.h"
#include "cashdesk/sale/lines/code_choice_dialog.h"
#include "cashdesk/shell/vesk_dialogs.h"
#include "cashdesk/shell/vesk_main.h"
#include "common/ui/money/pass_cash_dialog.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "program_test.h"
#include "smtp_fake.h"

namespace cashdesk {
namespace {

// The text of a one-part letter, its transfer encoding undone.
std::string MailText(const std::string& letter) {
  // The body starts after the first empty line, four bytes past its start ("\r\n\r\n"). A letter
  // without one is taken whole as the body.
  const auto blank = letter.find("\r\n\r\n");
  const std::string body = blank == std::string::npos ? letter : letter.substr(blank + 4);
  // The encoding is looked up by exact spelling. Base64 decoding in Qt skips characters outside
  // its alphabet by default, so the line breaks inside the body need no removal.
  if (letter.find("Content-Transfer-Encoding: base64") != std::string::npos) {
    return QByteArray::fromBase64(QByteArray::fromStdString(body)).toStdString();
  }
  if (letter.find("Content-Transfer-Encoding: quoted-printable") != std::string::npos) {
    QByteArray text = QByteArray::fromStdString(body);
    // Soft line breaks go first, so that a '=' met in the loop below starts an escape and not a
    // wrapped line.
    text.replace("=\r\n", "");
    QByteArray decoded;
    for (qsizetype i = 0; i < text.size(); ++i) {
      // "=D0=9A" turns into the bytes D0 9A, the UTF-8 "К". The skip of 2 plus the loop's own step
      // passes the three characters of an escape; a '=' with fewer than two characters after it is
      // copied as it stands.
      if (text[i] == '=' && i + 2 < text.size()) {
        decoded += QByteArray::fromHex(text.mid(i + 1, 2));
        i += 2;
      } else {
        decoded += text[i];
      }
    }
    return decoded.toStdString();
  }
  return body;
}

// Builds the main window and its dialogs anew for each test on an empty s_cash, and gives the
// tests direct SQL access beside them. What a test writes through Exec is committed before the
// dialogs read it.
class HandoverTest : public common::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // No earlier hand-overs: the usual hour is this one, so no warning.
    Exec("delete from s_cash");
    // The order is fixed: the dialogs are created from the main window, so it has to exist and
    // have run both its create steps first.
    main_ = std::make_unique<TfrmVeskMain>(Place());
    main_->FormCreate();
    main_->FormCreateVesk();
    dialogs_ = CreateVeskDialogs(*main_);
    dialog_ = dialogs_->dlgPassCash.get();
  }
  void TearDown() override {
    // The reverse of SetUp: the dialogs go before the window they were created from, and both
    // before the base class tears down.
    dialogs_.reset();
    main_.reset();
    ProgramTest::TearDown();
  }
  void Exec(const std::string& sql) {
    // A transaction of its own, committed at once, so that the program's transactions can see the
    // change.
    fb::Transaction tx(db_, fb::TransactionParams::WriteReadCommitted());
    tx.ExecuteImmediate(sql);
    tx.Commit();
  }
  std::string Value(const std::string& sql) {
    // Gives the first column of the first row as text, or "(none)" when the query finds no row, so
    // a missing row shows up in a failed comparison. Further rows are not read.
    fb::Transaction tx(db_, fb::TransactionParams::ReadCommitted());
    tx.Start();
    fb::Statement statement(tx, sql);
    statement.Execute();
    return statement.Fetch() ? statement.Get(0).AsString() : std::string("(none)");
  }
  // The sum is spliced into the SQL as text, so it takes a decimal point, not a comma. It goes
  // into both sum columns, which makes a check without a discount. A commited of 0 leaves the
  // check open.
  void Check(const char* sum, int commited, int pay_form = 1) {
    Exec(std::string("insert into out_check (storage, cachedesk, sll_summ, out_summ, commited, pay_form) "
                     "values (1, 1, ") +
         sum + ", " + sum + ", " + std::to_string(commited) + ", " + std::to_string(pay_form) + ")");
  }
  // Shows the dialog (which proposes its amounts) and presses OK with that login.
  void HandOver(const char* login, const char* password) {
    dialog_->show();
    dialog_->edtLogin()->setText(QString::fromUtf8(login));
    dialog_->edtPassword()->setText(QString::fromUtf8(password));
    // The handler is called directly, without the button. The hide() after it is needed because a
    // refused hand-over leaves the dialog open, and the next show() must be a real one.
    dialog_->btnOKClick();
    dialog_->hide();
  }

  std::unique_ptr<TfrmVeskMain> main_;
  std::unique_ptr<TVeskDialogs> dialogs_;
  // Not owned: it points into dialogs_ and has to be set again whenever dialogs_ is rebuilt.
  common::TdlgPassCash* dialog_ = nullptr;
};

TEST_F(HandoverTest, TheDaysCashSalesAreProposedAndHandedOverOncePerDay) {
  Check("100", 1);
  Check("50.5", 1);
  Check("70", 1, 3);  // by card: not in the drawer
  HandOver("oksana", "kasa-2024");
  // Raw currency counts ten-thousandths: 100 + 50.50 = 150.50 is 1505000. The 70 paid by card is
  // left out.
  EXPECT_EQ(dialog_->TodaySumm(), base::Currency::FromRaw(1505000));
  // A successful hand-over leaves the user's rights here; after a refusal the tests below expect
  // -1.
  EXPECT_EQ(dialog_->UserRights(), 3);
  EXPECT_EQ(Value("select pass_summ from s_cash where p_date = current_date"), "150.50");

  // The second hand-over of the day must store these amounts instead of the proposed 150.50, and
  // must replace the first row: the count stays 1.
  dialog_->SetPassSumm(base::Currency(120));
  dialog_->SetRestSumm(base::Currency::FromRaw(305000));
  HandOver("oksana", "kasa-2024");
  EXPECT_EQ(Value("select count(*) || ' ' || pass_summ || ' ' || rest_summ from s_cash group by pass_summ, "
                  "rest_summ"),
            "1 120.00 30.50");
}

TEST_F(HandoverTest, RefusalsLeaveNothingWritten) {
  Check("100", 0);
  // The prompter answers from a queue, so the answer has to be there before the dialog asks.
  prompter_->Queue(gui::Answer::kOk);
  HandOver("oksana", "kasa-2024");
  EXPECT_EQ(prompter_->asked().back().question.text,
            QStringLiteral("Не можна здавати касу поки у вас є незакриті чеки"));
  EXPECT_EQ(dialog_->UserRights(), -1);
  // With the open check closed, the next refusal can come from nothing but the wrong password.
  Exec("update out_check set commited = 1");
  prompter_->Queue(gui::Answer::kOk);
  HandOver("oksana", "wrong");
  EXPECT_EQ(prompter_->asked().back().question.text,
            QStringLiteral("Неправильно введені ім'я користувача або пароль доступу."));
  EXPECT_EQ(dialog_->UserRights(), -1);
  EXPECT_EQ(Value("select count(*) from s_cash"), "0");

  // A check of the day still without its fiscal number: handed over only when the cashier says so.
  const QString notice =
      QStringLiteral("Чеки без фіскального номера: №1 (100,00). Фіскалізуйте їх перед здачею каси.");
  // The dialog calls this function for its notice; the text is captured by value, so the function
  // does not depend on the local variable.
  dialog_->SetNotice([notice] { return notice; });
  // "No" has to come first: it must leave s_cash empty, and the "Yes" after it then writes the one
  // row.
  for (const gui::Answer answer : {gui::Answer::kNo, gui::Answer::kYes}) {
    prompter_->Queue(answer);
    HandOver("oksana", "kasa-2024");
    EXPECT_TRUE(prompter_->asked().back().question.text.startsWith(notice + QStringLiteral("\r\n")))
        << prompter_->asked().back().question.text.toStdString();
    EXPECT_EQ(Value("select count(*) from s_cash"), answer == gui::Answer::kYes ? "1" : "0");
  }
}

// The dialog opened with the focus on Cancel, where the cashier's Enter left it unasked: it starts in
// the first field that takes typing: the rest when the amount is read-only.
TEST_F(HandoverTest, TheFocusStartsInTheFirstFieldThatTakesTyping) {
  // Adding the mapping gives the node whether or not the settings already hold it. The value set
  // in the loop is expected to work from the next show().
  common::TSettingsNode passcash =
      main_->CurrentSettings()->Root().AddOrSetMapping("Behaviour").AddOrSetMapping("passcash");
  for (const bool read_only : {false, true}) {
    SCOPED_TRACE(read_only ? "read-only amount" : "typed amount");
    passcash.SetValue("readonly", read_only);
    // The dialog is the same object in both passes and would otherwise keep the focus of the first
    // one.
    if (QWidget* before = dialog_->focusWidget()) {
      before->clearFocus();  // as a dialog opened for the first time
    }
    dialog_->show();
    // The window is activated by hand, since offscreen there is no user or window manager to do
    // it.
    QApplication::setActiveWindow(dialog_);
    QWidget* const expected = read_only ? dialog_->edtRest() : dialog_->edtCash();
    const QWidget* focus = dialog_->focusWidget();
    EXPECT_EQ(focus, expected) << (focus != nullptr ? focus->objectName().toStdString() : "none");
    dialog_->hide();
  }
}

// A hand-over refused at OK leaves the dialog open with what the cashier typed, as a "No" to its
// question promises; the dialog closed on every refusal.
TEST_F(HandoverTest, ARefusedHandOverKeepsTheDialogOpen) {
  const QString notice = QStringLiteral("Чеки без фіскального номера: №1 (100,00).");
  dialog_->SetNotice([notice] { return notice; });
  Check("100", 0);
  // One refused attempt: the reason, for the failure message, and the answer the prompter gives to
  // it.
  struct Case {
    const char* what;
    gui::Answer answer;
  };
  // The order matters: the open check is refused first, then closed at the end of the pass, so
  // that the second pass gets as far as the notice.
  for (const Case& c :
       {Case{"an open check", gui::Answer::kOk}, Case{"No to the notice", gui::Answer::kNo}}) {
    dialog_->show();
    dialog_->edtLogin()->setText(QStringLiteral("oksana"));
    dialog_->edtPassword()->setText(QStringLiteral("kasa-2024"));
    prompter_->Queue(c.answer);
    // A real click on the button, unlike HandOver, so that the closing of the dialog on OK is part
    // of the test.
    dialog_->btnOK()->click();
    // Lets a close that was merely posted to the event loop happen before the visibility is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog_->isVisible()) << c.what;
    EXPECT_EQ(dialog_->edtLogin()->text().toStdString(), "oksana") << c.what;
    EXPECT_EQ(Value("select count(*) from s_cash"), "0") << c.what;
    dialog_->hide();
    Exec("update out_check set commited = 1");
  }
  // An empty function removes the notice. No answer is queued for the attempt below, which is
  // expected to go through without a question.
  dialog_->SetNotice({});
  dialog_->show();
  dialog_->edtLogin()->setText(QStringLiteral("oksana"));
  dialog_->edtPassword()->setText(QStringLiteral("kasa-2024"));
  dialog_->btnOK()->click();
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(Value("select count(*) from s_cash"), "1");
}

// The amounts take only the keys of an amount not below 0; an amount that is no number, or a rest
// below 0 (typed, or the day's sum less more than it), is refused at OK and nothing is written.
TEST_F(HandoverTest, TheAmountsAreTrueOrTheHandOverIsRefused) {
  // Keys pressed in a field and the text that must be left of them.
  struct Typed {
    QLineEdit* field;
    const char* keys;
    const char* kept;
  };
  dialog_->show();
  for (const Typed& typed :
       {Typed{dialog_->edtCash(), "5a8,4,5", "58,45"}, Typed{dialog_->edtRest(), "-100", "100"}}) {
    // The keys are sent one by one to pass the field's key filter. From "5a8,4,5" the letter and
    // the second comma are dropped, leaving "58,45"; from "-100" the minus is dropped.
    typed.field->clear();
    QTest::keyClicks(typed.field, QString::fromUtf8(typed.keys));
    EXPECT_EQ(typed.field->text().toStdString(), typed.kept) << typed.keys;
  }
  // HandOver is not used here, because it would call show() after the amounts were typed.
  dialog_->edtLogin()->setText(QStringLiteral("oksana"));
  dialog_->edtPassword()->setText(QStringLiteral("kasa-2024"));
  dialog_->btnOKClick();
  dialog_->hide();
  // Typed with a comma, stored as a number: "58,45" comes back from the database as 58.45.
  EXPECT_EQ(Value("select pass_summ || ' ' || rest_summ from s_cash"), "58.45 100.00");

  Exec("delete from s_cash");
  // Amounts put into the two fields and the message that must refuse them.
  struct Refused {
    const char* cash;
    const char* rest;
    const char* message;
  };
  const Refused refused[] = {
      {"5a8,4,5", "0", "'5a8,4,5' не є правильною цифрою."},
      {"100", "-100", "Залишено в касі не може бути менше нуля: -100,00."},
  };
  for (const Refused& r : refused) {
    dialog_->show();
    // setText goes round the key filter tested above, so the bad text reaches the check made at
    // OK.
    dialog_->edtCash()->setText(QString::fromUtf8(r.cash));
    dialog_->edtRest()->setText(QString::fromUtf8(r.rest));
    dialog_->edtLogin()->setText(QStringLiteral("oksana"));
    dialog_->edtPassword()->setText(QStringLiteral("kasa-2024"));
    prompter_->Queue(gui::Answer::kOk);
    dialog_->btnOKClick();
    dialog_->hide();
    EXPECT_EQ(prompter_->asked().back().question.text.toStdString(), r.message) << r.cash;
    EXPECT_EQ(dialog_->UserRights(), -1) << r.cash;
    EXPECT_EQ(Value("select count(*) from s_cash"), "0") << r.cash;
  }

  // The rest the dialog computes: 100 taken, 150 handed over.
  Check("100", 1);
  // With this setting the rest follows from the day's sum less the amount handed over. On show the
  // whole 100 is proposed, so the rest starts at 0,00; with 150 typed it becomes 100 - 150 = -50.
  main_->CurrentSettings()
      ->Root()
      .AddOrSetMapping("Behaviour")
      .AddOrSetMapping("passcash")
      .SetValue("autocalcrest", true);
  dialog_->show();
  EXPECT_EQ(dialog_->edtRest()->text().toStdString(), "0,00");
  dialog_->edtCash()->setText(QStringLiteral("150"));
  // setText does not emit editingFinished, which Qt sends when the user leaves the field or
  // presses Enter, so it is emitted by hand to have the rest computed.
  Q_EMIT dialog_->edtCash()->editingFinished();
  EXPECT_EQ(dialog_->edtRest()->text().toStdString(), "-50,00");
  dialog_->edtLogin()->setText(QStringLiteral("oksana"));
  dialog_->edtPassword()->setText(QStringLiteral("kasa-2024"));
  prompter_->Queue(gui::Answer::kOk);
  dialog_->btnOKClick();
  dialog_->hide();
  EXPECT_EQ(prompter_->asked().back().question.text.toStdString(),
            "Залишено в касі не може бути менше нуля: -50,00.");
  EXPECT_EQ(Value("select count(*) from s_cash"), "0");
}

// Cash put into the drawer or taken out through the fiscal register is in the drawer's count of the
// day with the money documents: only the day's confirmed documents of this desk's register.
TEST_F(HandoverTest, TheDaysFiscalServiceCashCountsWithTheMoneyDocuments) {
  Check("584.95", 1);
  // The documents below refer to this shift and to the same register, 10.
  Exec("insert into rro_shifts (id, rro_id, shift_start) values (900, 10, current_timestamp)");
  // The day is an SQL expression and is spliced in without quotes, so a caller can pass
  // dateadd(...) as well as current_timestamp. Subtype 2 is expected to add cash to the drawer and
  // subtype 4 to take it out.
  const auto document = [this](int subtype, const char* sum, int status, const char* day) {
    Exec(std::string("insert into rro_docs (rro_id, shift_id, doc_type, doc_subtype, doc_sum, doc_status, "
                     "doc_timestamp) values (10, 900, 0, ") +
         std::to_string(subtype) + ", " + sum + ", " + std::to_string(status) + ", " + day + ")");
  };
  document(2, "5300", 1, "current_timestamp");
  document(4, "100", 1, "current_timestamp");
  document(2, "999", 0, "current_timestamp");                     // not confirmed
  document(2, "777", 1, "dateadd(-1 day to current_timestamp)");  // yesterday's
  common::TSettingsNode passcash =
      main_->CurrentSettings()->Root().AddOrSetMapping("Behaviour").AddOrSetMapping("passcash");
  // Without the setting the count is the check alone, 584.95. With it, 584.95 + 5300 - 100 =
  // 5784.95; the 999 and the 777 must not show in either.
  for (const bool included : {false, true}) {
    passcash.SetValue("moneyinclude", included);
    // Showing the dialog makes it count the day again, so the changed setting takes effect.
    dialog_->show();
    dialog_->hide();
    EXPECT_EQ(base::FormatCurr("0.00", dialog_->TodaySumm()), included ? "5784,95" : "584,95");
  }
  // The day's cash report counts them as the hand-over does.
  std::map<std::string, std::string> summary;
  // Collected by caption, so the test does not depend on the order of the lines. A caption that is
  // absent reads as an empty string below and fails the comparison.
  for (const auto& [text, value] : ReadCashReport(db_, 1, 1, base::Now()).summary) {
    summary[text] = base::FormatCurr("0.00", value);
  }
  EXPECT_EQ(summary["Внесено в касу"], "5300,00");
  EXPECT_EQ(summary["Видано з каси"], "100,00");
}

TEST_F(HandoverTest, AHandOverStopsNewFiscalShiftsToday) {
  // Takes the place of the modal loop, which would wait for a user: it fills in the dialog,
  // presses OK and reports the dialog as accepted.
  main_->SetModalRunner([this](QDialog&) {
    dialog_->edtLogin()->setText(QStringLiteral("oksana"));
    dialog_->edtPassword()->setText(QStringLiteral("kasa-2024"));
    dialog_->btnOKClick();
    return true;
  });
  main_->PassCash();
  EXPECT_TRUE(main_->Cashdesk()->CashPassed());
}

// After the hand-over a check is written in the day the window shows: tomorrow's when the checks that
// follow count for tomorrow, today's otherwise; so is a check another part of the desk writes, also
// after a restart.
TEST_F(HandoverTest, AfterTheHandOverEveryCheckIsWrittenInTheDayTheWindowShows) {
  for (const bool tomorrow : {false, true}) {
    // The second pass needs a day not yet handed over, and no open check left by the first pass,
    // since an open check refuses the hand-over.
    Exec("delete from s_cash");
    Exec("update out_check set commited = 1, pay_summ = sll_summ where commited = 0");
    // Answers the login at once, without a window.
    main_->SetLoginDialog([] { return std::optional<TLogin>(TLogin{2, 3}); });
    main_->SetModalRunner([this, tomorrow](QDialog&) {
      dialog_->edtLogin()->setText(QStringLiteral("oksana"));
      dialog_->edtPassword()->setText(QStringLiteral("kasa-2024"));
      dialog_->chbSetTomorrow()->setChecked(tomorrow);
      dialog_->btnOKClick();
      return true;
    });
    main_->PassCash();
    TfrmCashdesk* desk = main_->Cashdesk();
    // Without a hand-over the dates checked below would mean nothing, so the test stops here.
    ASSERT_TRUE(desk->CashPassed());
    // Scanning a barcode makes the desk start a check, whose number is read next.
    desk->ScanInput(QStringLiteral("2000000000015"));
    const int scanned = desk->CheckID();
    // Written past the window and without naming doc_date, as another part of the desk would do
    // it. The row just inserted is then found by the highest id.
    Exec("insert into out_check (storage, cachedesk, operator) values (1, 1, 2)");
    const int other = std::stoi(Value("select max(id) from out_check"));
    const std::string day = tomorrow ? "current_date + 1" : "current_date";
    for (const int check : {scanned, other}) {
      // The dates are compared inside the database, against its own current_date, so the clock of
      // the test program plays no part.
      EXPECT_EQ(Value("select iif(doc_date = " + day +
                      ", 1, 0) from out_check where id = " + std::to_string(check)),
                "1")
          << tomorrow;
    }
    // The first pass looks at the running program, the second at the restarted one. The second
    // restart leaves a fresh program for the next value of tomorrow.
    for (int restart = 0; restart < 2; ++restart) {
      desk = main_->Cashdesk();
      // The second check was inserted behind the window's back, so the list has to be read again
      // before the search.
      desk->fdsHeaders().FullRefresh();
      EXPECT_TRUE(desk->fdsHeaders().Locate("ID", fb::Value(scanned))) << tomorrow << restart;
      EXPECT_TRUE(desk->fdsHeaders().Locate("ID", fb::Value(other))) << tomorrow << restart;
      // The same order as in TearDown and SetUp: dialogs off before the window, window up before
      // the dialogs.
      dialogs_.reset();
      main_.reset();
      main_ = std::make_unique<TfrmVeskMain>(Place());
      main_->FormCreate();
      main_->FormCreateVesk();
      dialogs_ = CreateVeskDialogs(*main_);
      // The old pointer died with the old dialogs, and the modal runner of the next pass reaches
      // the dialog through it.
      dialog_ = dialogs_->dlgPassCash.get();
      // The new window knows nothing of the login function given to the old one, so it is set
      // again before the desk is shown.
      main_->SetLoginDialog([] { return std::optional<TLogin>(TLogin{2, 3}); });
      main_->Cashdesk()->show();
    }
  }
}

TEST_F(HandoverTest, TheCodeChooserListsTheCodesOfTheGoods) {
  TdlgCorrectBarcode* codes = dialogs_->dlgCorrectBarcode.get();
  codes->SetTovarID(1);
  ASSERT_GE(codes->Codes()->rowCount(), 1);
  // The code is available without any choice made in the table.
  EXPECT_EQ(codes->TovarCode(), QStringLiteral("2000000000015"));
  // No goods have this id: the code must become empty and not stay that of the goods before.
  codes->SetTovarID(-5);
  EXPECT_EQ(codes->TovarCode(), QString());
}

TEST(HandoverAmountTest, EitherDecimalSeparatorIsRead) {
  EXPECT_EQ(common::ParseHandoverAmount("12,5"), base::Currency::FromRaw(125000));
  EXPECT_EQ(common::ParseHandoverAmount("12.5"), base::Currency::FromRaw(125000));
  // Text that is no number reads as zero here and raises no error; refusing such text is the work
  // of the dialog's check at OK.
  EXPECT_EQ(common::ParseHandoverAmount("дванадцять"), base::Currency());
}

TEST(CheckViewerTest, TheHeaderNamesTheCheckAndItsClient) {
  // An empty fiscal number selects the non-fiscal wording. An empty client leaves the caption
  // ending in a space.
  EXPECT_EQ(CheckHeaderText(QString(), QStringLiteral("12"), QString()),
            QStringLiteral("Нефіскальний чек №12. Клієнт "));
  EXPECT_EQ(CheckHeaderText(QStringLiteral("FN10-3"), QStringLiteral("12"), QStringLiteral("Коваль О.")),
            QStringLiteral("Фіскальний чек FN10-3 №12. Клієнт Коваль О."));
}

// With the mail switched on, the hand-over mails the day's cash report from the workstation's
// account; without it nothing is sent.
TEST_F(HandoverTest, TheHandOverMailsTheDaysCashReport) {
  fakes::SmtpFake smtp;
  Check("100", 1);
  common::TSettingsNode account = main_->HostSettings()->Root().AddOrSetMapping("mail");
  // The sender carries a display name. The envelope address and the login checked below are the
  // part in angle brackets alone.
  account.SetValue("sender", "Каса <kasa@zatyshok.example>");
  account.SetValue("smtp", smtp.HostPort());
  // Its password the database keeps with the secrets, for this workstation alone.
  Exec("insert into s_tokens (user_id, service_name, service_url, token) values (-1, 'mail', '" +
       main_->ClientIPAddress() + "', 'секрет')");
  // The account lies in the settings of the workstation, while the switch and the receiver lie in
  // the current settings beside the other behaviour options.
  common::TSettingsNode mail_info =
      main_->CurrentSettings()->Root().AddOrSetMapping("Behaviour").AddOrSetMapping("mailinfo");
  // The receiver is already set for the first hand-over, so the switch is the one difference
  // between the two.
  mail_info.SetValue("enabled", false);
  mail_info.SetValue("receiver", "boss@zatyshok.example");
  HandOver("oksana", "kasa-2024");
  mail_info.SetValue("enabled", true);
  HandOver("oksana", "kasa-2024");
  QElapsedTimer waited;
  waited.start();
  // The event loop is kept running so that sending can go on. The wait ends with the first letter
  // or after 30 seconds, and the count below then decides.
  while (smtp.Letters().empty() && waited.elapsed() < 30000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  // An assertion, because the first letter is read right after it.
  ASSERT_EQ(smtp.Letters().size(), 1u);
  const auto letter = smtp.Letters()[0];
  EXPECT_EQ(letter.mail_from, "kasa@zatyshok.example");
  EXPECT_EQ(letter.rcpt_to, std::vector<std::string>{"boss@zatyshok.example"});
  // The login is the sender's address, and the password is the token stored under this
  // workstation's IP address.
  EXPECT_EQ(letter.auth, "kasa@zatyshok.example:секрет");
  EXPECT_NE(letter.data.find("Content-Type: text/html"), std::string::npos);
  // The body is decoded first, since a transfer encoding could hide or split the text. Amounts in
  // the letter have a decimal point, unlike the comma in the dialogs.
  EXPECT_NE(MailText(letter.data).find("<p>Готівка: 100.00</p>"), std::string::npos) << letter.data;
}

TEST_F(HandoverTest, TheDaysCashReportListsTheGoodsTheCashAndEachCashier) {
  // Milk 38.50: two pieces in cash by Оксана, one by card by Тарас.
  const auto sell = [this](int id, int cashier, int pay_form, int amount) {
    Exec("insert into out_check (id, storage, cachedesk, operator, pay_form, commited) values (" +
         std::to_string(id) + ", 1, 1, " + std::to_string(cashier) + ", " + std::to_string(pay_form) +
         ", 0)");
    Exec("insert into out_checkbody (check_id, tovar_code, amount) values (" + std::to_string(id) +
         ", '2000000000015', " + std::to_string(amount) + ")");
    Exec("update out_check set commited = 1 where id = " + std::to_string(id));
  };
  sell(900, 2, 1, 2);
  TdlgCashReport& report = *dialogs_->dlgCashReport;
  report.btnRefreshClick();
  EXPECT_TRUE(report.Report().per_cashier.empty()) << "one cashier: no list per cashier";
  sell(901, 4, 3, 1);
  // The report is read on refresh, so the second sale is not seen until then.
  report.btnRefreshClick();
  ASSERT_EQ(report.Goods()->rowCount(), 1);
  // Both sales are the same goods and share one row: 2 + 1 = 3 pieces, and 3 x 38.50 = 115.50, raw
  // 1155000, whatever the form of payment.
  EXPECT_EQ(report.Goods()->item(0, 3)->text(), QStringLiteral("3"));
  const auto money = [](base::Currency value) {
    return QString::fromStdString(base::FormatCurr("0.00", value));
  };
  EXPECT_EQ(report.Goods()->item(0, 4)->text(), money(base::Currency::FromRaw(1155000)));
  // With a second cashier the list appears: 2 x 38.50 = 77 and 1 x 38.50 = 38.50. The comparison
  // covers the order as well.
  const std::vector<std::pair<std::string, base::Currency>> cashiers = {
      {"Оксана Мельник", base::Currency(77)}, {"Тарас Бондар", base::Currency::FromRaw(385000)}};
  EXPECT_EQ(report.Report().per_cashier, cashiers);
  // Captions and amounts stand in two labels, matched line by line. The first line is cash, 77
  // without the card sale.
  EXPECT_TRUE(report.lblResults()->text().startsWith(QStringLiteral("Готівка\n")))
      << report.lblResults()->text().toStdString();
  EXPECT_TRUE(report.lblDigits()->text().startsWith(money(base::Currency(77)) + QLatin1Char('\n')))
      << report.lblDigits()->text().toStdString();

  prompter_->Queue(gui::Answer::kOk);
  report.ScanBarcode(QStringLiteral("4820000000000"));
  EXPECT_EQ(prompter_->asked().back().question.text,
            QStringLiteral("Не вдалось знайти товар з штрих-кодом 4820000000000"));
}

// Tomorrow's birthdays are listed; the ticked ones with a usable phone get the greeting queued.
TEST_F(HandoverTest, TomorrowsBirthdaysAreGreetedBySms) {
  // An empty log, so that the row read at the end is the one this test queued.
  Exec("delete from s_logsms");
  Exec(
      "update or insert into s_settings (key_name, key_value) values ('SMS_TOTAL_AVAILABLE', '10') matching "
      "(key_name)");
  // Clears all other dates, so that the two clients set up below are the whole list.
  Exec("update r_contragents set mem_date = null");
  // Thirty years before tomorrow: a birthday is matched by day and month, not by year.
  Exec(
      "update r_contragents set mem_date = dateadd(-30 year to dateadd(1 day to current_date)), phone = "
      "'(067) 123-45-67' "
      "where id = 17");
  // A phone too short to be used. This client is listed and can be ticked but must get no message.
  Exec(
      "insert into r_contragents (id, name, ctype, phone, mem_date) values (901, 'Без телефону', 3, '12-34', "
      "dateadd(1 day to current_date))");
  TdlgBirthdays& birthdays = *dialogs_->dlgBirthdays;
  birthdays.show();
  ASSERT_EQ(birthdays.Clients().size(), 2u);
  EXPECT_EQ(birthdays.lblInfo()->text(), QStringLiteral("Вам доступно 10 повідомлень."));
  birthdays.memSMSText()->setPlainText(QStringLiteral("З днем народження!"));
  birthdays.SetTicked(0, true);
  birthdays.SetTicked(1, true);
  // The forecast counts ticks, not usable phones: it says 2 here, while 1 is reported as sent
  // below.
  EXPECT_TRUE(birthdays.lblInfo()->text().contains(QStringLiteral("Ви збираєтесь відправити 2 повідомлень")))
      << birthdays.lblInfo()->text().toStdString();
  birthdays.btnSendSMSClick();
  birthdays.hide();
  EXPECT_EQ(birthdays.lblInfo()->text(), QStringLiteral("Відправлено 1 повідомлень."));
  // The phone is reduced to its digits and completed with the country code: "(067) 123-45-67"
  // becomes 380671234567. The text is stored with a line break at its end.
  EXPECT_EQ(Value("select sms_number || '|' || sms_text from s_logsms"),
            "380671234567|З днем народження!\r\n");
}

// A regular client's history holds their checks and bonus entries, with what they paid and saved;
// the anonymous buyer has none.
TEST_F(HandoverTest, AClientsPurchaseHistoryHoldsTheirChecks) {
  // Leaves the bonus inserted below as the sole entry, which the row counts rely on.
  Exec("delete from s_discounts");
  Exec("insert into out_check (id, storage, cachedesk, ext_contragent, commited) values (910, 1, 1, 17, 0)");
  Exec("insert into out_checkbody (check_id, tovar_code, amount) values (910, '2000000000015', 2)");
  // 100 before and 90 after the discount: this check adds 10 to what the client saved.
  Exec("update out_check set out_summ = 100, sll_summ = 90 where id = 910");
  Exec("insert into s_discounts (cagent_id, discount_summ, discount_note) values (17, 50, '')");
  TdlgChecksHistory& history = *dialogs_->dlgChecksHistory;
  history.SetClientID(17);
  const std::string checks =
      Value("select count(*) from out_check where ext_contragent = 17 and deleted = 0");
  // The expected number is counted in the database, as the client may have other checks there; the
  // 1 added is the bonus entry.
  ASSERT_EQ(std::to_string(history.History().purchases.size()), std::to_string(std::stoi(checks) + 1));
  // A bonus belongs to no check, and its check_id of 0 tells it from the purchases.
  const auto bonus = std::find_if(history.History().purchases.begin(), history.History().purchases.end(),
                                  [](const TClientPurchase& row) { return row.check_id == 0; });
  ASSERT_NE(bonus, history.History().purchases.end());
  EXPECT_EQ(bonus->number, "Бонус");
  // The saving is worked out in ten-thousandths, the raw unit of Currency, so a saving of 10 is
  // compared as 100000 with no rounding on the way.
  EXPECT_EQ(history.History().discounts, base::Currency::FromRaw(std::stoll(Value(
                                             "select cast((sum(out_summ) - sum(sll_summ)) * 10000 as bigint) "
                                             "from out_check where ext_contragent = 17 and deleted = 0"))));
  EXPECT_EQ(history.egrDiscountInfo()->rowCount(), 3) << "the two rules for card holders and her own";

  prompter_->Queue(gui::Answer::kOk);
  // Goods the client never bought give a message; the code scanned after it is in check 910, so
  // its contents are shown and no answer is queued.
  history.ScanBarcode(QStringLiteral("2000000000022"));
  EXPECT_EQ(prompter_->asked().back().question.text, QStringLiteral("Клієнт не купував даний товар."));
  history.ScanBarcode(QStringLiteral("2000000000015"));
  EXPECT_GT(history.egrContents()->rowCount(), 0);

  // The same dialog is reused on purpose: the sums of the client before must be cleared for a
  // buyer without a history.
  history.SetClientID(std::stoi(Value("select first 1 id from r_contragents where ctype = 0 order by id")));
  EXPECT_TRUE(history.lblClientInfo()->text().endsWith(QStringLiteral(" не є постійним клієнтом")))
      << history.lblClientInfo()->text().toStdString();
  EXPECT_TRUE(history.lblSumm()->text().isEmpty());
}

}  // namespace
}  // namespace cashdesk
