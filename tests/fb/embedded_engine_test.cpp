/*
 * Checks that PrepareEmbeddedEngine points FIREBIRD_LOCK into a per-user base folder under TMPDIR,
 * and that it throws and leaves the variable unset when that folder is not the caller's alone.
 * Each case gets a fresh temporary folder, plants the base folder in some state and then makes the
 * call. The environment is process-wide, so ScopedEnv objects wrap the call and put the old values
 * back.
 */
#include "fb/embedded_engine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Sets or clears an environment variable for the test's lifetime.
class ScopedEnv {
 public:
  // The old value is copied before the change, because setenv or unsetenv may invalidate the
  // pointer from getenv. The name is kept as a bare pointer and must outlive the object, as a
  // literal does.
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      old_ = old;
    }
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  // An empty old_ means the variable did not exist, which differs from one set to an empty string.
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The engine's folders under a temporary folder of the test's own: whoever can write to them can
// read or replace the engine's lock files, so a folder planted there by someone else is refused.
TEST(EmbeddedEngineTest, LockFolderMustBeOwnAndClosed) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& base)> plant;  // prepares the folder before the call
    bool accepted;
  };
  const Case cases[] = {
      {"missing", [](const fs::path&) {}, true},
      {"own and private",
       [](const fs::path& base) {
         fs::create_directory(base);
         ::chmod(base.c_str(), 0700);
       },
       true},
      {"writable by everyone",
       [](const fs::path& base) {
         fs::create_directory(base);
         ::chmod(base.c_str(), 0777);
       },
       false},
      {"owned by someone else",
       [](const fs::path& base) {
         fs::create_directory(base);
         ::chmod(base.c_str(), 0700);
         // Changing the owner normally takes root. The mode stays 0700, so only the owner can be
         // the reason for refusal; a run as user 65534 owns the folder and expects it to be
         // accepted.
         ASSERT_EQ(::chown(base.c_str(), 65534, 65534), 0);
       },
       geteuid() == 65534},
      {"a link to another folder",
       [](const fs::path& base) {
         fs::create_directory(base.string() + "-elsewhere");
         fs::create_directory_symlink(base.string() + "-elsewhere", base);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char pattern[] = "/tmp/tornel-engine-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path tmp = pattern;
    // Must match the name the engine code builds: user 1000 gets tornel-fb-1000.
    const fs::path base = tmp / ("tornel-fb-" + std::to_string(getuid()));
    c.plant(base);
    {
      const ScopedEnv tmpdir("TMPDIR", tmp.string());
      // Cleared first, so a value found after the call can only come from the call.
      const ScopedEnv lock("FIREBIRD_LOCK", std::nullopt);
      const ScopedEnv temp("FIREBIRD_TMP", std::nullopt);
      if (c.accepted) {
        EXPECT_NO_THROW(fb::PrepareEmbeddedEngine());
        const char* set = std::getenv("FIREBIRD_LOCK");
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(fs::path(set), base / "lock");
        struct stat st {};
        ASSERT_EQ(::lstat(base.c_str(), &st), 0);
        // The mask keeps the group and other bits: 0700 gives 0, while 0777 would give 077.
        EXPECT_EQ(st.st_mode & 077, 0u);
      } else {
        EXPECT_ANY_THROW(fb::PrepareEmbeddedEngine());
        EXPECT_EQ(std::getenv("FIREBIRD_LOCK"), nullptr);
      }
    }
    fs::remove_all(tmp);
  }
}

}  // namespace
