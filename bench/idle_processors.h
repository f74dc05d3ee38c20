#pragma once

#include <fstream>
#include <string>

namespace bench {

// How this machine's idle processors wait, which decides what waking one costs: on a virtual machine
// a halted processor is woken through the host, dearly, unless it polls a while before it halts.
// Figures of programs whose threads hand work to each other depend on it, so they say which it was.
inline std::string IdleProcessors() {
  const auto read = [](const char* path) {
    std::ifstream file(path);
    std::string value;
    std::getline(file, value);
    return value;
  };
  const std::string driver = read("/sys/devices/system/cpu/cpuidle/current_driver");
  if (driver != "haltpoll") {
    return "idle driver " + (driver.empty() ? std::string("unknown") : driver);
  }
  const std::string poll_ns = read("/sys/module/haltpoll/parameters/guest_halt_poll_ns");
  return "idle driver haltpoll, polling " + (poll_ns.empty() ? std::string("unknown") : poll_ns) +
         " ns before halting";
}

}  // namespace bench
