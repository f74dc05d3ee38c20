/*
 * Drives the mass mail and mass SMS windows against a test database and a fake SMTP server. The
 * mail tests write addresses, open a window under the main window's MDI area, tick rows, fill in
 * the fields, press the button and pump events until the run ends. They then compare three views
 * of the outcome: the letters the server holds, the window's report and the ticks left in the
 * list. Answers for message boxes have to be queued before the press that needs them.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "fb/transaction.h"
#include "gui/app/mdi_area.h"
#include "program_window_test.h"
#include "smtp_fake.h"
#include "warehouse/clients/mass_mail_window.h"
#include "warehouse/clients/mass_sms_window.h"

namespace warehouse {
namespace {

class MassSendWindowsTest : public common::ProgramWindowTest {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    // The lambda reads login_ when it is called, so a test can change the outcome between two
    // presses of the same window.
    main_->SetLoginHandler([this](const std::string&) { return login_; });
  }

  template <typename Window>
  Window* Open() {
    auto* window = new Window;
    main_->MdiArea()->AddChild(window);
    return window;
  }

  void Execute(const std::string& sql) {
    fb::Transaction transaction(db_, fb::TransactionParams::WriteReadCommitted());
    transaction.ExecuteImmediate(sql);
    // Committed before returning, because other Firebird transactions cannot see the change until
    // then.
    transaction.Commit();
  }

  // The run's rows are ticked for these ids only.
  static void TickOnly(data::DataSet& list, const std::vector<int>& ids) {
    for (int row = 0; row < list.RecordCount(); ++row) {
      // Rows count from 0 here. The loop leaves the cursor on the last row, so callers use Locate
      // before reading a field.
      list.SetRecNo(row);
      const int id = static_cast<int>(list.FieldByName("ID").AsInteger());
      list.Edit();
      // Writes false as well as true: rows with an address start ticked and would otherwise join
      // the run. With ids {17}, rows 15 and 18 are cleared.
      list.FieldByName("SENDMAIL").SetAsBoolean(std::find(ids.begin(), ids.end(), id) != ids.end());
      list.Post();
    }
  }

  static void WaitForRun(const TfrmMassSendMail& window) {
    QElapsedTimer waited;
    waited.start();
    // Events are processed in slices of up to 50 ms so the run can advance while this thread
    // waits; after 60 seconds a hung run becomes a failure.
    while (window.Sending() && waited.elapsed() < 60000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // A failed ASSERT returns from this helper only, so the calling test still goes on to its own
    // checks.
    ASSERT_FALSE(window.Sending());
  }

  // An empty value plays a cancelled login; 1 lets the run start.
  std::optional<int> login_ = 1;
};

TEST_F(MassSendWindowsTest, MailGoesToEachTickedClientAndARerunReachesOnlyThoseLeft) {
  Execute("update R_CONTRAGENTS set EMAIL = 'lytvynenko@example.com' where ID = 17");
  Execute("update R_CONTRAGENTS set EMAIL = 'kravchuk@example.com' where ID = 18");
  Execute("update R_CONTRAGENTS set EMAIL = 'ranok@example.com' where ID = 15");
  fakes::SmtpFake smtp;
  smtp.RefuseRecipient("kravchuk@example.com");
  TfrmMassSendMail* window = Open<TfrmMassSendMail>();
  EXPECT_EQ(window->DocumentType, TfrmMassSendMail::kDocumentType);
  data::SqlDataSet& list = window->fdsClientList();
  // Checked before TickOnly, which overwrites the ticks the window set itself.
  ASSERT_TRUE(list.Locate("ID", fb::Value(17)));
  EXPECT_TRUE(list.FieldByName("SENDMAIL").AsBoolean()) << "a client with an address starts ticked";
  TickOnly(list, {15, 17, 18});
  window->edtSubject()->setText(QStringLiteral("Знижки"));
  window->memBody()->setPlainText(QStringLiteral("<p>Лише у суботу</p>"));
  window->edtSender()->setText(QStringLiteral("shop@zatyshok.example"));
  window->edtSenderPass()->setText(QStringLiteral("секрет"));
  window->edtServer()->setText(QString::fromStdString(smtp.HostPort()));

  prompter_->Queue(gui::Answer::kOk);
  window->btnAddNodeClick();
  WaitForRun(*window);
  // Three rows are ticked and one address is refused, which leaves 2 letters.
  EXPECT_EQ(smtp.Letters().size(), 2u) << window->LastReport().toStdString();
  EXPECT_NE(window->LastReport().indexOf(QStringLiteral("Надіслано 2 листи.")), -1)
      << window->LastReport().toStdString();
  EXPECT_NE(window->LastReport().indexOf(QStringLiteral("kravchuk@example.com")), -1);
  ASSERT_TRUE(list.Locate("ID", fb::Value(17)));
  EXPECT_FALSE(list.FieldByName("SENDMAIL").AsBoolean()) << "a sent row is unticked";
  // The refused row keeps its tick, and that tick is what brings it into the rerun.
  ASSERT_TRUE(list.Locate("ID", fb::Value(18)));
  EXPECT_TRUE(list.FieldByName("SENDMAIL").AsBoolean());

  // The same run again: only the refused address is tried, nobody gets the letter twice.
  smtp.RefuseRecipient("nobody@example.com");
  prompter_->Queue(gui::Answer::kOk);
  window->btnAddNodeClick();
  WaitForRun(*window);
  // Row 18 is the one still ticked and its address is still refused, so the server stays at 2
  // letters and the report counts 0.
  EXPECT_EQ(smtp.Letters().size(), 2u);
  EXPECT_NE(window->LastReport().indexOf(QStringLiteral("Надіслано 0 листів.")), -1);
}

// The sent state outlives the window: reopened, every address is ticked again, yet the same letter
// goes only to those who have not had it, while a new letter goes to everybody.
TEST_F(MassSendWindowsTest, AReopenedWindowSendsTheSameLetterToNobodyTwice) {
  Execute("update R_CONTRAGENTS set EMAIL = 'lytvynenko@example.com' where ID = 17");
  Execute("update R_CONTRAGENTS set EMAIL = 'kravchuk@example.com' where ID = 18");
  Execute("update R_CONTRAGENTS set EMAIL = 'ranok@example.com' where ID = 15");
  fakes::SmtpFake smtp;
  smtp.RefuseRecipient("kravchuk@example.com");
  // Each call builds a new window and deletes it afterwards, so knowledge of earlier letters
  // cannot come from the window object.
  const auto run = [&](const QString& body) {
    TfrmMassSendMail* window = Open<TfrmMassSendMail>();
    TickOnly(window->fdsClientList(), {15, 17, 18});
    window->edtSubject()->setText(QStringLiteral("Знижки"));
    window->memBody()->setPlainText(body);
    window->edtSender()->setText(QStringLiteral("shop@zatyshok.example"));
    window->edtSenderPass()->setText(QStringLiteral("секрет"));
    window->edtServer()->setText(QString::fromStdString(smtp.HostPort()));
    prompter_->Queue(gui::Answer::kOk);
    window->btnAddNodeClick();
    WaitForRun(*window);
    // Copied out first, since the window is deleted before the report is returned.
    const QString report = window->LastReport();
    window->close();
    delete window;
    return report;
  };
  run(QStringLiteral("<p>Лише у суботу</p>"));
  ASSERT_EQ(smtp.Letters().size(), 2u);

  smtp.AcceptRecipient("kravchuk@example.com");
  // Same subject and body as before: 2 clients are skipped as already served and 1 gets the
  // letter, so the total goes from 2 to 3.
  const QString again = run(QStringLiteral("<p>Лише у суботу</p>"));
  EXPECT_EQ(smtp.Letters().size(), 3u) << "only the address refused before: " << again.toStdString();
  EXPECT_NE(again.indexOf(QStringLiteral("Надіслано 1 лист.")), -1) << again.toStdString();
  EXPECT_NE(again.indexOf(QStringLiteral("Уже отримали цей лист раніше: 2")), -1) << again.toStdString();

  // Only the body differs from the earlier runs, which is enough to make it a new letter: 3 + 3 =
  // 6.
  run(QStringLiteral("<p>Нова акція</p>"));
  EXPECT_EQ(smtp.Letters().size(), 6u) << "a new letter goes to every ticked client";
}

TEST_F(MassSendWindowsTest, ARefusedLoginSendsNothingAndACancelledLoginDoesNotStart) {
  Execute("update R_CONTRAGENTS set EMAIL = 'lytvynenko@example.com' where ID = 17");
  fakes::SmtpFake smtp;
  // This is the mail server rejecting the sender's password, a separate matter from login_, which
  // the main window's handler returns.
  smtp.RefuseLogin();
  TfrmMassSendMail* window = Open<TfrmMassSendMail>();
  TickOnly(window->fdsClientList(), {17});
  window->edtSender()->setText(QStringLiteral("shop@zatyshok.example"));
  window->edtSenderPass()->setText(QStringLiteral("wrong"));
  window->edtServer()->setText(QString::fromStdString(smtp.HostPort()));

  // No prompter answer is queued for this press, as the run must end at the login.
  login_ = std::nullopt;
  window->btnAddNodeClick();
  EXPECT_FALSE(window->Sending()) << "no login, no run";

  login_ = 1;
  prompter_->Queue(gui::Answer::kOk);
  window->btnAddNodeClick();
  WaitForRun(*window);
  EXPECT_TRUE(smtp.Letters().empty());
  EXPECT_NE(window->LastReport().indexOf(QStringLiteral("розсилку зупинено")), -1)
      << window->LastReport().toStdString();
}

TEST_F(MassSendWindowsTest, TheSmsQueueCountsMessagesAndSendsToTheOutbox) {
  TfrmMassSendSms* window = Open<TfrmMassSendSms>();
  EXPECT_EQ(window->DocumentType, TfrmMassSendSms::kDocumentType);
  window->AddCustomer(17);
  window->AddCustomer(19);
  window->AddCustomer(20);
  ASSERT_EQ(window->fdsSMSQueue().RecordCount(), 3);
  window->memSMSText()->setPlainText(QString(140, QLatin1Char('x')));
  // For 140 typed characters the label gives 142, and 9 messages for 3 customers, thus 3 each. The
  // log checked below still gets one row per customer.
  EXPECT_EQ(window->lblSMSCount()->text(),
            QStringLiteral("У вашому повідомленні 142 символів. Ви збираєтесь відправити 9 повідомлень."));

  window->btnDoExportClick();
  EXPECT_EQ(window->lblSMSCount()->text(), QStringLiteral("Відправлено 3 повідомлень."));
  EXPECT_EQ(Rows("select count(*) from S_LOGSMS where SMS_TEXT = '" + std::string(140, 'x') + "'"),
            std::vector<std::string>{"3"});

  // Sending does not empty the queue, so its 3 rows are still there to be cleaned.
  prompter_->Queue(gui::Answer::kNo);
  window->btnCleanClick();
  EXPECT_EQ(window->fdsSMSQueue().RecordCount(), 3) << "No keeps the queue";
  prompter_->Queue(gui::Answer::kYes);
  window->btnCleanClick();
  EXPECT_EQ(window->fdsSMSQueue().RecordCount(), 0);
  EXPECT_EQ(Rows("select count(*) from S_SMSQUEUE"), std::vector<std::string>{"0"});

  window->memSMSText()->clear();
  // A customer is queued again so that the empty text is the only reason for nothing being sent.
  window->AddCustomer(17);
  window->btnDoExportClick();
  EXPECT_EQ(Rows("select count(*) from S_LOGSMS where SMS_TEXT = ''"), std::vector<std::string>{"0"})
      << "an empty message sends nothing";
}

}  // namespace
}  // namespace warehouse
