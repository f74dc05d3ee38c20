/*
 * Exercises prepared statements against a real database: how the text is scanned for parameters,
 * what is described at preparation, and what running, fetching and failing leave behind. SetUp
 * supplies an empty goods table and the add_two procedure, and the tests work through transactions
 * on the fixture's attachment. The usual path is prepare, set parameters, Execute, then Fetch
 * before Get. INSERT ... RETURNING and EXECUTE PROCEDURE open no cursor, so their single row is
 * read with Get straight after Execute. The last test reuses one prepared statement across
 * transactions and attachments.
 */
#include <gtest/gtest.h>

#include "fb/fb.h"
#include "fb_test.h"

namespace {

class StatementTest : public testsupport::FbTest {
 protected:
  void SetUp() override {
    // Neither CREATE tolerates an object that already exists, so each test needs a database
    // without goods and add_two.
    db_.Execute(
        {"create table goods (id integer not null primary key, name varchar(40) character set utf8, "
         "price numeric(15,2))",
         "create procedure add_two (a integer) returns (r integer) as begin r = a + 2; end"});
  }
};

TEST_F(StatementTest, RepeatedNamesAreOneParameterAndLiteralsCommentsAreLeftAlone) {
  fb::Transaction tx(db_.attachment());
  // Only :A, :a, :B and ? are parameters here; the markers inside the string literal, the quoted
  // alias and both comments are plain text. The \n matters, as it ends the -- comment and keeps
  // the FROM clause alive.
  fb::Statement st(
      tx,
      "select cast(:A as integer) + cast(:a as integer), ':A' as \":B\", cast(:B as varchar(10)) -- :C\n"
      "/* :D */ from rdb$database where ? = 1");
  // Names match without regard to case and keep their first spelling, so :A and :a share the entry
  // "A". A bare ? has an empty name and can be set only by its index, here 2.
  EXPECT_EQ(st.ParamNames(), (std::vector<std::string>{"A", "B", ""}));
  // One call fills both places of the parameter, which is why the first column is 20 + 20 = 40.
  st.SetParam("a", 20);
  st.SetParam("b", "x");
  st.SetParam(2, 1);
  // C occurs only inside a comment, so it is an unknown name, and setting it throws instead of
  // being ignored.
  EXPECT_THROW(st.SetParam("C", 1), fb::Error);
  st.Execute();
  ASSERT_TRUE(st.Fetch());
  EXPECT_EQ(st.Get(0).AsInt64(), 40);
  EXPECT_EQ(st.Get(1).AsString(), ":A");
  EXPECT_EQ(st.Columns()[1].alias, ":B");
  EXPECT_EQ(st.Get(2).AsString(), "x");
}

TEST_F(StatementTest, DescribesTypePlanAndColumns) {
  fb::Transaction tx(db_.attachment());
  fb::Statement select(tx, "select id, name as title, price, price * 2 from goods where id > :id");
  EXPECT_EQ(select.Type(), fb::StatementType::kSelect);
  // The server reports unquoted identifiers in upper case, hence GOODS here and ID, NAME and TITLE
  // below.
  EXPECT_NE(select.Plan().find("GOODS"), std::string::npos) << select.Plan();
  ASSERT_EQ(select.ColumnCount(), 4u);
  const fb::ColumnInfo& id = select.Columns()[0];
  EXPECT_EQ(id.name, "ID");
  EXPECT_EQ(id.relation, "GOODS");
  EXPECT_EQ(id.type, fb::SqlType::kLong);  // INTEGER
  EXPECT_FALSE(id.nullable);
  const fb::ColumnInfo& title = select.Columns()[1];
  EXPECT_EQ(title.name, "NAME");
  EXPECT_EQ(title.alias, "TITLE");
  EXPECT_EQ(title.charset, 4u);
  // The length is in bytes, not characters: varchar(40) in UTF-8 reserves 4 bytes for each
  // character, 40 * 4 = 160.
  EXPECT_EQ(title.length, 160u);
  EXPECT_TRUE(title.nullable);
  // The scale is a power of ten: numeric(15,2) holds an integer to be multiplied by 10^-2.
  EXPECT_EQ(select.Columns()[2].scale, -2);
  // A computed column comes from no table, so its relation is empty.
  EXPECT_EQ(select.Columns()[3].relation, "");
  // The lookup goes by alias and ignores case; the column's own name is NAME.
  EXPECT_EQ(select.ColumnIndex("title"), 1u);
  ASSERT_EQ(select.Params().size(), 1u);
  EXPECT_EQ(select.Params()[0].type, fb::SqlType::kLong);

  // The type is known from preparation alone. None of these temporaries is executed, so goods
  // stays empty and table x is not created.
  EXPECT_EQ(fb::Statement(tx, "insert into goods values (1, 'a', 1)").Type(), fb::StatementType::kInsert);
  EXPECT_EQ(fb::Statement(tx, "update goods set price = 0").Type(), fb::StatementType::kUpdate);
  EXPECT_EQ(fb::Statement(tx, "delete from goods").Type(), fb::StatementType::kDelete);
  EXPECT_EQ(fb::Statement(tx, "execute procedure add_two(1)").Type(), fb::StatementType::kExecProcedure);
  EXPECT_EQ(fb::Statement(tx, "create table x (a int)").Type(), fb::StatementType::kDdl);
}

TEST_F(StatementTest, ExecutesCursorsOutputsAndCountsRows) {
  fb::Transaction tx(db_.attachment());
  fb::Statement insert(tx,
                       "insert into goods (id, name, price) values (:id, :name, :price) returning id * 10");
  for (int id = 1; id <= 5; ++id) {
    insert.SetParam("id", id);
    insert.SetParam("name", "item " + std::to_string(id));
    // The value is a count of hundredths: id 1 gives 150 at scale -2, which is 1.50, and id 5
    // gives 7.50.
    insert.SetParam("price", fb::Numeric{id * 150, -2});
    insert.Execute();
    // RETURNING delivers its row with Execute itself, so there is no Fetch before this Get.
    EXPECT_EQ(insert.Get(0).AsInt64(), id * 10);
    EXPECT_EQ(insert.RowsAffected(), 1u);
  }
  fb::Statement update(tx, "update goods set price = price + 1 where id > ?");
  update.SetParam(0, 2);
  update.Execute();
  // Ids 3, 4 and 5 match id > 2.
  EXPECT_EQ(update.RowsAffected(), 3u);

  fb::Statement proc(tx, "execute procedure add_two(:a)");
  proc.SetParam("a", 40);
  proc.Execute();
  EXPECT_EQ(proc.Get("R").AsInt64(), 42);

  // A selectable block keeps its own ":variables"; only the header takes parameters.
  fb::Statement block(tx,
                      "execute block (n integer = :n) returns (v integer) as declare i integer = 0; "
                      "begin while (i < n) do begin i = i + 1; v = :i * 10; suspend; end end");
  EXPECT_EQ(block.ParamNames(), (std::vector<std::string>{"n"}));
  EXPECT_EQ(block.Type(), fb::StatementType::kSelect);
  block.SetParam("N", 3);
  block.Execute();
  std::vector<std::int64_t> block_rows;
  while (block.Fetch()) {
    block_rows.push_back(block.Get(0).AsInt64());
  }
  // Each SUSPEND hands over one row, so n = 3 yields three rows before Fetch returns false.
  EXPECT_EQ(block_rows, (std::vector<std::int64_t>{10, 20, 30}));

  fb::Statement select(tx, "select id, price from goods order by id");
  select.Execute();
  std::vector<std::string> prices;
  while (select.Fetch()) {
    prices.push_back(select.Get("price").AsString());
  }
  // Rows 1 and 2 keep 1.50 and 3.00; the update added 1 to the rest, for example 4.50 became 5.50.
  EXPECT_EQ(prices, (std::vector<std::string>{"1.50", "3.00", "5.50", "7.00", "8.50"}));
  // Fetching past the last row closes the cursor, so the next Execute needs no Close before it.
  EXPECT_FALSE(select.HasCursor());
  // A prepared statement runs again with new values.
  select.Execute();
  EXPECT_TRUE(select.Fetch());
  select.Close();
  // Close ends the result set, and fetching without an open cursor is an error, not an empty
  // result.
  EXPECT_THROW(select.Fetch(), fb::Error);
}

TEST_F(StatementTest, FailedStatementsLeaveTheAttachmentUsable) {
  fb::Transaction tx(db_.attachment());
  // Preparation happens in the constructor, so a syntax error surfaces there and no statement
  // object comes to exist.
  EXPECT_THROW(fb::Statement(tx, "selec 1 from rdb$database"), fb::Error);
  fb::Statement insert(tx, "insert into goods (id, name) values (:id, 'a')");
  insert.SetParam("id", 1);
  insert.Execute();
  EXPECT_THROW(insert.Execute(), fb::Error);  // duplicate key
  EXPECT_THROW(tx.ExecuteImmediate("drop table no_such_table"), fb::Error);
  // The failed insert undid only itself: the transaction still holds row 1, and the same prepared
  // statement accepts a new id.
  insert.SetParam("id", 2);
  insert.Execute();
  tx.Commit();

  fb::Transaction check(db_.attachment());
  fb::Statement count(check, "select count(*) from goods");
  count.Execute();
  ASSERT_TRUE(count.Fetch());
  // Rows 1 and 2 were committed; the duplicate and the failed DROP left nothing.
  EXPECT_EQ(count.Get(0).AsInt64(), 2);
}

TEST_F(StatementTest, BeforeExecuteHookSeesSqlAndParameters) {
  fb::Transaction tx(db_.attachment());
  std::vector<std::string> log;
  tx.SetBeforeExecute([&log](const fb::ExecuteEvent& event) {
    std::string line(event.sql);
    // Names and values are parallel lists, so one index serves both.
    for (size_t i = 0; i < event.param_names.size(); ++i) {
      line += " " + event.param_names[i] + "=" + event.param_values[i].AsString();
    }
    log.push_back(line);
  });
  fb::Statement insert(tx, "insert into goods (id, name) values (:ID, :NAME)");
  insert.SetParam("id", 7);
  insert.SetParam("name", "secret");
  insert.Execute();
  tx.ExecuteImmediate("update goods set price = 1");
  // The hook reports names as the SQL spells them, ID and NAME, although they were set in lower
  // case. Text run through ExecuteImmediate is reported too, with no parameters.
  EXPECT_EQ(log,
            (std::vector<std::string>{"insert into goods (id, name) values (:ID, :NAME) ID=7 NAME=secret",
                                      "update goods set price = 1"}));
}

TEST_F(StatementTest, DatabaseInfoDescribesTheServerAndFile) {
  const fb::DatabaseInfo info = db_.attachment().Info();
  EXPECT_NE(info.server_version.find("3.0"), std::string::npos) << info.server_version;
  // On-disk structure 12 belongs to Firebird 3.0, so this check and the version check above change
  // together when the tests move to another major server version.
  EXPECT_EQ(info.ods_major, 12);
  EXPECT_EQ(info.page_size, 8192);
  EXPECT_EQ(info.sql_dialect, 3);
  EXPECT_EQ(db_.attachment().Charset(), "UTF8");
}

// A statement kept prepared runs in any transaction of its attachment across commits, sees what each commits,
// and is prepared anew once its attachment closed and over another attachment.
TEST_F(StatementTest, AKeptStatementServesEveryTransactionOfItsAttachment) {
  fb::KeptStatements kept;
  const char* sql = "select count(*) from goods where price > :P";
  // Runs the kept statement in the given transaction. The Close matters: it frees the cursor while
  // leaving the statement prepared, so the next call can execute it in a different transaction.
  const auto count = [&](fb::Transaction& tx) {
    fb::Statement& st = kept.Get(tx, sql);
    st.SetParam("P", 1);
    st.Execute(tx);
    EXPECT_TRUE(st.Fetch());
    const std::int64_t n = st.Get(0).AsInt64();
    st.Close();
    return n;
  };
  fb::Transaction first(db_.attachment(), fb::TransactionParams::ReadCommitted());
  fb::Transaction second(db_.attachment(), fb::TransactionParams::WriteReadCommitted());
  EXPECT_EQ(count(first), 0);
  const fb::Statement* prepared = &kept.Get(first, sql);
  second.ExecuteImmediate("insert into goods (id, price) values (1, 5)");
  EXPECT_EQ(count(second), 1) << "its own uncommitted row";
  // Read committed hides the other transaction's row until its commit: first counts 0 here and 1
  // after second.Commit(), though first itself was never restarted.
  EXPECT_EQ(count(first), 0);
  second.Commit();
  EXPECT_EQ(count(first), 1);
  // Comparing addresses shows that the commit in between did not cause a new preparation.
  EXPECT_EQ(&kept.Get(second, sql), prepared) << "prepared once";

  fb::Attachment other = db_.attachment().Clone();
  fb::Transaction elsewhere(other, fb::TransactionParams::ReadCommitted());
  // A statement handle belongs to one attachment, so the same text has to be prepared again here.
  EXPECT_EQ(count(elsewhere), 1);
  first.Commit();
  // The statement last prepared belongs to this attachment. The cache must notice that it is gone
  // and not run the dead handle for the next one.
  other.Detach();
  fb::Attachment again = db_.attachment().Clone();
  fb::Transaction later(again, fb::TransactionParams::ReadCommitted());
  EXPECT_EQ(count(later), 1) << "the statement of the closed attachment gave way";
}

}  // namespace
