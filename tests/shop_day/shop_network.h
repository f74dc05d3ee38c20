#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fb/attachment.h"
#include "fiscal_desk.h"
#include "program_process.h"
#include "server_login.h"
#include "shop_database.h"
#include "temp_database.h"

namespace shop_day {

// A workstation of the shop: a program at the address its host block is kept under, and its folder,
// which every run of the workstation shares (logs, settings), as one machine's disk would.
struct TWorkstation {
  std::string name;
  std::string program;  // "vesk"
  std::string address;  // the client address its settings are found by
  std::filesystem::path folder;
};

// A driver process of a workstation running one step.
class TStepRun {
 public:
  TStepRun(const TWorkstation& workstation, std::unique_ptr<testsupport::ProgramProcess> process,
           std::string what);
  const TWorkstation& workstation() const { return *workstation_; }
  const std::string& what() const { return what_; }
  // The step's figures once the process ended; raises, naming the step and its faults, when it failed.
  nlohmann::json Finish();
  // SIGKILL, as a power cut or a crash ends a program.
  void Kill();

 private:
  const TWorkstation* workstation_;
  std::unique_ptr<testsupport::ProgramProcess> process_;
  std::string what_;
};

// The shop's network for the day: the shop's database on the loopback Firebird server (the demo shop,
// copied from the template), the hardware service's simulator for the cash desks, and the
// workstations: the back office, two cash desks with a fiscal register each, the bar and the repair
// desk. Each program's default configuration is stored once, by the program itself.
class TShopNetwork {
 public:
  explicit TShopNetwork(const testsupport::ServerInfo& server);

  const TWorkstation& office() const { return office_; }
  const TWorkstation& desk_a() const { return desk_a_; }
  const TWorkstation& desk_b() const { return desk_b_; }
  const TWorkstation& bar() const { return bar_; }
  const TWorkstation& repair() const { return repair_; }
  std::vector<const TWorkstation*> Workstations() const;

  // Starts a step of the workstation's driver: `DRIVER FOLDER STEP OPTIONS... dbname=...`.
  std::unique_ptr<TStepRun> Start(const TWorkstation& workstation, const std::string& step,
                                  const std::vector<std::string>& options) const;
  // Runs it to its end and gives its figures.
  nlohmann::json Run(const TWorkstation& workstation, const std::string& step,
                     const std::vector<std::string>& options) const;

  const vesk_test::SimProcess& sim() const { return sim_; }
  const std::string& sim_url() const { return sim_.url(); }
  fb::Attachment& db() { return db_; }
  // Rows of a query, columns joined by "|", NULL as "<null>".
  std::vector<std::string> Rows(const std::string& sql);

  // Every log line each workstation's runs wrote, in the order written (CP1251 files as UTF-8).
  static std::string LogOf(const TWorkstation& workstation);

 private:
  void ConfigureWorkstations();
  void StoreDefaultConfigurations() const;

  testsupport::ServerInfo server_;
  testsupport::ServerShopDatabase shop_;
  // Each workstation logs in as the shop sets it up: a login of its own through its program's role.
  std::map<std::string, std::unique_ptr<testsupport::ServerLogin>> logins_;
  const testsupport::ServerLogin& LoginOf(const TWorkstation& workstation) const;
  vesk_test::SimProcess sim_;
  testsupport::TempDir root_;
  fb::Attachment db_;
  TWorkstation office_;
  TWorkstation desk_a_;
  TWorkstation desk_b_;
  TWorkstation bar_;
  TWorkstation repair_;
};

}  // namespace shop_day
