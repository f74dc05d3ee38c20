/*
 * Resolves a fixture's folder under TORNEL_TEST_RUN_DIR, or under the compiled-in
 * TORNEL_BINARY_DIR when that variable is unset or empty.
 */
#include "test_run.h"

#include <cstdlib>
#include <string>

namespace testsupport {

std::filesystem::path FixtureFolder(std::string_view fixture) {
  const char* run = std::getenv("TORNEL_TEST_RUN_DIR");
  const std::filesystem::path base = run != nullptr && *run != '\0' ? run : TORNEL_BINARY_DIR;
  return base / std::string(fixture);
}

}  // namespace testsupport
