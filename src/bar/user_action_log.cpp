/*
 * Appends timestamped lines to a text file, opening it anew for each one; the clock can be
 * replaced and defaults to local time.
 */
#include "bar/user_action_log.h"

#include <ctime>
#include <fstream>

namespace bar {
namespace {

std::string LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // 19 characters of date and time plus the terminating zero.
  char text[20];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

TUserActionLog::TUserActionLog(std::filesystem::path file, Clock clock)
    : file_(std::move(file)), clock_(clock ? std::move(clock) : Clock(LocalNow)) {}

void TUserActionLog::Write(const std::string& text) const {
  std::ofstream out(file_, std::ios::binary | std::ios::app);
  out << clock_() << "   " << text << "\r\n";
}

}  // namespace bar
