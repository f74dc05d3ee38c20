/*
 * Checks the catalog helpers of a block connection on a real Firebird table: finding a table by
 * name, listing its columns, and creating a table shaped like the result of a query. The fixture
 * creates GOODS with a mixed-case name, a computed column and a blob, then binds the connection to
 * the database and to a transaction that the tests can watch.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fb/statement.h"
#include "fb/transaction.h"
#include "scriptrunner/block/run/block_connection.h"
#include "scriptrunner/block/run/connection_catalog.h"
#include "temp_database.h"

namespace qvs {
namespace {

using Columns = std::vector<std::pair<std::string, int>>;

class ConnectionCatalog : public testing::Test {
 protected:
  void SetUp() override {
    db_.Execute(
        {"CREATE TABLE GOODS (ID INTEGER, \"Name\" VARCHAR(20), PRICE NUMERIC(15,2), "
         "TOTAL COMPUTED BY (PRICE * 2), NOTE BLOB SUB_TYPE TEXT)"});
    connection_.Bind(&db_.attachment(), &transaction_);
  }

  // Declared first because transaction_ is built from its attachment; destruction runs in reverse,
  // so the transaction goes before the database.
  testsupport::TempDatabase db_;
  fb::Transaction transaction_{db_.attachment()};
  TQVSBlockConnection connection_{"DEFAULT", 1};
};

TEST_F(ConnectionCatalog, TableExistsComparesTheStoredNameExactly) {
  EXPECT_TRUE(TableExists(connection_, "GOODS"));
  EXPECT_FALSE(TableExists(connection_, "goods"));
  // Pasted into the SQL text, this name would close the literal and make the condition true.
  EXPECT_FALSE(TableExists(connection_, "GOODS' OR 'A' = 'A"));
  EXPECT_FALSE(transaction_.IsActive());  // the connection's own transaction is left alone
}

TEST_F(ConnectionCatalog, TableColumnsInPositionOrder) {
  // With the first flag false, "Name" comes back bare and in upper case; with the second true, the
  // computed TOTAL is left out.
  EXPECT_EQ(GetTableColumns(connection_, "GOODS", false, true),
            (Columns{{"ID", 8}, {"NAME", 37}, {"PRICE", 16}, {"NOTE", 261}}));
  const Columns quoted = GetTableColumns(connection_, "GOODS", true, false);
  ASSERT_EQ(quoted.size(), 5u);
  EXPECT_EQ(quoted[1].first, "\"Name\"");
  EXPECT_EQ(quoted[3].first, "\"TOTAL\"");
  EXPECT_EQ(GetTableColumns(connection_, "NOSUCH", false, false), Columns{});
}

TEST_F(ConnectionCatalog, TableShapedLikeAQueryResult) {
  std::vector<fb::ColumnInfo> columns;
  {
    fb::Statement query(transaction_, "SELECT ID, \"Name\", PRICE, NOTE FROM GOODS");
    columns = query.Columns();
  }
  // PRICE was declared NUMERIC(15,2) but comes out as NUMERIC(18,2): a result column carries its
  // scale, not its declared precision.
  EXPECT_EQ(CreateTableText("COPY", columns, 3, false),
            "CREATE TABLE COPY (\r\n    \"ID\" INTEGER,\r\n    \"Name\" VARCHAR(20),\r\n"
            "    \"PRICE\" NUMERIC(18,2),\r\n    \"NOTE\" BLOB SUB_TYPE 1 SEGMENT SIZE 100)");
  ASSERT_TRUE(CreateTableForQuery(connection_, "COPY", columns, 3, true));
  EXPECT_EQ(GetTableColumns(connection_, "COPY", false, false),
            (Columns{{"ID", 8}, {"NAME", 37}, {"PRICE", 16}, {"NOTE", 261}}));
  EXPECT_FALSE(CreateTableForQuery(connection_, "COPY", columns, 3, true));  // exists already
}

}  // namespace
}  // namespace qvs
