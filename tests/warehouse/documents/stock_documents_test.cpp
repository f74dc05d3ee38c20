/*
 * Checks the stock documents at two levels: through their windows, as a user works with them, and
 * through plain SQL on their tables. The window tests insert a header, add lines, post the
 * document and take it back, comparing the stock of a code in a storage before and after. A seeded
 * random driver takes such steps with SQL alone and returns a text that describes the fault, empty
 * when there is none. Both levels rely on one query that lists the stock rows disagreeing with
 * their movements, so an empty result means success.
 */
#include <QAbstractItemModel>
#include <QApplication>
#include <QColor>
#include <QLabel>
#include <QTableView>
#include <cstdlib>
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "common/core/program/abort.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "gui/app/mdi_area.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/grid_view.h"
#include "kelvarn/fiscal_params.h"
#include "stock_doc_fixture.h"

namespace warehouse {
namespace {

constexpr const char* kKefir = "4824866030201";  // goods 11
// The same goods as kKefir: stock is read by code while lines are added by id, so the two
// constants have to change together.
constexpr int kKefirId = 11;

// Stock rows that differ from the sum of their movements, as "code@storage: stock <> moved".
constexpr const char* kStockTruth =
    "select tovar_code || '@' || storage_id || ': ' || tovar_amount || ' <> ' || moved from ("
    " select a.tovar_code, a.storage_id, a.tovar_amount, coalesce((select sum(iif(m.rcv_storage = "
    "a.storage_id, "
    " m.amount, 0) - iif(m.snd_storage = a.storage_id, m.amount, 0)) from m_tovar m where m.tovar_code = "
    " a.tovar_code and (m.rcv_storage = a.storage_id or m.snd_storage = a.storage_id)), 0) as moved "
    " from m_tovar_agg a) where tovar_amount <> moved";

using StockDocumentsTest = StockDocTest;

TEST_F(StockDocumentsTest, EveryWindowOpensOnTheDemoDocumentsOfTheWorkingPeriod) {
  for (const std::string_view name : common::StockDocClasses()) {
    SCOPED_TRACE(std::string(name));
    common::TfrmStockDoc* window = Open(name);
    // Price lists belong to one supplier; the others list every counterparty's documents.
    const int counterparty = name == "TfrmDIPrices" ? 2 : -1;
    // The counterparty row has to be current before the headers are counted. ASSERT leaves the
    // whole test, so after a failure here the remaining windows are not tried.
    ASSERT_TRUE(window->fdsContragents().Locate("ID", fb::Value(counterparty)));
    EXPECT_GT(window->fdsHeaders().RecordCount(), 0);
    EXPECT_GT(window->fdsContents().RecordCount(), 0);
    EXPECT_EQ(window->windowTitle().toStdString(), window->Kind().caption);
    window->parentWidget()->close();
  }
}

// Each kind of stock document moves the stock while posted: out of its storage, into it, or both.
TEST_F(StockDocumentsTest, PostedDocumentsMoveTheStockAndTheirLinesStayAsPosted) {
  // Expected effect of one posted piece on each storage. The test multiplies it by the line's
  // amount: with 2 pieces TfrmDIMove changes storage 1 by 2 * -1 = -2 and storage 2 by 2 * 1 = +2.
  struct Kind {
    const char* window;
    double floor_delta;  // change of the sales floor's (storage 1) stock per piece
    double back_delta;   // of the back storage (2)
  };
  const Kind kinds[] = {
      {"TfrmDODelivery", -1, 0}, {"TfrmDIReturn", 1, 0}, {"TfrmDOReturn", -1, 0}, {"TfrmDIReturnG", 1, 0},
      {"TfrmDOReturnG", -1, 0},  {"TfrmDIOff", -1, 0},   {"TfrmDIMove", -1, 1},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.window);
    // Read afresh for each kind, because the previous kind's document stays posted with 3 pieces
    // and has already shifted the stock.
    const double floor = Stock(kKefir, 1);
    const double back = Stock(kKefir, 2);
    common::TfrmStockDoc* window = Open(kind.window);
    // The period runs from yesterday to tomorrow, so a document dated today lies well inside it.
    window->SetStartDate(QDate::currentDate().addDays(-1));
    window->SetStopDate(QDate::currentDate().addDays(1));
    window->fdsHeaders().Insert();
    data::SqlDataSet& header = window->fdsHeaders();
    header.Edit();
    // The column decides the name: a header that has SND_STORAGE gets its source there, the others
    // have a single STORAGE. Either way it is storage 1, the one floor_delta is counted on.
    header.FieldByName(header.FindField("SND_STORAGE") != nullptr ? "SND_STORAGE" : "STORAGE")
        .SetAsInteger(1);
    // Only a header with a receiving side gets storage 2. The kinds without one must leave that
    // storage alone, hence their back_delta of 0.
    if (data::Field* receiver = header.FindField("RCV_STORAGE")) {
      receiver->SetAsInteger(2);
    }
    header.Post();
    // The line added next belongs to this document, so going on without an id would test nothing.
    ASSERT_GT(window->DocumentID(), 0);
    AddLine(*window, kKefirId, 2);
    EXPECT_EQ(Stock(kKefir, 1), floor) << "nothing moves before posting";

    Commit(*window);
    EXPECT_EQ(Stock(kKefir, 1), floor + 2 * kind.floor_delta);
    EXPECT_EQ(Stock(kKefir, 2), back + 2 * kind.back_delta);
    // The refusal is recognised by the beginning of its text only, so the rest of the message may
    // change without breaking the test.
    const QString refused = ShownError([&] { SetLine(*window, "AMOUNT", 7); });
    EXPECT_TRUE(refused.startsWith(QStringLiteral("Документ проведено"))) << refused.toStdString();
    // The line must still read 2 and not the refused 7, so the failed edit has left nothing behind
    // in the data set.
    EXPECT_EQ(window->fdsContents().FieldByName("AMOUNT").AsFloat(), 2);

    // Taken back, corrected and posted again: the stock follows the corrected line only.
    Rollback(*window);
    // Both storages have to be back at their values from before the first posting, otherwise the
    // second posting would be measured from a wrong base.
    EXPECT_EQ(Stock(kKefir, 1), floor);
    EXPECT_EQ(Stock(kKefir, 2), back);
    SetLine(*window, "AMOUNT", 3);
    Commit(*window);
    // Still counted from the stock before the first posting. For an outgoing kind the floor is
    // down by 3; a drop of 2 + 3 = 5 would mean that the first posting had not been undone.
    EXPECT_EQ(Stock(kKefir, 1), floor + 3 * kind.floor_delta);
    EXPECT_EQ(Stock(kKefir, 2), back + 3 * kind.back_delta);
    window->parentWidget()->close();
  }
  // Looks at every code and storage, so a movement booked on other goods than the kefir is caught
  // as well.
  EXPECT_EQ(Rows(kStockTruth), std::vector<std::string>{});
}

TEST_F(StockDocumentsTest, AStockCountFilledWithTheRestsPostsItsDifferences) {
  // The cast is unchecked, so the class name given to Open must be the one of the type named here.
  // MakeEmptyInv and CheckRevision are called through that type.
  auto* window = static_cast<TfrmDIRevision*>(Open("TfrmDIRevision"));
  window->SetStartDate(QDate::currentDate().addDays(-1));
  window->SetStopDate(QDate::currentDate().addDays(1));
  window->fdsHeaders().Insert();
  window->fdsHeaders().Edit();
  window->fdsHeaders().FieldByName("STORAGE").SetAsInteger(2);
  window->fdsHeaders().Post();
  // The header is posted with its storage before the fill, since the lines take their amounts from
  // the stock of that storage: the kefir line is expected to equal Stock(kKefir, 2).
  window->MakeEmptyInv();
  data::SqlDataSet& lines = window->fdsContents();
  ASSERT_TRUE(lines.Locate("TOVAR_CODE", fb::Value(std::string(kKefir))));
  const double book = Stock(kKefir, 2);
  EXPECT_EQ(lines.FieldByName("AMOUNT").AsFloat(), book);
  SetLine(*window, "AMOUNT", book - 1);  // one missing
  // Brings OFFSET_AMOUNT up to date as the counted amount less the stock: (book - 1) - book = -1.
  // A shortage is therefore negative.
  window->CheckRevision();
  // Located again, so that the next checks do not depend on which row CheckRevision leaves
  // current.
  ASSERT_TRUE(lines.Locate("TOVAR_CODE", fb::Value(std::string(kKefir))));
  EXPECT_EQ(lines.FieldByName("OFFSET_AMOUNT").AsFloat(), -1);
  QAbstractItemModel* shown = window->edbContents()->view()->model();
  const int column = window->edbContents()->ColumnIndex(QStringLiteral("OFFSET_AMOUNT"));
  // The record number is used as the model row without a shift, which needs both to count from 0.
  EXPECT_EQ(shown->data(shown->index(lines.RecNo(), column), Qt::ForegroundRole).value<QColor>(),
            QColor(255, 0, 0))
      << "a shortage is red";

  Commit(*window);
  // Posting the act brings the stock to the counted amount, book + (-1), and the query after it
  // requires a movement that explains the difference.
  EXPECT_EQ(Stock(kKefir, 2), book - 1);
  EXPECT_EQ(Rows(kStockTruth), std::vector<std::string>{});
  // A fill on a posted act starts a new act.
  const int posted = window->DocumentID();
  window->MakeEmptyInv();
  EXPECT_NE(window->DocumentID(), posted);
  EXPECT_GT(window->fdsContents().RecordCount(), 0);
}

TEST_F(StockDocumentsTest, ConversionCarriesTheLinesToEveryTarget) {
  // One conversion, given by document type numbers and the source's id. The query in lines must
  // have an :ID parameter, which is bound to the id the conversion returns.
  struct Case {
    int from_type;
    int from_id;
    int to_type;
    const char* lines;  // the lines of the new document
  };
  const Case cases[] = {
      {1, 112, 2, "select count(*) from out_deliverybody where delivery_id = :ID"},
      {1, 112, 10, "select count(*) from int_movebody where move_id = :ID"},
      {2, 1, 1, "select count(*) from inc_deliverybody where doc_id = :ID"},
      {2, 1, 9, "select count(*) from out_billbody where bill_id = :ID"},
      {3, 1001, 2, "select count(*) from out_deliverybody where delivery_id = :ID"},
      {6, 1, 1, "select count(*) from inc_deliverybody where doc_id = :ID"},
      {14, 1, 2, "select count(*) from out_deliverybody where delivery_id = :ID"},
      {14, 1, 3, "select count(*) from out_checkbody where check_id = :ID"},
      {9, 1, 2, "select count(*) from out_deliverybody where delivery_id = :ID"},
      {10, 2, 2, "select count(*) from out_deliverybody where delivery_id = :ID"},
      {16, 1, 2, "select count(*) from out_deliverybody where delivery_id = :ID"},
      // goods credit: the new document is the counterparty's credit list
      {2, 1, 19, "select count(*) from s_tovarcredyt where cagent_id = :ID"},
      {3, 1001, 19, "select count(*) from s_tovarcredyt where cagent_id = :ID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from_type) + " -> " + std::to_string(c.to_type));
    // The conversion and both counts share one transaction, so the new lines can be counted before
    // they are committed. Every case commits its own, and its documents remain while the later
    // cases run.
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    fb::Statement convert(write, "select doc_newid from convert_document(:ID, :FROM, :TO, 3, 0, null)");
    convert.SetParam("ID", c.from_id);
    convert.SetParam("FROM", c.from_type);
    convert.SetParam("TO", c.to_type);
    convert.Execute();
    // In Firebird a selectable procedure runs as its rows are fetched, so the new id exists only
    // after a successful Fetch.
    ASSERT_TRUE(convert.Fetch());
    const fb::Value new_id = convert.Get(0);
    fb::Statement source(write, "select count(*) from doc_lines(:TYPE, :ID)");
    source.SetParam("TYPE", c.from_type);
    source.SetParam("ID", c.from_id);
    source.Execute();
    source.Fetch();
    fb::Statement target(write, c.lines);
    target.SetParam("ID", new_id);
    target.Execute();
    target.Fetch();
    // Without this check a source with no lines would pass the comparison below as 0 = 0.
    EXPECT_GT(source.Get(0).AsInt64(), 0);
    EXPECT_EQ(target.Get(0).AsInt64(), source.Get(0).AsInt64());
    write.Commit();
  }
  // A type the document does not convert to is refused, so is a posted target, and goods credit for a
  // document without a counterparty.
  Run("insert into out_delivery (id, int_contragent, storage) values (90, 1, 1)");
  // Document 90 gets a line but its header names no ext_contragent, so it has something to convert
  // and lacks only the counterparty.
  Run("insert into out_deliverybody (delivery_id, tovar_id, amount, sll_price) values (90, 10, 1, 53.6)");
  // Shared by the three refused calls and never committed. Firebird undoes a failed statement on
  // its own and leaves the transaction usable for the next one.
  fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
  // The first three arguments are the id, the source type and the target type. The fifth is 0 in
  // the successful conversions above; the second call passes 1 to ask for a posted target.
  for (const char* sql : {"select doc_newid from convert_document(1, 4, 2, 3, 0, null)",
                          "select doc_newid from convert_document(112, 1, 2, 3, 1, null)",
                          "select doc_newid from convert_document(90, 2, 19, 3, 0, null)"}) {
    fb::Statement refused(write, sql);
    // Execute and Fetch stand together because the procedure's error may come from either of them.
    EXPECT_THROW(
        {
          refused.Execute();
          refused.Fetch();
        },
        fb::Error)
        << sql;
  }
}

// A receipt copy printed from the sales checks finds the fiscal data the cash desk had.
TEST_F(StockDocumentsTest, ASalesCheckLeavesItsFiscalDataInTheMainWindow) {
  // The fiscal document 500 ties shift 50 to check 1002, and the shift is inserted without an end,
  // so it counts as open. The document's time is 10:31:02 and the check's 10:30:00; the difference
  // lets the URL check below tell which of them was used.
  for (
      const char* sql :
      {"insert into rro_shifts (id, rro_id, shift_start, cashier) values (50, 10, '2024-03-17 08:00', "
       "'Мельник О.')",
       "insert into rro_docs (id, rro_id, shift_id, check_id, doc_type, doc_sum, doc_timestamp, ordertaxnum) "
       "values (500, 10, 50, 1002, 0, 80, '2024-03-17 10:31:02', '775533')",
       "insert into out_check (id, int_contragent, ext_contragent, number, doc_date, doc_time, storage, "
       "cachedesk, sll_summ, commited, ordertaxnum) values (1002, 1, 3, '1002', '2024-03-17', '10:30:00', 1, "
       "1, 80, 1, '775533')"}) {
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    fb::Statement statement(write, sql);
    statement.Execute();
    write.Commit();
  }
  auto* window = static_cast<TfrmDOCheck*>(Open("TfrmDOCheck"));
  ASSERT_TRUE(window->fdsHeaders().Locate("ID", fb::Value(1002)));
  // Works on the current header row, so the check has to be located first. It fills both the
  // window's receipt and the status kept by the main window.
  window->UpdateFiscalRecords();
  const kelvarn::TFiscalReceiptParams& receipt = window->FiscalReceipt();
  EXPECT_TRUE(receipt.Available);
  EXPECT_EQ(receipt.FiscalNumber, "775533");
  EXPECT_EQ(receipt.Summ, 80);
  EXPECT_EQ(main_->Hardware().PRROStatus().FiscalNum, "4000123456");
  EXPECT_EQ(main_->Hardware().PRROStatus().ActiveShiftStatus, 2) << "the shift is still open";
  EXPECT_EQ(main_->Hardware().PRROStatus().ActiveShiftCachier, "Мельник О.");
  // The check's own time, not the fiscal document's.
  EXPECT_NE(receipt.CheckURL.find("10:30:00"), std::string::npos) << receipt.CheckURL;
  EXPECT_NE(receipt.CheckURL.find("20240317"), std::string::npos) << receipt.CheckURL;

  ASSERT_TRUE(window->fdsHeaders().Locate("ID", fb::Value(1001)));  // not fiscalised
  // The second call follows a successful one on purpose of the checks below: the number and the
  // open shift found for check 1002 must not linger when the current check has no fiscal document.
  window->UpdateFiscalRecords();
  EXPECT_FALSE(window->FiscalReceipt().Available);
  EXPECT_EQ(window->FiscalReceipt().FiscalNumber, "");
  EXPECT_FALSE(main_->Hardware().PRROStatus().IsActiveShift);
}

// Random sequences of every stock document kind posted, taken back, corrected and deleted: after each
// step the stock of every code in every storage is the sum of its movements, and a posting taken back
// at once leaves the stock exactly as it was.
class StockTruth {
 public:
  // A seed repeats a run only over the same starting data and with the same standard library,
  // since the results of uniform_int_distribution are left to the implementation.
  StockTruth(fb::Attachment& db, unsigned seed) : db_(db), random_(seed) {}

  // An empty text when the step kept the stock true, else what went wrong.
  std::string Step();

 private:
  // The table and column names are pasted into SQL text, so they have to match the schema exactly.
  // The link is the body column that holds the id of the header.
  struct Kind {
    int type;
    const char* header;
    const char* body;
    const char* link;
    const char* storage_columns;  // written from :S1 (and :S2)
    int supplier;                 // the supplier of a document with one, 0 for none
  };
  static constexpr Kind kKinds[] = {
      // as the programs write incoming deliveries: through their views
      {1, "vw_inc_delivery", "vw_inc_deliverybody", "delivery_id", "storage", 0},
      {2, "out_delivery", "out_deliverybody", "delivery_id", "storage", 0},
      {4, "int_revision", "int_revisionbody", "revision_id", "storage", 0},
      {10, "int_move", "int_movebody", "move_id", "snd_storage, rcv_storage", 0},
      {11, "inc_return", "inc_returnbody", "return_id", "storage", 0},
      {12, "out_return", "out_returnbody", "return_id", "storage", 2},
      {16, "int_off", "int_offbody", "off_id", "storage", 0},
      {20, "inc_returng", "inc_returngbody", "return_id", "storage", 2},
      {21, "out_returng", "out_returngbody", "return_id", "storage", 0},
  };
  static constexpr int kGoods[] = {10, 11, 22, 36, 55, 1};

  // Gives 0 to count - 1, so Pick(6) is 0 to 5. The count must be at least 1, because the
  // distribution needs a range that is not empty.
  int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
  void Run(const std::string& sql, std::initializer_list<std::pair<const char*, fb::Value>> params = {});
  std::vector<std::string> Query(const std::string& sql);
  // A random document of the kind in the state, 0 when there is none.
  int Any(const Kind& kind, const char* state);
  void Create(const Kind& kind);
  void AddLine(const Kind& kind, int doc);

  fb::Attachment& db_;
  // The single source of chance for every choice. Each draw advances it, so adding, dropping or
  // reordering a Pick changes what a known seed does from there on.
  std::mt19937 random_;
};

void StockTruth::Run(const std::string& sql,
                     std::initializer_list<std::pair<const char*, fb::Value>> params) {
  // Each statement has its own transaction. If Execute throws, the commit is not reached and the
  // error goes on to the caller, which the step with the posted line relies on.
  fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
  fb::Statement statement(write, sql);
  for (const auto& [name, value] : params) {
    statement.SetParam(name, value);
  }
  statement.Execute();
  write.Commit();
}

std::vector<std::string> StockTruth::Query(const std::string& sql) {
  // A new transaction for each query, so it sees whatever Run has committed before. It only reads
  // and needs no commit.
  fb::Transaction read(db_, fb::TransactionParams::WriteReadCommitted());
  fb::Statement statement(read, sql);
  statement.Execute();
  std::vector<std::string> rows;
  while (statement.Fetch()) {
    // A NULL becomes an empty text instead of being dropped. The row still counts, which matters
    // where an empty result means that nothing is wrong.
    rows.push_back(statement.IsNull(0) ? std::string() : statement.Get(0).AsString());
  }
  return rows;
}

int StockTruth::Any(const Kind& kind, const char* state) {
  // The state is a raw SQL condition. Ordering by id keeps the list in a fixed order, without
  // which the same seed could pick another document.
  const auto ids = Query(std::string("select id from ") + kind.header + " where " + state + " order by id");
  // The empty case is answered before Pick, which cannot take a count of 0.
  return ids.empty() ? 0 : std::stoi(ids[static_cast<std::size_t>(Pick(static_cast<int>(ids.size())))]);
}

void StockTruth::AddLine(const Kind& kind, int doc) {
  const int goods = kGoods[Pick(std::size(kGoods))];
  // From 1 to 5 pieces, never 0, so each new line has something to move.
  const int amount = 1 + Pick(5);
  Run(std::string("insert into ") + kind.body + " (" + kind.link +
          ", tovar_id, amount) values (:DOC, :GOODS, :AMOUNT)",
      {{"DOC", fb::Value(doc)}, {"GOODS", fb::Value(goods)}, {"AMOUNT", fb::Value(amount)}});
}

void StockTruth::Create(const Kind& kind) {
  const int storage = 1 + Pick(2);
  std::string columns = kind.storage_columns;
  // Type 10 is the one kind with two names in storage_columns, so it needs two values; the number
  // of columns and values must agree.
  std::string values = kind.type == 10 ? ":S1, :S2" : ":S1";
  if (kind.supplier != 0) {
    columns += ", ext_contragent";
    values += ", :SUPPLIER";
  }
  fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
  fb::Statement insert(write, std::string("insert into ") + kind.header + " (" + columns + ") values (" +
                                  values + ") returning id");
  insert.SetParam("S1", storage);
  if (kind.type == 10) {
    // Gives the other of the two storages, 3 - 1 = 2 and 3 - 2 = 1, so a move never has the same
    // storage on both sides.
    insert.SetParam("S2", 3 - storage);
  }
  if (kind.supplier != 0) {
    insert.SetParam("SUPPLIER", kind.supplier);
  }
  insert.Execute();  // the returned row is ready without a fetch
  const int doc = static_cast<int>(insert.Get(0).AsInt64());
  // Has to come before the lines: AddLine writes in a transaction of its own, which would not see
  // a header that is still uncommitted.
  write.Commit();
  // One to three lines, and the same goods may come up twice in a document.
  for (int lines = 1 + Pick(3); lines > 0; --lines) {
    AddLine(kind, doc);
  }
}

std::string StockTruth::Step() {
  // The kind is drawn first, then the action, then the document. Replaying a seed depends on this
  // order.
  const Kind& kind = kKinds[Pick(std::size(kKinds))];
  const std::string header = kind.header;
  const std::string truth_before = Query(std::string(kStockTruth)).empty() ? "" : "already broken";
  // Six equally likely actions, with 5 falling to the default. When no document is in the state an
  // action needs, the step changes nothing but the stock is still compared with its movements at
  // the end.
  switch (Pick(6)) {
    case 0:
      Create(kind);
      break;
    case 1: {  // posting taken back at once
      const int doc = Any(kind, "commited = 0 and deleted = 0");
      if (doc == 0) {
        break;
      }
      // Rows at zero are left out, because posting may create a stock row that returns to 0 when
      // taken back, and that is no change of the stock. The fixed order makes the two lists
      // comparable.
      const auto before = Query(
          "select tovar_code || '@' || storage_id || '=' || tovar_amount from m_tovar_agg "
          "where tovar_amount <> 0 order by 1");
      Run("update " + header + " set commited = 1 where id = :ID", {{"ID", fb::Value(doc)}});
      Run("update " + header + " set commited = 0 where id = :ID", {{"ID", fb::Value(doc)}});
      const auto after = Query(
          "select tovar_code || '@' || storage_id || '=' || tovar_amount from m_tovar_agg "
          "where tovar_amount <> 0 order by 1");
      // Needed beside the movement check: stock and movements could both be wrong by the same
      // amount and still agree with each other.
      if (before != after) {
        return "posting and taking back " + header + " " + std::to_string(doc) + " changed the stock";
      }
      break;
    }
    // Posts a document and leaves it so, which supplies the actions that need a posted one.
    case 2: {
      const int doc = Any(kind, "commited = 0 and deleted = 0");
      if (doc != 0) {
        Run("update " + header + " set commited = 1 where id = :ID", {{"ID", fb::Value(doc)}});
      }
      break;
    }
    case 3: {  // taken back and corrected
      const int doc = Any(kind, "commited = 1 and deleted = 0");
      if (doc != 0) {
        // Taken back first, since the lines of a posted document refuse changes. The document then
        // stays unposted until a later step picks it for posting.
        Run("update " + header + " set commited = 0 where id = :ID", {{"ID", fb::Value(doc)}});
        Run(std::string("update ") + kind.body + " set amount = amount + 1 where " + kind.link + " = :ID",
            {{"ID", fb::Value(doc)}});
        AddLine(kind, doc);
      }
      break;
    }
    case 4: {  // a posted line does not change
      const int doc = Any(kind, "commited = 1 and deleted = 0");
      if (doc == 0) {
        break;
      }
      // Only fb::Error counts as the refusal. An update that goes through reaches the return and
      // is reported; it would also do so for a document without lines, but Create gives each at
      // least one.
      try {
        Run(std::string("update ") + kind.body + " set amount = amount + 1 where " + kind.link + " = :ID",
            {{"ID", fb::Value(doc)}});
        return "a line of posted " + header + " " + std::to_string(doc) + " was changed";
      } catch (const fb::Error&) {
      }
      break;
    }
    default: {
      // Posted and unposted documents alike. Deleting a posted one must leave stock and movements
      // in agreement, which the query after the switch checks.
      const int doc = Any(kind, "deleted = 0");
      if (doc != 0) {
        Run("update " + header + " set deleted = 1 where id = :ID", {{"ID", fb::Value(doc)}});
      }
      break;
    }
  }
  // Runs after every action that has not already returned a fault. Only the first differing row
  // goes into the message.
  const auto broken = Query(kStockTruth);
  return broken.empty() ? std::string()
                        : "stock without its movements after a step on " + header + ": " + broken[0];
}

TEST_F(StockDocumentsTest, StockIsAlwaysTheSumOfItsMovements) {
  const char* seed_text = std::getenv("TORNEL_STOCK_SEED");
  // Without the variable each run takes a new random path; with it a failed run can be repeated. A
  // text that does not start with a number makes stoul throw.
  const unsigned seed =
      seed_text != nullptr ? static_cast<unsigned>(std::stoul(seed_text)) : std::random_device{}();
  constexpr int kSteps = 1000;
  // Checked before the first step, so that a difference already present in the demo data is not
  // blamed on a step.
  EXPECT_EQ(Rows(kStockTruth), std::vector<std::string>{}) << "the demo shop";
  StockTruth truth(db_, seed);
  for (int step = 1; step <= kSteps; ++step) {
    const std::string fault = truth.Step();
    // Stops at the first fault, as later steps would only find the same broken rows again. The
    // printed seed and step are what is needed to repeat it.
    ASSERT_EQ(fault, "") << "seed " << seed << " (TORNEL_STOCK_SEED), step " << step;
  }
}

}  // namespace
}  // namespace warehouse
