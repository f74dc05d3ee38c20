#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "shop_database.h"
#include "test_run.h"

namespace {

std::string Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Building the shop takes scripts/shopdb many seconds: a test's copy must come from the template the
// fixture built, not from a build of its own.
TEST(DemoShop, CopiesComeFromTheFixturesTemplate) {
  const std::filesystem::path fixture_template = testsupport::FixtureFolder("shopdb") / "shop.fdb";
  ASSERT_TRUE(std::filesystem::exists(fixture_template));
  const testsupport::ShopDatabase shop;
  EXPECT_TRUE(Bytes(shop.path()) == Bytes(fixture_template));
}

}  // namespace
