/*
 * Checks how a connection behaves over a real Firebird database. A connection works on an
 * attachment lent by the caller, reads facts about the database when it connects, and can replace
 * that attachment with one in another character set. Failures such as a missing database come back
 * through OnErrorMessage and a false result, which is why the tests look at both. Catalog queries
 * are made by the connection and run on whatever attachment is active at the time.
 */
#include <gtest/gtest.h>

#include "dbcomparer/engine/connection.h"
#include "fb_test.h"

namespace dbc {
namespace {

using Rows = std::vector<std::string>;

class Connection : public testsupport::FbTest {
 protected:
  Connection() {
    connection_.OnErrorMessage = [this](const std::string& text) { errors_.push_back(text); };
  }
  // Runs a query and collects its NAME column. The SQL must have a parameter called KIND, which is
  // set to 0; a query with no use for it carries a condition such as "0 = :KIND".
  Rows Names(TDBCCustomConnection& connection, const std::string& sql) {
    auto query = connection.CreateQuery();
    query->SQL = sql;
    query->Params["KIND"] = fb::Value(std::int32_t{0});
    Rows rows;
    for (query->Open(); !query->Eof(); query->Next()) {
      rows.push_back(query->FieldByName("NAME").AsString());
    }
    query->Close();
    return rows;
  }
  TDBCConnectionFb connection_;
  Rows errors_;
};

TEST_F(Connection, LearnsTheDatabaseAndLeavesTheCallersAttachmentAttached) {
  db_.Execute({"CREATE TABLE GOODS (ID INTEGER)"});
  // Without a database the attempt leaves the connection unconnected and reports one message, and
  // the same object can still connect once a database is set.
  connection_.SetConnected(true);
  ASSERT_FALSE(connection_.GetConnected());  // no database yet
  EXPECT_EQ(errors_, (Rows{"TDBCConnectionFb: Database not assigned."}));

  connection_.SetDatabase(&db_.attachment());
  bool after_connect = false;
  connection_.OnAfterConnect = [&] { after_connect = true; };
  connection_.SetConnected(true);
  ASSERT_TRUE(connection_.GetConnected());
  EXPECT_TRUE(after_connect);
  EXPECT_TRUE(connection_.InTransaction());
  const TIBDatabaseOptions& facts = connection_.EngineOptions.DatabaseOptions;
  // On-disk structure 12 is the one Firebird 3 introduced, so older databases would fail here.
  EXPECT_GE(facts.ODSMajorVersion, 12);
  EXPECT_EQ(facts.PageSize, 8192);
  EXPECT_EQ(facts.DBSQLDialect, 3);
  EXPECT_EQ(connection_.EngineOptions.DBCharSet(), "UTF8");
  EXPECT_EQ(connection_.ConnectionOptions.UserName, "SYSDBA");
  EXPECT_TRUE(connection_.ConnectionOptions.Password.empty());

  EXPECT_EQ(Names(connection_,
                  "SELECT TRIM(RDB$RELATION_NAME) AS NAME FROM RDB$RELATIONS "
                  "WHERE RDB$SYSTEM_FLAG = :KIND ORDER BY 1"),
            (Rows{"GOODS"}));
  const std::string text = connection_.GetServerVersionText();
  EXPECT_NE(text.find("Page size     : 8192\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("SQL Dialect   : 3\r\n"), std::string::npos);

  connection_.SetConnected(false);
  EXPECT_FALSE(connection_.InTransaction());
  // Disconnecting ends the connection's own transaction but must not detach the attachment, which
  // belongs to the caller.
  EXPECT_TRUE(db_.attachment().IsConnected());
  EXPECT_EQ(errors_.size(), 1u);  // only the connect without a database
}

TEST_F(Connection, ReconnectsWithAnotherCharacterSet) {
  connection_.SetDatabase(&db_.attachment());
  connection_.SetConnected(true);
  connection_.ReconnectWithCharset("WIN1251");
  ASSERT_TRUE(connection_.GetConnected());
  EXPECT_EQ(connection_.Active()->Charset(), "WIN1251");
  // RDB$DATABASE has exactly one row, so a single x shows that queries run on the new attachment.
  EXPECT_EQ(Names(connection_, "SELECT 'x' AS NAME FROM RDB$DATABASE WHERE 0 = :KIND"), (Rows{"x"}));
  // An empty name asks for no change, so the character set stays as it was.
  connection_.ReconnectWithCharset("");
  EXPECT_EQ(connection_.Active()->Charset(), "WIN1251");
}

TEST_F(Connection, CreatesADatabaseAndReportsFailures) {
  testsupport::TempDir dir;
  connection_.ConnectionOptions.DatabaseName = (dir.path() / "new.fdb").string();
  connection_.ConnectionOptions.UserName = "SYSDBA";
  connection_.EngineOptions.SetDBCharSet("WIN1251");
  ASSERT_TRUE(connection_.CreateDatabase());
  connection_.SetConnected(true);
  EXPECT_EQ(connection_.EngineOptions.DBCharSet(), "WIN1251");
  connection_.SetConnected(false);
  // The file is left from the first call, so this one fails and adds the only error of the test.
  EXPECT_FALSE(connection_.CreateDatabase());  // exists already
  EXPECT_EQ(errors_.size(), 1u);

  // The base class cannot create a database itself: it reports that under its own class name and
  // has no version text to give.
  TDBCCustomConnection abstract;
  Rows abstract_errors;
  abstract.OnErrorMessage = [&](const std::string& text) { abstract_errors.push_back(text); };
  EXPECT_FALSE(abstract.CreateDatabase());
  EXPECT_EQ(abstract_errors, (Rows{"CREATE DATABASE not implemented (TDBCCustomConnection)."}));
  EXPECT_EQ(abstract.GetServerVersionText(), "");
}

// Catalog queries keep their prepared statement for the next run of the same text.
TEST_F(Connection, QueriesRunAgainReadTheirOwnParametersAndHoldNoUserTable) {
  db_.Execute({"CREATE TABLE GOODS (ID INTEGER)", "CREATE TABLE PRICES (ID INTEGER)"});
  connection_.SetDatabase(&db_.attachment());
  connection_.SetConnected(true);
  const std::string by_name =
      "SELECT TRIM(RDB$RELATION_NAME) AS NAME FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :NAME";
  // Every call uses the same SQL text, so later calls can meet a statement kept from an earlier
  // one; the caller receives a query that is already open.
  const auto open = [&](const std::string& name) {
    auto query = connection_.CreateQuery();
    query->SQL = by_name;
    query->Params["NAME"] = fb::Value(name);
    query->Open();
    return query;
  };
  {
    // The same text open twice at once: each run has a cursor of its own.
    const auto outer = open("GOODS");
    const auto inner = open("PRICES");
    // Both are read only after both are open, so a cursor shared between them would show up as a
    // wrong name.
    ASSERT_FALSE(outer->Eof());
    ASSERT_FALSE(inner->Eof());
    EXPECT_EQ(outer->FieldByName("NAME").AsString(), "GOODS");
    EXPECT_EQ(inner->FieldByName("NAME").AsString(), "PRICES");
  }
  // NONE matches no table and runs last, so a parameter or row left over from the run before it
  // would be seen.
  for (const std::string name : {"PRICES", "GOODS", "NONE"}) {
    const auto again = open(name);
    EXPECT_EQ(again->Eof() ? std::string() : again->FieldByName("NAME").AsString(),
              name == "NONE" ? "" : name);
  }

  // GOODS is empty, so no rows are expected; the query is run for the sake of the DROP TABLE
  // below.
  EXPECT_EQ(Names(connection_, "SELECT 'x' AS NAME FROM GOODS WHERE ID = :KIND"), Rows{});
  connection_.Commit();
  // A statement kept on a user table would leave it "in use".
  db_.Execute({"DROP TABLE GOODS"});
  connection_.ReconnectWithCharset("WIN1251");
  // A statement prepared on the former attachment is of no use after the reconnect, so the same
  // text has to work again on the new one.
  const auto after = open("PRICES");
  ASSERT_FALSE(after->Eof());
  EXPECT_EQ(after->FieldByName("NAME").AsString(), "PRICES");
}

TEST(ConnectionQuery, SelectTexts) {
  EXPECT_TRUE(TDBCQuery::IsSelect("  select 1 from rdb$database"));
  // One letter short of the keyword, so the check must cope with a text shorter than the word it
  // looks for.
  EXPECT_FALSE(TDBCQuery::IsSelect("SELEC"));
  EXPECT_FALSE(TDBCQuery::IsSelect("EXECUTE PROCEDURE P"));
}

}  // namespace
}  // namespace dbc
