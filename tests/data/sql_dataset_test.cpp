/*
 * Runs data::SqlDataSet and data::StoredProc against the shop database of the fixture and checks
 * what they hold after real queries. Most tests bind a dataset, give it its SQL and open it; the
 * refresh tests then change rows behind its back through db_, so the dataset keeps old values
 * until a refresh reads them again. In the refresh and update statements, :OLD_ID stands for the
 * key the record had when last read. The expected counts, names and prices rest on the fixture's
 * goods 1, 2 and 3, so changing those rows breaks tests here.
 */
#include <gtest/gtest.h>

#include "base/numbers/format_settings.h"
#include "data/data_error.h"
#include "data/stored_proc.h"
#include "shop_fixture.h"

namespace {

using data::FieldKind;

class SqlDataSetTest : public ShopTest {};

TEST_F(SqlDataSetTest, OpenDescribesFieldsAndGivesTypedValues) {
  data::SqlDataSet ds("fdsGoods");
  Bind(ds);
  ds.SetSelectSql("select id, name, price, ttype, made, id * 2 as twice from goods where id = :id");
  // The statement writes :id and the test sets "ID": parameter names match whatever their case, as
  // the field names below do.
  ds.SetParam("ID", 1);
  ds.Open();

  ASSERT_EQ(ds.RecordCount(), 1);
  struct Expected {
    const char* name;
    FieldKind kind;
    int size;
    int scale;
  };
  for (const Expected& e :
       {Expected{"ID", FieldKind::kInteger, 0, 0}, Expected{"NAME", FieldKind::kString, 60, 0},
        Expected{"PRICE", FieldKind::kBcd, 0, 4}, Expected{"MADE", FieldKind::kDate, 0, 0}}) {
    SCOPED_TRACE(e.name);
    const data::Field& f = ds.FieldByName(e.name);
    EXPECT_EQ(f.kind(), e.kind);
    EXPECT_EQ(f.size(), e.size);
    EXPECT_EQ(f.scale(), e.scale);
  }
  EXPECT_EQ(ds.FieldByName("twice").origin_column(), "");
  EXPECT_EQ(ds.FieldByName("price").origin_table(), "GOODS");
  // The two lookups differ on an unknown name: FindField gives null, FieldByName throws.
  EXPECT_EQ(ds.FindField("nothing"), nullptr);
  EXPECT_THROW(ds.FieldByName("nothing"), data::Error);

  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Мило");
  // A raw currency value counts ten-thousandths, so 125000 is 12.5, in step with the field's scale
  // of 4.
  EXPECT_EQ(ds.FieldByName("PRICE").AsCurrency(), base::Currency::FromRaw(125000));
  EXPECT_DOUBLE_EQ(ds.FieldByName("PRICE").AsFloat(), 12.5);
  EXPECT_EQ(ds.FieldByName("TWICE").AsInteger(), 2);
  EXPECT_EQ(ds.FieldByName("MADE").AsDateTime(), base::EncodeDate(2024, 3, 1));
  EXPECT_THROW(ds.FieldByName("NAME").SetAsString("x"), data::Error) << "browse state refuses changes";
}

TEST_F(SqlDataSetTest, DisplayAndEditFormatsUseTheProgramFormatting) {
  data::SqlDataSet ds;
  Bind(ds);
  // Fixed settings keep the expected texts the same on any machine: a point for decimals and a
  // comma for thousands.
  ds.set_format_settings(base::InvariantFormatSettings());
  ds.SetSelectSql("select price, made, ttype from goods where id = 1");
  ds.Open();
  data::Field& price = ds.FieldByName("PRICE");
  EXPECT_EQ(price.DisplayText(), "12.5");
  price.set_display_format("#,##0.000");
  price.set_edit_format("0.00");
  EXPECT_EQ(price.DisplayText(), "12.500");
  EXPECT_EQ(price.EditText(), "12.50");
  data::Field& made = ds.FieldByName("MADE");
  made.set_display_format("dd.mm.yyyy");
  EXPECT_EQ(made.DisplayText(), "01.03.2024");

  // Without Edit the record is in browse state and SetText would be refused.
  ds.Edit();
  price.SetText("1234.5");
  EXPECT_EQ(price.DisplayText(), "1,234.500");
  EXPECT_THROW(price.SetText("12,,3"), data::Error);
  ds.FieldByName("TTYPE").SetAsString("");
  EXPECT_TRUE(ds.FieldByName("TTYPE").IsNull());
  // Text hooks decide what typed text means; change hooks see the stored value.
  std::int64_t seen = 0;
  ds.FieldByName("TTYPE").on_change = [&seen](data::Field& f) { seen = f.AsInteger(); };
  // With this hook set, SetText leaves the meaning of the text to it: "архів" becomes 3 and other
  // text 1. The hook's SetAsInteger then fires on_change, which already reads the new value, so
  // seen ends as 3.
  ds.FieldByName("TTYPE").on_set_text = [](data::Field& f, const std::string& text) {
    f.SetAsInteger(text == "архів" ? 3 : 1);
  };
  ds.FieldByName("TTYPE").SetText("архів");
  EXPECT_EQ(seen, 3);
  ds.Cancel();
  EXPECT_EQ(price.AsCurrency(), base::Currency::FromRaw(125000)) << "cancel restores the stored value";
}

TEST_F(SqlDataSetTest, RefreshWithOldValuesReadsTheRowAgainOrDropsIt) {
  data::SqlDataSet ds;
  Bind(ds);
  ds.SetSelectSql("select id, name, price from goods order by id");
  // The refresh reads only name and price; the id keeps the value from the first select and
  // supplies :OLD_ID.
  ds.SetRefreshSql("select name, price from goods where id = :OLD_ID");
  ds.Open();
  ASSERT_TRUE(ds.Locate("ID", 2));

  db_.Execute({"update goods set name = 'Батон', price = 21 where id = 2", "delete from goods where id = 3"});
  ds.Refresh();
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Батон");
  EXPECT_EQ(ds.FieldByName("PRICE").AsInteger(), 21);
  // RecNo counts from 0: goods 2 is the second record by id, hence 1.
  EXPECT_EQ(ds.RecNo(), 1);

  // Next moves to goods 3, deleted above, so the refresh query finds no row and the record is
  // dropped.
  ds.Next();
  ds.Refresh();
  EXPECT_EQ(ds.RecordCount(), 2) << "a row gone from the database leaves the dataset";
}

// A record changed elsewhere is read again by its key, also while a filter hides it; a new one joins the
// records and one gone leaves them; one dropped by its key leaves them too; the cursor stays on its record.
TEST_F(SqlDataSetTest, RefreshByKeyFindsTheRecordWhereverItIs) {
  data::SqlDataSet ds;
  Bind(ds);
  ds.SetSelectSql("select id, name, price from goods order by id");
  ds.SetRefreshSql("select id, name, price from goods where id = :OLD_ID");
  ds.Open();
  ds.SetFilterHandler([](data::DataSet& d) { return d.FieldByName("ID").AsInteger() != 3; });
  ds.SetFiltered(true);
  ASSERT_TRUE(ds.Locate("ID", 2));
  db_.Execute({"update goods set name = 'Батон' where id = 3",
               "insert into goods (id, name) values (50, 'Аґрус')", "delete from goods where id = 1"});
  ds.RefreshByKey({fb::Value(3)});
  ds.RefreshByKey({fb::Value(50)});
  ds.RefreshByKey({fb::Value(1)});
  ds.RefreshByKey({fb::Value(77)});  // a key the database does not know changes nothing
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 2) << "the cursor stays";
  EXPECT_EQ(ds.RecordCount(), 2) << "2 and 50; 1 is gone and 3 still filtered";
  // Nothing is read again between lifting the filter and the check, so the new name of 3 must have
  // arrived while it was hidden.
  ds.SetFiltered(false);
  ASSERT_TRUE(ds.Locate("ID", 3));
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Батон");
  ASSERT_TRUE(ds.Locate("ID", 50));
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Аґрус");
  EXPECT_FALSE(ds.Locate("ID", 1));

  ASSERT_TRUE(ds.Locate("ID", 2));
  // Goods 50 is still in the database; DropByKey takes it out of the dataset's records only.
  ds.DropByKey({fb::Value(50)});
  ds.DropByKey({fb::Value(77)});  // one it does not hold changes nothing
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 2) << "the cursor stays";
  EXPECT_FALSE(ds.Locate("ID", 50));
  EXPECT_EQ(ds.RecordCount(), 2) << "2 and 3";
  ds.DropByKey({fb::Value(2)});
  EXPECT_EQ(ds.RecordCount(), 1);
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 3) << "the cursor on the dropped record moves on";
}

TEST_F(SqlDataSetTest, RowsPutInOrderAfterReadingComeAsTheDatabaseSortsThem) {
  // Ukrainian letters lie outside the Russian alphabet's code points; NULLs and ties on the first key.
  db_.Execute({"insert into goods (id, name, note) values (10, 'їжак', null)",
               "insert into goods (id, name, note) values (11, 'Ірина', 'б')",
               "insert into goods (id, name, note) values (12, 'яблуко', null)",
               "insert into goods (id, name, note) values (13, 'Але', 'а')",
               "insert into goods (id, name, note) values (14, 'але', null)",
               "insert into goods (id, name, note) values (15, 'Zebra', 'x')",
               "insert into goods (id, name, note) values (16, 'Ґанок', null)",
               "insert into goods (id, name, note) values (17, 'Але', null)",
               "insert into goods (id, name, note) values (18, 'Але', 'в')"});
  // The server's list and the dataset are read through this one transaction, so both sides see the
  // same rows in the same character set.
  fb::Attachment program = db_.Attach("WIN1251");
  fb::Transaction read(program, fb::TransactionParams::ReadCommitted());
  std::vector<std::int64_t> sorted;
  fb::Statement server(read, "select id from goods order by name, note desc");
  server.Execute();
  while (server.Fetch()) {
    sorted.push_back(server.Get(0).AsInt64());
  }
  data::SqlDataSet ds;
  ds.set_transaction(&read);
  ds.SetSelectSql("select id, name, note from goods");
  // The flag beside each name is true for ascending, so this matches "order by name, note desc".
  // The dataset's own select has no order by; the order comes from here and is set before Open.
  // Goods 13, 17 and 18 share the name 'Але', so their notes 'а', NULL and 'в' decide among them.
  ds.set_fetched_order({{"NAME", true}, {"NOTE", false}}, true);
  ds.Open();
  std::vector<std::int64_t> shown;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    shown.push_back(ds.FieldByName("ID").AsInteger());
  }
  EXPECT_EQ(shown, sorted);
}

TEST_F(SqlDataSetTest, UpdateThroughOldKeyFollowsAKeyChange) {
  data::SqlDataSet ds;
  Bind(ds);
  ds.set_auto_commit(true);
  ds.SetSelectSql("select id, name from goods order by id");
  // The key itself changes, so the row is found by :OLD_ID, still 1, while :ID carries 100.
  ds.SetUpdateSql("update goods set id = :ID, name = :NAME where id = :OLD_ID");
  ds.SetRefreshSql("select id, name from goods where id = :OLD_ID");
  ds.Open();
  ds.Edit();
  ds.FieldByName("ID").SetAsInteger(100);
  ds.FieldByName("NAME").SetAsString("Мило рідке");
  // Auto commit makes the post visible to the Committed checks below. The refresh that follows
  // must look for 100; with the old key 1 it would find no row.
  ds.Post();

  EXPECT_EQ(Committed("select name from goods where id = 100")->AsString(), "Мило рідке");
  EXPECT_FALSE(Committed("select name from goods where id = 1"));
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 100) << "the refresh after the post uses the new key";
}

TEST_F(SqlDataSetTest, FullRefreshReturnsToTheSameKey) {
  data::SqlDataSet ds;
  Bind(ds);
  ds.SetSelectSql("select id, name from goods order by name");
  ds.Open();
  ASSERT_TRUE(ds.Locate("ID", 2));
  const int before = ds.RecNo();
  db_.Execute({"insert into goods (id, name) values (50, 'Аґрус')",
               "insert into goods (id, name) values (51, 'Борошно')"});
  ds.FullRefresh();
  EXPECT_EQ(ds.RecordCount(), 5);
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 2);
  // Both new names sort before 'Хліб', the name of goods 2, so its record moves down by two while
  // the cursor follows the key and not the position.
  EXPECT_EQ(ds.RecNo(), before + 2);
}

TEST_F(SqlDataSetTest, ParametersAreCheckedByName) {
  data::SqlDataSet ds;
  Bind(ds);
  ds.SetSelectSql("select id from goods where ttype = :TTYPE and id > :MIN_ID");
  EXPECT_TRUE(ds.HasParam("ttype"));
  EXPECT_FALSE(ds.HasParam("SHOWDEL"));
  // A name the statement lacks is an error and is not ignored, so callers with varying SQL can ask
  // HasParam first.
  EXPECT_THROW(ds.SetParam("SHOWDEL", 0), data::Error);
  ds.SetParam("TTYPE", 1);
  ds.SetParam("MIN_ID", 1);
  ds.Open();
  EXPECT_EQ(ds.RecordCount(), 1);
}

TEST_F(SqlDataSetTest, StoredProcedureTakesNamedInputsAndGivesNamedOutputs) {
  data::StoredProc sp("fspGoodsInfo");
  sp.set_transaction(&ReadTx());
  sp.SetSql("EXECUTE PROCEDURE GOODS_INFO (?GID)");
  EXPECT_TRUE(sp.HasParam("GID"));
  // Inputs and outputs are known by name before the first ExecProc; an output is null until then.
  EXPECT_TRUE(sp.Output("NAME").IsNull());
  sp.SetParam("GID", 2);
  sp.ExecProc();
  EXPECT_EQ(sp.Output("NAME").AsString(), "Хліб");
  EXPECT_EQ(sp.Output("price").AsNumeric(), fb::Numeric::Parse("20"));
  // The second run reuses the object. An id without goods must clear NAME, or the caller would
  // read 'Хліб' from the run before.
  sp.SetParam("GID", 999);
  sp.ExecProc();
  EXPECT_TRUE(sp.Output("NAME").IsNull());
  EXPECT_THROW(sp.Output("TOVAR_ID"), data::Error);
  EXPECT_THROW(sp.SetParam("EAN13", "1"), data::Error);
}

}  // namespace
