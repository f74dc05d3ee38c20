/*
 * Checks the option objects and the script lines they produce for character set, connection and
 * server information, together with the version tests and the message list. Options are set step
 * by step and the statement is asked for again after each step, so the order of lines within a
 * test matters. Tests share no state.
 */
#include <gtest/gtest.h>

#include "dbcomparer/engine/messages.h"
#include "dbcomparer/options/compare_options.h"

namespace dbc {
namespace {

// Assign is selective. UseRECONNECT and AlterViews are set to the opposite of the receiver's
// values and must not arrive, while the charset comparison, the description mode and the character
// set must.
TEST(CompareOptions, AssignKeepsTheReceiversConnectionSwitches) {
  TIBComparerOptions source;
  source.IBCompareOptions.UseRECONNECT = false;
  source.IBCompareOptions.AlterViews = true;
  source.IBCompareOptions.FldCharsetCompare = true;
  source.IBCompareOptions.UpdateDescriptionMode = TUpdateDescriptionType::udComment;
  source.SetDBCharSet("win1251");
  TIBSQLExecOptions target;
  target.Assign(source);
  EXPECT_TRUE(target.IBCompareOptions.UseRECONNECT);
  EXPECT_FALSE(target.IBCompareOptions.AlterViews);
  EXPECT_TRUE(target.IBCompareOptions.FldCharsetCompare);
  EXPECT_EQ(target.IBCompareOptions.UpdateDescriptionMode, TUpdateDescriptionType::udComment);
  EXPECT_EQ(target.DBCharSet(), "WIN1251");
  EXPECT_EQ(target.CharsetID(), 52);
}

TEST(CompareOptions, CharsetNameIsUpperCasedAndAnUnknownOneKeepsTheId) {
  TIBServerOptions options;
  options.SetDBCharSet("utf8");
  EXPECT_EQ(options.DBCharSet(), "UTF8");
  EXPECT_EQ(options.CharsetID(), 4);
  // An unknown name is stored in upper case, but the id stays at 4, left over from UTF8. Name and
  // id can therefore disagree.
  options.SetDBCharSet("klingon");
  EXPECT_EQ(options.DBCharSet(), "KLINGON");
  EXPECT_EQ(options.CharsetID(), 4);
  options.SetDBCharSet("NONE");
  EXPECT_EQ(options.GetSetNamesStatement(), "");
  // The text charset is used only while the database charset is NONE; once WIN1251 is set below,
  // it no longer counts.
  options.TextCharset = "utf8";
  EXPECT_EQ(options.GetSetNamesStatement(), "SET NAMES UTF8") << "texts go back as they were read";
  options.SetDBCharSet("WIN1251");
  EXPECT_EQ(options.GetSetNamesStatement(), "SET NAMES WIN1251");
}

TEST(CompareOptions, ConnectStatementQuotesAndLeavesThePasswordOut) {
  TIBServerOptions options;
  TConnectionOptions connection;
  // Without a database name there is nothing to connect to, and the statement is empty.
  EXPECT_EQ(options.GetConnectStatement(connection), "");
  connection.DatabaseName = "/data/o'neil.fdb";
  EXPECT_EQ(options.GetConnectStatement(connection), "CONNECT '/data/o''neil.fdb'");
  connection.UserName = "SYSDBA";
  // Set only to prove that it does not show up in the statement below.
  connection.Password = "secret";
  connection.RoleName = "CLERK";
  EXPECT_EQ(options.GetConnectStatement(connection),
            "CONNECT '/data/o''neil.fdb' USER 'SYSDBA' ROLE 'CLERK'");
}

TEST(CompareOptions, ServerInfoComment) {
  TIBServerOptions options;
  EXPECT_EQ(options.GetServerInfoComment(), "");
  options.DatabaseOptions.ServerVersion = "LI-V3.0";
  options.DatabaseOptions.ODSMajorVersion = 12;
  options.DatabaseOptions.DBSQLDialect = 3;
  options.DatabaseOptions.PageSize = 8192;
  // The size in the comment is derived: 2048 pages of 8192 bytes make 16777216 bytes, or 16384 Kb.
  options.DatabaseOptions.CachePages = 2048;
  options.DatabaseOptions.ForcedWrites = true;
  EXPECT_EQ(
      options.GetServerInfoComment(),
      "/* Server version: LI-V3.0 \r\n   SQLDialect: 3. ODS: 12.0. Forced writes: On. Sweep interval: 0.\r\n"
      "   Page size: 8192. Cache pages: 2048 (16384 Kb). Read-only: False. */");
}

// The cases sit on both sides of the limits. The "Up" tests include the version they name, while
// IsAfterInterBase6 excludes 6.x itself.
TEST(CompareOptions, VersionTests) {
  using enum TIBSQLServerVersionType;
  EXPECT_FALSE(IsFirebird2Up(st_InterBase_75));
  EXPECT_TRUE(IsFirebird2Up(st_Firebird_20));
  EXPECT_TRUE(IsFirebird25Up(st_Firebird_40));
  EXPECT_FALSE(IsFirebird3Up(st_Firebird_25));
  EXPECT_TRUE(IsAfterInterBase6(st_FireBird_1x));
  EXPECT_FALSE(IsAfterInterBase6(st_InterBase_6x));
}

TEST(MsgManager, WarningsAreNotErrorsAndCopiesAppend) {
  TMsgManager first;
  first.AddObjectMessage("careful", kMsgWarning, nullptr);
  EXPECT_FALSE(first.HasErrors());
  TMsgManager second;
  second.AddFileMessage("bad token", "a.sql", 4, 10, kMsgError);
  // Appending twice must give two copies, not one: 1 + 1 + 1 = 3 messages. The null source that
  // follows adds nothing.
  first.AddMessagesFrom(&second);
  first.AddMessagesFrom(&second);
  first.AddMessagesFrom(nullptr);
  ASSERT_EQ(first.Messages().size(), 3u);
  EXPECT_TRUE(first.HasErrors());
  EXPECT_EQ(first.Messages()[2].FileName, "a.sql");
  EXPECT_EQ(second.Messages().size(), 1u);
  // Source and receiver are the same list here. The copy must stop at the 3 messages present at
  // the start, giving 6, and must survive the list growing under it.
  first.AddMessagesFrom(&first);
  EXPECT_EQ(first.Messages().size(), 6u);
}

}  // namespace
}  // namespace dbc
