/*
 * Checks how the clinic's desk reads card codes and search text, then how it stores a client's
 * category and a check's kind of visit. The code checks need no database; the storage checks run
 * one desk over a demo shop and compare its answers with rows read separately by the file's path.
 */
#include <gtest/gtest.h>

#include "cashdesk/vet/vet_desk.h"
#include "fb/transaction.h"
#include "shop_database.h"
#include "temp_database.h"

namespace cashdesk {
namespace {

TEST(VetCodesTest, ClinicCardsCarryTheClientAndSearchesStartAtThreeCharacters) {
  struct Card {
    const char* code;
    std::optional<int> client;
  };
  // A code is read as a three-digit prefix, nine digits of client and a last digit left out: 222
  // 000000245 5 gives 245. Another prefix, twelve digits or a letter among them gives no client.
  const Card cards[] = {
      {"2220000002455", 245}, {"3330000000197", 19}, {"4441234567890", 123456789}, {"2000000024516", {}},
      {"222000000245", {}},   {"22200000A2455", {}}, {"2900453004505", {}},
  };
  for (const Card& card : cards) {
    EXPECT_EQ(VetCardClient(card.code), card.client) << card.code;
  }
  // Two Cyrillic letters are four bytes in UTF-8, so the limit of three counts characters, not
  // bytes.
  EXPECT_FALSE(VetSearchText("Ко"));
  EXPECT_EQ(VetSearchText("КоВ"), "ков");
  EXPECT_EQ(VetSearchText("o'n"), "o'n") << "quotes are values, not statement text";
}

// The clinic's lookups and the writes beside the datasets, on the demo shop.
TEST(VetDeskTest, CategoriesAndKindsOfVisitAreStoredForTheirClientAndCheck) {
  const testsupport::ShopDatabase shop;
  fb::Attachment db = shop.Attach();
  fb::Transaction write(db, fb::TransactionParams::WriteReadCommitted());
  TVetDesk desk(db, write);
  EXPECT_EQ(desk.ClientCategories().size(), 3U);
  EXPECT_EQ(desk.CheckTypes().front().second, "Первинний огляд");
  const TIdNames workers = desk.ClosingWorkers();
  EXPECT_NE(std::find(workers.begin(), workers.end(), std::pair<int, std::string>{24, "Ірина"}),
            workers.end());

  // The number 245 is both the client and the category here; the next call changes only the
  // category, to 246.
  EXPECT_EQ(desk.ClientCategory(245), 245);
  desk.SetClientCategory(245, 246);
  EXPECT_EQ(desk.ClientCategory(245), 246);
  // QueryRows gets the path and not this transaction, so the count of 1 shows a stored row that
  // replaced the old one.
  EXPECT_EQ(testsupport::QueryRows(shop.path(),
                                   "select count(*) from c_contragents_subtypes where contragent = 245"),
            std::vector<std::string>{"1"});
  desk.SetClientCategory(245, std::nullopt);
  EXPECT_FALSE(desk.ClientCategory(245));

  desk.SetCheckType(245, 1);
  // The second kind replaces the first for the same check, leaving only 4.
  desk.SetCheckType(245, 4);
  EXPECT_EQ(testsupport::QueryRows(shop.path(), "select type_id from cr_vet_checktypes where check_id = 245"),
            std::vector<std::string>{"4"});
}

}  // namespace
}  // namespace cashdesk
