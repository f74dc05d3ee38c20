#pragma once

// The shop the GUI benchmarks open their windows on: a database with many generated goods in a
// folder of its own, and a main window over it at the demo shop's front desk.

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "common/core/settings/start_options.h"
#include "common/ui/shell/main_window_base.h"
#include "shop_database.h"
#include "temp_database.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// GOODS, the first argument (100000 by default); 0 after the usage line when it is no count.
inline long GoodsArgument(int argc, char** argv, const char* program) {
  const long goods = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
  if (goods <= 0) {
    std::fprintf(stderr, "usage: %s [GOODS]\n", program);
    return 0;
  }
  return goods;
}

// Off screen unless a display is asked for, at the demo shop's front desk; before the QApplication.
inline void PrepareGuiEnvironment() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  setenv("TORNEL_SUBSTIP", "192.168.1.21", 1);
}

class BenchMain : public common::TfrmParentMain {
 public:
  explicit BenchMain(TStartPlace place) : TfrmParentMain(std::move(place)) { SetAppCodeName("app_tarvo"); }
};

class GeneratedShop {
 public:
  GeneratedShop(const char* program, long goods) : path_((dir_.path() / "shop.fdb").string()) {
    std::printf("%s: creating a shop with %ld generated goods...\n", program, goods);
    std::fflush(stdout);
    testsupport::CreateShopDatabase(path_, true, static_cast<int>(goods));
    OpenMain();
  }
  // A shop made beforehand (scripts/shopdb --goods N PATH), for runs that compare builds on one database.
  explicit GeneratedShop(std::string existing) : path_(std::move(existing)) { OpenMain(); }

  const std::string& path() const { return path_; }
  BenchMain& main() { return *main_; }

 private:
  void OpenMain() {
    common::WriteDatabaseSettings(dir_.path() / common::kSettingsFileName, path_, "SYSDBA",
                                  "unused-embedded");
    main_ = std::make_unique<BenchMain>(BenchMain::TStartPlace{dir_.path(), {}, dir_.path()});
    main_->FormCreate();
  }

  testsupport::TempDir dir_;
  std::string path_;
  std::unique_ptr<BenchMain> main_;
};

}  // namespace bench
