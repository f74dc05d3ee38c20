/*
 * Checks two period reports, one of order lines and one of repairs: which rows a period lists, how
 * a line's state looks in the grid and what history a serial number has. Tests change the database
 * first and open the window afterwards, so the first load already sees the rows. Contents are read
 * from the dataset, while colours and display texts are read through the grid's proxy model.
 */
#include <QCheckBox>
#include <QColor>
#include <algorithm>

#include <gtest/gtest.h>

#include "fb/transaction.h"
#include "gui/app/mdi_area.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/grid_proxy.h"
#include "program_window_test.h"
#include "warehouse/clients/service_report_windows.h"

namespace warehouse {
namespace {

class ServiceReportsTest : public common::ProgramWindowTest {
 protected:
  template <typename Window>
  Window* Open(const QDate& start, const QDate& stop) {
    auto* window = new Window;
    main_->MdiArea()->AddChild(window);
    window->SetStartDate(start);
    window->SetStopDate(stop);
    // Called once after both dates are set, so the window never acts on a half-changed period.
    window->PeriodChanged();
    return window;
  }

  void Execute(const std::string& sql) {
    fb::Transaction transaction(db_, fb::TransactionParams::WriteReadCommitted());
    transaction.ExecuteImmediate(sql);
    transaction.Commit();
  }

  static std::vector<int> Ids(data::DataSet& list, const char* field) {
    std::vector<int> ids;
    for (int row = 0; row < list.RecordCount(); ++row) {
      // Reads by row and field index without moving the cursor. Ids come in list order, so
      // comparing with {501, 502} checks the sorting too.
      ids.push_back(static_cast<int>(list.ValueAt(row, list.FieldByName(field).index()).AsInt64()));
    }
    return ids;
  }

  // The text colour and the text the grid shows in a column of a dataset row.
  static std::pair<QColor, QString> Shown(gui::DataGrid& grid, int row, const char* field) {
    const int column = grid.ColumnIndex(QString::fromLatin1(field));
    // The row given is a dataset row, but the grid may show it elsewhere, so it is mapped to the
    // proxy's row before colour and text are read.
    const QModelIndex index = grid.proxy()->mapFromSource(grid.source_model()->index(row, column));
    return {grid.proxy()->data(index, Qt::ForegroundRole).value<QColor>(),
            grid.CellText(index.row(), column)};
  }
};

TEST_F(ServiceReportsTest, OrderLinesShowTheirStateAndTheCheckBoxAddsEveryUnfinishedOne) {
  Execute("insert into INC_ORDER (ID, EXT_CONTRAGENT, DOC_DATE) values (50, 18, '2020-02-03 10:00:00')");
  Execute(
      "insert into INC_ORDERBODY (ID, ORDER_ID, TOVAR_ID, AMOUNT, PRICE, PROCESS) values "
      "(501, 50, 55, 1, 10, 0)");
  Execute(
      "insert into INC_ORDERBODY (ID, ORDER_ID, TOVAR_ID, AMOUNT, PRICE, PROCESS) values "
      "(502, 50, 55, 1, 10, 4)");
  // Order 51 lies outside the period opened below. Its lines differ in PROCESS: 2 counts as
  // unfinished, 3 as finished.
  Execute("insert into INC_ORDER (ID, EXT_CONTRAGENT, DOC_DATE) values (51, 17, '2019-05-05 10:00:00')");
  Execute(
      "insert into INC_ORDERBODY (ID, ORDER_ID, TOVAR_ID, AMOUNT, PRICE, PROCESS) values "
      "(511, 51, 55, 1, 10, 2)");
  Execute(
      "insert into INC_ORDERBODY (ID, ORDER_ID, TOVAR_ID, AMOUNT, PRICE, PROCESS) values "
      "(512, 51, 55, 1, 10, 3)");
  auto* window = Open<TfrmServClients>(QDate(2020, 2, 1), QDate(2020, 2, 29));
  EXPECT_EQ(window->DocumentType, TfrmServClients::kDocumentType);
  data::SqlDataSet& list = window->fdsServices();
  EXPECT_EQ(Ids(list, "SERVICE_ID"), (std::vector<int>{501, 502}));

  const auto [red, waiting] = Shown(*window->edbServices(), 0, "SERVICE_PROCESS");
  EXPECT_EQ(red, QColor(255, 0, 0));
  EXPECT_EQ(waiting, QStringLiteral("Ще ніхто не дивився"));
  const auto [black, replaced] = Shown(*window->edbServices(), 1, "SERVICE_PROCESS");
  EXPECT_EQ(black, QColor(0, 0, 0));
  EXPECT_EQ(replaced, QStringLiteral("Виконано з заміною товару"));

  window->chbShowAll()->setChecked(true);
  const std::vector<int> all = Ids(list, "SERVICE_ID");
  ASSERT_EQ(all.size(), 4u) << "the unfinished lines of 2019 and of the demo order of 2024";
  EXPECT_EQ(all[0], 511);
  EXPECT_EQ(std::count(all.begin(), all.end(), 512), 0) << "a finished line stays outside the period";
  EXPECT_EQ(Shown(*window->edbServices(), 0, "SERVICE_PROCESS").first, QColor(0, 128, 0));
  window->chbShowAll()->setChecked(false);
  EXPECT_EQ(Ids(list, "SERVICE_ID"), (std::vector<int>{501, 502}));
}

TEST_F(ServiceReportsTest, RepairsOfThePeriodListTheirSerialsAndEachSerialItsHistory) {
  // Repair 3 gets as its new number the one repair 1 has as its old number, so the history must
  // search both columns to find {1, 3}.
  Execute("update INT_REPAIR set TOVAR_SERIAL_NEW = 'NX1-000123' where ID = 3");
  // A period this wide takes in the demo repairs whatever their dates.
  auto* window = Open<TfrmServGuaranties>(QDate(2000, 1, 1), QDate(2100, 1, 1));
  data::SqlDataSet& list = window->fdsGuaranties();
  ASSERT_GE(list.RecordCount(), 4);
  ASSERT_TRUE(list.Locate("TOVAR_SERIAL", fb::Value("NX1-000123")));
  EXPECT_EQ(list.FieldByName("DOC_TYPE_ID").AsInteger(), 32);

  TdlgGuarantiesHistory& history = window->HistoryDialog();
  history.SetSerialNumber(QStringLiteral("NX1-000123"));
  std::vector<int> services = Ids(history.fdsHistory(), "DOC_ID");
  // Sorted because the test checks which documents are listed, not their order.
  std::sort(services.begin(), services.end());
  EXPECT_EQ(services, (std::vector<int>{1, 3})) << "the old and the new number";
  // An empty number must give an empty history, not the repairs that lack a serial.
  history.SetSerialNumber(QString());
  EXPECT_EQ(history.fdsHistory().RecordCount(), 0);

  auto* empty = Open<TfrmServGuaranties>(QDate(1990, 1, 1), QDate(1990, 1, 31));
  EXPECT_EQ(empty->fdsGuaranties().RecordCount(), 0);
  empty->ShowHistory();  // nothing to show: no dialog, no error
}

}  // namespace
}  // namespace warehouse
