/*
 * Starts fake services as child processes and gives tests the helpers to reach and steer them. A
 * child is told to write its ports to a file in a fresh temporary folder, and the parent polls
 * that file until the ports appear. The shared simulator is started elsewhere, and only its port
 * file is read here. Control requests go over HTTP to whichever simulator the given URL names.
 * Names and ids are derived from the running test and the process id, so the helpers for them must
 * be called from within a test.
 */
#include "sim_fixture.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <date/tz.h>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "net/http_request.h"
#include "test_run.h"

namespace kelvarn_test {
namespace {

// Expects two words, such as "http=8100 events=8101", and cuts the numbers off after the "=" sign.
// A file that is absent or has only the first word gives zeros, which Start takes as not ready
// yet.
SimPorts ReadPorts(const std::filesystem::path& file) {
  SimPorts ports;
  std::ifstream in(file);
  std::string http, events;
  in >> http >> events;
  if (http.rfind("http=", 0) == 0 && events.rfind("events=", 0) == 0) {
    ports.http = std::stoi(http.substr(5));
    ports.events = std::stoi(events.substr(7));
  }
  return ports;
}

}  // namespace

SimProcess::SimProcess(int http_port, int events_port, std::vector<std::string> options) {
  std::vector<std::string> args{KELVARN_SIM_PROGRAM, "--port", std::to_string(http_port), "--events-port",
                                std::to_string(events_port)};
  args.insert(args.end(), options.begin(), options.end());
  Start(std::move(args));
}

// This kind of fake is not told an events port, but its port file must still hold an events=
// entry, because ReadPorts ignores a file without one.
SimProcess::SimProcess(const std::string& program, std::vector<std::string> options) {
  std::vector<std::string> args{program, "--port", "0"};
  args.insert(args.end(), options.begin(), options.end());
  Start(std::move(args));
}

void SimProcess::Start(std::vector<std::string> args) {
  // A local array and not a literal, because mkdtemp writes the chosen name into it.
  char pattern[] = "/tmp/kelvarn-sim-XXXXXX";
  dir_ = mkdtemp(pattern);
  args.push_back("--port-file");
  args.push_back((dir_ / "ports").string());
  pid_ = fork();
  if (pid_ == 0) {
    std::vector<char*> argv;
    for (std::string& arg : args) {
      // The pointers refer into args, which stays untouched until execv replaces the process.
      argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const std::string log = (dir_ / "log").string();
    if (freopen(log.c_str(), "w", stdout) == nullptr) {
      _exit(126);
    }
    execv(argv[0], argv.data());
    // Reached only if execv failed. _exit skips the exit handlers and buffered output that the
    // child inherited from the test program.
    _exit(127);
  }
  // Allows 200 polls of 25 ms, about five seconds, and stops as soon as a port is known.
  for (int i = 0; i < 200 && ports_.http == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ports_ = ReadPorts(dir_ / "ports");
  }
  if (ports_.http == 0) {
    ADD_FAILURE() << "the fake " << args[0] << " did not start";
  }
}

SimProcess::~SimProcess() {
  // The process goes first, so that it no longer writes to the folder being removed. The error
  // code keeps a failed removal from throwing out of the destructor.
  Stop();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void SimProcess::Stop() {
  // The check makes a second Stop harmless and also covers a failed fork: kill with -1 would
  // signal every process the user may signal. waitpid then reaps the child, so no zombie is left.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

SimPorts SharedSimPorts() {
  static const SimPorts ports = ReadPorts(testsupport::FixtureFolder("kelvarnsim") / "ports");
  return ports;
}

std::string SharedSimURL() {
  return "http://127.0.0.1:" + std::to_string(SharedSimPorts().http);
}

nlohmann::json SimControl(const std::string& base_url, const std::string& path, const nlohmann::json& body) {
  const std::string text = body.dump();
  const net::THttpResponse response = net::SendRestRequest("POST", base_url + path, &text, 5000);
  EXPECT_TRUE(response.Success) << path << ": " << response.StatusCode << " " << response.ErrorString;
  // Parsing without exceptions gives a discarded value for a reply that is not JSON, so the caller
  // sees a failed comparison and not a crash.
  return nlohmann::json::parse(response.Body, nullptr, false);
}

std::string TestOwnName(const std::string& prefix) {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  // The process id too: a test run again meets the shared simulator's state of its earlier run.
  return prefix + "-" + info->name() + "-" + std::to_string(getpid());
}

int TestOwnId() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  const std::string key = std::string(info->test_suite_name()) + info->name() + std::to_string(getpid());
  // The remainder lies between 0 and 899999999, so the id lies between 100000000 and 999999999:
  // nine digits, and within an int.
  return 100000000 + static_cast<int>(std::hash<std::string>()(key) % 900000000);
}

std::string KyivNow(int offset_s) {
  // Cut to whole seconds, since the format would otherwise print a fraction after them. The offset
  // is added before the conversion to local time.
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) +
                   std::chrono::seconds(offset_s);
  const date::zoned_time kyiv{"Europe/Kyiv", now};
  return date::format("%Y-%m-%dT%H:%M:%S", kyiv.get_local_time());
}

}  // namespace kelvarn_test
