/*
 * Checks when a name has to be written in quotes. The answer depends on its characters, on the
 * server version, because the set of reserved words changes from one version to the next, and on
 * the SQL dialect.
 */
#include <gtest/gtest.h>

#include "dbcomparer/options/reserved_words.h"

namespace dbc {
namespace {

using enum TIBSQLServerVersionType;

TEST(Quoting, NeedsQuotesByVersion) {
  // Words are tested on both sides of the version where their answer changes. It is not always
  // from free to reserved: TYPE needs quotes on 2.0 but not on 2.1, and PAGE differs between
  // servers.
  const struct {
    const char* name;
    TIBSQLServerVersionType version;
    bool quoted;
  } cases[] = {
      {"ORDER_ITEMS", st_Firebird_25, false},
      {"Items", st_Firebird_25, true},  // lower case letters
      {"1ST", st_Firebird_25, true},    // leading digit
      {"A B", st_Firebird_30, true},
      {"TYPE", st_Firebird_21, false},  // in the list, but an identifier there
      {"TYPE", st_Firebird_20, true},
      {"START", st_Firebird_21, true},  // extra list only
      {"START", st_Firebird_20, false},
      {"BOOLEAN", st_Firebird_25, false},
      {"BOOLEAN", st_Firebird_30, true},
      {"ROLE", st_Firebird_21, false},
      {"ROLE", st_Firebird_25, true},
      {"ORDER", st_InterBase_4x, true},
      {"TIME", st_InterBase_4x, false},
      {"TIME", st_InterBase_75, true},  // every listed word is reserved there
      {"PAGE", st_InterBase_4x, true},
      {"PAGE", st_Yaffil_1x, false},
      {"RDB$X_1", st_Firebird_30, false},
      {"", st_Firebird_30, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NeedsQuotes(c.name, c.version), c.quoted)
        << c.name << " version " << static_cast<int>(c.version);
  }
}

TEST(Quoting, FormatIdentifierQuotesOnlyInDialect3) {
  EXPECT_EQ(FormatIdentifier("ORDER", 3, st_Firebird_30), "\"ORDER\"");
  // Dialect 1 has no quoted identifiers, so even a reserved word is written bare.
  EXPECT_EQ(FormatIdentifier("ORDER", 1, st_Firebird_30), "ORDER");
  // A quote inside the name is doubled, so a"b becomes "a""b".
  EXPECT_EQ(FormatIdentifier("a\"b", 3, st_Firebird_30), "\"a\"\"b\"");
  EXPECT_EQ(FormatIdentifier("GOODS", 3, st_Firebird_30), "GOODS");
}

TEST(Quoting, ReservedWordKindsAndSynonyms) {
  EXPECT_EQ(IsReservedWord("select", st_Firebird_30), FirebirdWordKind("SELECT"));
  EXPECT_EQ(FirebirdWordKind("INT"), FirebirdWordKind("INTEGER"));
  EXPECT_EQ(FirebirdWordKind("ACTION"), 30);
  // ACTION has a word kind of its own, yet this version treats it as a plain identifier: having a
  // kind does not make a word reserved.
  EXPECT_EQ(IsReservedWord("ACTION", st_Firebird_30), kIdentKind);
  EXPECT_EQ(IsReservedWord("DOMAIN", st_Firebird_30), kIdentKind);  // never in the list
}

}  // namespace
}  // namespace dbc
