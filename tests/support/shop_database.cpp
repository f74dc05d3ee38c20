/*
 * Supplies tests with shop databases, either in a temporary folder for the embedded engine or
 * beside the databases of a running server. New ones are built by a script run as a child process;
 * where a copy will do, a template is copied instead. That template is settled once in a process:
 * the shared one if it is new enough, else one built on first use. Server databases get file names
 * of their own and are dropped by their destructor.
 */
#include "shop_database.h"

#include <spawn.h>
#include <sys/wait.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "test_run.h"

extern char** environ;

namespace testsupport {
namespace fs = std::filesystem;

namespace {

fs::file_time_type NewestSource() {
  // Not a default-constructed time: the file clock's epoch lies in the future, so that every real
  // file time is below it and nothing would ever be fresh.
  fs::file_time_type newest = fs::file_time_type::min();
  for (const char* sub : {"db/schema", "db/demo"}) {
    for (const auto& entry : fs::directory_iterator(fs::path(TORNEL_SOURCE_DIR) / sub)) {
      newest = std::max(newest, entry.last_write_time());
    }
  }
  return newest;
}

// A file that is missing or cannot be read counts as stale; one exactly as old as the newest
// source counts as fresh.
bool IsFresh(const fs::path& file) {
  std::error_code error;
  const auto time = fs::last_write_time(file, error);
  return !error && time >= NewestSource();
}

// The template this process copies from.
fs::path TemplatePath() {
  // Concurrent first callers wait until one of them has settled the path. If building throws, the
  // flag stays unset and the next call tries again.
  static std::once_flag once;
  static fs::path path;
  // Static, so that the folder holding a template built here lasts until the process ends; created
  // only when it is needed.
  static std::unique_ptr<TempDir> own;
  std::call_once(once, [] {
    const fs::path shared = FixtureFolder("shopdb") / "shop.fdb";
    if (IsFresh(shared)) {
      path = shared;
      return;
    }
    own = std::make_unique<TempDir>();
    path = own->path() / "shop.fdb";
    CreateShopDatabase(path, true, 0, false);
  });
  return path;
}

}  // namespace

namespace {

// Runs scripts/shopdb with the arguments; `extra_env` entries ("NAME=value") go to its environment only.
void RunShopdb(const std::vector<std::string>& arguments, const std::vector<std::string>& extra_env) {
  const std::string script = (fs::path(TORNEL_SOURCE_DIR) / "scripts" / "shopdb").string();
  std::vector<std::string> args{script};
  args.insert(args.end(), arguments.begin(), arguments.end());
  // The pointers lead into the strings of args, which must be complete by now: growing the vector
  // later could move them.
  std::vector<char*> argv;
  for (std::string& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  // A list for the child alone; the environment of the test process is not changed.
  std::vector<std::string> env_lines(extra_env);
  for (char** entry = environ; *entry != nullptr; ++entry) {
    env_lines.emplace_back(*entry);
  }
  std::vector<char*> envp;
  for (std::string& line : env_lines) {
    envp.push_back(line.data());
  }
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, script.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
    throw std::runtime_error("cannot run " + script);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    // The last argument is the target in each call, so the message names the database that failed.
    throw std::runtime_error("scripts/shopdb failed for " + args.back());
  }
}

}  // namespace

void CreateShopDatabase(const fs::path& target, bool with_demo, int generated_goods, bool forced_writes) {
  fb::PrepareEmbeddedEngine();
  // Only departures from the script's defaults are passed: demo rows, 500 goods and no forced
  // writes give --no-forced-writes --goods 500 and then the target.
  std::vector<std::string> args;
  if (!forced_writes) {
    args.emplace_back("--no-forced-writes");
  }
  if (!with_demo) {
    args.emplace_back("--no-demo");
  }
  if (generated_goods > 0) {
    args.emplace_back("--goods");
    args.push_back(std::to_string(generated_goods));
  }
  args.push_back(target.string());
  RunShopdb(args, {});
}

// dir_ is declared before path_, so the folder exists when the path is formed. Tests write to the
// copy and leave the template as it was.
ShopDatabase::ShopDatabase() : path_((dir_.path() / "shop.fdb").string()) {
  fs::copy_file(TemplatePath(), path_);
}

fb::Attachment ShopDatabase::Attach(std::string_view charset) const {
  fb::PrepareEmbeddedEngine();
  return fb::Attachment::Attach(path_, TempDatabase::Params(charset));
}

namespace {

// A new file name beside the server's databases; a leftover of an earlier run is removed.
std::string NewServerDatabasePath(const ServerInfo& server) {
  // The process id separates test processes and the counter separates databases within one:
  // process 4711 starts with shop-4711-0.fdb.
  static std::atomic<int> counter{0};
  const fs::path folder = fs::path(server.database).parent_path();
  const std::string path =
      (folder / ("shop-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".fdb")).string();
  std::error_code ignored;
  // Copying onto an existing file would fail, and process ids do come round again. A file that is
  // not there is no error.
  fs::remove(path, ignored);
  return path;
}

}  // namespace

ServerShopDatabase::ServerShopDatabase(const ServerInfo& server, int generated_goods)
    : server_(server), path_(NewServerDatabasePath(server)) {
  // The plain path is passed here, not the server's address.
  CreateShopDatabase(path_, true, generated_goods, false);
}

ServerShopDatabase::ServerShopDatabase(const ServerInfo& server, Making making)
    : server_(server), path_(NewServerDatabasePath(server)) {
  // The copy needs no login and no script, only the finished template.
  if (making == Making::kCopiedFromTemplate) {
    fs::copy_file(TemplatePath(), path_);
    return;
  }
  // ISC_USER and ISC_PASSWORD are the client's own.
  RunShopdb({server.Address(path_)}, {"ISC_USER=SYSDBA", "ISC_PASSWORD=" + server.sysdba_password});
}

ServerShopDatabase::~ServerShopDatabase() {
  // Dropping needs a working connection; if the server is already gone, the exception must not
  // leave the destructor.
  try {
    Attach("UTF8").Drop();
  } catch (const std::exception&) {
    // Removed with the server's folder at the latest.
  }
}

std::string ServerShopDatabase::address() const {
  return server_.Address(path_);
}

fb::Attachment ServerShopDatabase::Attach(std::string_view charset) const {
  fb::ConnectionParams params;
  params.SetUserName("SYSDBA").SetPassword(server_.sysdba_password).SetCharset(std::string(charset));
  return fb::Attachment::Attach(address(), params);
}

}  // namespace testsupport
