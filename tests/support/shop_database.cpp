#include "shop_database.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace testsupport {
namespace fs = std::filesystem;

namespace {

fs::file_time_type NewestSource() {
  fs::file_time_type newest{};
  for (const char* sub : {"db/schema", "db/demo"}) {
    for (const auto& entry : fs::directory_iterator(fs::path(TORNEL_SOURCE_DIR) / sub)) {
      newest = std::max(newest, entry.last_write_time());
    }
  }
  return newest;
}

bool IsFresh(const fs::path& file) {
  std::error_code error;
  const auto time = fs::last_write_time(file, error);
  return !error && time >= NewestSource();
}

// The template this process copies from.
fs::path TemplatePath() {
  static std::once_flag once;
  static fs::path path;
  static std::unique_ptr<TempDir> own;
  std::call_once(once, [] {
    const fs::path shared = fs::path(TORNEL_SHOPDB_DIR) / "shop.fdb";
    if (IsFresh(shared)) {
      path = shared;
      return;
    }
    own = std::make_unique<TempDir>();
    path = own->path() / "shop.fdb";
    CreateShopDatabase(path);
  });
  return path;
}

}  // namespace

void CreateShopDatabase(const fs::path& target, bool with_demo, int generated_goods) {
  fb::PrepareEmbeddedEngine();
  const std::string script = (fs::path(TORNEL_SOURCE_DIR) / "scripts" / "shopdb").string();
  std::vector<std::string> args{script};
  if (!with_demo) {
    args.emplace_back("--no-demo");
  }
  if (generated_goods > 0) {
    args.emplace_back("--goods");
    args.push_back(std::to_string(generated_goods));
  }
  args.push_back(target.string());
  std::vector<char*> argv;
  for (std::string& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, script.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot run " + script);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("scripts/shopdb failed for " + target.string());
  }
}

ShopDatabase::ShopDatabase() : path_((dir_.path() / "shop.fdb").string()) {
  fs::copy_file(TemplatePath(), path_);
}

fb::Attachment ShopDatabase::Attach(std::string_view charset) const {
  fb::PrepareEmbeddedEngine();
  return fb::Attachment::Attach(path_, TempDatabase::Params(charset));
}

}  // namespace testsupport
