// A program started against the shop database with the service enabled in its host block.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QThread>

#include <gtest/gtest.h>

#include "common/ui/hardware/kelvarn_event_sockets.h"
#include "common/ui/windows/dialog_base.h"
#include "common/ui/windows/login_dialog.h"
#include "gui/app/status_bar.h"
#include "kelvarn/kelvarn_status.h"
#include "program_test.h"
#include "sim_fixture.h"
#include "test_main_window.h"

namespace common {
namespace {

using kelvarn_test::SimControl;
using kelvarn_test::SimProcess;

// Polls a condition while running the Qt event loop, since the window learns of socket messages
// through events and a plain sleep would never deliver them. The condition is checked before the
// clock, so one that already holds succeeds at once. After about ten seconds the answer is false.
bool WaitFor(const std::function<bool()>& condition, int ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > ms) {
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

// Stands in for a program dialog and keeps the codes delivered to it, so a test can tell which
// dialog on the stack received a scan.
class ScanDialog : public TfrmParentDlg {
 public:
  explicit ScanDialog(const char* name)
      : TfrmParentDlg(QStringLiteral("TdlgScanTest"), QString::fromLatin1(name)) {}
  void ScanBarcode(const QString& code) override { scanned.push_back(code); }
  std::vector<QString> scanned;
};

class MainWindowKelvarnTest : public ProgramTest {
 protected:
  // Writes the service into the host block and stores a token for the same URL. It has to run
  // before FormCreate, and the commit makes the rows visible to the program's own connection. The
  // line break inside the literal matters: it separates the two top-level YAML keys.
  void EnableService(const std::string& url, const std::string& token) {
    fb::Transaction transaction(db_, fb::TransactionParams::WriteReadCommitted());
    transaction.ExecuteImmediate(
        "update s_blockyaml set block_content = 'location: {storage: 1, cashdesk: 1}\n"
        "kelvarn: {enabled: true, url: \"" +
        url +
        "\", scaner: {enabled: true, name: scaner1}}' "
        "where block_type = 'host' and block_name = '192.168.1.21'");
    transaction.ExecuteImmediate(
        "insert into s_tokens (id, user_id, service_name, service_url, token) values "
        "(gen_id(gen_s_tokens_id, 1), -1, 'kelvarn', '" +
        url + "', '" + token + "')");
    transaction.Commit();
  }

  static int IconImage(const TestMain& main) {
    const QVariant image = main.StatusBar()->status_icon()->property("kelvarnImage");
    // Before the icon has been given an image this yields -1, so the waiting loops keep polling
    // instead of reading an unset property as image 0.
    return image.isValid() ? image.toInt() : -1;
  }
};

TEST_F(MainWindowKelvarnTest, TheStatusIconFollowsTheServiceAndScansReachTheTopDialog) {
  SimProcess sim(0, 0, {"--ping-ms", "0"});
  EnableService(sim.url(), "sim-token");
  TestMain main(Place());
  main.FormCreate();
  EXPECT_TRUE(main.Hardware().Kelvarn().Enabled);
  EXPECT_EQ(main.Hardware().Kelvarn().ScanerName, "scaner1");
  ASSERT_TRUE(WaitFor([&] { return IconImage(main) == TKelvarnEventSockets::kImageOK; })) << IconImage(main);
  // The discovery request carried the workstation's token.
  bool token_sent = false;
  // Looks through the whole request log, as the position of the discovery request among the others
  // is not fixed.
  for (const auto& request : SimControl(sim.url(), "/sim/requests")) {
    token_sent = token_sent || (request["path"] == "/api/events" && request["token"] == "sim-token");
  }
  EXPECT_TRUE(token_sent);

  ScanDialog below("dlgBelow");
  ScanDialog top("dlgTop");
  main.AddDialog(&below);
  main.AddDialog(&top);
  SimControl(sim.url(), "/sim/scan", {{"data", "4820000000017"}});
  // Asserted, not just expected, because the next line reads the first element.
  ASSERT_TRUE(WaitFor([&] { return top.scanned.size() == 1; }));
  EXPECT_EQ(top.scanned[0], "4820000000017");
  EXPECT_TRUE(below.scanned.empty());
  EXPECT_EQ(main.StatusBar()->PanelText(gui::StatusBar::kScannerPanel), "4820000000017");

  // Opening a dialog tells the service someone is at the workstation.
  ASSERT_TRUE(WaitFor([&] {
    // The events are fetched anew on each poll. They are stored as message text, so the comparison
    // is with the exact string and not with a parsed object.
    const auto received = SimControl(sim.url(), "/sim/events")["received"];
    return std::count(received.begin(), received.end(), R"({"type":"act"})") >= 3;
  }));

  SimControl(sim.url(), "/sim/status", {{"status", "Error"}, {"version", "sim-1.0"}});
  ASSERT_TRUE(WaitFor([&] { return IconImage(main) == TKelvarnEventSockets::kImageError; }));
  // The answer is queued before the click, because the message box is asked for while the signal
  // is being handled and the result is checked right after it.
  prompter_->Queue(gui::Answer::kOk);
  Q_EMIT main.StatusBar()->StatusIconClicked();
  ASSERT_FALSE(prompter_->asked().empty());
  EXPECT_EQ(prompter_->asked().back().question.text, QStringLiteral("Kelvarn v.sim-1.0 -> Error"));
  // Both dialogs are locals and are destroyed before main, so they are taken off its stack first.
  main.DelDialog();
  main.DelDialog();
}

// The service's socket is no keyboard at the workstation: a card it reports (or makes up) lets
// nobody in.
TEST_F(MainWindowKelvarnTest, NoCodeFromTheServiceReachesALoginDialog) {
  SimProcess sim(0, 0, {"--ping-ms", "0"});
  EnableService(sim.url(), "sim-token");
  TestMain main(Place());
  main.FormCreate();
  ASSERT_TRUE(WaitFor([&] { return IconImage(main) == TKelvarnEventSockets::kImageOK; })) << IconImage(main);

  ScanDialog below("dlgBelow");
  main.AddDialog(&below);
  TdlgLogin login;
  login.show();
  // The login dialog becomes the top one just by being shown, without AddDialog. If it were not on
  // top, the scan would go elsewhere and the checks below would prove nothing.
  ASSERT_EQ(main.TopDialog(), &login);
  const std::string admin_card = main.DatabaseUUID8() + "131";
  SimControl(sim.url(), "/sim/scan", {{"data", admin_card}});
  // Nothing visible should happen, so the log line is the sign that the code has arrived and been
  // handled. One more pass of the event loop then lets any queued reaction run before the checks.
  ASSERT_TRUE(WaitFor(
      [&] { return LogText().find("Processing barcode: '" + admin_card + "'") != std::string::npos; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(login.UserID(), -1);
  EXPECT_EQ(login.result(), 0);
  EXPECT_TRUE(login.isVisible());
  EXPECT_TRUE(below.scanned.empty());

  // Other dialogs still take what the scanner reads.
  login.reject();
  ASSERT_EQ(main.TopDialog(), &below);
  SimControl(sim.url(), "/sim/scan", {{"data", "4820000000017"}});
  ASSERT_TRUE(WaitFor([&] { return below.scanned.size() == 1; }));
  main.DelDialog();
}

// No service node means no socket object at all, so callers must expect a null pointer here. The
// status object still exists and stays at its initial value.
TEST_F(MainWindowKelvarnTest, WithoutTheServiceNoSocketIsOpened) {
  TestMain main(Place());
  main.FormCreate();
  EXPECT_FALSE(main.Hardware().Kelvarn().Enabled);
  EXPECT_EQ(main.Hardware().KelvarnEventSockets(), nullptr);
  EXPECT_EQ(main.Hardware().KelvarnStatus().GlobalStatus(), "Undefined");
}

}  // namespace
}  // namespace common
