/*
 * Runs CheckForUpdates and FileBuildNumber against real files in a scratch folder and rows of
 * s_binaries in a scratch shop database. Two key pairs are made once for the suite with the
 * signing tool: one plays the release, the other a stranger. A test puts bytes at program_, stores
 * signed or forged rows, calls Check with the build said to be running, and then looks at the
 * result, the files in the folder and the text gathered in log_. Store and Depends each commit
 * their own transaction, so the read transaction opened by the next Check sees their rows.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/process/child_process.h"
#include "common/core/program/binary_signature.h"
#include "common/core/program/self_update.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "shop_database.h"

namespace common {
namespace {

namespace fs = std::filesystem;

// The release's signing tool, run as a release build runs it; its first line of output.
std::string SignTool(const std::vector<std::string>& arguments) {
  // The script is handed to bash as an argument, so it needs no execute permission of its own.
  std::vector<std::string> argv{"bash", TORNEL_SIGN_TOOL};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  int error = 0;
  base::ChildProcess::Options options;
  options.output = base::ChildOutput::kCapture;
  const auto tool = base::ChildProcess::Start(argv, options, error);
  if (!tool) {
    throw std::runtime_error("sign-binary did not start");
  }
  // The output is read before Wait: a tool that filled a pipe nobody reads would block, and Wait
  // would then not return. The text is also needed for the error message below.
  std::string output;
  tool->ReadOutput([&output](std::string_view text) { output += text; });
  if (tool->Wait() != 0) {
    throw std::runtime_error("sign-binary failed: " + output);
  }
  // For "abc\nnote" this gives "abc"; without a newline find returns npos and the whole output is
  // taken.
  return output.substr(0, output.find('\n'));
}

// The stream is a temporary that closes at the end of the statement, so the bytes can be read back
// right after the call. An existing file is truncated, and binary mode keeps line ends as given.
void Write(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// A missing file reads as an empty string, so comparing the result with expected bytes that are
// not empty also proves that the file exists.
std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// When the tests' files without a build were stored: before any file a test writes.
const std::string kStoredChange = "2000-01-01 10:00:00";

// A signing key of the test's own: its private key file and its public key.
struct SigningKey {
  explicit SigningKey(fs::path key_file)
      : file(std::move(key_file)), public_key(SignTool({"keygen", file.string()})) {}
  // `build` below 0 signs a file without a build, stored as changed at `change`.
  std::string Sign(const std::string& name, int build, const std::string& body,
                   const std::string& change = kStoredChange) const {
    // The tool takes the body by path. The same ".body" file beside the key is overwritten by
    // every call, so a signature must be finished before the next one starts.
    const fs::path body_file = file.string() + ".body";
    Write(body_file, body);
    // For Sign("kursy.dat", -1, "data") the arguments after the name are "-", the path of the body
    // and then the time of change.
    std::vector<std::string> arguments{"sign", file.string(), name, build < 0 ? "-" : std::to_string(build),
                                       body_file.string()};
    if (build < 0) {
      arguments.push_back(change);
    }
    return SignTool(arguments);
  }
  // Must stay declared before public_key: members are initialised in the order of declaration, and
  // keygen is called with file.string().
  fs::path file;
  std::string public_key;
};

// Each test gets a new database, folder and log, while the keys belong to the suite, so keygen
// runs twice in all and not for every test. db_ is initialised from shop_ and program_ from
// folder_, so each must stay declared after its source; destruction in reverse order then ends the
// attachment before the database object goes.
class SelfUpdateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The directory comes first because both key files are created inside it; the teardown deletes
    // in the opposite order.
    keys_ = new testsupport::TempDir;
    release_ = new SigningKey(keys_->path() / "release.pem");
    other_ = new SigningKey(keys_->path() / "other.pem");
  }
  static void TearDownTestSuite() {
    delete other_;
    delete release_;
    delete keys_;
  }

  // A stored file; `build` below 0 stores none.
  int Store(const std::string& name, int build, const std::string& body, const std::string& signature,
            const std::string& change = kStoredChange) {
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    fb::Statement insert(
        write,
        "insert into s_binaries (binary_name, binary_change, binary_build, binary_body, "
        "binary_signature) values (:NAME, cast(:CHANGE as timestamp), :BUILD, :BODY, :SIGNATURE) "
        "returning id");
    insert.SetParam("NAME", name);
    insert.SetParam("CHANGE", change);
    // A negative build and an empty signature are stored as null, the forms of a file without a
    // build and of an unsigned file. The signature is not checked here, which is what lets a test
    // store a forged row.
    insert.SetParam("BUILD", build < 0 ? fb::Value() : fb::Value(build));
    insert.SetParam("BODY", fb::Bytes{body});
    insert.SetParam("SIGNATURE", signature.empty() ? fb::Value() : fb::Value(signature));
    insert.Execute();
    // The id is read before the commit, while the statement's transaction is still active. Depends
    // links files by these ids.
    const int id = static_cast<int>(insert.Get(0).AsInt64());
    write.Commit();
    return id;
  }
  // Stored as the release stores it.
  int StoreSigned(const std::string& name, int build, const std::string& body) {
    // Sign and Store both fall back on kStoredChange. The two times must agree for a file without
    // a build, because its time is part of what is signed.
    return Store(name, build, body, release_->Sign(name, build, body));
  }
  void Depends(int program, int file) {
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    write.ExecuteImmediate("insert into c_binaries (binary_id, depends_id) values (" +
                           std::to_string(program) + ", " + std::to_string(file) + ")");
    write.Commit();
  }
  // running_build is what the program claims to be; it is not read from program_. Each call opens
  // a new transaction, and log_ grows from call to call until a test clears it. The default key is
  // evaluated at the call, when release_ is already set.
  TUpdateResult Check(int running_build, const std::string& key = release_->public_key) {
    fb::Transaction read(db_, fb::TransactionParams::ReadCommitted());
    return CheckForUpdates(read, program_, running_build, key,
                           [this](const std::string& text) { log_ += text + "\n"; });
  }

  // Pointers filled in SetUpTestSuite, so that no tool is started and no directory made during
  // static initialisation.
  static testsupport::TempDir* keys_;
  static SigningKey* release_;
  static SigningKey* other_;
  testsupport::ShopDatabase shop_;
  fb::Attachment db_ = shop_.Attach();
  testsupport::TempDir folder_;
  fs::path program_ = folder_.path() / "tarvo";
  std::string log_;
};

testsupport::TempDir* SelfUpdateTest::keys_ = nullptr;
SigningKey* SelfUpdateTest::release_ = nullptr;
SigningKey* SelfUpdateTest::other_ = nullptr;

TEST(BuildNumberTest, IsReadFromTheFilesMarker) {
  testsupport::TempDir folder;
  struct Case {
    const char* bytes;
    std::optional<int> build;
  };
  // A build needs digits closed by a semicolon: the empty first marker is passed over for the 7
  // after it, and "TORNEL-BUILD:12" without a semicolon gives none. The first literal is split
  // after \x7f because a hex escape takes every hex digit that follows, and E is one.
  for (const Case& c : {Case{"\x7f"
                             "ELF..TORNEL-BUILD:1124;..",
                             1124},
                        Case{"TORNEL-BUILD:;TORNEL-BUILD:7;", 7}, Case{"TORNEL-BUILD:12", std::nullopt},
                        Case{"no marker", std::nullopt}}) {
    const fs::path file = folder.path() / "program";
    std::ofstream(file, std::ios::binary) << c.bytes;
    EXPECT_EQ(FileBuildNumber(file), c.build) << c.bytes;
  }
  // A file that does not exist is answered like one without a marker, not with an exception.
  EXPECT_EQ(FileBuildNumber(folder.path() / "missing"), std::nullopt);
}

TEST_F(SelfUpdateTest, ANewerSignedBuildReplacesTheProgramAndKeepsThePreviousOne) {
  Write(program_, "old program TORNEL-BUILD:1123;");
  StoreSigned("tarvo", 1124, "new program TORNEL-BUILD:1124;");
  // The stored build is 1124, so a program running 1124 or 1125 has nothing to fetch. The file
  // stays as it is although its own marker says 1123: the number passed in decides.
  for (const int running : {1124, 1125}) {
    EXPECT_EQ(Check(running), TUpdateResult::kCurrent) << running;
    EXPECT_EQ(Read(program_), "old program TORNEL-BUILD:1123;");
  }
  // 1123 is below 1124, so the new bytes take the program's place, the old ones stay under ".prev"
  // and the intermediate ".new" file is gone at the end.
  EXPECT_EQ(Check(1123), TUpdateResult::kReplaced) << log_;
  EXPECT_EQ(Read(program_), "new program TORNEL-BUILD:1124;");
  EXPECT_EQ(Read(program_.string() + ".prev"), "old program TORNEL-BUILD:1123;");
  EXPECT_FALSE(fs::exists(program_.string() + ".new"));
  EXPECT_NE(log_.find("Downloaded for update tarvo build 1124"), std::string::npos) << log_;
  // A second update keeps only the version before it.
  StoreSigned("tarvo", 1125, "newest program TORNEL-BUILD:1125;");
  // Rows for 1124 and 1125 are both stored now and the higher one is installed. The ".prev" file
  // passes from 1123 to 1124.
  EXPECT_EQ(Check(1124), TUpdateResult::kReplaced) << log_;
  EXPECT_EQ(Read(program_.string() + ".prev"), "new program TORNEL-BUILD:1124;");
}

TEST_F(SelfUpdateTest, AFileWithoutTheReleasesSignatureIsNeverInstalled) {
  // What a workstation's own login could store: a script as a newer Tarvo.
  const std::string script = "#!/bin/sh\nrm -rf ~ # TORNEL-BUILD:9;\n";
  // For the row signed as another build: the body's marker and the signature agree on 8, while the
  // row itself claims 9.
  const std::string build_8 = "#!/bin/sh\nrm -rf ~ # TORNEL-BUILD:8;\n";
  const std::string mismatch = "the file's signature does not match it";
  struct Case {
    const char* what;
    std::string body;
    std::string signature;
    std::string key;
    std::string reason;
  };
  // The refusals cover each thing a signature binds: one added space changes the body, 8 against 9
  // changes the build, "vesk" changes the name, and other_ changes the signer.
  const Case cases[] = {
      {"no signature", script, "", release_->public_key, "the file is not signed"},
      {"not Base64", script, "%%%", release_->public_key, mismatch},
      {"signed by someone else", script, other_->Sign("tarvo", 9, script), release_->public_key, mismatch},
      {"another file's signature", script, release_->Sign("tarvo", 9, script + " "), release_->public_key,
       mismatch},
      {"signed as another build", build_8, release_->Sign("tarvo", 8, build_8), release_->public_key,
       mismatch},
      {"signed under another name", script, release_->Sign("vesk", 9, script), release_->public_key,
       mismatch},
      {"no key built in", script, release_->Sign("tarvo", 9, script), "",
       "this program has no key to check program files with"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // Removes the row of the case before, so that exactly one row is on offer for the program.
      fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
      write.ExecuteImmediate("delete from s_binaries");
      write.Commit();
    }
    Write(program_, "installed program");
    // Without this a reason logged by an earlier case could satisfy the search at the end of this
    // one.
    log_.clear();
    Store("tarvo", 9, c.body, c.signature);
    // Running build 1 is below 9, so the row does count as an update and the refusal comes from
    // the check of the file. It comes before anything on disk is touched: neither ".prev" nor
    // ".new" appears.
    EXPECT_EQ(Check(1, c.key), TUpdateResult::kFailed);
    EXPECT_EQ(Read(program_), "installed program");
    EXPECT_FALSE(fs::exists(program_.string() + ".prev"));
    EXPECT_FALSE(fs::exists(program_.string() + ".new"));
    EXPECT_NE(log_.find("Error updating tarvo to build 9 " + c.reason), std::string::npos) << log_;
  }
}

TEST_F(SelfUpdateTest, AFailedWriteLeavesTheInstalledProgram) {
  Write(program_, "old program");
  StoreSigned("tarvo", 2, "new program TORNEL-BUILD:2;");
  // The new bytes cannot be written beside the program.
  fs::create_directory(program_.string() + ".new");
  EXPECT_EQ(Check(1), TUpdateResult::kFailed);
  EXPECT_EQ(Read(program_), "old program");
  // No ".prev" means that the step that failed comes before the installed file is moved aside.
  EXPECT_FALSE(fs::exists(program_.string() + ".prev"));
  EXPECT_NE(log_.find("Error updating tarvo to build 2"), std::string::npos) << log_;
}

TEST_F(SelfUpdateTest, SignedDependenciesAreWrittenWhenMissingOrOlder) {
  Write(program_, "program");
  // The row's build equals the running build passed below, so the program itself stays current
  // throughout and only its dependencies change.
  const int program = StoreSigned("tarvo", 1, "program TORNEL-BUILD:1;");
  const int library = StoreSigned("libkasa.so", 3, "library TORNEL-BUILD:3;");
  const int data = StoreSigned("kursy.dat", -1, "data");
  const int forged = Store("libfiscal.so", 5, "forged TORNEL-BUILD:5;",
                           other_->Sign("libfiscal.so", 5, "forged TORNEL-BUILD:5;"));
  for (const int file : {library, data, forged}) {
    Depends(program, file);
  }
  // Missing files are always written; the one signed by someone else never.
  EXPECT_EQ(Check(1), TUpdateResult::kCurrent);
  EXPECT_EQ(Read(folder_.path() / "libkasa.so"), "library TORNEL-BUILD:3;");
  EXPECT_EQ(Read(folder_.path() / "kursy.dat"), "data");
  // A refused dependency is skipped and logged; the other two are still written and the result
  // stays kCurrent.
  EXPECT_FALSE(fs::exists(folder_.path() / "libfiscal.so"));
  EXPECT_NE(log_.find("Error updating " + (folder_.path() / "libfiscal.so").string() +
                      " because of reason: the file's signature does not match it"),
            std::string::npos)
      << log_;
  // An older library is replaced; a file without a build is compared by time, and the one on disk is newer.
  Write(folder_.path() / "libkasa.so", "library TORNEL-BUILD:2;");
  Write(folder_.path() / "kursy.dat", "edited here");
  // Build 2 on disk is below 3, so the library is replaced and kept as ".prev". kursy.dat was
  // written a moment ago, later than its stored time in 2000, so the edit stays.
  EXPECT_EQ(Check(1), TUpdateResult::kCurrent);
  EXPECT_EQ(Read(folder_.path() / "libkasa.so"), "library TORNEL-BUILD:3;");
  EXPECT_EQ(Read(folder_.path() / "libkasa.so.prev"), "library TORNEL-BUILD:2;");
  EXPECT_EQ(Read(folder_.path() / "kursy.dat"), "edited here");

  // The time of change is signed: an older version stored as changed later is no update.
  const std::string later = "2099-01-01 10:00:00";
  // The signature covers the time in 2000 while the row claims 2099. The row therefore looks newer
  // than the file on disk, but its signature does not match.
  Depends(program, Store("kursy.dat", -1, "old data", release_->Sign("kursy.dat", -1, "old data"), later));
  EXPECT_EQ(Check(1), TUpdateResult::kCurrent);
  EXPECT_EQ(Read(folder_.path() / "kursy.dat"), "edited here");
  EXPECT_NE(log_.find("the file's signature does not match it"), std::string::npos) << log_;
  // Name, body and time now agree with the signature, and 2099 is later than the time on disk, so
  // the file is replaced.
  Depends(program,
          Store("kursy.dat", -1, "new data", release_->Sign("kursy.dat", -1, "new data", later), later));
  EXPECT_EQ(Check(1), TUpdateResult::kCurrent);
  EXPECT_EQ(Read(folder_.path() / "kursy.dat"), "new data");
}

}  // namespace
}  // namespace common
