#include <gtest/gtest.h>

#include "documents/stock_doc_fixture.h"

namespace warehouse {
namespace {

constexpr int kKefirId = 11;
constexpr const char* kKefir = "4824866030201";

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
