/*
 * Runs reports straight from a window's datasets, linked as master and detail, and checks that the
 * window doesn't notice. Each test first puts the datasets into a state of their own (row, sort,
 * filter, an open edit), then binds them, prints and compares the page's lines. Afterwards
 * position, edit and filter must be as before, and the listeners counted in events_ must have
 * heard nothing.
 */
#include <gtest/gtest.h>

#include "data/sql_dataset.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "page_lines.h"
#include "report/dataset_bindings.h"
#include "report/engine.h"
#include "report/template_xml.h"
#include "temp_database.h"

namespace report {
namespace {

using testing::PageLines;
using testing::TextBand;
using testing::Wrap;

// Drops the two lines with quantity 0, Борошно of the first document and Сіль of the second.
bool PositiveQty(data::DataSet& ds) {
  return ds.FieldByName("QTY").AsInteger() > 0;
}

// A window's documents and their lines as SqlDataSets over an embedded database.
class DataSetSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.Execute({
        "CREATE TABLE DOCS (ID INTEGER NOT NULL PRIMARY KEY, DOC_NUM VARCHAR(20), CLIENT VARCHAR(40))",
        "CREATE TABLE DOC_LINES (ID INTEGER NOT NULL PRIMARY KEY, DOC_ID INTEGER, NAME VARCHAR(40), "
        "QTY INTEGER, PRICE NUMERIC(15,2))",
        "INSERT INTO DOCS VALUES (1, 'A-1', 'Оптовик')",
        "INSERT INTO DOCS VALUES (2, 'A-2', 'Оптовик')",
        "INSERT INTO DOCS VALUES (3, 'B-1', 'Роздріб')",
        "INSERT INTO DOC_LINES VALUES (1, 1, 'Кава', 2, 12.50)",
        "INSERT INTO DOC_LINES VALUES (2, 1, 'Чай', 1, 4.00)",
        "INSERT INTO DOC_LINES VALUES (3, 1, 'Борошно', 0, 9.00)",
        "INSERT INTO DOC_LINES VALUES (4, 2, 'Цукор', 10, 0.35)",
        "INSERT INTO DOC_LINES VALUES (5, 2, 'Сіль', 0, 5.00)",
        "INSERT INTO DOC_LINES VALUES (6, 2, 'Мед', 1, 80.00)",
        "INSERT INTO DOC_LINES VALUES (7, 3, 'Кава', 1, 12.50)",
    });
    // Started only after the tables and rows are in place, which is why the transaction is an
    // optional. It is declared ahead of the datasets, so it outlives them.
    read_.emplace(db_.attachment(), fb::TransactionParams::ReadCommitted());
    docs_.set_transaction(&*read_);
    docs_.SetSelectSql("SELECT ID, DOC_NUM, CLIENT FROM DOCS ORDER BY ID");
    lines_.set_transaction(&*read_);
    lines_.SetSelectSql("SELECT ID, DOC_ID, NAME, QTY, PRICE FROM DOC_LINES WHERE DOC_ID = :ID ORDER BY ID");
    // The link is made before the master opens; the tests then use lines_ without opening it
    // themselves.
    lines_.SetMaster(&docs_);
    docs_.Open();
  }

  // Counts what listeners (the window's grids) hear.
  void Listen(data::DataSet& dataset) {
    // Called after a test has placed its datasets, so that only events caused by the report are
    // counted.
    dataset.AddListener([this](const data::DataEvent&) { ++events_; });
  }

  PreparedReport Prepare(const std::string& xml) { return engine_.Prepare(LoadTemplate(xml)); }

  testsupport::TempDatabase db_;
  std::optional<fb::Transaction> read_;
  data::SqlDataSet docs_{"docs"};
  data::SqlDataSet lines_{"lines"};
  FunctionRegistry functions_;
  FixedPitchMeasurer measurer_;
  ReportEngine engine_{functions_, measurer_};
  int events_ = 0;
};

TEST_F(DataSetSourceTest, DetailFollowsTheMasterRowTheReportIsOnAndTheWindowStaysAsItWas) {
  // The window is on the second document; its lines are sorted, filtered, and one is being edited.
  docs_.SetRecNo(1);
  // false sorts downwards: the second document shows Цукор, then Мед, with Сіль filtered out. Row
  // 1, counted from 0, is therefore Мед.
  lines_.SetSort({{"NAME", false}});
  lines_.SetFilterHandler(PositiveQty);
  lines_.SetFiltered(true);
  lines_.SetRecNo(1);
  lines_.Edit();
  // The change from 1 to 2 is never posted, yet the report prints it: 2 * 80.00 = 160.00.
  lines_.FieldByName("QTY").SetAsInteger(2);
  ASSERT_EQ(lines_.FieldByName("NAME").AsString(), "Мед");
  Listen(docs_);
  Listen(lines_);

  DataSetBindings bindings(engine_);
  bindings.Bind("frdDetail", lines_);  // before its master: the link is found either way
  bindings.Bind("frdMaster", docs_);
  // The same expression serves both footers and adds up what the band it stands in covers: 3.50 +
  // 160.00 = 163.50 for the second document, 29.00 + 163.50 + 12.50 = 205.00 in the summary.
  const std::string amount = "FormatFloat('0.00', SUM(frdDetail.QTY * frdDetail.PRICE, Lines))";
  const std::string xml = Wrap(
      "", TextBand("type=\"group-header\" name=\"Doc\" data=\"Docs\" condition=\"frdMaster.ID\"",
                   "Накладна [frdMaster.DOC_NUM]") +
              TextBand("type=\"master\" name=\"Docs\" dataset=\"frdMaster\"", "Покупець [frdMaster.CLIENT]") +
              TextBand("type=\"detail\" name=\"Lines\" dataset=\"frdDetail\" master=\"Docs\"",
                       "[Line]. [frdDetail.NAME] [FormatFloat('0.00', frdDetail.QTY * frdDetail.PRICE)]") +
              TextBand("type=\"group-footer\" data=\"Doc\"", "Разом [" + amount + "]") +
              TextBand("type=\"summary\"", "Всього [" + amount + "], рядків [COUNT(Lines)]"));
  // Line numbers start again at 1 under each document, while COUNT(Lines) in the summary takes in
  // all five.
  const std::vector<std::string> expected = {
      "Накладна A-1", "Покупець Оптовик", "1. Чай 4,00",   "2. Кава 25,00", "Разом 29,00",
      "Накладна A-2", "Покупець Оптовик", "1. Цукор 3,50", "2. Мед 160,00", "Разом 163,50",
      "Накладна B-1", "Покупець Роздріб", "1. Кава 12,50", "Разом 12,50",   "Всього 205,00, рядків 5",
  };
  // Twice: nothing of the first run may leak into the second.
  for (int run = 0; run < 2; ++run) {
    const PreparedReport report = Prepare(xml);
    ASSERT_EQ(report.pages.size(), 1u);
    EXPECT_EQ(PageLines(report.pages[0]), expected);
  }

  EXPECT_EQ(events_, 0) << "the window's grids heard nothing";
  EXPECT_EQ(docs_.RecNo(), 1);
  EXPECT_EQ(docs_.State(), data::DataSetState::kBrowse);
  // The edit is still open and unposted, with the typed quantity in it.
  EXPECT_EQ(lines_.State(), data::DataSetState::kEdit);
  EXPECT_TRUE(lines_.Modified());
  EXPECT_EQ(lines_.RecNo(), 1);
  EXPECT_EQ(lines_.FieldByName("QTY").AsInteger(), 2);
  EXPECT_TRUE(lines_.Filtered());
  EXPECT_EQ(lines_.RecordCount(), 2);
  // The detail's parameter is back on the window's document, though the report went on to the
  // third.
  EXPECT_EQ(lines_.Param("ID"), fb::Value(2));
}

TEST_F(DataSetSourceTest, FilteredAndUnbandedDatasetsShowWhatTheWindowShows) {
  data::SqlDataSet filtered("filtered");
  filtered.set_transaction(&*read_);
  filtered.SetSelectSql("SELECT NAME, QTY FROM DOC_LINES ORDER BY ID");
  filtered.Open();
  filtered.SetFilterHandler(PositiveQty);
  filtered.SetFiltered(true);
  // Row 3 of the filtered rows is Мед; the report has to start from the first row all the same.
  filtered.SetRecNo(3);
  docs_.SetRecNo(2);
  Listen(filtered);
  Listen(docs_);

  DataSetBindings bindings(engine_);
  bindings.Bind("frdFiltered", filtered);
  // No band runs over this dataset, so its field shows the window's current row, B-1. The Cyrillic
  // name stands in quotes inside the expression.
  bindings.Bind("Звіт", docs_);
  const PreparedReport report =
      Prepare(Wrap("", TextBand("type=\"title\"", "Накладна [\"Звіт\".DOC_NUM]") +
                           TextBand("type=\"master\" name=\"Rows\" dataset=\"frdFiltered\"",
                                    "[Line]. [frdFiltered.NAME] [frdFiltered.QTY]")));
  // Five of the seven lines are left by the filter, numbered without gaps.
  EXPECT_EQ(PageLines(report.pages.at(0)),
            (std::vector<std::string>{"Накладна B-1", "1. Кава 2", "2. Чай 1", "3. Цукор 10", "4. Мед 1",
                                      "5. Кава 1"}));
  EXPECT_EQ(events_, 0);
  EXPECT_EQ(filtered.RecNo(), 3);
  EXPECT_EQ(docs_.RecNo(), 2);
}

}  // namespace
}  // namespace report
