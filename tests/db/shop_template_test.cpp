#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "shop_database.h"

namespace {

std::string Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Building the shop takes scripts/shopdb many seconds: a test's copy must come from the template the
// fixture built, not from a build of its own.
TEST(DemoShop, CopiesComeFromTheFixturesTemplate) {
  const char* binary_dir = std::getenv("TORNEL_BINARY_DIR");
  ASSERT_NE(binary_dir, nullptr);
  const testsupport::ShopDatabase shop;
  EXPECT_TRUE(Bytes(shop.path()) == Bytes(std::filesystem::path(binary_dir) / "shopdb" / "shop.fdb"));
}

}  // namespace
