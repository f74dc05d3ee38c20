#include <gtest/gtest.h>

#include "base/time/date_serial.h"
#include "common/core/program/abort.h"
#include "documents/stock_doc_fixture.h"
#include "warehouse/documents/incoming_delivery.h"

namespace warehouse {
namespace {

constexpr int kKefirId = 11;
constexpr const char* kKefir = "4824866030201";
constexpr int kRyazhankaId = 10;

// Documents that book what is not there, or not what the clerk meant.
class StockTruthTest : public StockDocTest {
 protected:
  common::TfrmStockDoc& NewDocument(const char* window_class, int storage, int receiver = 0) {
    common::TfrmStockDoc* window = Open(window_class);
    AroundToday(*window);
    data::SqlDataSet& header = window->fdsHeaders();
    header.Insert();
    header.Edit();
    header.FieldByName(header.FindField("SND_STORAGE") != nullptr ? "SND_STORAGE" : "STORAGE")
        .SetAsInteger(storage);
    if (data::Field* field = header.FindField("RCV_STORAGE")) {
      field->SetAsInteger(receiver);
    }
    header.Post();
    return *window;
  }
  std::string Posted(const common::TfrmStockDoc& window) {
    return Value("select commited from " + std::string(window.Kind().header_table) +
                 " where id = " + std::to_string(window.DocumentID()));
  }
  QString LastQuestion() const {
    return prompter_->asked().empty() ? QString() : prompter_->asked().back().question.text;
  }
  // What the window says when it refuses an action on its own (a message, then a silent abort).
  QString Refusal(const std::function<void()>& action) {
    prompter_->Queue(gui::Answer::kOk);
    try {
      action();
    } catch (const common::AbortError&) {
      return LastQuestion();
    }
    return QStringLiteral("<nothing refused>");
  }
};

// A write-off of 1000 from a stock of 0 and a delivery of 500 from a stock of 24 posted without a word:
// the clerk is asked, with the goods and their stock, and "Ні" posts nothing.
TEST_F(StockTruthTest, TakingMoreThanTheStockIsAskedAbout) {
  struct Case {
    const char* window;
    int storage;
    int receiver;
  };
  const Case cases[] = {{"TfrmDIOff", 1, 0}, {"TfrmDODelivery", 1, 0}, {"TfrmDIMove", 1, 2}};
  const std::string name = Value("select name from r_tovar where id = 11");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    const double stock = Stock(kKefir, c.storage);
    common::TfrmStockDoc& window = NewDocument(c.window, c.storage, c.receiver);
    AddLine(window, kKefirId, stock + 1000);
    prompter_->Queue(gui::Answer::kNo);
    window.CommitCurrentDocument();
    char amounts[96];
    std::snprintf(amounts, sizeof amounts, "%g, на залишку %g", stock + 1000, stock);
    EXPECT_TRUE(LastQuestion().contains(QString::fromStdString("«" + name + "» — потрібно " + amounts)))
        << LastQuestion().toStdString();
    EXPECT_EQ(prompter_->asked().back().question.kind, gui::MessageKind::kWarning);
    EXPECT_EQ(Posted(window), "0");
    EXPECT_EQ(Stock(kKefir, c.storage), stock);

    prompter_->Queue(gui::Answer::kYes);
    window.CommitCurrentDocument();
    EXPECT_EQ(Posted(window), "1") << "«Так» posts as before";
    EXPECT_EQ(Stock(kKefir, c.storage), -1000);
    Rollback(window);
    window.parentWidget()->close();
  }
  // Within the stock the usual question stands alone.
  common::TfrmStockDoc& window = NewDocument("TfrmDIOff", 1);
  AddLine(window, kKefirId, 1);
  Commit(window);
  EXPECT_EQ(LastQuestion(), QStringLiteral("Ви дійсно хочете провести документ?"));
  EXPECT_EQ(Posted(window), "1");
}

// A transfer to the storage it comes from was refused as a document without a storage.
TEST_F(StockTruthTest, ATransferToItsOwnStorageSaysSo) {
  common::TfrmStockDoc& window = NewDocument("TfrmDIMove", 1, 1);
  AddLine(window, kKefirId, 1);
  EXPECT_TRUE(ShownError([&] {
                Commit(window);
              }).startsWith(QStringLiteral("Склад-відправник і склад-одержувач однакові")));
  EXPECT_EQ(Posted(window), "0");
}

// A supplier return made with "<Всі>" chosen in the supplier list went to the retail customer.
TEST_F(StockTruthTest, ADocumentWithASupplierNeedsTheSupplierChosen) {
  for (const char* window_class : {"TfrmDOReturn", "TfrmDIReturnG", "TfrmDOOrders"}) {
    SCOPED_TRACE(window_class);
    common::TfrmStockDoc& window = *Open(window_class);
    AroundToday(window);
    const std::string count = "select count(*) from " + std::string(window.Kind().header_table);
    const std::string before = Value(count);
    ASSERT_TRUE(window.fdsContragents().Locate("ID", fb::Value(-1)));
    EXPECT_EQ(Refusal([&] { window.fdsHeaders().Insert(); }).toStdString(),
              "Потрібно вибрати контрагента для роботи з документом.");
    EXPECT_FALSE(window.fdsHeaders().IsEditing());
    EXPECT_EQ(Value(count), before);
    ASSERT_TRUE(window.fdsContragents().Locate("ID", fb::Value(10)));
    window.fdsHeaders().Insert();
    EXPECT_EQ(Value("select ext_contragent from " + std::string(window.Kind().header_table) +
                    " where id = " + std::to_string(window.DocumentID())),
              "10");
    window.parentWidget()->close();
  }
  // The retail customer chosen in the list is no supplier either: the database refuses the post.
  common::TfrmStockDoc& window = *Open("TfrmDOReturn");
  AroundToday(window);
  ASSERT_TRUE(window.fdsContragents().Locate("ID", fb::Value(3)));
  data::SqlDataSet& header = window.fdsHeaders();
  header.Insert();
  header.Edit();
  header.FieldByName("STORAGE").SetAsInteger(1);
  header.Post();
  AddLine(window, kKefirId, 1);
  const double stock = Stock(kKefir, 1);
  EXPECT_EQ(ShownError([&] { Commit(window); }).toStdString(),
            "Потрібно вибрати контрагента для роботи з документом.");
  EXPECT_EQ(Posted(window), "0");
  EXPECT_EQ(Stock(kKefir, 1), stock);
}

// "Дата" 01.01.1990 went in without a word, long before the working period.
TEST_F(StockTruthTest, ADateOutsideTheWorkingPeriodIsAskedAbout) {
  common::TfrmStockDoc& window = NewDocument("TfrmDIOff", 1);
  const std::string id = std::to_string(window.DocumentID());
  const std::string stored = Value("select doc_date from int_off where id = " + id);
  data::SqlDataSet& header = window.fdsHeaders();
  const auto type_date = [&](const char* text) {
    header.Edit();
    header.FieldByName("DOC_DATE").SetText(text);
    if (header.IsEditing()) {
      header.Post();
    }
  };
  prompter_->Queue(gui::Answer::kNo);
  type_date("01.01.1990");
  EXPECT_TRUE(LastQuestion().startsWith(QStringLiteral("Дата 01.01.1990 поза робочим періодом")))
      << LastQuestion().toStdString();
  EXPECT_EQ(Value("select doc_date from int_off where id = " + id), stored);
  EXPECT_FALSE(header.IsEditing());

  const std::size_t asked = prompter_->asked().size();
  type_date(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")).toStdString().c_str());
  EXPECT_EQ(prompter_->asked().size(), asked) << "a date within the period is not asked about";

  prompter_->Queue(gui::Answer::kYes);
  type_date("01.01.1990");
  EXPECT_EQ(Value("select cast(doc_date as date) from int_off where id = " + id), "1990-01-01");
}

// Two windows on one document, as two workstations have it: a change made on a head or a line that the
// other window has changed since it was read is refused, and the fresh row is shown.
TEST_F(StockTruthTest, AChangeOnAStaleRowIsRefusedAndTheFreshRowShown) {
  common::TfrmStockDoc& first = NewDocument("TfrmDIOff", 1);
  AddLine(first, kKefirId, 2);
  common::TfrmStockDoc& second = *Open("TfrmDIOff");
  AroundToday(second);
  second.SetDocumentID(first.DocumentID());
  ASSERT_EQ(second.DocumentID(), first.DocumentID());
  struct Case {
    bool lines;
    const char* field;
    double fresh;
    double stale;
  };
  const Case cases[] = {
      {true, "AMOUNT", 5, 7},
      {false, "STORAGE", 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    data::SqlDataSet& here = c.lines ? first.fdsContents() : first.fdsHeaders();
    data::SqlDataSet& there = c.lines ? second.fdsContents() : second.fdsHeaders();
    ASSERT_FALSE(there.IsEmpty());
    here.Edit();
    here.FieldByName(c.field).SetAsFloat(c.fresh);
    if (here.IsEditing()) {
      here.Post();
    }
    const QString refused = ShownError([&] {
      there.Edit();
      there.FieldByName(c.field).SetAsFloat(c.stale);
      if (there.IsEditing()) {
        there.Post();
      }
    });
    EXPECT_TRUE(refused.startsWith(QStringLiteral("Запис змінив інший користувач"))) << refused.toStdString();
    EXPECT_FALSE(there.IsEditing());
    EXPECT_DOUBLE_EQ(there.FieldByName(c.field).AsFloat(), c.fresh) << "the fresh row is shown";
    // Made on the fresh row, the change is stored.
    there.Edit();
    there.FieldByName(c.field).SetAsFloat(c.stale);
    if (there.IsEditing()) {
      there.Post();
    }
    EXPECT_DOUBLE_EQ(std::stod(Value(std::string("select ") + c.field + " from " +
                                     (c.lines ? "int_offbody where off_id = " : "int_off where id = ") +
                                     std::to_string(first.DocumentID()))),
                     c.stale);
  }
}

}  // namespace
}  // namespace warehouse

namespace warehouse {
namespace {

// A new document of any stock kind, the incoming delivery's window included, of the counterparty.
class EveryStockDocumentTest : public StockTruthTest {
 protected:
  common::TfrmParentDoc& NewOf(const char* window_class, int counterparty) {
    common::TfrmParentDoc* window = nullptr;
    if (std::string_view(window_class) == "TfrmDIDelivery") {
      auto* delivery = new TfrmDIDelivery;
      main_->MdiArea()->AddChild(delivery);
      delivery->fdsHeaders().SetWaitEndMasterScroll(false);
      window = delivery;
    } else {
      window = Open(window_class);
    }
    window->SetStartDate(QDate::currentDate().addDays(-1));
    window->SetStopDate(QDate::currentDate().addDays(1));
    window->fdsContragents().Locate("ID", fb::Value(counterparty));
    data::SqlDataSet& header = window->fdsHeaders();
    header.Insert();
    header.Edit();
    header.FieldByName(header.FindField("SND_STORAGE") != nullptr ? "SND_STORAGE" : "STORAGE")
        .SetAsInteger(1);
    if (data::Field* receiver = header.FindField("RCV_STORAGE")) {
      receiver->SetAsInteger(2);
    }
    header.Post();
    return *window;
  }
  static void Line(common::TfrmParentDoc& window, int tovar_id, double amount) {
    data::SqlDataSet& lines = window.fdsContents();
    lines.Append();
    lines.FieldByName("TOVAR_ID").SetAsInteger(tovar_id);
    Amount(window, amount);
  }
  static void Amount(common::TfrmParentDoc& window, double amount) {
    data::SqlDataSet& lines = window.fdsContents();
    if (!lines.IsEditing()) {
      lines.Edit();
    }
    lines.FieldByName("AMOUNT").SetAsFloat(amount);
    if (lines.IsEditing()) {
      lines.Post();
    }
  }
  std::string Booked(int doc_type, int doc_id, const char* what = "sum(amount)") {
    return Value("select coalesce(" + std::string(what) +
                 ", 0) || ' in ' || count(*) from m_tovar where doc_type = " + std::to_string(doc_type) +
                 " and doc_id = " + std::to_string(doc_id));
  }
  // The document's sum in the settlements with the counterparty.
  std::string Settled(int doc_type, int doc_id, int counterparty) {
    return Value("select coalesce(sum(doc_summ), 0) from calcs_moves(null, " + std::to_string(counterparty) +
                 ", null, null) where doc_type = " + std::to_string(doc_type) +
                 " and doc_id = " + std::to_string(doc_id));
  }
};

// Every stock document as a clerk fills it: -6 typed on a line of 1 (the grid adds it up to -5) is
// refused there and then, a document of lines of 0 is refused and a line of 0 beside others is left
// out with a word, and a quantity above the stock is asked about; the stock and the settlements then
// hold exactly what was agreed to.
TEST_F(EveryStockDocumentTest, BooksOnlyTheQuantitiesItShowsAndAsks) {
  struct Kind {
    const char* window;
    int doc_type;
    const char* header_table;
    int counterparty;
    bool takes;
    const char* money;  // the booked money that the settlements hold, or null
  };
  const Kind kinds[] = {
      {"TfrmDIDelivery", 1, "inc_delivery", 10, false, "sum(amount * inc_price)"},
      {"TfrmDODelivery", 2, "out_delivery", 15, true, "sum(amount * sll_price)"},
      {"TfrmDIMove", 10, "int_move", 1, true, nullptr},
      {"TfrmDIReturn", 11, "inc_return", 15, false, "sum(amount * sll_price)"},
      {"TfrmDOReturn", 12, "out_return", 10, true, "sum(amount * inc_price)"},
      {"TfrmDIOff", 16, "int_off", 1, true, nullptr},
      {"TfrmDIReturnG", 20, "inc_returng", 10, false, nullptr},
      {"TfrmDOReturnG", 21, "out_returng", 15, true, nullptr},
  };
  const std::string ryazhanka = Value("select name from r_tovar where id = 10");
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.window);
    const double stock = Stock(kKefir, 1);
    common::TfrmParentDoc& window = NewOf(kind.window, kind.counterparty);
    const int id = window.DocumentID();
    const std::string posted =
        "select commited from " + std::string(kind.header_table) + " where id = " + std::to_string(id);

    Line(window, kRyazhankaId, 0);
    EXPECT_TRUE(Refusal([&] {
                  window.CommitCurrentDocument();
                }).startsWith(QStringLiteral("У документі немає жодної позиції з кількістю")))
        << LastQuestion().toStdString();
    EXPECT_EQ(Value(posted), "0");

    Line(window, kKefirId, 1);
    const QString negative = ShownError([&] { Amount(window, -5); });
    EXPECT_TRUE(negative.contains(QStringLiteral("не може бути від'ємною"))) << negative.toStdString();
    EXPECT_FALSE(negative.contains(QStringLiteral("At "))) << "the engine's trace stays in the log";
    EXPECT_DOUBLE_EQ(window.fdsContents().FieldByName("AMOUNT").AsFloat(), 1) << "the line is taken back";

    const double amount = stock + 5;
    Amount(window, amount);
    if (kind.doc_type == 1) {
      // a supplier's price is typed in; the other kinds take the goods' own
      window.fdsContents().Edit();
      window.fdsContents().FieldByName("PRICE").SetAsFloat(40.5);  // stored as it is typed
    }
    prompter_->Queue(gui::Answer::kNo);
    window.CommitCurrentDocument();
    EXPECT_TRUE(LastQuestion().contains(
        QString::fromStdString("Позиції без кількості не буде проведено:\n«" + ryazhanka + "»")))
        << LastQuestion().toStdString();
    EXPECT_EQ(LastQuestion().contains(QStringLiteral("більше товару, ніж є на залишку")), kind.takes)
        << LastQuestion().toStdString();
    EXPECT_EQ(Value(posted), "0");
    EXPECT_EQ(Booked(kind.doc_type, id), "0.000 in 0");

    prompter_->Queue(gui::Answer::kYes);
    window.CommitCurrentDocument();
    EXPECT_EQ(Value(posted), "1");
    char booked[64];
    std::snprintf(booked, sizeof booked, "%.3f in 1", amount);
    EXPECT_EQ(Booked(kind.doc_type, id), booked) << "the line of 0 is left out";
    EXPECT_DOUBLE_EQ(Stock(kKefir, 1), kind.takes ? stock - amount : stock + amount);
    if (kind.money != nullptr) {
      EXPECT_NEAR(std::stod(Settled(kind.doc_type, id, kind.counterparty)),
                  std::stod(Value("select " + std::string(kind.money) + " from m_tovar where doc_type = " +
                                  std::to_string(kind.doc_type) + " and doc_id = " + std::to_string(id))),
                  0.005);
    }
    Rollback(window);
    window.parentWidget()->close();
  }
}

// A goods item without a code went into a delivery, and its post failed with the engine's trace
// ("E_LINE_WITHOUT_CODE ... At procedure 'INC_DELIVERY_BOOK_LINE'"): the refusal names the goods, alone.
TEST_F(EveryStockDocumentTest, APostOfGoodsWithoutACodeNamesThemAlone) {
  Run("insert into r_tovar (id, name, ttype) values (9902, 'Товар без коду', 1)");
  for (const char* window_class : {"TfrmDIDelivery", "TfrmDIOff"}) {
    SCOPED_TRACE(window_class);
    common::TfrmParentDoc& window = NewOf(window_class, 10);
    Line(window, 9902, 1);
    prompter_->Queue(gui::Answer::kYes);
    const QString refused = ShownError([&] { window.CommitCurrentDocument(); });
    EXPECT_TRUE(refused.startsWith(QStringLiteral("Товар «Товар без коду» не має коду")))
        << refused.toStdString();
    EXPECT_FALSE(refused.contains(QStringLiteral("At "))) << refused.toStdString();
    window.parentWidget()->close();
  }
}

// The storage, supplier and date of a posted delivery were changed while its movements kept the old
// ones: the stock, the settlements and the document disagreed. The movements follow the header.
TEST_F(EveryStockDocumentTest, APostedDeliveryWhoseHeaderChangesCarriesItsMovementsAlong) {
  common::TfrmParentDoc& window = NewOf("TfrmDIDelivery", 10);
  Line(window, kKefirId, 5);
  const double floor = Stock(kKefir, 1);
  const double back = Stock(kKefir, 2);
  Commit(window);
  EXPECT_DOUBLE_EQ(Stock(kKefir, 1), floor + 5);
  data::SqlDataSet& header = window.fdsHeaders();
  header.Edit();
  header.FieldByName("STORAGE").SetAsInteger(2);
  header.FieldByName("EXT_CONTRAGENT").SetAsInteger(11);
  const QDate yesterday = QDate::currentDate().addDays(-1);
  header.FieldByName("DOC_DATE")
      .SetAsDateTime(base::EncodeDate(yesterday.year(), yesterday.month(), yesterday.day()));
  header.Post();
  EXPECT_DOUBLE_EQ(Stock(kKefir, 1), floor);
  EXPECT_DOUBLE_EQ(Stock(kKefir, 2), back + 5);
  const std::string id = std::to_string(window.DocumentID());
  EXPECT_EQ(Value("select rcv_storage || ' ' || ext_cagent || ' ' || cast(doc_date as date) from m_tovar "
                  "where doc_type = 1 and doc_id = " +
                  id),
            Value("select storage || ' ' || ext_cagent || ' ' || cast(doc_date as date) from inc_delivery "
                  "where id = " +
                  id));
  EXPECT_EQ(
      Value("select count(*) from calcs_moves(null, 11, null, null) where doc_type = 1 and doc_id = " + id),
      "1");
}

// A counted quantity is never negative; a count of 0 is a count, and takes the stock to 0.
TEST_F(EveryStockDocumentTest, AStockCountCountsNothingBelowZero) {
  common::TfrmParentDoc& window = NewOf("TfrmDIRevision", 1);
  const int id = window.DocumentID();
  Line(window, kKefirId, 2);
  const QString negative = ShownError([&] { Amount(window, -6); });
  EXPECT_TRUE(negative.startsWith(QStringLiteral("Порахована кількість товару"))) << negative.toStdString();
  EXPECT_DOUBLE_EQ(window.fdsContents().FieldByName("AMOUNT").AsFloat(), 2);
  Amount(window, 0);
  Commit(window);
  EXPECT_EQ(Value("select commited from int_revision where id = " + std::to_string(id)), "1");
  EXPECT_DOUBLE_EQ(Stock(kKefir, 1), 0);
}

// Lines written past the window (an old database, a script) are refused again when the document is posted.
TEST_F(EveryStockDocumentTest, APostRefusesANegativeLineWrittenPastTheWindow) {
  Run("insert into int_off (id, int_contragent, storage) values (960, 1, 1)");
  Run("insert into int_offbody (off_id, tovar_id, amount) values (960, 11, 2)");
  fb::Transaction script(db_, fb::TransactionParams::WriteReadCommitted());
  script.ExecuteImmediate("alter trigger int_offbody_guard inactive");
  script.Commit();
  Run("update int_offbody set amount = -3 where off_id = 960");
  fb::Transaction again(db_, fb::TransactionParams::WriteReadCommitted());
  again.ExecuteImmediate("alter trigger int_offbody_guard active");
  again.Commit();
  const QString refused = ShownError([&] { Run("update int_off set commited = 1 where id = 960"); });
  EXPECT_TRUE(refused.startsWith(QStringLiteral("Кількість товару"))) << refused.toStdString();
  EXPECT_EQ(Value("select count(*) from m_tovar where doc_type = 16 and doc_id = 960"), "0");
}

}  // namespace
}  // namespace warehouse
