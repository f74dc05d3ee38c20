#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "session_fixture.h"

namespace qvs {

// The table in which the program keeps object texts and the check rows of its commits.
constexpr const char* kHistoryTable =
    "CREATE TABLE QVS$VERSION_HISTORY (QVS$VH_ID BIGINT NOT NULL PRIMARY KEY, QVS$VH_OBJECT_TYPE SMALLINT,\n"
    "  QVS$VH_OBJECT_NAME VARCHAR(63), QVS$VH_BODY BLOB SUB_TYPE TEXT, QVS$VH_USER_NAME VARCHAR(63),\n"
    "  QVS$VH_MODIFY_DATE TIMESTAMP);\nCREATE SEQUENCE QVS$VERSION_HISTORY_ID_GEN;\n";

// Runs the built qvsscript on scripts written into the test's folder.
class ProgramTest : public SessionTest {
 protected:
  void Write(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
    std::ofstream(Path(name), std::ios::binary) << text;
  }

  // Runs the program with input from /dev/null; returns its exit code and keeps its output.
  int Program(const std::string& arguments) {
    return Shell("XDG_CONFIG_HOME='" + Path("config") + "' '" + QVSSCRIPT_PROGRAM + "' " + arguments,
                 output_);
  }

#ifdef QVSSCRIPT_COMMIT_BREAK
  // Runs the program so that it ends as if killed right after its commit number `commit`, before
  // the state file records it.
  int ProgramBrokenAfterCommit(int commit, const std::string& arguments) {
    return Shell("XDG_CONFIG_HOME='" + Path("config") + "' '" + QVSSCRIPT_COMMIT_BREAK + "' " +
                     std::to_string(commit) + " " + arguments,
                 output_);
  }
#endif

  // Runs a shell command with input from /dev/null; returns its exit code and its output.
  static int Shell(const std::string& command, std::string& output) {
    FILE* pipe = popen((command + " </dev/null 2>&1").c_str(), "r");
    output.clear();
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
      output.append(buffer, read);
    }
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  bool Shows(const std::string& text) const {
    return output_.find(text) != std::string::npos;
  }

  static std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  std::string output_;
};

}  // namespace qvs
