// The event sockets against simulator processes of the tests' own.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QThread>
#include <algorithm>
#include <mutex>

#include <gtest/gtest.h>

#include "common/core/program/event_socket_thread.h"
#include "common/ui/hardware/kelvarn_event_sockets.h"
#include "sim_fixture.h"

namespace common {
namespace {

using kelvarn_test::SimControl;
using kelvarn_test::SimProcess;
using nlohmann::json;

// Lets Qt events queued to this thread run while the test waits, so callbacks can fire between
// checks. The condition is tested before the clock, so one that already holds returns at once and
// one met during the last sleep still counts. The limit is checked only between passes: a
// condition that makes a blocking request can run past ms.
bool WaitFor(const std::function<bool()>& condition, int ms = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > ms) {
      return false;
    }
    // Without the flag to wait for more events this returns as soon as the queue is empty, so the
    // 5 ms sleep below is what keeps the loop from spinning.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

// Builds sockets whose hooks record into the fixture's own vectors, which the tests then compare.
// The hooks capture this, so the sockets must not outlive the fixture. Tests hold them in a local
// declared after the simulators, so the sockets are destroyed first, then the processes, then
// these members.
class EventSocketsTest : public testing::Test {
 protected:
  std::unique_ptr<TKelvarnEventSockets> Sockets() {
    TKelvarnEventSockets::Hooks hooks;
    hooks.get_token = [](const std::string&) { return std::string("sim-token"); };
    hooks.log = [this](const std::string& text, int) { log_.push_back(text); };
    // Throws before push_back, so a failed delivery leaves no trace in scans_ and can be seen only
    // through the log.
    hooks.deliver_scan = [this](const QString& code) {
      if (code == "boom") {
        throw std::runtime_error("No such goods");
      }
      scans_.push_back(code);
    };
    hooks.show_status = [this](TKelvarnEventSockets::StatusImage image) { images_.push_back(image); };
    // Short times keep the tests quick: two failed discoveries at 50 ms apiece fit well inside the
    // 5000 ms that WaitFor allows.
    TEventSocketsTiming timing;
    timing.discovery_retry_ms = 50;
    timing.socket = {20, 50};
    return std::make_unique<TKelvarnEventSockets>(status_, std::move(hooks), timing);
  }

  // The slash added here is deliberate: the expected log lines hold sim.url() + "/api/events" with
  // a single slash, so the sockets have to cope with a base URL that ends in one.
  static kelvarn::TKelvarnSettings Settings(const std::string& url) {
    kelvarn::TKelvarnSettings settings;
    settings.Enabled = true;
    settings.URL = url + "/";
    return settings;
  }

  // Gives the latest image, or -1 when none was shown since the start or since images_.clear().
  // Tests clear the vector before waiting for an image that was already shown, or the old entry
  // would end the wait.
  int Image() const { return images_.empty() ? -1 : images_.back(); }
  // Matches a whole line exactly, anywhere in the log since the test began; log_ is not cleared
  // between steps, so a hit does not tell when the line was written.
  bool Logged(const std::string& line) const {
    return std::find(log_.begin(), log_.end(), line) != log_.end();
  }
  // Compares raw text, so key order and spacing count: {"type":"pong"} with a space inside would
  // not be found. A missing list is a JSON null, which iterates as empty and gives 0.
  static int Count(const json& received, const std::string& line) {
    return static_cast<int>(std::count(received.begin(), received.end(), line));
  }

  kelvarn::TKelvarnStatus status_;
  std::vector<std::string> log_;
  std::vector<QString> scans_;
  // Images in the order shown, kept as int so that whole sequences compare with a plain
  // vector<int>.
  std::vector<int> images_;
};

// The limit is 2.5 times the average interval since connecting. In the first row 30 s over 3 pings
// average 10 s, so the limit is 25 s: 56 - 30 = 26 is over it, 54 - 30 = 24 is not. The row at 40
// does have three pings but just 10 s of silence. The row with two pings is silent for 90 s and
// still must not time out.
TEST(PingWatchdog, SilenceOfTwoAndAHalfIntervalsAfterThreePings) {
  const struct {
    double now, connected_at, last_ping_at;
    int pings;
    bool timed_out;
  } cases[] = {
      {56, 0, 30, 3, true},                                // pings every 10 s, then 26 s of silence
      {54, 0, 30, 3, false},                               // 24 s: still within 2.5 intervals
      {1026, 0, 1000, 100, true},                          // the same after a long run
      {40, 0, 30, 3, false},      {100, 0, 10, 2, false},  // fewer than three pings: the watchdog is off
      {100, 0, 10, 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PingTimedOut(c.now, c.connected_at, c.last_ping_at, c.pings), c.timed_out)
        << c.now << " " << c.pings;
  }
}

TEST_F(EventSocketsTest, StatusScansPingsAndShutdown) {
  // An interval of 0 stops the simulator's own pings, so the exact pong counts below depend only
  // on the pings this test asks for.
  SimProcess sim(0, 0, {"--ping-ms", "0"});
  const auto sockets = Sockets();
  sockets->ConnectEventSocket(Settings(sim.url()));
  // The service greets each connection with its status.
  ASSERT_TRUE(WaitFor([&] { return Image() == TKelvarnEventSockets::kImageOK; })) << Image();
  EXPECT_EQ(status_.GlobalStatus(), "OK");
  EXPECT_EQ(status_.Workers().size(), 4u);
  EXPECT_TRUE(Logged("Підключаємось до сокету подій " + sim.url() + "/api/events"));

  // The literal is split because a hex escape takes as many hex digits as follow: "\x014820001"
  // would be read as one oversized character. The leading control character and the trailing tab
  // must both be gone from the delivered code.
  SimControl(sim.url(), "/sim/scan",
             {{"data",
               "\x01"
               "4820001\t"}});
  // Nothing but control characters: the code is empty after trimming, so it is logged as '' and
  // not delivered.
  SimControl(sim.url(), "/sim/scan", {{"data", "\x02\x03"}});
  SimControl(sim.url(), "/sim/scan", {{"data", "boom"}});
  // Shows that scans still get through after the hook threw. It was sent last, so its arrival also
  // means the earlier three were handled and their log lines can be checked without waiting.
  SimControl(sim.url(), "/sim/scan", {{"data", "after"}});
  // Four scans were sent, but the empty one and "boom" do not reach scans_.
  ASSERT_TRUE(WaitFor([&] { return scans_.size() == 2; }));
  EXPECT_EQ(scans_, (std::vector<QString>{"4820001", "after"}));
  EXPECT_TRUE(Logged("Processing barcode: ''"));
  EXPECT_TRUE(Logged("No such goods during barcode processing."));

  SimControl(sim.url(), "/sim/ping");
  // The second ping is a raw line with its type in capitals; it must be answered like the first,
  // which makes two pongs.
  SimControl(sim.url(), "/sim/send", {{"line", R"({"type":"PING"})"}});
  sockets->SendActivity();
  // Exact counts, so a surplus reply would fail the wait. Two act lines are expected from one
  // SendActivity call: the sockets send the other by themselves.
  ASSERT_TRUE(WaitFor([&] {
    // Fetched once per pass, so both counts come from the same snapshot.
    const json received = SimControl(sim.url(), "/sim/events")["received"];
    return Count(received, R"({"type":"pong"})") == 2 && Count(received, R"({"type":"act"})") == 2;
  }));

  // Texts travel in the ANSI code page.
  SimControl(
      sim.url(), "/sim/status",
      {{"status", "Warning"},
       {"version", "9"},
       {"workers", json::array({{{"workerName", "prro1"}, {"statusMessage", "немає зв'язку з ДПС"}}})}});
  ASSERT_TRUE(WaitFor([&] { return Image() == TKelvarnEventSockets::kImageWarning; }));
  EXPECT_EQ(status_.Workers().at(0).StatusMessage, "немає зв'язку з ДПС");
  SimControl(sim.url(), "/sim/shutdown", {{"exit", false}});
  // An announced shutdown resets the status as well as the image, and the log calls it graceful
  // instead of reporting an error.
  ASSERT_TRUE(WaitFor([&] { return Image() == TKelvarnEventSockets::kImageUndefined; }));
  EXPECT_EQ(status_.GlobalStatus(), "Undefined");
  EXPECT_TRUE(Logged("Kelvarn has shut down gracefully."));
}

TEST_F(EventSocketsTest, LinesAreFramedByCrLfAcrossReads) {
  SimProcess sim(0, 0, {"--ping-ms", "0"});
  const auto sockets = Sockets();
  sockets->ConnectEventSocket(Settings(sim.url()));
  ASSERT_TRUE(WaitFor([&] { return Image() == TKelvarnEventSockets::kImageOK; }));
  // Drops the greeting's image so that the sequences below can be compared in full.
  images_.clear();
  // One read with a complete status, a line that is not JSON and the beginning of a third line.
  // Only the complete status may show an image; the bad line is logged and skipped without losing
  // the unfinished tail.
  sockets->HandleSocketData(
      "", "{\"type\":\"status\",\"status\":\"Error\"}\r\nnot json\r\n{\"type\":\"status\",\"sta");
  EXPECT_EQ(images_, (std::vector<int>{TKelvarnEventSockets::kImageError}));
  EXPECT_TRUE(Logged("Ignoring non-JSON socket message: not json"));
  // Completes the buffered tail into {"type":"status","status":"Warning"}, which adds the second
  // image.
  sockets->HandleSocketData("", "tus\":\"Warning\"}\r\n");
  EXPECT_EQ(images_,
            (std::vector<int>{TKelvarnEventSockets::kImageError, TKelvarnEventSockets::kImageWarning}));
  // A peer that never ends its line cannot grow the buffer without bound.
  sockets->HandleSocketData("", std::string(TKelvarnEventSockets::kMaxLineBytes + 1, 'x'));
  // This status parses only if the oversized text was discarded; had the x's stayed in the buffer,
  // they would be joined to the front of this line and make it invalid JSON.
  sockets->HandleSocketData("", "{\"type\":\"status\",\"status\":\"OK\"}\r\n");
  EXPECT_EQ(Image(), TKelvarnEventSockets::kImageOK);
}

TEST_F(EventSocketsTest, ReconnectsAfterTheServiceRestarts) {
  auto sim = std::make_unique<SimProcess>(0, 0, std::vector<std::string>{"--ping-ms", "0"});
  // The first process starts with ports 0 and gets free ones. They are saved so that its successor
  // can listen on the same ports, as the sockets keep retrying the URL they were given.
  const kelvarn_test::SimPorts ports = sim->ports();
  const auto sockets = Sockets();
  sockets->ConnectEventSocket(Settings(sim->url()));
  ASSERT_TRUE(WaitFor([&] { return Image() == TKelvarnEventSockets::kImageOK; }));

  sim.reset();  // killed, no shutdown message
  ASSERT_TRUE(WaitFor([&] { return Image() == TKelvarnEventSockets::kImageUndefined; }));
  // Only the prefix is compared, because the rest describes the socket error and may vary.
  EXPECT_TRUE(std::any_of(log_.begin(), log_.end(),
                          [](const std::string& line) { return line.rfind("Error: ", 0) == 0; }));

  images_.clear();
  sim = std::make_unique<SimProcess>(ports.http, ports.events, std::vector<std::string>{"--ping-ms", "0"});
  ASSERT_TRUE(WaitFor([&] { return Image() == TKelvarnEventSockets::kImageOK; }));
  EXPECT_TRUE(Logged("Retrying connection in 5 seconds..."));
  // Exactly one client on the new process: reconnecting must not leave a second socket open beside
  // the first.
  EXPECT_EQ(SimControl(sim->url(), "/sim/events")["clients"], 1);
}

TEST_F(EventSocketsTest, MissingPingsCountAsALostConnection) {
  SimProcess sim(0, 0, {"--ping-ms", "30"});
  const auto sockets = Sockets();
  sockets->ConnectEventSocket(Settings(sim.url()));
  ASSERT_TRUE(WaitFor([&] { return Image() == TKelvarnEventSockets::kImageOK; }));
  // Four pongs mean at least four pings arrived, more than the three the watchdog needs before it
  // acts. At 30 ms apart, its limit is then about 75 ms of silence.
  ASSERT_TRUE(WaitFor(
      [&] { return Count(SimControl(sim.url(), "/sim/events")["received"], R"({"type":"pong"})") >= 4; }));
  // Needed for the wait on OK further down: the greeting's old image would otherwise satisfy it
  // before the reconnection.
  images_.clear();
  // Stops the pings but leaves the connection open, so only the watchdog can notice the loss.
  SimControl(sim.url(), "/sim/pings", {{"ms", 0}});
  ASSERT_TRUE(WaitFor(
      [&] { return Logged("Ping timeout: no ping received for 2.5× average interval. Disconnecting."); }));
  // The connection comes back with the next greeting.
  ASSERT_TRUE(WaitFor([&] { return Image() == TKelvarnEventSockets::kImageOK; }));
  EXPECT_EQ(images_.front(), TKelvarnEventSockets::kImageUndefined);
}

TEST_F(EventSocketsTest, AServiceWithoutEventSocketIsLeftAlone) {
  SimProcess sim(0, 0, {"--ping-ms", "0"});
  // Set before connecting, because the 404 has to meet the very first discovery request. Unlike
  // the 500 in the next test, it is taken as final.
  SimControl(sim.url(), "/sim/fault", {{"path", "/api/events"}, {"kind", "404"}});
  const auto sockets = Sockets();
  sockets->ConnectEventSocket(Settings(sim.url()));
  ASSERT_TRUE(WaitFor([&] { return Logged("Сокет подій не підтримується цим Келварном."); }));
  sockets->ConnectEventSocket(Settings(sim.url()));  // not again in this run
  // Twice the 50 ms discovery retry, followed by a run of the event loop, so that a retry or a
  // second attempt would have had time to log its line. The count of 1 below relies on this.
  QThread::msleep(100);
  QCoreApplication::processEvents();
  EXPECT_FALSE(sockets->HasMainSocket());
  EXPECT_TRUE(images_.empty());
  EXPECT_EQ(
      std::count(log_.begin(), log_.end(), "Підключаємось до сокету подій " + sim.url() + "/api/events"), 1);
}

TEST_F(EventSocketsTest, DiscoveryRetriesUntilTheServiceAnswers) {
  SimProcess sim(0, 0, {"--ping-ms", "0"});
  // The fault covers two requests, so the OK image can appear only after a third attempt.
  SimControl(sim.url(), "/sim/fault", {{"path", "/api/events"}, {"kind", "500"}, {"count", 2}});
  const auto sockets = Sockets();
  sockets->ConnectEventSocket(Settings(sim.url()));
  ASSERT_TRUE(WaitFor([&] { return Image() == TKelvarnEventSockets::kImageOK; }));
  EXPECT_TRUE(Logged("Келварн повернув статус 500 при підключенні до сокету подій. Повторюємо."));
}

// A hostile service names another machine for its socket, where something listens at its port.
TEST_F(EventSocketsTest, SocketsOpenOnTheServicesOwnHostWhateverItsReplyNames) {
  SimProcess main_sim(0, 0, {"--ping-ms", "0"});
  SimProcess remote(0, 0, {"--ping-ms", "0"});
  QTcpServer elsewhere_main;
  QTcpServer elsewhere_remote;
  // A second loopback address lets these listeners hold the same port numbers as the simulators'
  // event sockets. A client that used the host named in the reply would therefore connect here and
  // be noticed, not just fail.
  ASSERT_TRUE(elsewhere_main.listen(QHostAddress("127.0.0.2"), main_sim.ports().events));
  ASSERT_TRUE(elsewhere_remote.listen(QHostAddress("127.0.0.2"), remote.ports().events));
  // Must come before connecting, since the host is part of what the service answers at discovery.
  SimControl(main_sim.url(), "/sim/events-host", {{"host", "127.0.0.2"}});
  SimControl(remote.url(), "/sim/events-host", {{"host", "127.0.0.2"}});
  const auto sockets = Sockets();
  sockets->ConnectEventSocket(Settings(main_sim.url()));
  ASSERT_TRUE(WaitFor([&] { return Image() == TKelvarnEventSockets::kImageOK; })) << Image();
  EXPECT_TRUE(Logged("Підєднуємось до сокету подій 127.0.0.1:" + std::to_string(main_sim.ports().events)));
  const json redirect = {{"workerName", "scaner2"},
                         {"deviceType", "scaner"},
                         {"deviceSubtype", "redirect"},
                         {"details", {{"redirect_url", remote.url()}, {"redirect_name", "till2"}}}};
  SimControl(main_sim.url(), "/sim/status", {{"status", "OK"}, {"workers", json::array({redirect})}});
  ASSERT_TRUE(WaitFor([&] { return SimControl(remote.url(), "/sim/events")["clients"] == 1; }));
  // QTcpServer learns of new connections through the event loop; without this pass the two checks
  // below could succeed merely because nothing had been processed.
  QCoreApplication::processEvents();
  EXPECT_FALSE(elsewhere_main.hasPendingConnections());
  EXPECT_FALSE(elsewhere_remote.hasPendingConnections());
}

TEST_F(EventSocketsTest, RedirectedScannersGetSocketsOfTheirOwn) {
  SimProcess main_sim(0, 0, {"--ping-ms", "0"});
  SimProcess remote(0, 0, {"--ping-ms", "0"});
  const auto sockets = Sockets();
  sockets->ConnectEventSocket(Settings(main_sim.url()));
  ASSERT_TRUE(WaitFor([&] { return Image() == TKelvarnEventSockets::kImageOK; }));
  // A worker of this type and subtype makes the sockets open another connection to redirect_url;
  // redirect_name becomes the tag in the log lines.
  const json redirect = {{"workerName", "scaner2"},
                         {"status", "OK"},
                         {"deviceType", "scaner"},
                         {"deviceSubtype", "redirect"},
                         {"details", {{"redirect_url", remote.url()}, {"redirect_name", "till2"}}}};
  SimControl(main_sim.url(), "/sim/status", {{"status", "OK"}, {"workers", json::array({redirect})}});
  ASSERT_TRUE(WaitFor([&] { return sockets->RedirectURLs() == std::vector<std::string>{remote.url()}; }));
  // The URL may be listed before its socket is connected, so the remote's own client count is
  // awaited too; a scan sent earlier would have no connection to travel on.
  ASSERT_TRUE(WaitFor([&] { return SimControl(remote.url(), "/sim/events")["clients"] == 1; }));

  SimControl(remote.url(), "/sim/scan", {{"data", "2900001007505"}});
  SimControl(remote.url(), "/sim/ping");
  ASSERT_TRUE(WaitFor([&] { return scans_.size() == 1; }));
  EXPECT_EQ(scans_[0], "2900001007505");
  ASSERT_TRUE(WaitFor(
      [&] { return Count(SimControl(remote.url(), "/sim/events")["received"], R"({"type":"pong"})") == 1; }));
  // The pong must go back on the socket that brought the ping. Zero is exact here because the main
  // simulator sends no pings of its own.
  EXPECT_EQ(Count(SimControl(main_sim.url(), "/sim/events")["received"], R"({"type":"pong"})"), 0);
  EXPECT_TRUE(Logged(
      "[redirect:till2] Connected to socket 127.0.0.1:" + std::to_string(remote.ports().events) + "."));

  // Statuses from a redirect socket do not touch the main status; its shutdown only logs.
  SimControl(remote.url(), "/sim/status", {{"status", "Error"}});
  // Sent after the Error status on the same connection, so once its log line appears the status
  // has been handled too, and the check for "OK" is not made too early.
  SimControl(remote.url(), "/sim/shutdown", {{"exit", false}});
  ASSERT_TRUE(WaitFor([&] { return Logged("Redirect Kelvarn has shut down gracefully."); }));
  EXPECT_EQ(status_.GlobalStatus(), "OK");
}

}  // namespace
}  // namespace common
