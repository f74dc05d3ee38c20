/*
 * Checks how the program replaces itself and its companion files with builds stored in the shop
 * database. The tests put file bodies into s_binaries and link companions to the program through
 * c_binaries, then run the check against a temporary folder that stands for the installation. What
 * counts is the files left on disk, the result returned and the log. The build of the running
 * program is passed in by the test, whereas the build of a companion is read from the marker
 * inside its file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/core/program/self_update.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "shop_database.h"

namespace common {
namespace {

namespace fs = std::filesystem;

class SelfUpdateTest : public ::testing::Test {
 protected:
  // A stored file; `build` below 0 stores none.
  int Store(const std::string& name, int build, const std::string& body) {
    // The row is committed before the id is returned, so the separate read transaction of Check
    // finds it.
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    fb::Statement insert(
        write,
        "insert into s_binaries (binary_name, binary_build, binary_body) values (:NAME, :BUILD, :BODY) "
        "returning id");
    insert.SetParam("NAME", name);
    // A null build marks a file that has no number to compare.
    insert.SetParam("BUILD", build < 0 ? fb::Value() : fb::Value(build));
    insert.SetParam("BODY", fb::Bytes{body});
    insert.Execute();
    const int id = static_cast<int>(insert.Get(0).AsInt64());
    write.Commit();
    return id;
  }
  void Depends(int program, int file) {
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    write.ExecuteImmediate("insert into c_binaries (binary_id, depends_id) values (" +
                           std::to_string(program) + ", " + std::to_string(file) + ")");
    write.Commit();
  }
  // Runs the check as if the program had the given build, whatever marker program_ holds, and
  // gathers the messages in log_ across calls.
  TUpdateResult Check(int running_build) {
    fb::Transaction read(db_, fb::TransactionParams::ReadCommitted());
    return CheckForUpdates(read, program_, running_build,
                           [this](const std::string& text) { log_ += text + "\n"; });
  }
  static std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void Write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
  }

  // Declaration order matters here: db_ attaches to shop_ and program_ lies in folder_, so each
  // must be built after the member it uses.
  testsupport::ShopDatabase shop_;
  fb::Attachment db_ = shop_.Attach();
  testsupport::TempDir folder_;
  fs::path program_ = folder_.path() / "tarvo";
  std::string log_;
};

// A number counts when digits stand between the marker and a semicolon. The empty first marker of
// the second case is passed over and the next one gives 7, while 12 without a semicolon gives
// nothing.
TEST(BuildNumberTest, IsReadFromTheFilesMarker) {
  testsupport::TempDir folder;
  struct Case {
    const char* bytes;
    std::optional<int> build;
  };
  // The literal is split after \x7f because the E of ELF is a hex digit and would be taken into
  // the escape.
  for (const Case& c : {Case{"\x7f"
                             "ELF..TORNEL-BUILD:1124;..",
                             1124},
                        Case{"TORNEL-BUILD:;TORNEL-BUILD:7;", 7}, Case{"TORNEL-BUILD:12", std::nullopt},
                        Case{"no marker", std::nullopt}}) {
    const fs::path file = folder.path() / "program";
    std::ofstream(file, std::ios::binary) << c.bytes;
    EXPECT_EQ(FileBuildNumber(file), c.build) << c.bytes;
  }
  EXPECT_EQ(FileBuildNumber(folder.path() / "missing"), std::nullopt);
}

TEST_F(SelfUpdateTest, ANewerBuildReplacesTheProgramAndKeepsThePreviousOne) {
  Write(program_, "old program TORNEL-BUILD:1123;");
  Store("tarvo", 1124, "new program TORNEL-BUILD:1124;");
  // An equal or a higher running build must leave the file untouched.
  for (const int running : {1124, 1125}) {
    EXPECT_EQ(Check(running), TUpdateResult::kCurrent) << running;
    EXPECT_EQ(Read(program_), "old program TORNEL-BUILD:1123;");
  }
  EXPECT_EQ(Check(1123), TUpdateResult::kReplaced);
  EXPECT_EQ(Read(program_), "new program TORNEL-BUILD:1124;");
  EXPECT_EQ(Read(program_.string() + ".prev"), "old program TORNEL-BUILD:1123;");
  EXPECT_FALSE(fs::exists(program_.string() + ".new"));
  EXPECT_NE(log_.find("Downloaded for update tarvo build 1124"), std::string::npos) << log_;
  // A second update keeps only the version before it.
  Store("tarvo", 1125, "newest program");
  // The newest body holds no marker, so build 1125 is known from its row. The .prev file now holds
  // 1124 and the 1123 copy is gone.
  EXPECT_EQ(Check(1124), TUpdateResult::kReplaced);
  EXPECT_EQ(Read(program_.string() + ".prev"), "new program TORNEL-BUILD:1124;");
}

TEST_F(SelfUpdateTest, AFailedWriteLeavesTheInstalledProgram) {
  Write(program_, "old program");
  Store("tarvo", 2, "new program");
  // The new bytes cannot be written beside the program.
  fs::create_directory(program_.string() + ".new");
  // A directory occupies the .new name, so writing fails before the installed program is moved: it
  // stays in place and no .prev appears.
  EXPECT_EQ(Check(1), TUpdateResult::kFailed);
  EXPECT_EQ(Read(program_), "old program");
  EXPECT_FALSE(fs::exists(program_.string() + ".prev"));
  EXPECT_NE(log_.find("Error updating tarvo to build 2"), std::string::npos) << log_;
}

TEST_F(SelfUpdateTest, DependenciesAreWrittenWhenMissingOrOlder) {
  Write(program_, "program");
  const int program = Store("tarvo", 1, "program");
  const int library = Store("libkasa.so", 3, "library TORNEL-BUILD:3;");
  // Stored without a build, so the comparison by number does not apply to it.
  const int data = Store("kursy.dat", -1, "data");
  Depends(program, library);
  Depends(program, data);
  // Missing files are always written.
  EXPECT_EQ(Check(1), TUpdateResult::kCurrent);
  EXPECT_EQ(Read(folder_.path() / "libkasa.so"), "library TORNEL-BUILD:3;");
  EXPECT_EQ(Read(folder_.path() / "kursy.dat"), "data");
  // An older library is replaced; a file without a build is compared by time, and the one on disk is newer.
  Write(folder_.path() / "libkasa.so", "library TORNEL-BUILD:2;");
  Write(folder_.path() / "kursy.dat", "edited here");
  // The result speaks of the program itself: it is kCurrent although a library was replaced.
  EXPECT_EQ(Check(1), TUpdateResult::kCurrent);
  EXPECT_EQ(Read(folder_.path() / "libkasa.so"), "library TORNEL-BUILD:3;");
  EXPECT_EQ(Read(folder_.path() / "libkasa.so.prev"), "library TORNEL-BUILD:2;");
  EXPECT_EQ(Read(folder_.path() / "kursy.dat"), "edited here");
}

}  // namespace
}  // namespace common
