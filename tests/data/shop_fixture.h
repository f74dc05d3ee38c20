/*
 * Gives each test a small database with fixed rows, plus one read and one write transaction on the
 * same connection. SetUp creates and fills the tables, and Bind connects a dataset to both
 * transactions. Committed then looks from a new connection, so a test can tell what was stored
 * from what the write transaction merely holds.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "data/sql_dataset.h"
#include "fb/fb.h"
#include "fb_test.h"

// A small shop database: counterparties with types, their documents, goods with generators, and
// one read and one write transaction as the programs use them.
class ShopTest : public testsupport::FbTest {
 protected:
  void SetUp() override {
    db_.Execute({
        "create table cagents (id integer not null primary key, name varchar(40), ctype integer)",
        "create table docs (id integer not null primary key, cagent_id integer, doc_number varchar(20),"
        " summa numeric(18,4), deleted smallint default 0 not null)",
        "create table goods (id integer not null primary key, name varchar(60) not null, price numeric(18,4),"
        " note varchar(60), ttype integer default 1 not null, made date)",
        "create generator gen_goods_id",
        "set generator gen_goods_id to 100",
        "create procedure goods_info (gid integer) returns (name varchar(60), price numeric(18,4)) as"
        " begin select name, price from goods where id = :gid into :name, :price; end",
    });
    // Tests count on these exact rows: Alpha has two documents, Beta one, Gamma only a deleted one
    // and Delta none. The goods keys stay below 101, the generator's first number.
    db_.Execute({
        "insert into cagents values (1, 'Alpha', 0)",
        "insert into cagents values (2, 'Beta', 2)",
        "insert into cagents values (3, 'Gamma', 5)",
        "insert into cagents values (4, 'Delta', 4)",
        "insert into docs values (10, 1, 'A-1', 10.5, 0)",
        "insert into docs values (11, 1, 'A-2', 20, 0)",
        "insert into docs values (20, 2, 'B-1', 5, 0)",
        "insert into docs values (30, 3, 'C-1', 7, 1)",
        "insert into goods values (1, 'Мило', 12.5, null, 1, '2024-03-01')",
        "insert into goods values (2, 'Хліб', 20, 'fresh', 1, null)",
        "insert into goods values (3, 'Сіль', 7.25, null, 2, null)",
    });
  }

  fb::Transaction& ReadTx() { return read_; }
  fb::Transaction& WriteTx() { return write_; }

  // A dataset on the two transactions.
  void Bind(data::SqlDataSet& ds) {
    // The dataset gets pointers to the fixture's members, so it must not be used after the fixture
    // is gone.
    ds.set_transaction(&read_);
    ds.set_update_transaction(&write_);
  }

  // A value as another connection sees it after the commits so far.
  std::optional<fb::Value> Committed(const std::string& sql) {
    // Connecting anew for each call keeps uncommitted work out of the result.
    fb::Attachment other = db_.Attach();
    fb::Transaction tx(other, fb::TransactionParams::ReadCommitted());
    fb::Statement st(tx, sql);
    st.Execute();
    if (!st.Fetch()) {
      // No row is not the same as a null value. Callers that dereference the result must ask for a
      // row that exists.
      return std::nullopt;
    }
    return st.Get(std::size_t{0});
  }

  std::int64_t CommittedCount(const std::string& table) {
    // count(*) returns one row even for an empty table, so the dereference is valid. The table
    // name goes into the SQL as given.
    return Committed("select count(*) from " + table)->AsInt64();
  }

  // Read committed lets this transaction see what the write transaction has committed meanwhile,
  // without being restarted.
  fb::Transaction read_{db_.attachment(), fb::TransactionParams::ReadCommitted()};
  fb::Transaction write_{db_.attachment(), fb::TransactionParams::WriteReadCommitted()};
};
