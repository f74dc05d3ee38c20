/*
 * Prints the formatted SQL of the file named by SCRATCH_SQL, handing the formatter the value of
 * SCRATCH_INI or an empty string; it checks nothing and is skipped without SCRATCH_SQL.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "format_fixture.h"

namespace qvs {
namespace {

TEST(Scratch, Print) {
  const char* path = std::getenv("SCRATCH_SQL");
  if (path == nullptr) {
    GTEST_SKIP();
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const char* ini = std::getenv("SCRATCH_INI");
  std::printf("%s\n----\n", testing::Format(buffer.str(), ini ? ini : "").c_str());
}

}  // namespace
}  // namespace qvs
