// Opens the goods picker on a shop database with many generated goods and compares the time with
// reading the same rows through src/fb alone; prints both times, their ratio and how soon the picker
// could be shown. Fails when the picker shows other rows than the query returns, or fewer than the
// generated goods.
//
//   goods_picker [GOODS]   (100000 by default; the database is made with scripts/shopdb --goods)

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "common/ui/goods/goods_picker.h"
#include "data/sql_dataset.h"
#include "fb/fb.h"
#include "generated_shop.h"
#include "temp_database.h"

namespace {

using bench::BenchMain;
using bench::Clock;
using bench::Seconds;

// The picker's own select, read row by row with every value taken, as the dataset reads it.
double RawRead(const std::string& path, const std::string& sql, long& rows) {
  fb::Attachment attachment = fb::Attachment::Attach(path, testsupport::TempDatabase::Params("WIN1251"));
  const auto start = Clock::now();
  fb::Transaction transaction(attachment, fb::TransactionParams::ReadCommitted());
  fb::Statement statement(transaction, sql);
  statement.SetParam("GROUP_ID", 0);
  statement.SetParam("STORAGE_ID", 1);
  statement.Execute();
  rows = 0;
  while (statement.Fetch()) {
    for (std::size_t i = 0; i < statement.ColumnCount(); ++i) {
      const fb::Value value = statement.Get(i);
      (void)value;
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
    std::printf(
        "goods_picker: raw read %ld rows in %.3f s, picker shown after %.3f s and filled with %ld rows in "
        "%.3f s, ratio %.2f\n",
        raw_rows, raw, shown, picker_rows, picker, picker / raw);
    if (picker_rows != raw_rows || raw_rows < goods) {
      std::fprintf(stderr, "goods_picker: %ld rows in the picker, %ld from the query, %ld goods generated\n",
                   picker_rows, raw_rows, goods);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "goods_picker: %s\n", e.what());
    return 1;
  }
  return 0;
}
