/*
 * Turns the service's JSON status messages into worker records and answers questions about the
 * latest one. LoadFromJSON parses the text and builds the records without the lock, then replaces
 * the stored fields under it, so a reader sees either the old status or the new one. The redirect
 * lookups, the summary and the getters take the same lock and hand out copies. Missing or
 * ill-typed members become defaults rather than errors, while text that is not a JSON object
 * raises.
 */
#include "kelvarn/kelvarn_status.h"

#include <cstdio>

#include "base/numbers/format.h"
#include "base/text/collation.h"
#include "base/time/date_parse.h"
#include "base/time/format_datetime.h"

namespace kelvarn {
namespace {

using nlohmann::json;

// Null counts as missing, and other non-string values come back as their JSON text: 5 gives "5",
// true gives "true".
std::string StrOf(const json& object, const char* key, const std::string& default_value) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    return default_value;
  }
  return it->is_string() ? it->get<std::string>() : it->dump();
}

base::TDateTime TimeOf(const json& object, const char* key) {
  return ParseServiceTimestamp(StrOf(object, key, ""));
}

// Floats and quoted numbers count as no number: 12 gives 12, while 12.0 and "12" give 0.
int IntOf(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it != object.end() && it->is_number_integer()) {
    return it->get<int>();
  }
  return 0;
}

// An older service sends device maps instead of the worker list.
void AddLegacyWorkers(const json& message, std::vector<TWorkerStatus>& workers) {
  // nlohmann::json keeps object keys sorted, so begin() is the first key in that order, not in the
  // message's; a map with several devices yields one worker.
  const auto rro = message.find("rro_status");
  if (rro != message.end() && rro->is_object() && !rro->empty()) {
    workers.emplace_back(json{{"workerName", rro->begin().key()},
                              {"status", "OK"},
                              {"statusMessage", "n/a"},
                              {"device", "Legacy"},
                              {"deviceType", "prro"},
                              {"deviceSubtype", "n/a"}});
  }
  const auto scaner = message.find("scaner_status");
  if (scaner != message.end() && scaner->is_object() && !scaner->empty()) {
    // {"COM3": true} gives a worker COM3 with status OK; false or a non-boolean value gives Error.
    const bool ok = scaner->begin().value().is_boolean() && scaner->begin().value().get<bool>();
    workers.emplace_back(json{{"workerName", scaner->begin().key()},
                              {"status", ok ? "OK" : "Error"},
                              {"statusMessage", "n/a"},
                              {"device", "Legacy"},
                              {"deviceType", "scaner"},
                              {"deviceSubtype", "n/a"}});
  }
}

std::string DeviceKind(const std::string& device_type) {
  if (device_type == "printer")
    return "принтер";
  if (device_type == "scaner")
    return "сканер";
  if (device_type == "prro")
    return "ПРРО";
  if (device_type == "scales")
    return "ваги";
  return device_type;
}

}  // namespace

base::TDateTime ParseServiceTimestamp(const std::string& text) {
  if (text.empty() || text == "n/a") {
    return 0;
  }
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, consumed = 0;
  // %n records how many characters were read and is not counted in the result, so 3 with consumed
  // 10 means a fully padded date. "2026-12-17" passes; "2026-1-5" stops at 8 and goes to the
  // general parser below.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &consumed) == 3 && consumed == 10) {
    if (text.size() > 10 && (text[10] == 'T' || text[10] == ' ')) {
      // Parts that are not there stay 0, so "2026-12-17 09:30" means 09:30:00. A fraction or zone
      // after the seconds is ignored, not converted: "09:30:00Z" and "09:30:00+02:00" give the
      // same time.
      std::sscanf(text.c_str() + 11, "%2d:%2d:%2d", &hour, &minute, &second);
    }
    const auto date = base::TryEncodeDate(year, month, day);
    const auto time = base::TryEncodeTime(hour, minute, second, 0);
    if (date && time) {
      return base::ComposeDateTime(*date, *time);
    }
    return 0;
  }
  return base::TryStrToDateTime(text).value_or(0);
}

TWorkerStatus::TWorkerStatus(const json& object) {
  WorkerName = StrOf(object, "workerName", "n/a");
  Status = StrOf(object, "status", "Error");
  StatusMessage = StrOf(object, "statusMessage", "");
  Device = StrOf(object, "device", "n/a");
  DeviceType = StrOf(object, "deviceType", "n/a");
  DeviceSubtype = StrOf(object, "deviceSubtype", "n/a");
  LastActivity = TimeOf(object, "lastActivity");
  LastEvent = TimeOf(object, "lastEventTimestamp");
  TotalEvents = IntOf(object, "totalEvents");
  const auto details = object.find("details");
  const bool has_details = details != object.end() && details->is_object();
  // Subtype and type are compared exactly, so the extra fields stay empty for "Redirect" or
  // "PRRO"; details that are not an object are ignored.
  if (has_details && DeviceSubtype == "redirect") {
    RedirectURL = StrOf(*details, "redirect_url", "");
    RedirectName = StrOf(*details, "redirect_name", "");
  }
  if (has_details && DeviceType == "prro") {
    KeyExpiryDate = StrOf(*details, "key_expiry_date", "");
    RemoteStatus = StrOf(*details, "remote_status", "");
  }
}

void TKelvarnStatus::LoadFromJSON(const std::string& json_text) {
  const json message = json::parse(json_text);
  if (!message.is_object()) {
    // Valid JSON of another kind, such as [] or 5, raises the same exception family as broken
    // text, before any field is touched.
    throw json::type_error::create(302, "a status message is a JSON object", &message);
  }
  std::vector<TWorkerStatus> workers;
  const auto list = message.find("workers");
  // The mere presence of "workers" rules out the legacy maps: null or a non-array there gives an
  // empty list.
  if (list != message.end()) {
    if (list->is_array()) {
      for (const json& element : *list) {
        if (element.is_object()) {
          workers.emplace_back(element);
        }
      }
    }
  } else {
    AddLegacyWorkers(message, workers);
  }
  const std::lock_guard guard(lock_);
  raw_json_ = json_text;
  version_ = StrOf(message, "version", "n/a");
  global_status_ = StrOf(message, "status", "Error");
  start_time_ = TimeOf(message, "startupTimestamp");
  current_time_ = TimeOf(message, "currentTimestamp");
  workers_ = std::move(workers);
}

void TKelvarnStatus::Reset() {
  const std::lock_guard guard(lock_);
  global_status_ = kUndefined;
  version_.clear();
  start_time_ = 0;
  current_time_ = 0;
  workers_.clear();
}

bool TKelvarnStatus::GetWorkerRedirect(const std::string& worker_name, std::string& redirect_url,
                                       std::string& redirect_name) const {
  const std::lock_guard guard(lock_);
  for (const TWorkerStatus& worker : workers_) {
    // The URL is not checked here, so true may come with an empty redirect_url;
    // GetScannerRedirectURLs skips such workers.
    if (worker.DeviceSubtype == "redirect" && base::AnsiSameText(worker.WorkerName, worker_name)) {
      redirect_url = worker.RedirectURL;
      redirect_name = worker.RedirectName;
      return true;
    }
  }
  redirect_url.clear();
  redirect_name.clear();
  return false;
}

std::vector<TRedirect> TKelvarnStatus::GetScannerRedirectURLs() const {
  const std::lock_guard guard(lock_);
  std::vector<TRedirect> result;
  for (const TWorkerStatus& worker : workers_) {
    if (base::AnsiSameText(worker.DeviceType, "scaner") && worker.DeviceSubtype == "redirect" &&
        !worker.RedirectURL.empty()) {
      result.push_back({worker.RedirectURL, worker.RedirectName});
    }
  }
  return result;
}

std::string TKelvarnStatus::Gist() const {
  // The mutex is not recursive, so the fields are read directly here; calling GlobalStatus() or
  // Version() under this guard would lock it a second time.
  const std::lock_guard guard(lock_);
  std::string text = base::Format("Kelvarn v.%s -> %s", version_, global_status_);
  if (start_time_ > 0) {
    text += base::Format(" (запущено %s)", base::FormatDateTime("dd.mm.yyyy hh:nn", start_time_));
  }
  for (const TWorkerStatus& w : workers_) {
    text += "\r\n" + DeviceKind(w.DeviceType) + " " + w.WorkerName + " -> " + w.Status;
    if (!w.StatusMessage.empty()) {
      text += ": " + w.StatusMessage;
    }
    if (w.DeviceSubtype == "redirect" && !w.RedirectURL.empty()) {
      text += base::Format(" [переспрямування → %s @ %s]", w.RedirectName, w.RedirectURL);
    }
    if (w.DeviceType == "prro") {
      if (!w.KeyExpiryDate.empty()) {
        text += ", ключ дійсний до: " + w.KeyExpiryDate;
      }
      if (!w.RemoteStatus.empty()) {
        text += ", стан серверів ДПС: " + w.RemoteStatus;
      }
    }
  }
  return text;
}

std::string TKelvarnStatus::RawJSON() const {
  const std::lock_guard guard(lock_);
  return raw_json_;
}
std::string TKelvarnStatus::GlobalStatus() const {
  const std::lock_guard guard(lock_);
  return global_status_;
}
std::string TKelvarnStatus::Version() const {
  const std::lock_guard guard(lock_);
  return version_;
}
base::TDateTime TKelvarnStatus::StartTime() const {
  const std::lock_guard guard(lock_);
  return start_time_;
}
base::TDateTime TKelvarnStatus::CurrentTime() const {
  const std::lock_guard guard(lock_);
  return current_time_;
}
std::vector<TWorkerStatus> TKelvarnStatus::Workers() const {
  const std::lock_guard guard(lock_);
  // The copy is made before the guard is released, so the caller can walk it while LoadFromJSON
  // replaces the list.
  return workers_;
}

}  // namespace kelvarn
