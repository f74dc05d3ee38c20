#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <set>
#include <string>
#include <tuple>

#include "fb/statement.h"
#include "fb/transaction.h"
#include "shop_database.h"

namespace {

// The demo rows carry fixed ids. A generator left below them hands a later row (one a program adds,
// or scripts/shopdb --goods) the key of a demo row, and that insert fails.
TEST(DemoShop, EveryTriggerGeneratorStartsPastTheDemoIds) {
  const testsupport::ShopDatabase shop;
  fb::Attachment db = shop.Attach("UTF8");
  fb::Transaction read(db, fb::TransactionParams::ReadCommitted());

  // (table, column, generator) for every "NEW.column = GEN_ID(generator, ...)" of a table trigger.
  std::set<std::tuple<std::string, std::string, std::string>> uses;
  const std::regex assignment(R"(NEW\s*\.\s*(\w+)\s*=\s*GEN_ID\s*\(\s*(\w+))", std::regex::icase);
  fb::Statement triggers(read,
                         "SELECT TRIM(RDB$RELATION_NAME), RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS "
                         "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$RELATION_NAME IS NOT NULL");
  triggers.Execute();
  while (triggers.Fetch()) {
    const std::string table = triggers.Get(0).AsString();
    const std::string source = triggers.Get(1).AsString();
    for (std::sregex_iterator it(source.begin(), source.end(), assignment), end; it != end; ++it) {
      uses.emplace(table, (*it)[1].str(), (*it)[2].str());
    }
  }
  ASSERT_TRUE(uses.contains({"R_TOVAR", "ID", "GEN_R_TOVAR_ID"}));

  for (const auto& [table, column, generator] : uses) {
    fb::Statement probe(
        read, "SELECT COALESCE(MAX(" + column + "), 0), GEN_ID(" + generator + ", 0) FROM " + table);
    probe.Execute();
    ASSERT_TRUE(probe.Fetch());
    const std::int64_t top = probe.Get(0).AsInt64();
    const std::int64_t next = probe.Get(1).AsInt64() + 1;
    EXPECT_GT(next, top) << generator << " hands out " << next << ", but " << table << "." << column
                         << " already holds " << top;
  }
}

}  // namespace
