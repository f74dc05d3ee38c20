/*
 * Checks how a dataset turns edits into insert, update and delete statements, and what remains
 * when one is refused. Most tests open the goods table through OpenGoods, change a row, post it
 * and then ask a separate connection what was really committed. Failures are judged on both sides:
 * the dataset's state and values, and the stored rows. Later tests cover blobs, binary keys and a
 * row locked by another connection.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "data/data_error.h"
#include "shop_fixture.h"

namespace {

using data::GeneratorApply;

// What a handler raises to refuse an action.
struct Refused {};

class PostingTest : public ShopTest {
 protected:
  // Goods with statements generated from the table and its key.
  void OpenGoods(data::SqlDataSet& ds) {
    Bind(ds);
    // UNAME is computed by the server, so a fresh value in it after a post proves that the row was
    // read back.
    ds.SetSelectSql(
        "select g.id, g.name, g.price, g.note, g.ttype, upper(g.name) as uname from goods g order by g.id");
    ds.SetUpdateTable("GOODS", {"ID"});
    ds.Open();
  }

  std::int64_t GeneratorNow() {
    // A step of 0 returns the generator's current value without advancing it.
    return Committed("select gen_id(gen_goods_id, 0) from rdb$database")->AsInt64();
  }
};

TEST_F(PostingTest, GeneratorGivesTheKeyAtNewRecordOrAtPost) {
  struct Case {
    GeneratorApply when;
    bool known_before_post;
  };
  // The key is drawn either by Append, so the user sees it at once, or only by Post, so a
  // cancelled record uses up no number.
  for (const Case c : {Case{GeneratorApply::kOnNewRecord, true}, Case{GeneratorApply::kOnPost, false}}) {
    SCOPED_TRACE(static_cast<int>(c.when));
    data::SqlDataSet ds("fdsGoods");
    ds.SetGenerator("ID", "gen_goods_id", c.when);
    ds.set_auto_commit(true);
    OpenGoods(ds);
    // Must be read before Append, which may already draw the number. The generator starts at 100,
    // so the first round expects 101 and the second 102.
    const std::int64_t next = GeneratorNow() + 1;

    ds.Append();
    EXPECT_EQ(!ds.FieldByName("ID").IsNull(), c.known_before_post);
    ds.FieldByName("NAME").SetAsString("Цукор");
    ds.Post();

    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), next);
    EXPECT_EQ(Committed("select name from goods where id = " + std::to_string(next))->AsString(), "Цукор");
    EXPECT_EQ(ds.FieldByName("UNAME").AsString(), "ЦУКОР") << "the row is read back after the post";
    EXPECT_EQ(ds.FieldByName("TTYPE").AsInteger(), 1) << "the column default applies to unset columns";
  }
}

TEST_F(PostingTest, AutoCommitDecidesWhenOthersSeeThePost) {
  for (const bool auto_commit : {true, false}) {
    SCOPED_TRACE(auto_commit);
    data::SqlDataSet ds;
    ds.set_auto_commit(auto_commit);
    OpenGoods(ds);
    ds.Last();
    ds.Edit();
    ds.FieldByName("PRICE").SetAsCurrency(base::Currency(9));
    ds.Post();
    // Without auto-commit the other connection still sees the old 7.25, and the write transaction
    // stays open until the caller commits it.
    EXPECT_DOUBLE_EQ(Committed("select price from goods where id = 3")->AsDouble(), auto_commit ? 9 : 7.25);
    EXPECT_EQ(WriteTx().IsActive(), !auto_commit);
    if (!auto_commit) {
      WriteTx().Commit();
      EXPECT_DOUBLE_EQ(Committed("select price from goods where id = 3")->AsDouble(), 9);
    }
    // Puts the price back, or the second round would find 9 before its own commit and fail.
    db_.Execute({"update goods set price = 7.25 where id = 3"});
  }
}

TEST_F(PostingTest, GeneratedUpdateSendsOnlyTheChangedColumns) {
  data::SqlDataSet ds;
  ds.set_auto_commit(true);
  OpenGoods(ds);
  ASSERT_TRUE(ds.Locate("ID", 2));
  // Someone else changes the note meanwhile; our change of the price must not undo it.
  db_.Execute({"update goods set note = 'stale' where id = 2"});
  std::string sent;
  // Keeps the text of the last UPDATE and ignores other statements, such as the select that reads
  // the row back.
  WriteTx().SetBeforeExecute([&sent](const fb::ExecuteEvent& e) {
    if (e.sql.starts_with("UPDATE")) {
      sent = std::string(e.sql);
    }
  });
  ds.Edit();
  ds.FieldByName("PRICE").SetAsFloat(22.5);
  ds.Post();
  // NOTE is absent although the dataset still holds its old value; sending it would overwrite the
  // change made by the other side.
  EXPECT_EQ(sent, "UPDATE \"GOODS\" SET \"PRICE\" = ? WHERE \"ID\" = ?");
  EXPECT_EQ(Committed("select note from goods where id = 2")->AsString(), "stale");
  EXPECT_EQ(Committed("select price from goods where id = 2")->AsDouble(), 22.5);
  EXPECT_EQ(ds.FieldByName("NOTE").AsString(), "stale") << "read back after the post";

  // Cleared so that an UPDATE left from the first post cannot be mistaken for a new one. The price
  // is then set to the value it already has.
  sent.clear();
  ds.Edit();
  ds.FieldByName("PRICE").SetAsFloat(22.5);
  ds.Post();
  EXPECT_EQ(sent, "") << "an edit that changes nothing sends nothing";
}

TEST_F(PostingTest, FailingPostKeepsTheEditAndTheDatabase) {
  // A null refresh_sql leaves the dataset to build its own statement for reading a row back.
  struct Case {
    const char* what;
    bool insert;
    const char* refresh_sql;
  };
  const Case cases[] = {
      {"duplicate key on insert", true, nullptr},
      {"null into a not-null column on update", false, nullptr},
      {"insert succeeds, reading it back fails", true,
       "select id, name, 1 / (id - id) as boom from goods where id = :OLD_ID"},
  };
  // The three cases run first with statements prepared anew, then with statements kept prepared.
  // Later rounds rely on the earlier ones leaving the table unchanged.
  for (const auto& [c, keep] :
       {std::pair{cases[0], false}, std::pair{cases[1], false}, std::pair{cases[2], false},
        std::pair{cases[0], true}, std::pair{cases[1], true}, std::pair{cases[2], true}}) {
    SCOPED_TRACE(std::string(c.what) + (keep ? ", statements kept prepared" : ""));
    data::SqlDataSet ds;
    ds.set_auto_commit(true);
    ds.set_keep_prepared(keep);
    if (c.refresh_sql != nullptr) {
      ds.SetRefreshSql(c.refresh_sql);
    }
    OpenGoods(ds);
    if (c.insert) {
      ds.Append();
      // Key 77 is free, so that insert succeeds and only the read-back fails, dividing by id - id
      // = 0. Key 1 is taken and fails in the insert itself.
      ds.FieldByName("ID").SetAsInteger(c.refresh_sql != nullptr ? 77 : 1);
      ds.FieldByName("NAME").SetAsString("Дубль");
    } else {
      ds.Edit();
      ds.FieldByName("NAME").Clear();
    }
    EXPECT_THROW(ds.Post(), fb::Error);
    EXPECT_EQ(ds.State(), c.insert ? data::DataSetState::kInsert : data::DataSetState::kEdit);
    EXPECT_EQ(ds.FieldByName("NAME").IsNull(), !c.insert) << "typed values stay";
    // Three rows also in the read-back case: the insert that had gone through must be undone with
    // the failed post.
    EXPECT_EQ(CommittedCount("goods"), 3);
    EXPECT_EQ(Committed("select name from goods where id = 1")->AsString(), "Мило");
    // Cancel removes the appended row from the dataset, or restores the edited one, so both ways
    // end with three rows.
    ds.Cancel();
    EXPECT_EQ(ds.RecordCount(), 3);
  }
}

// An auto-committed post into a transaction that already holds other work undoes only itself when it
// fails: the other work is committed with the next post.
TEST_F(PostingTest, AFailingPostUndoesOnlyItselfInATransactionHoldingOtherWork) {
  data::SqlDataSet ds;
  ds.set_auto_commit(true);
  OpenGoods(ds);
  // Starts the write transaction with uncommitted work, so a plain rollback after the failed post
  // would lose this note.
  WriteTx().ExecuteImmediate("update goods set note = 'ще не записано' where id = 2");
  ds.Append();
  ds.FieldByName("ID").SetAsInteger(1);
  EXPECT_THROW(ds.Post(), fb::Error);
  // The failed post left the record in insert state, so the same record gets a free key and a name
  // and is posted again.
  ds.FieldByName("ID").SetAsInteger(50);
  ds.FieldByName("NAME").SetAsString("Нове");
  ds.Post();
  // The successful post commits the whole transaction: the earlier note and the new row, which
  // makes four goods.
  EXPECT_EQ(Committed("select note from goods where id = 2")->AsString(), "ще не записано");
  EXPECT_EQ(CommittedCount("goods"), 4);
}

// A window that asks for it gets the stored record back after a refusal, so the next move does not
// offer the refused change again.
TEST_F(PostingTest, RefusedPostCancelsTheEditWhenAsked) {
  for (const bool insert : {true, false}) {
    SCOPED_TRACE(insert);
    data::SqlDataSet ds;
    ds.set_auto_commit(true);
    // Without this setting a refused post keeps the dataset in insert or edit state with the typed
    // values.
    ds.set_cancel_refused_posts(true);
    OpenGoods(ds);
    ds.First();
    if (insert) {
      ds.Append();
      ds.FieldByName("ID").SetAsInteger(1);
      ds.FieldByName("NAME").SetAsString("Дубль");
    } else {
      ds.Edit();
      ds.FieldByName("NAME").Clear();
    }
    EXPECT_THROW(ds.Post(), fb::Error);
    EXPECT_EQ(ds.State(), data::DataSetState::kBrowse);
    EXPECT_EQ(ds.RecordCount(), 3);
    ds.First();
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Мило");
    // A move posts an open edit, so a change still pending would be sent again here and throw.
    ds.Next();  // nothing is pending any more
    EXPECT_EQ(CommittedCount("goods"), 3);
  }
}

TEST_F(PostingTest, RowIsReadBackEvenWhenTheSelectRepeatsAColumnName) {
  data::SqlDataSet ds;
  Bind(ds);
  ds.SetSelectSql(
      "select g.id, g.name, g.ttype, c.id, c.name from goods g left join cagents c on c.id = g.id order by "
      "g.id");
  ds.SetUpdateTable("GOODS", {"ID"});
  ds.Open();
  // The select has two NAME columns; the second is renamed NAME_1. Good 1 joins counterparty 1,
  // hence Alpha.
  EXPECT_EQ(ds.FieldByName("NAME_1").AsString(), "Alpha");
  ds.Append();
  // No counterparty has id 70, but the left join still returns the row, with nulls on its side.
  ds.FieldByName("ID").SetAsInteger(70);
  ds.FieldByName("NAME").SetAsString("Перець");
  ds.Post();
  EXPECT_EQ(ds.FieldByName("TTYPE").AsInteger(), 1) << "the column default is read back";
  ds.Refresh();
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Перець");
}

TEST_F(PostingTest, UpdateOfARowDeletedElsewhereIsAnError) {
  data::SqlDataSet ds;
  ds.set_auto_commit(true);
  OpenGoods(ds);
  db_.Execute({"delete from goods where id = 1"});
  ds.Edit();
  ds.FieldByName("PRICE").SetAsInteger(1);
  // An UPDATE that matches no row is no error to the server, so the dataset itself must notice
  // that nothing was changed.
  EXPECT_THROW(ds.Post(), data::Error);
  EXPECT_EQ(ds.State(), data::DataSetState::kEdit);
  EXPECT_EQ(CommittedCount("goods"), 2);
}

TEST_F(PostingTest, RequiredFieldAndBeforePostStopThePost) {
  data::SqlDataSet ds;
  OpenGoods(ds);
  ds.FieldByName("NAME").set_required(true);
  ds.FieldByName("NAME").set_display_label("Назва");
  ds.Append();
  ds.FieldByName("ID").SetAsInteger(60);
  try {
    ds.Post();
    FAIL() << "posted without a name";
  } catch (const data::Error& e) {
    // The message names the field by its display label, which is what the user sees, and not by
    // NAME.
    EXPECT_NE(std::string(e.what()).find("'Назва'"), std::string::npos) << e.what();
  }
  ds.FieldByName("NAME").SetAsString("Олія");
  // The name is filled in now, so the required check passes and the handler is what stops the
  // post. Its exception reaches the caller with its own type.
  ds.before_post = [](data::DataSet&) { throw Refused(); };
  EXPECT_THROW(ds.Post(), Refused);
  EXPECT_EQ(ds.State(), data::DataSetState::kInsert);
  // The write transaction was never started, because both refusals come before any statement runs.
  EXPECT_FALSE(WriteTx().IsActive()) << "nothing was sent";
}

TEST_F(PostingTest, DeleteRemovesMarksOrIsRefused) {
  data::SqlDataSet headers;
  Bind(headers);
  headers.set_auto_commit(true);
  headers.SetSelectSql("select id, doc_number, deleted from docs order by id");
  // Delete here runs an update that only marks the row, so the row still exists and can be read
  // back.
  headers.SetDeleteSql("update docs set deleted = 1 where id = :OLD_ID");
  headers.SetRefreshSql("select id, doc_number, deleted from docs where id = :OLD_ID");
  headers.set_refresh_deleted_rows(true);
  headers.Open();

  // A throw from the handler ends Delete before its statement runs, so document 10 stays unmarked.
  headers.before_delete = [](data::DataSet&) { throw Refused(); };
  EXPECT_THROW(headers.Delete(), Refused);
  EXPECT_EQ(Committed("select deleted from docs where id = 10")->AsInt64(), 0);

  headers.before_delete = nullptr;
  headers.Delete();
  EXPECT_EQ(headers.RecordCount(), 4) << "a marked row is read back and stays";
  EXPECT_EQ(headers.FieldByName("DELETED").AsInteger(), 1);
  EXPECT_EQ(Committed("select deleted from docs where id = 10")->AsInt64(), 1);

  data::SqlDataSet goods;
  OpenGoods(goods);
  goods.set_auto_commit(true);
  goods.Delete();
  EXPECT_EQ(goods.RecordCount(), 2);
  // After a real delete the cursor stands on the row that followed the removed one.
  EXPECT_EQ(goods.FieldByName("ID").AsInteger(), 2);
  EXPECT_EQ(CommittedCount("goods"), 2);
}

}  // namespace

namespace {

TEST_F(PostingTest, BlobsGoInFromFilesAndComeBackOut) {
  db_.Execute({"create table pics (id integer not null primary key, descr blob sub_type text, photo blob)"});
  testsupport::TempDir dir;
  // The length 7 is given because the literal contains a zero byte, at which a plain C string
  // would end. With 70000 more bytes the picture also exceeds 65535, the most one blob segment can
  // hold.
  const std::string picture = std::string("\x89PNG\0\x01\xff", 7) + std::string(70000, 'x');
  { std::ofstream(dir.path() / "in.png", std::ios::binary) << picture; }
  data::SqlDataSet ds;
  Bind(ds);
  ds.set_auto_commit(true);
  ds.SetSelectSql("select id, descr, photo from pics");
  ds.SetUpdateTable("PICS", {"ID"});
  ds.Open();
  // A text blob becomes a memo and a blob without a subtype a binary field.
  EXPECT_EQ(ds.FieldByName("DESCR").kind(), data::FieldKind::kMemo);
  EXPECT_EQ(ds.FieldByName("PHOTO").kind(), data::FieldKind::kBlob);
  ds.Append();
  ds.FieldByName("ID").SetAsInteger(1);
  ds.FieldByName("DESCR").SetAsString("Опис товару");
  ds.FieldByName("PHOTO").LoadFromFile((dir.path() / "in.png").string());
  ds.Post();
  EXPECT_THROW(ds.FieldByName("PHOTO").LoadFromFile((dir.path() / "missing.png").string()), data::Error);

  // Reopening makes the values come from the database and not from what the dataset kept in
  // memory.
  ds.Close();
  ds.Open();
  EXPECT_EQ(ds.FieldByName("DESCR").AsString(), "Опис товару");
  ds.FieldByName("PHOTO").SaveToFile((dir.path() / "out.png").string());
  std::ifstream in(dir.path() / "out.png", std::ios::binary);
  const std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(back, picture);
}

}  // namespace

namespace {

// Binary keys (CHAR OCTETS) copied from one row into another go back as the same bytes.
TEST_F(PostingTest, OctetsValuesCopiedBetweenRowsStayBytes) {
  db_.Execute({"create table tags (id integer not null primary key, guid char(4) character set octets)",
               "insert into tags values (1, x'00FFC3A8')"});
  // The programs' connection set: binary bytes are no text in it.
  fb::Attachment att = db_.Attach("WIN1251");
  // Both transactions belong to the new connection, so the dataset is set up by hand; Bind would
  // attach it to the fixture's transactions.
  fb::Transaction read(att, fb::TransactionParams::ReadCommitted());
  fb::Transaction write(att, fb::TransactionParams::WriteReadCommitted());
  data::SqlDataSet ds;
  ds.set_transaction(&read);
  ds.set_update_transaction(&write);
  ds.set_auto_commit(true);
  ds.SetSelectSql("select id, guid from tags order by id");
  ds.SetUpdateTable("TAGS", {"ID"});
  ds.Open();
  const fb::Value guid = ds.FieldByName("GUID").Value();
  ds.Append();
  ds.FieldByName("ID").SetAsInteger(2);
  // The value is passed on as read, without turning it into text, which could alter bytes that are
  // no characters.
  ds.FieldByName("GUID").SetValue(guid);
  ds.Post();
  // Two rows match: the inserted one and its copy, with the same four bytes.
  EXPECT_EQ(Committed("select count(*) from tags where guid = x'00FFC3A8'")->AsInt64(), 2);
}

// Two workstations posting rows that touch one shared row (a stock total) at the same moment: the
// later post waits for the other's commit instead of failing; a row held for good still fails.
TEST_F(PostingTest, AutoCommittedPostWaitsOutAnotherWorkstationsShortLock) {
  for (const bool released : {true, false}) {
    SCOPED_TRACE(released);
    data::SqlDataSet ds;
    ds.set_auto_commit(true);
    OpenGoods(ds);
    ASSERT_TRUE(ds.Locate("ID", 2));
    fb::Attachment other = db_.Attach();
    fb::Transaction holding(other, fb::TransactionParams::WriteReadCommitted());
    {
      // The block ends the statement before the transaction is committed, possibly on another
      // thread. The uncommitted update keeps the row locked after that.
      fb::Statement lock(holding, "update goods set note = 'other desk' where id = 2");
      lock.Execute();
    }
    std::thread release;
    if (released) {
      // Commits after 150 ms, while the main thread is already waiting in Post for the row.
      release = std::thread([&holding] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        holding.Commit();
      });
    }
    ds.Edit();
    // The prices differ because the first round leaves 31 stored: posting 31 again would change
    // nothing, send nothing and so never meet the lock.
    ds.FieldByName("PRICE").SetAsFloat(released ? 31 : 32);
    if (released) {
      // A failure here is recorded without leaving the test, so join below is still reached;
      // destroying a thread that was not joined would end the program.
      EXPECT_NO_THROW(ds.Post());
      release.join();
      EXPECT_EQ(Committed("select price from goods where id = 2")->AsDouble(), 31);
      // Both changes survive: the note of the other connection and our price, as the update sends
      // only PRICE.
      EXPECT_EQ(Committed("select note from goods where id = 2")->AsString(), "other desk");
    } else {
      // The wait has an end: with the lock never released, Post gives up with an error.
      EXPECT_THROW(ds.Post(), fb::Error);
      EXPECT_TRUE(ds.IsEditing()) << "the worker's change stays to post again";
      holding.Rollback();
      ds.Cancel();
    }
  }
}

}  // namespace
