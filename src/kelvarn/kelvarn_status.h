#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/time/date_serial.h"

namespace kelvarn {

// One device worker of the service as its status message describes it.
struct TWorkerStatus {
  TWorkerStatus() = default;
  explicit TWorkerStatus(const nlohmann::json& json);

  std::string WorkerName;
  std::string Status;
  std::string StatusMessage;
  std::string Device;
  std::string DeviceType;
  std::string DeviceSubtype;
  base::TDateTime LastActivity = 0;
  base::TDateTime LastEvent = 0;
  int TotalEvents = 0;
  // Only for subtype "redirect".
  std::string RedirectURL;
  std::string RedirectName;
  // Only for device type "prro".
  std::string KeyExpiryDate;
  std::string RemoteStatus;
};

struct TRedirect {
  std::string url;
  std::string name;
};

// The last status the service pushed over its event socket. Every member takes the lock, so the
// object may be read and written from any thread.
class TKelvarnStatus {
 public:
  static constexpr const char* kUndefined = "Undefined";

  // Replaces the whole status by a status message (a JSON object's text); anything else raises
  // nlohmann::json::exception and leaves the status as it was.
  void LoadFromJSON(const std::string& json_text);
  void Reset();

  // The first worker of that name (any letter case) with subtype "redirect".
  bool GetWorkerRedirect(const std::string& worker_name, std::string& redirect_url,
                         std::string& redirect_name) const;
  // Scanner workers redirected to another service, in list order.
  std::vector<TRedirect> GetScannerRedirectURLs() const;
  // The summary shown to the user.
  std::string Gist() const;

  std::string RawJSON() const;
  std::string GlobalStatus() const;
  std::string Version() const;
  base::TDateTime StartTime() const;
  base::TDateTime CurrentTime() const;
  std::vector<TWorkerStatus> Workers() const;

 private:
  mutable std::mutex lock_;
  std::string raw_json_;
  std::string global_status_ = kUndefined;
  std::string version_;
  base::TDateTime start_time_ = 0;
  base::TDateTime current_time_ = 0;
  std::vector<TWorkerStatus> workers_;
};

// A service timestamp ("2026-12-17T09:30:00", with optional fraction and zone, or the program's own
// date-time text); 0 when missing, "n/a" or unreadable.
base::TDateTime ParseServiceTimestamp(const std::string& text);

}  // namespace kelvarn
