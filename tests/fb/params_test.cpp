/*
 * Checks how connection and transaction settings are read from text: prefixes and letter case of
 * names are dropped, and unknown names or unfit values throw fb::Error.
 */
#include <gtest/gtest.h>

#include "fb/connection_params.h"
#include "fb/error.h"
#include "fb/transaction.h"

namespace {

// A line is split at its first equals sign, so the password is se=cret. The second user_name
// replaces SYSDBA but keeps the first place in Lines().
TEST(ConnectionParamsTest, LinesWithOrWithoutPrefixReadBackByName) {
  const auto params = fb::ConnectionParams::FromLines(
      "isc_dpb_user_name=SYSDBA\r\n"
      "  PASSWORD = se=cret \n"
      "\n"
      "lc_ctype=win1251\n"
      "ISC_DPB_NO_DB_TRIGGERS\n"
      "user_name=ALICE\n");
  EXPECT_EQ(params.UserName(), "ALICE");
  EXPECT_EQ(params.Get("isc_dpb_password"), "se=cret");
  EXPECT_EQ(params.Charset(), "WIN1251");
  // A name without a value is stored as 1.
  EXPECT_EQ(params.Get("no_db_triggers"), "1");
  // Dialect 3 is a default: no line sets it, and Lines() does not list it.
  EXPECT_EQ(params.SqlDialect(), 3);
  EXPECT_EQ(params.Lines(), (std::vector<std::string>{"user_name=ALICE", "password=se=cret",
                                                      "lc_ctype=win1251", "no_db_triggers=1"}));
  EXPECT_EQ(params.MaskedLines()[1], "password=***");
}

TEST(ConnectionParamsTest, RefusesUnknownNamesAndNonNumbers) {
  fb::ConnectionParams params;
  EXPECT_THROW(params.AddLine("isc_dpb_no_such_thing=1"), fb::Error);
  EXPECT_THROW(params.Set("sql_dialect", "three"), fb::Error);
  // A refused call leaves no partial entry behind.
  EXPECT_TRUE(params.Lines().empty());
}

TEST(TransactionParamsTest, WordsWithOrWithoutPrefix) {
  const auto params = fb::TransactionParams::Parse(
      "isc_tpb_read_committed, REC_VERSION\nnowait;lock_timeout=5 lock_write=goods");
  EXPECT_EQ(params.Words(), (std::vector<std::string>{"read_committed", "rec_version", "nowait",
                                                      "lock_timeout=5", "lock_write=goods"}));
  // In turn: an unknown word, a missing value, a value that is not a number, a value on a word
  // that takes none, and an empty value.
  for (const char* bad : {"read_uncommitted", "lock_timeout", "lock_timeout=x", "nowait=1", "lock_read="}) {
    EXPECT_THROW(fb::TransactionParams::Parse(bad), fb::Error) << bad;
  }
}

}  // namespace
