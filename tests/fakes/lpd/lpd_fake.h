#pragma once

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "loopback_listener.h"

namespace fakes {

// A line-print server (LPD, RFC 1179) on 127.0.0.1 that takes print jobs ("receive a printer job"
// with its control and data files) into its queues and keeps each one; a queue it is told to
// refuse answers the job with a refusal.
class LpdFake {
 public:
  struct Job {
    std::string queue;
    std::string control;  // the control file's lines
    std::string data;     // the printed bytes as sent
  };

  LpdFake();
  LpdFake(const LpdFake&) = delete;
  LpdFake& operator=(const LpdFake&) = delete;

  int port() const { return listener_.port(); }
  void RefuseQueue(const std::string& queue);
  std::vector<Job> Jobs() const;

 private:
  void Session(int client);

  mutable std::mutex mutex_;
  std::set<std::string> refused_;
  std::vector<Job> jobs_;
  LoopbackListener listener_;  // last: its thread serves the state above
};

}  // namespace fakes
