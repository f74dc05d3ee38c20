/*
 * Checks the tables that turn words into token codes, for server codes 0 to 16 and for dialects 1
 * and 3, and the smaller context list whose words come and go while tokens are read. The main list
 * is filled once for a server and dialect and then queried. The context list works differently:
 * token codes are fed to it in source order, and each call changes what the calls before it left
 * behind, so the order of the lines in those tests matters.
 */
#include "scriptrunner/block/syntax/keywords.h"

#include <gtest/gtest.h>

namespace {

using qvs::ContextKeywords;
using qvs::KeywordList;

// The list starts empty, so counts and codes come from FillKeywordList alone. A test that needs
// words present beforehand calls that function directly.
KeywordList Filled(qvs::ServerCode server_code, int dialect) {
  KeywordList list;
  qvs::FillKeywordList(server_code, dialect, list);
  return list;
}

TEST(KeywordTables, CountPerServerCodeAndDialect) {
  // Dialect 1 drops TIME only, and only where the server has it.
  const std::size_t dialect3[] = {190, 117, 135, 139, 135, 150, 160, 146, 150,
                                  161, 151, 151, 172, 181, 151, 199, 211};
  // The array is indexed by server code and needs an entry for each of the 17 codes visited here.
  // Code 0 expects 190 words in dialect 3 and 189 in dialect 1; code 1 expects 117 in both.
  for (int code = 0; code <= 16; ++code) {
    const auto server = static_cast<qvs::ServerCode>(code);
    EXPECT_EQ(Filled(server, 3).Count(), dialect3[code]) << "server code " << code;
    EXPECT_EQ(Filled(server, 1).Count(), dialect3[code] - (code == 1 ? 0 : 1)) << "server code " << code;
  }
}

TEST(KeywordTables, WordsFollowServerAndDialect) {
  const KeywordList ib5 = Filled(qvs::ServerCode::kIB5X, 3);
  for (const char* word : {"TIMESTAMP", "TIME", "SUBSTRING", "FIRST"}) {
    EXPECT_FALSE(ib5.Contains(word)) << word;
  }
  const KeywordList fb20_d1 = Filled(qvs::ServerCode::kFB20, 1);
  EXPECT_FALSE(fb20_d1.Contains("TIME"));
  // Dropping TIME must leave TIMESTAMP in place. The lower-case lookup also shows that Find
  // ignores case.
  EXPECT_EQ(fb20_d1.Find("timestamp"), 381);
  // FIRST is removed again for the newest servers; it is a context keyword there.
  EXPECT_TRUE(Filled(qvs::ServerCode::kFB25, 3).Contains("FIRST"));
  EXPECT_FALSE(Filled(qvs::ServerCode::kFB40, 3).Contains("FIRST"));
  const KeywordList fb40 = Filled(qvs::ServerCode::kFB40, 3);
  // The short and long spellings share one code, so a reader of token codes cannot tell ASC from
  // ASCENDING.
  EXPECT_EQ(fb40.Find("asc"), fb40.Find("ASCENDING"));
  EXPECT_EQ(fb40.Find("DESC"), 281);
  EXPECT_EQ(fb40.Find("Desc"), fb40.Find("DESCENDING"));
  EXPECT_EQ(fb40.Find("INT128"), 579);
  EXPECT_EQ(Filled(qvs::ServerCode::kYA10, 3).Find("__MONEY"), 433);
}

TEST(KeywordTables, CallersTypeWordIsRemovedForNewerServers) {
  for (int code = 0; code <= 16; ++code) {
    KeywordList list;
    list.Add("TYPE", 999);
    qvs::FillKeywordList(static_cast<qvs::ServerCode>(code), 3, list);
    // For these five codes the fill takes out a word that the caller had put in, so a list filled
    // in advance is not simply added to.
    const bool removed = code == 0 || code == 12 || code == 13 || code == 15 || code == 16;
    EXPECT_EQ(list.Contains("TYPE"), !removed) << "server code " << code;
  }
}

TEST(KeywordTables, FirstCodeOfAWordStays) {
  KeywordList list;
  qvs::FillKeywordList(qvs::ServerCode::kFB30, 3, list);
  // The order of the two fills decides the codes: a word that is already listed keeps its first
  // code when it is added again.
  qvs::AddBlockKeywords(list);
  EXPECT_EQ(list.Find("CLOSE"), 453);
  EXPECT_EQ(list.Find("QVSBLOCK"), 452);
  EXPECT_EQ(list.Find("KEY"), 484);
  KeywordList block_only;
  qvs::AddBlockKeywords(block_only);
  // Nothing can collide in an empty list, so this is the full number of block words.
  EXPECT_EQ(block_only.Count(), 28u);
}

TEST(KeywordTables, WindowFunctionsAndDateParts) {
  EXPECT_TRUE(qvs::IsWindowFunctionName("row_number"));
  EXPECT_TRUE(qvs::IsWindowFunctionName("VAR_SAMP"));
  EXPECT_FALSE(qvs::IsWindowFunctionName("SUM"));
  EXPECT_TRUE(qvs::IsDatePartName("Weekday"));
  EXPECT_FALSE(qvs::IsDatePartName("QUARTER"));
}

TEST(ContextKeywords, FirstIsAKeywordOnlyBetweenSelectAndFrom) {
  ContextKeywords context;
  // SELECT brings in FIRST and words such as NTH_VALUE. Reading FIRST takes FIRST away again, and
  // FROM ends what SELECT began.
  context.AdjustContextKeywords(338, qvs::ServerCode::kFB40, false);  // SELECT
  EXPECT_EQ(context.Find("first"), 402);
  EXPECT_EQ(context.Find("NTH_VALUE"), 511);
  context.AdjustContextKeywords(402, qvs::ServerCode::kFB40, false);  // FIRST
  EXPECT_FALSE(context.Find("FIRST"));
  // A second SELECT has to put FIRST back, or the check after FROM would pass without FROM doing
  // anything.
  context.AdjustContextKeywords(338, qvs::ServerCode::kFB40, false);
  context.AdjustContextKeywords(292, qvs::ServerCode::kFB40, false);  // FROM
  EXPECT_FALSE(context.Find("FIRST"));
  EXPECT_FALSE(context.Find("NTH_VALUE"));
  // Older servers keep FIRST in the main list and get nothing here.
  context.AdjustContextKeywords(338, qvs::ServerCode::kFB25, false);
  // The count covers the whole list, so it also shows that the earlier FROM left nothing behind.
  EXPECT_EQ(context.List().Count(), 0u);
}

TEST(ContextKeywords, PackageBodyAndKeyRules) {
  ContextKeywords context;
  context.AdjustContextKeywords(273, qvs::ServerCode::kFB30, false);  // CREATE
  EXPECT_EQ(context.Find("PACKAGE"), 505);
  // Feeding PACKAGE its own code swaps it for BODY, so the two words are recognised one after the
  // other.
  context.AdjustContextKeywords(505, qvs::ServerCode::kFB30, false);
  EXPECT_FALSE(context.Find("PACKAGE"));
  EXPECT_EQ(context.Find("BODY"), 506);

  // KEY stays a keyword in blocks, where it is also a block word.
  EXPECT_EQ(context.AdjustCryptFunctionKeywords("rsa_sign", qvs::ServerCode::kFB40), 575);
  // The last argument is the block flag. With it set, reading KEY leaves the word in the list; the
  // same token with the flag clear removes it.
  context.AdjustContextKeywords(484, qvs::ServerCode::kFB40, true);
  EXPECT_EQ(context.Find("KEY"), 484);
  context.AdjustContextKeywords(484, qvs::ServerCode::kFB40, false);
  EXPECT_FALSE(context.Find("KEY"));
}

TEST(ContextKeywords, CryptCallsByServerCode) {
  // The paren field is the code that the opening parenthesis after the name gets, or 0 when the
  // name is no crypt call on that server.
  struct Case {
    const char* name;
    int server_code;
    int paren;
  };
  const Case cases[] = {
      {"ENCRYPT", 16, 571},    {"decrypt", 0, 571},   {"ENCRYPT", 15, 0},      {"HASH", 15, 572},
      {"hash", 0, 572},        {"HASH", 13, 0},       {"CRYPT_HASH", 16, 573}, {"RSA_ENCRYPT", 16, 574},
      {"RSA_VERIFY", 16, 576}, {"RSA_VERIFY", 15, 0}, {"UPPER", 16, 0},
  };
  // A new context for each case keeps words added by one call out of the next.
  for (const Case& c : cases) {
    ContextKeywords context;
    EXPECT_EQ(context.AdjustCryptFunctionKeywords(c.name, static_cast<qvs::ServerCode>(c.server_code)),
              c.paren)
        << c.name << " " << c.server_code;
  }
  // The meaning of an argument word depends on the call around it: SIGNATURE is 543 inside
  // RSA_VERIFY and 0 inside RSA_SIGN. The kNone server knows these words as kFB40 does, while
  // kFB30 does not.
  EXPECT_EQ(qvs::AdjustCryptArgumentKeywords("lparam", "RSA_DECRYPT", qvs::ServerCode::kFB40), 541);
  EXPECT_EQ(qvs::AdjustCryptArgumentKeywords("HASH", "RSA_SIGN", qvs::ServerCode::kNone), 542);
  EXPECT_EQ(qvs::AdjustCryptArgumentKeywords("SIGNATURE", "RSA_SIGN", qvs::ServerCode::kFB40), 0);
  EXPECT_EQ(qvs::AdjustCryptArgumentKeywords("SIGNATURE", "RSA_VERIFY", qvs::ServerCode::kFB40), 543);
  EXPECT_EQ(qvs::AdjustCryptArgumentKeywords("SALT_LENGTH", "RSA_VERIFY", qvs::ServerCode::kFB30), 0);
}

TEST(ContextKeywords, PrivilegeAndErrorWordsComeAndGo) {
  ContextKeywords context;
  context.AddPrivilegeKeywords(qvs::ServerCode::kFB30);
  EXPECT_EQ(context.List().Count(), 0u);
  context.AddPrivilegeKeywords(qvs::ServerCode::kFB40);
  context.AddErrorFunctionKeywords(qvs::ServerCode::kFB40);
  // The kFB30 call added nothing, so 29 is the sum of what the two kFB40 calls put in. The two
  // removals below must undo exactly that.
  EXPECT_EQ(context.List().Count(), 29u);
  EXPECT_EQ(context.Find("MESSAGE"), 569);
  context.RemovePrivilegeKeywords(qvs::ServerCode::kFB40);
  context.RemoveErrorFunctionKeywords(qvs::ServerCode::kFB40);
  EXPECT_EQ(context.List().Count(), 0u);
}

}  // namespace
