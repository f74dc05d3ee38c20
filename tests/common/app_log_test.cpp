/*
 * Checks the program's log from the line written to the bytes on disk and the datagrams sent to
 * syslog. Each fixture test works in its own temporary folder, mostly through a log whose clock is
 * fixed, so file names and stamps can be compared exactly. Failures to write are collected as
 * messages, a loopback socket stands in for the syslog server, and lines queued by a worker thread
 * reach the file when the main thread processes the queue.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

#include "base/text/codepage.h"
#include "common/core/program/app_log.h"

namespace common {
namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;

// 2024-03-05 14:07:09.045 UTC; the tests run with TZ=UTC.
const system_clock::time_point kTime = system_clock::from_time_t(1709647629) + std::chrono::milliseconds(45);

class AppLogTest : public ::testing::Test {
 protected:
  // The zone is set before a log is made, because stamps and file names are in local time; tzset
  // makes the C library take the new value.
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The process id and the test's name keep tests run side by side out of each other's folders.
    folder_ = fs::temp_directory_path() / ("tornel_log_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The message callback holds this fixture, so the log must not outlive it.
  std::unique_ptr<TAppLog> MakeLog() {
    auto log = std::make_unique<TAppLog>("tarvo", folder_);
    log->SetClock([] { return kTime; });
    log->SetShowMessage([this](const std::string& message) { shown_.push_back(message); });
    return log;
  }
  // The name carries kTime down to the minute. Binary mode keeps CR LF as written, and a file that
  // was never made reads as an empty string.
  std::string FileBytes() const {
    std::ifstream in(folder_ / "logs" / "tarvo202403051407.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path folder_;
  std::vector<std::string> shown_;
};

TEST_F(AppLogTest, LinesAreCp1251WithCrLf) {
  auto log = MakeLog();
  log->WriteToLog("Привіт, лог", 1);
  // The emoji has no place in CP1251: its four UTF-8 bytes become a single question mark.
  log->WriteToLog("emoji \xF0\x9F\x98\x80 end", 0);
  EXPECT_EQ(log->FileName(), folder_ / "logs" / "tarvo202403051407.log");
  const std::string expected = "0305 14:07:09.045\t1\t" + base::FromUtf8("Привіт, лог", "CP1251") +
                               "\r\n0305 14:07:09.045\t0\temoji ? end\r\n";
  EXPECT_EQ(FileBytes(), expected);
  EXPECT_TRUE(shown_.empty());
}

// The lines hold what workers did and typed: only the program's own user may read them, also where
// an earlier version left the folder and the file open to everyone.
TEST_F(AppLogTest, OnlyTheProgramsUserReadsTheLogs) {
  const fs::path file = folder_ / "logs" / "tarvo202403051407.log";
  for (const bool left_open : {false, true}) {
    SCOPED_TRACE(left_open);
    fs::remove_all(folder_ / "logs");
    if (left_open) {
      fs::create_directories(folder_ / "logs");
      // The modes are set explicitly, since those of newly made entries depend on the umask.
      fs::permissions(folder_ / "logs", fs::perms(0755));
      std::ofstream(file) << "";
      fs::permissions(file, fs::perms(0644));
    }
    MakeLog()->WriteToLog("line", 1);
    EXPECT_EQ(fs::status(folder_ / "logs").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  }
}

TEST_F(AppLogTest, LevelFilter) {
  struct Case {
    int app_level;
    std::string written;  // levels whose lines reach the file
  };
  // A line is written when its level is not above the log's, so -1 silences even level 0.
  const Case cases[] = {{0, "0"}, {2, "012"}, {3, "0123"}, {-1, ""}};
  for (const Case& c : cases) {
    fs::remove_all(folder_ / "logs");
    auto log = MakeLog();
    // Level 2 is not set, so that case checks the default.
    if (c.app_level != 2)
      log->SetAppLogLevel(c.app_level);
    for (int level = 0; level <= 3; ++level)
      log->WriteToLog("line " + std::to_string(level), level);
    std::string levels;
    std::istringstream lines(FileBytes());
    // The stamp takes 17 characters and a tab follows, which puts the level at index 18.
    for (std::string line; std::getline(lines, line);)
      levels += line.substr(18, 1);
    EXPECT_EQ(levels, c.written) << c.app_level;
  }
}

TEST_F(AppLogTest, SecondRunInTheSameMinuteAppends) {
  MakeLog()->WriteToLog("first run", 1);
  auto second = MakeLog();
  // 14:07:39 is still minute 1407, so both logs get the same file name and the second must not
  // truncate it.
  second->SetClock([] { return kTime + std::chrono::seconds(30); });
  second->WriteToLog("second run", 1);
  EXPECT_EQ(FileBytes(), "0305 14:07:09.045\t1\tfirst run\r\n0305 14:07:39.045\t1\tsecond run\r\n");
}

TEST_F(AppLogTest, FolderThatCannotBeMadeShowsErrorOnEveryLine) {
  // A regular file in the place of the parent folder makes creating the logs folder fail, whatever
  // the user's rights.
  std::ofstream(folder_ / "blocker") << "a file, not a folder";
  TAppLog log("tarvo", folder_ / "blocker");
  log.SetShowMessage([this](const std::string& message) { shown_.push_back(message); });
  log.WriteToLog("one", 1);
  log.WriteToLog("two", 1);
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[0].rfind("При спробі запису в лог сталась помилка ", 0), 0u) << shown_[0];
  EXPECT_NE(shown_[0].find("\r\n"), std::string::npos);
  EXPECT_TRUE(log.FileName().empty());
}

// Binds with port 0, so the system picks a free port and getsockname tells which one it was.
class UdpListener {
 public:
  UdpListener() {
    socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Without the timeout a datagram that never comes would hang the test; after five seconds
    // Receive returns an empty string.
    timeval timeout{5, 0};
    ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  }
  ~UdpListener() { ::close(socket_); }
  int port() const { return port_; }
  std::string Receive() {
    char buffer[2048];
    const ssize_t size = ::recv(socket_, buffer, sizeof buffer, 0);
    return size < 0 ? "" : std::string(buffer, static_cast<std::size_t>(size));
  }

 private:
  int socket_;
  int port_;
};

TEST_F(AppLogTest, SyslogPriorityFollowsTheLevelMap) {
  UdpListener listener;
  auto log = MakeLog();
  // High enough to let the level 7 case through the filter.
  log->SetAppLogLevel(9);
  log->SetSyslog("127.0.0.1", listener.port());
  // The priority is facility times 8 plus severity: 16 * 8 = 128 is local0, so 130 is critical,
  // 132 warning and 133 notice.
  const struct {
    int level;
    const char* pri;
  } cases[] = {{0, "<133>"}, {1, "<130>"}, {2, "<132>"}, {3, "<133>"}, {7, "<133>"}};
  for (const auto& c : cases) {
    log->WriteToLog("Рівень " + std::to_string(c.level), c.level);
    const std::string datagram = listener.Receive();
    EXPECT_EQ(datagram.substr(0, 5), c.pri) << c.level;
    // Syslog pads a one-digit day with a space, hence the two spaces before 5.
    EXPECT_EQ(datagram.substr(5, 16), "Mar  5 14:07:09 ");
    const std::string tail = " tarvo: Рівень " + std::to_string(c.level);
    EXPECT_EQ(datagram.substr(datagram.size() - tail.size()), tail);
  }
  log->SetAppLogLevel(2);
  // Were this line sent, it would be the next datagram received and the search for "passes" would
  // fail.
  log->WriteToLog("filtered", 3);
  log->WriteToLog("passes", 2);
  EXPECT_NE(listener.Receive().find("passes"), std::string::npos);
}

TEST(SyslogMessage, LongTextIsCutAtACharacterBoundary) {
  const std::string message = FormatSyslogMessage(2, kTime, "host", "tarvo", std::string(2000, 'x') + "ї");
  EXPECT_EQ(message.size(), 1024u);
  // Lead bytes without their continuation offer no whole character to cut at; only the size limit
  // is checked.
  const std::string cyrillic = FormatSyslogMessage(2, kTime, "host", "tarvo", std::string(1500, '\xD1'));
  EXPECT_LE(cyrillic.size(), 1024u);
}

TEST_F(AppLogTest, WorkerLinesArriveInOrder) {
  auto log = MakeLog();
  std::mutex mutex;
  std::condition_variable woken;
  int pending = 0;
  // Runs on the worker's thread, so the count is changed under the mutex that the waiting loop
  // reads it with.
  log->SetQueueNotify([&] {
    const std::lock_guard lock(mutex);
    ++pending;
    woken.notify_one();
  });
  constexpr int kLines = 500;
  std::thread worker([&] {
    for (int i = 0; i < kLines; ++i)
      log->ThreadSafeWriteToLog("worker " + std::to_string(i));
  });
  // The main thread writes its own lines between the queued ones, as a GUI loop would.
  int handled = 0;
  while (handled < kLines) {
    std::unique_lock lock(mutex);
    woken.wait(lock, [&] { return pending > handled; });
    // One pass may cover several notifications: with pending at 7 and handled at 4, a single
    // ProcessQueued answers for three.
    handled = pending;
    // Unlocked before the queue is processed, so the worker can go on notifying meanwhile.
    lock.unlock();
    log->ProcessQueued();
    log->WriteToLog("main", 1);
  }
  worker.join();
  log->ProcessQueued();
  std::istringstream lines(FileBytes());
  int next = 0;
  for (std::string line; std::getline(lines, line);) {
    ASSERT_EQ(line.substr(18, 2), "1\t");
    // The text starts after 20 characters of stamp, level and tabs; getline removed the LF, and
    // the 21st character taken off is the CR left at the end.
    const std::string text = line.substr(20, line.size() - 21);
    if (text == "main")
      continue;
    ASSERT_EQ(text, "worker " + std::to_string(next));
    ++next;
  }
  EXPECT_EQ(next, kLines);
}

}  // namespace
}  // namespace common
