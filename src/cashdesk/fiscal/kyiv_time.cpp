/*
 * Turns a system-clock instant into Kyiv wall-clock time and compares that with the machine's
 * local clock. The other public functions go through KyivTime, which looks the zone up once.
 * Without a zone it returns the machine's own time, so the note is then empty and the difference
 * 0.
 */
#include "cashdesk/fiscal/kyiv_time.h"

#include <date/tz.h>

#include <ctime>

namespace cashdesk {
namespace {

const date::time_zone* KyivZone() {
  for (const char* name : {"Europe/Kyiv", "Europe/Kiev"}) {
    try {
      return date::locate_zone(name);
    } catch (const std::exception&) {
    }
  }
  return nullptr;
}

// The fraction is kept in units of 100 microseconds: 123456 microseconds become 1234, and the
// remainder is dropped.
fb::Timestamp FromLocal(date::local_time<std::chrono::microseconds> local) {
  const auto day = date::floor<date::days>(local);
  const date::year_month_day ymd{day};
  const date::hh_mm_ss<std::chrono::microseconds> time{local - day};
  return fb::Timestamp{fb::Date{int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day()))},
                       fb::Time{int(time.hours().count()), int(time.minutes().count()),
                                int(time.seconds().count()), int(time.subseconds().count() / 100)}};
}

fb::Timestamp MachineLocal(std::chrono::system_clock::time_point instant) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(instant);
  std::tm local{};
  localtime_r(&seconds, &local);
  return fb::Timestamp{fb::Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
                       fb::Time{local.tm_hour, local.tm_min, local.tm_sec, 0}};
}

}  // namespace

fb::Timestamp KyivTime(std::chrono::system_clock::time_point instant) {
  // The lookup runs on the first call only, and a failed one is kept as well.
  static const date::time_zone* const zone = KyivZone();
  if (zone == nullptr) {
    return MachineLocal(instant);
  }
  const auto micro = date::floor<std::chrono::microseconds>(instant);
  return FromLocal(zone->to_local(micro));
}

std::string KyivZoneNote(std::chrono::system_clock::time_point instant) {
  // Whole seconds are needed because MachineLocal has a zero fraction, so a fractional instant
  // would differ even in the same zone.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(instant);
  return KyivTime(seconds) == MachineLocal(seconds) ? std::string() : std::string(" (Київ)");
}

int KyivMinutesAhead(std::chrono::system_clock::time_point instant) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(instant);
  const auto minutes = [](const fb::Timestamp& t) {
    // Counting days keeps the difference right across midnight: 00:30 against 22:30 the day before
    // is 1440 + 30 - 1350 = 120.
    const date::sys_days day = date::year(t.date.year) / t.date.month / t.date.day;
    return static_cast<long long>(day.time_since_epoch().count()) * 1440 + t.time.hour * 60 + t.time.minute;
  };
  return static_cast<int>(minutes(KyivTime(seconds)) - minutes(MachineLocal(seconds)));
}

fb::Timestamp KyivNow(const TUtcClock& clock) {
  return KyivTime(clock ? clock() : std::chrono::system_clock::now());
}

}  // namespace cashdesk
