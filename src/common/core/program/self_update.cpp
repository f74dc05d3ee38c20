/*
 * Brings program files on disk up to the builds stored in s_binaries. CheckForUpdates first has
 * UpdateDependencies go through the files the executable needs, then compares the executable's own
 * build. On both paths a body goes through CheckBinarySignature and only then to
 * ReplaceFileAtomically, which looks at no signature itself, so that order must stay. A build
 * number is embedded in the executable as marker text, which lets FileBuildNumber read it from a
 * file that is not running.
 */
#include "common/core/program/self_update.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "common/core/program/binary_signature.h"
#include "fb/statement.h"
#include "fb/transaction.h"

#ifndef TORNEL_BUILD_NUMBER
// With no number from the build, the program counts as build 0, older than any positive stored
// build.
#define TORNEL_BUILD_NUMBER 0
#endif

namespace common {
namespace {

namespace fs = std::filesystem;

#define TORNEL_STRINGIFY2(x) #x
// The extra step makes the preprocessor expand the argument before # quotes it; with one step the
// marker would hold the word TORNEL_BUILD_NUMBER instead of the number.
#define TORNEL_STRINGIFY(x) TORNEL_STRINGIFY2(x)
// Kept in the executable's bytes, where FileBuildNumber finds it.
[[gnu::used]] constexpr char kBuildMarker[] = "TORNEL-BUILD:" TORNEL_STRINGIFY(TORNEL_BUILD_NUMBER) ";";
constexpr std::string_view kMarkerPrefix = "TORNEL-BUILD:";

std::string SystemError() {
  return std::strerror(errno);
}

void WriteAndSync(const fs::path& path, std::string_view bytes) {
  // The mode gives a newly created file execute permission, as far as the umask allows.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
  if (fd < 0) {
    throw std::runtime_error(SystemError());
  }
  std::size_t written = 0;
  // One write may take fewer bytes than asked, so the loop goes on from the count reached; a call
  // interrupted by a signal is simply repeated.
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      // Taken before close, which may overwrite errno.
      const std::string reason = SystemError();
      ::close(fd);
      throw std::runtime_error(reason);
    }
    written += static_cast<std::size_t>(n);
  }
  // The bytes must be on disk before the caller renames the file, or a power loss could leave the
  // final name on incomplete contents.
  if (::fsync(fd) != 0) {
    const std::string reason = SystemError();
    ::close(fd);
    throw std::runtime_error(reason);
  }
  if (::close(fd) != 0) {
    throw std::runtime_error(SystemError());
  }
}

// A rename changes the folder, not the file, so the folder needs its own flush to make it last.
// Failures are ignored because the replacement has already happened by then.
void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// The stored row is later than the file's last change.
bool Newer(const fb::Value& change, const fs::path& file) {
  // Without a stored time there is nothing to compare, and the file on disk stays.
  if (change.IsNull()) {
    return false;
  }
  const fb::Timestamp stored = change.Get<fb::Timestamp>();
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) {
    return true;
  }
  const std::time_t seconds = status.st_mtime;
  std::tm local{};
  // The file's time is broken into local wall-clock fields, so the stored timestamp is compared as
  // local time.
  localtime_r(&seconds, &local);
  const auto key = [](int y, int mo, int d, int h, int mi, int s) {
    // Each factor is larger than the highest value of the field added after it, so the numbers
    // order as the times do: within one year, day 31 of month 1 gives 1 * 32 + 31 = 63 and day 1
    // of month 2 gives 65.
    return ((((static_cast<long long>(y) * 13 + mo) * 32 + d) * 24 + h) * 60 + mi) * 60 + s;
  };
  return key(stored.date.year, stored.date.month, stored.date.day, stored.time.hour, stored.time.minute,
             stored.time.second) > key(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                       local.tm_min, local.tm_sec);
}

// A row's time of change as the release signs it; empty when it has none.
std::string ChangeText(const fb::Value& change) {
  if (change.IsNull()) {
    return {};
  }
  const fb::Timestamp stamp = change.Get<fb::Timestamp>();
  char text[32];
  // Zero-padded to a fixed width and without fractions of a second; the text goes into the
  // signature check, so a change of format would make signed rows fail.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", stamp.date.year, stamp.date.month,
                stamp.date.day, stamp.time.hour, stamp.time.minute, stamp.time.second);
  return text;
}

std::string BlobBytes(const fb::Value& body) {
  return body.IsNull() ? std::string() : body.Get<fb::Bytes>().data;
}

std::string Text(const fb::Value& value) {
  return value.IsNull() ? std::string() : value.AsString();
}

}  // namespace

int RunningBuildNumber() {
  return TORNEL_BUILD_NUMBER;
}

std::optional<int> FileBuildNumber(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // The bare prefix can also occur among the bytes, for instance as the search constant, so an
  // occurrence without digits and a closing ";" is passed over.
  for (std::size_t at = bytes.find(kMarkerPrefix); at != std::string::npos;
       at = bytes.find(kMarkerPrefix, at + 1)) {
    std::size_t end = at + kMarkerPrefix.size();
    int number = 0;
    bool digits = false;
    // The limit stops at nine digits, which still fit an int; a longer run then fails the test for
    // ";" below.
    while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9' && number < 100000000) {
      number = number * 10 + (bytes[end] - '0');
      digits = true;
      ++end;
    }
    if (digits && end < bytes.size() && bytes[end] == ';') {
      return number;
    }
  }
  return std::nullopt;
}

void ReplaceFileAtomically(const fs::path& target, std::string_view bytes) {
  // Both names lie in the target's folder, which keeps the rename within one file system, where it
  // replaces the target in a single step.
  const fs::path fresh = target.string() + ".new";
  const fs::path previous = target.string() + ".prev";
  try {
    WriteAndSync(fresh, bytes);
  } catch (...) {
    std::error_code ignored;
    fs::remove(fresh, ignored);
    throw;
  }
  std::error_code error;
  if (fs::exists(target)) {
    // A hard link cannot be created over an existing name, so the older .prev has to go first.
    fs::remove(previous, error);
    // A second name for the old file: the target itself never goes missing.
    fs::create_hard_link(target, previous, error);
    // Some file systems have no hard links; there a full copy serves as the previous version.
    if (error) {
      fs::copy_file(target, previous, fs::copy_options::overwrite_existing, error);
    }
    if (error) {
      fs::remove(fresh, error);
      throw std::runtime_error("the previous version could not be kept: " + error.message());
    }
  }
  // A process running the old executable keeps its open file and is not disturbed by the new one
  // taking the name.
  fs::rename(fresh, target, error);
  if (error) {
    std::error_code ignored;
    fs::remove(fresh, ignored);
    throw std::runtime_error(error.message());
  }
  SyncFolder(target.parent_path());
}

void UpdateDependencies(fb::Transaction& read, const fs::path& executable, std::string_view update_key,
                        const UpdateLog& log) {
  fb::Statement files(
      read,
      "select b.id, b.binary_name, b.binary_change, b.binary_build, b.binary_body, b.binary_signature "
      "from s_binaries b "
      "where exists (select 1 from c_binaries c join s_binaries b1 on b1.id = c.binary_id "
      "where c.depends_id = b.id and b1.binary_name = :NAME)");
  files.SetParam("NAME", executable.filename().string());
  files.Execute();
  while (files.Fetch()) {
    const std::string name = files.Get(1).AsString();
    // Only the last part of the stored name is used, so "lib/a.so" is written as "a.so" beside the
    // executable and never into another folder.
    const fs::path path = executable.parent_path() / fs::path(name).filename();
    log("Checking for update " + path.string());
    bool outdated = !fs::exists(path);
    if (!outdated) {
      // A row without a build number is judged by its time of change. Otherwise builds decide, and
      // a file without a marker counts as build 0.
      if (files.Get(3).IsNull()) {
        outdated = Newer(files.Get(2), path);
      } else {
        const std::optional<int> build = FileBuildNumber(path);
        outdated = build.value_or(0) < static_cast<int>(files.Get(3).AsInt64());
      }
    }
    if (!outdated) {
      continue;
    }
    log("Updating " + path.string());
    try {
      const std::string body = BlobBytes(files.Get(4));
      const std::optional<int> build =
          files.Get(3).IsNull() ? std::nullopt : std::optional<int>(static_cast<int>(files.Get(3).AsInt64()));
      // Name, build and time of change are checked along with the body, so they must be passed
      // exactly as the row holds them.
      CheckBinarySignature(update_key, Text(files.Get(5)), name, build, ChangeText(files.Get(2)), body);
      ReplaceFileAtomically(path, body);
    } catch (const std::exception& error) {
      // Caught inside the loop, so one failing file does not keep the others from being updated.
      log("Error updating " + path.string() + " because of reason: " + error.what());
    }
  }
}

TUpdateResult CheckForUpdates(fb::Transaction& read, const fs::path& executable, int running_build,
                              std::string_view update_key, const UpdateLog& log) {
  UpdateDependencies(read, executable, update_key, log);
  const std::string name = executable.filename().string();
  // Declared outside the try so that the log line in the handler can name it; it is still 0 when
  // the query itself fails.
  int stored_build = 0;
  try {
    fb::Statement stored(read,
                         "select first 1 binary_build, binary_body, binary_signature from s_binaries "
                         "where binary_name = :NAME "
                         "order by binary_build desc nulls last");
    stored.SetParam("NAME", name);
    stored.Execute();
    // Rows without a build sort last, so a null in the first row means that no stored build
    // exists.
    if (!stored.Fetch() || stored.Get(0).IsNull()) {
      return TUpdateResult::kCurrent;
    }
    stored_build = static_cast<int>(stored.Get(0).AsInt64());
    // An equal build counts as current, which keeps a restarted program from replacing itself
    // again.
    if (running_build >= stored_build) {
      return TUpdateResult::kCurrent;
    }
    log("Updating " + name + " from build " + std::to_string(running_build));
    const std::string body = BlobBytes(stored.Get(1));
    // The time of change is passed as empty here, unlike for the dependencies, because the
    // executable is judged by its build alone.
    CheckBinarySignature(update_key, Text(stored.Get(2)), name, stored_build, {}, body);
    ReplaceFileAtomically(executable, body);
    log("Downloaded for update " + name + " build " + std::to_string(stored_build));
    return TUpdateResult::kReplaced;
  } catch (const std::exception& error) {
    log("Error updating " + name + " to build " + std::to_string(stored_build) + " " + error.what());
    return TUpdateResult::kFailed;
  }
}

}  // namespace common
