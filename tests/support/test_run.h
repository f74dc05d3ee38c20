#pragma once

#include <filesystem>
#include <string_view>

namespace testsupport {

// The folder where the fixture of that name ("fbserver", "shopdb", "kelvarnsim") keeps its files. Every
// ctest run has a folder of its own (TORNEL_TEST_RUN_DIR, set by ctest as it loads the tests), so that
// two runs over one build tree never share a server or a file; a test program started by hand uses
// the build tree's folder of that name.
std::filesystem::path FixtureFolder(std::string_view fixture);

}  // namespace testsupport
