#pragma once

#include <sys/types.h>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace kelvarn_test {

struct SimPorts {
  int http = 0;
  int events = 0;
};

// A simulator process of the test's own (for restarts and event-socket runs); stopped on destruction.
class SimProcess {
 public:
  // Ports 0 pick free ones; the options go to the simulator as they are.
  explicit SimProcess(int http_port = 0, int events_port = 0, std::vector<std::string> options = {});
  // Another fake program that takes --port and --port-file.
  SimProcess(const std::string& program, std::vector<std::string> options);
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  const SimPorts& ports() const { return ports_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(ports_.http); }
  void Stop();

 private:
  void Start(std::vector<std::string> args);

  std::filesystem::path dir_;
  pid_t pid_ = -1;
  SimPorts ports_;
};

// The simulator of the "kelvarnsim" fixture.
SimPorts SharedSimPorts();
std::string SharedSimURL();
// POSTs to the control interface ("/sim/...") and gives the reply.
nlohmann::json SimControl(const std::string& base_url, const std::string& path,
                          const nlohmann::json& body = nlohmann::json::object());
// A register or device name of this test run only, so tests sharing the simulator do not meet.
std::string TestOwnName(const std::string& prefix);
// A nine-digit register id of this test run only.
int TestOwnId();
// Now in Kyiv as "yyyy-mm-ddThh:nn:ss", plus an offset in seconds.
std::string KyivNow(int offset_s = 0);

}  // namespace kelvarn_test
