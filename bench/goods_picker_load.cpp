// Opens the goods picker on a shop database with many generated goods and compares the time with
// reading the same rows through src/fb alone; prints both times, their ratio, how soon the picker
// could be shown and the memory the open picker took, in bytes a row. Fails when the picker shows
// other rows or values than the query returns, fewer than the generated goods, or (from 20,000 goods
// on) takes more than 400 bytes a row.
//
//   goods_picker [GOODS]   (100000 by default; the database is made with scripts/shopdb --goods)

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "common/ui/goods/goods_picker.h"
#include "data/sql_dataset.h"
#include "fb/fb.h"
#include "generated_shop.h"
#include "peak_memory.h"
#include "temp_database.h"

namespace {

using bench::BenchMain;
using bench::Clock;
using bench::Seconds;

constexpr double kBytesARowGoal = 400;
// Below this the dialog's own widgets outweigh its rows; the goal is checked from here on.
constexpr long kGoalRows = 20000;

// The picker's own select, read row by row with every value taken, as the dataset reads it; every
// `sample`th row is kept in `kept` for the check of the picker's values.
double RawRead(const std::string& path, const std::string& sql, long& rows,
               std::vector<std::vector<fb::Value>>* kept = nullptr, long sample = 1) {
  fb::Attachment attachment = fb::Attachment::Attach(path, testsupport::TempDatabase::Params("WIN1251"));
  const auto start = Clock::now();
  fb::Transaction transaction(attachment, fb::TransactionParams::ReadCommitted());
  fb::Statement statement(transaction, sql);
  statement.SetParam("GROUP_ID", 0);
  statement.SetParam("STORAGE_ID", 1);
  statement.Execute();
  rows = 0;
  while (statement.Fetch()) {
    std::vector<fb::Value> row;
    for (std::size_t i = 0; i < statement.ColumnCount(); ++i) {
      row.push_back(statement.Get(i));
    }
    if (kept != nullptr && rows % sample == 0) {
      kept->push_back(std::move(row));
    }
    ++rows;
  }
  transaction.Commit();
  return Seconds(start);
}

// The time until the rows are there; `shown` the time until the picker could be shown.
double OpenPicker(BenchMain& main, long& rows, double& shown) {
  const auto start = Clock::now();
  common::TdlgSelTovar picker(&main);
  shown = Seconds(start);
  picker.WaitLoaded();
  const double seconds = Seconds(start);
  rows = picker.fdsGroupTovar().RecordCount();
  return seconds;
}

// The rows the picker shows hold the query's values: every `sample`th one compared with `kept`.
bool SameValues(const data::DataSet& goods, const std::vector<std::vector<fb::Value>>& kept, long sample) {
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const int row = static_cast<int>(static_cast<long>(k) * sample);
    for (std::size_t column = 0; column < kept[k].size(); ++column) {
      if (!(goods.ValueAt(row, static_cast<int>(column)) == kept[k][column])) {
        std::fprintf(stderr, "goods_picker: row %d column %s differs from the query\n", row,
                     goods.GetField(static_cast<int>(column)).name().c_str());
        return false;
      }
    }
  }
  return true;
}

// Peak memory of opening a picker and holding its rows, in bytes a row; checks the values too.
double BytesARow(BenchMain& main, const std::vector<std::vector<fb::Value>>& kept, long sample, bool& same) {
  long rows = 0;
  const double mb = bench::PeakMb([&] {
    common::TdlgSelTovar picker(&main);
    picker.WaitLoaded();
    rows = picker.fdsGroupTovar().RecordCount();
    same = SameValues(picker.fdsGroupTovar(), kept, sample);
  });
  return rows == 0 ? 0 : mb * 1024 * 1024 / static_cast<double>(rows);
}

}  // namespace

int main(int argc, char** argv) {
  const long goods = bench::GoodsArgument(argc, argv, "goods_picker");
  if (goods == 0) {
    return 2;
  }
  bench::PrepareGuiEnvironment();
  QApplication app(argc, argv);
  try {
    bench::GeneratedShop shop("goods_picker", goods);
    const std::string& path = shop.path();
    BenchMain& main = shop.main();

    common::TdlgSelTovar probe(&main);
    probe.WaitLoaded();
    const std::string sql = probe.fdsGroupTovar().select_sql();
    long raw_rows = 0;
    long picker_rows = 0;
    // The better of two runs each: the first also warms the page cache.
    double raw = RawRead(path, sql, raw_rows);
    raw = std::min(raw, RawRead(path, sql, raw_rows));
    double shown = 0;
    double shown_again = 0;
    double picker = OpenPicker(main, picker_rows, shown);
    picker = std::min(picker, OpenPicker(main, picker_rows, shown_again));
    shown = std::min(shown, shown_again);
    // The picker fills in name order, as the query returns them: rows compare one for one.
    const long sample = std::max(1L, raw_rows / 2000);
    std::vector<std::vector<fb::Value>> kept;
    RawRead(path, sql, raw_rows, &kept, sample);
    bool same = false;
    const double bytes = BytesARow(main, kept, sample, same);
    std::printf(
        "goods_picker: raw read %ld rows in %.3f s, picker shown after %.3f s and filled with %ld rows in "
        "%.3f s, ratio %.2f; %.0f bytes a row (peak, goal %.0f)\n",
        raw_rows, raw, shown, picker_rows, picker, picker / raw, bytes, kBytesARowGoal);
    if (picker_rows != raw_rows || raw_rows < goods || !same) {
      std::fprintf(stderr, "goods_picker: %ld rows in the picker, %ld from the query, %ld goods generated\n",
                   picker_rows, raw_rows, goods);
      return 1;
    }
    if (raw_rows >= kGoalRows && bytes > kBytesARowGoal) {
      std::fprintf(stderr, "goods_picker: %.0f bytes a row, over the goal of %.0f\n", bytes, kBytesARowGoal);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "goods_picker: %s\n", e.what());
    return 1;
  }
  return 0;
}
