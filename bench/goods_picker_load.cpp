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

#include "common/core/settings/start_options.h"
#include "common/ui/goods/goods_picker.h"
#include "common/ui/shell/main_window_base.h"
#include "data/sql_dataset.h"
#include "fb/fb.h"
#include "shop_database.h"
#include "temp_database.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

class BenchMain : public common::TfrmParentMain {
 public:
  explicit BenchMain(TStartPlace place) : TfrmParentMain(std::move(place)) { AppCodeName = "app_tarvo"; }
};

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
  const long goods = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
  if (goods <= 0) {
    std::fprintf(stderr, "usage: goods_picker [GOODS]\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // The demo shop's front desk.
  setenv("TORNEL_SUBSTIP", "192.168.1.21", 1);
  QApplication app(argc, argv);
  try {
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "shop.fdb").string();
    std::printf("goods_picker: creating a shop with %ld generated goods...\n", goods);
    std::fflush(stdout);
    testsupport::CreateShopDatabase(path, true, static_cast<int>(goods));
    common::WriteDatabaseSettings(dir.path() / common::kSettingsFileName, path, "SYSDBA", "unused-embedded");
    BenchMain main({dir.path(), {}, dir.path()});
    main.FormCreate();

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
