// Fiscal truth under faults: random sales, returns, stornos, service cash and shift openings and
// closings against the simulator, with faults injected at random (answers lost after the service
// took the document, 500s, time-outs, a service that cannot be reached, refusals, the database
// write after the answer failing). After each run every open question is resolved the way the
// cash desk resolves it, and the register's records are compared with the simulator's own ledger.
//
//   fiscal_chaos [--runs N] [--seed S]
//   fiscal_chaos --kills N [--seed S]
//
// With --kills the cash desk's fiscal operations run in a child process that is killed (SIGKILL)
// at a random moment, N times over; after each kill the desk starts again on the same database and
// resolves what was left open, as the program does at its next fiscal action.
//
// Prints every error that no injected fault explains and every lost document, then the counts;
// exits with 1 unless everything matches.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fb/embedded_engine.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "fiscal_desk.h"
#include "shop_database.h"
#include "temp_database.h"

namespace vesk_test {

// Long enough for shifts to close with service cash and returns in them.
constexpr int kSteps = 20;

namespace {

using cashdesk::EFiscalRefusal;
using nlohmann::json;

// How the desk's injected write failures read.
constexpr std::string_view kInjectedWrite = "write failed: ";

struct Tally {
  int operations = 0;
  int refusals = 0;
  int errors = 0;
  int unexpected = 0;
  int faults = 0;
  int lost = 0;
  int duplicated = 0;
  int unregistered = 0;
  int wrong_numbers = 0;
  int phantoms = 0;
  int shift_mismatches = 0;
};

using cashdesk::TSqlRow;

std::vector<TSqlRow> Rows(fb::Attachment& db, const std::string& sql) {
  fb::Transaction tx(db, fb::TransactionParams::ReadCommitted());
  tx.Start();
  fb::Statement statement(tx, sql);
  statement.Execute();
  std::vector<TSqlRow> rows;
  while (statement.Fetch()) {
    TSqlRow row;
    for (std::size_t i = 0; i < statement.ColumnCount(); ++i) {
      row.push_back(statement.Get(i));
    }
    rows.push_back(std::move(row));
  }
  tx.Commit();
  return rows;
}

int Int(const fb::Value& value) {
  return value.IsNull() ? -1 : static_cast<int>(value.AsInt64());
}

// Kopecks of a decimal text of the ledger.
std::int64_t Kop(const json& text) {
  return fb::Numeric::Parse(text.get<std::string>()).Rescaled(-2).value;
}

class ChaosRun {
 public:
  ChaosRun(fb::Attachment& db, const SimProcess& sim, int index, std::mt19937& random, Tally& tally,
           bool new_register = true)
      : db_(db), desk_(db, sim, 1000 + index, 1000 + index, new_register), random_(random), tally_(tally) {
    desk_.SetRequestTimeout(150);
  }

  void Run(int steps) {
    Steps(steps);
    Resolve();
    Check();
  }

  void Steps(int steps) {
    for (int i = 0; i < steps; ++i) {
      if (Chance(40)) {
        InjectFault();
      }
      Step();
    }
  }

  // The desk started again after it was killed: every check it had closed must reach the service.
  void Restart() {
    LoadChecks();
    Resolve();
  }

  void Verify() {
    LoadChecks();
    Check();
    const int documents = Int(desk_.Value("select count(*) from rro_docs where doc_status = 1 and rro_id = " +
                                          std::to_string(desk_.rro_id())));
    std::printf("fiscal_chaos: the killed desk left %d checks and %d confirmed documents\n",
                static_cast<int>(checks_.size()), documents);
  }

 private:
  bool Chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(random_) < percent; }
  int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }

  void LoadChecks() {
    checks_.clear();
    for (const TSqlRow& row : Rows(db_, "select id from out_check where commited = 1 and cachedesk = " +
                                            std::to_string(desk_.cachedesk_id()) + " order by id")) {
      checks_.push_back(Int(row[0]));
    }
  }

  void InjectFault() {
    ++tally_.faults;
    const std::string reg = std::to_string(desk_.rro_id());
    const std::string doc = "/doc/" + reg + "/";
    const std::string documents = "/40" + reg + "/shifts/";
    switch (Pick(9)) {
      case 0:
        desk_.Fault("lost-reply", 1 + Pick(3), doc);
        break;  // taken, answer lost
      case 1:
        desk_.Fault("hang", 3, doc);
        break;  // never taken, no answer
      case 2:
        desk_.Fault("500", 1 + Pick(3), doc);
        break;
      case 3:
        desk_.Fault("drop", 3 + Pick(6));
        break;  // the service restarting
      case 4:
        desk_.Fault("drop", 3, documents);
        break;  // recovery cannot ask
      case 5:
        desk_.Fault("error", 1, doc);
        break;  // refused by the tax server
      case 6:
        desk_.Fault("warning", 1, doc);
        break;  // an unclear answer
      case 7:
        desk_.FailWrites("doc_receipt_blob", 1);
        break;  // the answer not stored
      default:
        desk_.FailWrites("doc_status = 1 where id", 1);
        break;  // a recovery not stored
    }
  }

  void Step() {
    ++tally_.operations;
    try {
      switch (Pick(10)) {
        case 0:
        case 1:
        case 2:
          Sale();
          break;
        case 3:
          Return();
          break;
        case 4:
          Storno();
          break;
        case 5:
          Refiscalise();
          break;
        case 6:
          desk_.fiscal().DoRROCashinout(base::Currency(5 + Pick(20)), cashdesk::rro::kCashIn);
          break;
        case 7:
          desk_.fiscal().DoRROCashinout(base::Currency(1 + Pick(30)), cashdesk::rro::kCashOut);
          break;
        case 8:
          CloseShift();
          break;
        default:
          desk_.fiscal().CheckOpenRROShift();
          break;
      }
    } catch (const EFiscalRefusal&) {
      ++tally_.refusals;
    } catch (const std::exception& error) {
      // A write that the run made fail is the one error the cash desk may pass up; anything else
      // is a fault of the fiscal road.
      if (std::string_view(error.what()).starts_with(kInjectedWrite)) {
        ++tally_.errors;
      } else {
        ++tally_.unexpected;
        std::printf("fiscal_chaos: unexpected error: %s\n", error.what());
      }
    }
  }

  void Sale() {
    std::vector<TLine> lines;
    for (int i = 0, n = 1 + Pick(2); i < n; ++i) {
      lines.push_back({FiscalDesk::kMilk, double(1 + Pick(3))});
    }
    const int check = desk_.NewCheck(lines);
    checks_.push_back(check);
    desk_.fiscal().FiscaliseCheck(check);
  }

  std::vector<int> FiscalSales() {
    std::vector<int> sales;
    for (const TSqlRow& row :
         Rows(db_,
              "select d.check_id from rro_docs d where d.doc_subtype = 0 and d.doc_type = 0 "
              "and d.doc_status = 1 and d.rro_id = " +
                  std::to_string(desk_.rro_id()) +
                  " and not exists (select 1 from rro_docs s where s.check_id = d.check_id "
                  "and s.doc_subtype = 5)")) {
      sales.push_back(Int(row[0]));
    }
    return sales;
  }

  void Return() {
    const std::vector<int> sales = FiscalSales();
    if (sales.empty()) {
      return Sale();
    }
    const std::string number = desk_
                                   .Value("select ordertaxnum from out_check where id = " +
                                          std::to_string(sales[Pick(sales.size())]))
                                   .AsString();
    const int check = desk_.NewCheck({{FiscalDesk::kMilk, -1}}, number);
    checks_.push_back(check);
    desk_.fiscal().FiscaliseCheck(check);
  }

  void Storno() {
    const std::vector<int> sales = FiscalSales();
    if (!sales.empty()) {
      desk_.fiscal().CancelRROCheck(sales[Pick(sales.size())]);
    }
  }

  void Refiscalise() {
    for (int check : checks_) {
      if (desk_.Value("select ordertaxnum from out_check where id = " + std::to_string(check)).IsNull()) {
        desk_.fiscal().FiscaliseCheck(check);
        return;
      }
    }
  }

  void CloseShift() {
    if (desk_.status().IsActiveShift) {
      desk_.fiscal().CloseRROShift(desk_.status().ActiveShiftID);
    }
  }

  // What the cash desk does once the service answers again: resolve every open question, register
  // every check that is still without its number, close the shifts.
  void Resolve() {
    desk_.ClearFailures();
    // No faults from here on: a busy machine must not pass for a service that does not answer.
    desk_.SetRequestTimeout(10000);
    const std::string reg = std::to_string(desk_.rro_id());
    desk_.fiscal().CheckOpenRROShift();
    for (const TSqlRow& row : Rows(
             db_,
             "select distinct shift_id from rro_docs where doc_status = 0 and doc_type <> 100 and rro_id = " +
                 reg)) {
      desk_.fiscal().CheckUnfinishedRRODoc(Int(row[0]));
    }
    // A shift whose Z report went through takes nothing more: it is closed first.
    for (const TSqlRow& row :
         Rows(db_, "select s.id from rro_shifts s where s.shift_end is null and s.rro_id = " + reg +
                       " and exists (select 1 from rro_docs d where d.shift_id = s.id and "
                       "d.doc_type = 32768 and d.doc_status = 1)")) {
      desk_.fiscal().CloseRROShift(Int(row[0]));
    }
    desk_.fiscal().CheckOpenRROShift();
    for (int check : checks_) {
      if (desk_.Value("select ordertaxnum from out_check where id = " + std::to_string(check)).IsNull()) {
        desk_.fiscal().FiscaliseCheck(check);
      }
    }
    for (const TSqlRow& row :
         Rows(db_, "select id from rro_shifts where shift_end is null and rro_id = " + reg)) {
      desk_.fiscal().CloseRROShift(Int(row[0]));
    }
  }

  void Check() {
    const std::string reg = std::to_string(desk_.rro_id());
    // The register's rows by local number.
    struct Row {
      int id, shift, check, type, subtype, status;
      std::string fiscal;
      std::int64_t sum;
    };
    std::map<int, Row> rows;
    for (const TSqlRow& r :
         Rows(db_,
              "select localnum, id, shift_id, check_id, doc_type, coalesce(doc_subtype, 0), "
              "doc_status, ordertaxnum, coalesce(doc_sum, 0) from rro_docs where rro_id = " +
                  reg)) {
      rows[Int(r[0])] = Row{Int(r[1]), Int(r[2]), Int(r[3]),       Int(r[4]),
                            Int(r[5]), Int(r[6]), r[7].AsString(), r[8].AsNumeric().Rescaled(-2).value};
    }
    const json ledger = desk_.Ledger();
    std::set<int> seen;
    std::map<std::pair<int, int>, int> per_check;  // (check, kind) -> documents on the service
    for (const json& shift : ledger["shifts"]) {
      std::int64_t sales = 0, returns = 0, cash_in = 0, cash_out = 0;
      for (const json& doc : shift["documents"]) {
        const int local = doc["local"];
        seen.insert(local);
        const auto it = rows.find(local);
        if (it == rows.end() || it->second.status != 1) {
          ++tally_.lost;
          std::printf("fiscal_chaos: register %s lost its document %d, type %d/%d, fiscal number %s (%s)\n",
                      reg.c_str(), local, doc["type"].get<int>(), doc["subtype"].get<int>(),
                      doc["fiscal"].get<std::string>().c_str(),
                      it == rows.end() ? "no row" : "not confirmed");
          continue;
        }
        const Row& row = it->second;
        if (row.fiscal != doc["fiscal"].get<std::string>()) {
          ++tally_.wrong_numbers;
        }
        if (row.check > 0) {
          ++per_check[{row.check, row.subtype}];
        }
        if (row.type == 0) {
          (row.subtype == 0   ? sales
           : row.subtype == 5 ? sales
           : row.subtype == 1 ? returns
           : row.subtype == 2 ? cash_in
                              : cash_out) += row.subtype == 5 ? -row.sum : row.sum;
        }
      }
      if (sales != Kop(shift["sales"]) || returns != Kop(shift["returns"]) ||
          cash_in != Kop(shift["cash_in"]) || cash_out != Kop(shift["cash_out"]) ||
          !shift["closed"].get<bool>()) {
        ++tally_.shift_mismatches;
      }
    }
    for (const auto& [local, row] : rows) {
      if (row.status == 1 && !seen.count(local)) {
        ++tally_.phantoms;
      }
    }
    for (const auto& [key, count] : per_check) {
      tally_.duplicated += count - 1;
    }
    for (int check : checks_) {
      const int kind = per_check.count({check, 0}) ? 0 : 1;
      if (!per_check.count({check, kind})) {
        ++tally_.unregistered;
      } else if (desk_.Value("select ordertaxnum from out_check where id = " + std::to_string(check))
                     .IsNull()) {
        ++tally_.wrong_numbers;
      }
    }
  }

  fb::Attachment& db_;
  FiscalDesk desk_;
  std::mt19937& random_;
  Tally& tally_;
  std::vector<int> checks_;
};

}  // namespace
}  // namespace vesk_test

extern char** environ;

namespace vesk_test {
namespace {

// The embedded engine of the process that had the database last may still hold it for a moment.
fb::Attachment AttachShop(const std::string& path) {
  fb::PrepareEmbeddedEngine();
  for (int attempt = 1;; ++attempt) {
    try {
      return fb::Attachment::Attach(path, testsupport::TempDatabase::Params("WIN1251"));
    } catch (const std::exception&) {
      if (attempt == 100) {
        throw;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
}

// The killed cash desk: fiscal operations under faults until the parent kills it.
int Worker(const std::string& path, const std::string& sim_url, unsigned seed) {
  fb::Attachment db = AttachShop(path);
  const SimProcess sim(sim_url);
  std::mt19937 random(seed);
  Tally tally;
  ChaosRun(db, sim, 0, random, tally, false).Steps(100000);
  return 0;
}

// The environment of a desk that will be killed: an engine lock folder of its own. A process killed
// inside the embedded engine can leave a lock of the engine's shared memory held for ever, and every
// other process on the machine that shares that folder would wait on it.
std::vector<std::string> WorkerEnvironment(const std::filesystem::path& engine_folder) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (!text.starts_with("FIREBIRD_LOCK=") && !text.starts_with("FIREBIRD_TMP=")) {
      env.emplace_back(text);
    }
  }
  for (const char* name : {"lock", "tmp"}) {
    std::filesystem::create_directories(engine_folder / name);
  }
  env.push_back("FIREBIRD_LOCK=" + (engine_folder / "lock").string());
  env.push_back("FIREBIRD_TMP=" + (engine_folder / "tmp").string());
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

pid_t SpawnWorker(const char* self, const std::string& path, const std::string& sim_url, unsigned seed,
                  const std::filesystem::path& engine_folder) {
  std::vector<std::string> args = {self, "--worker", path, sim_url, std::to_string(seed)};
  std::vector<char*> argv = Pointers(args);
  std::vector<std::string> env = WorkerEnvironment(engine_folder);
  std::vector<char*> envp = Pointers(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, self, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    throw std::runtime_error("cannot start the cash desk process");
  }
  return pid;
}

// One register, its desk killed `kills` times; the desk's database is closed while the child runs,
// as another program's would be.
void KillRuns(const char* self, int kills, std::mt19937& random, Tally& tally) {
  const testsupport::ShopDatabase shop;
  const SimProcess sim;
  {
    fb::Attachment db = shop.Attach();
    ChaosRun(db, sim, 0, random, tally, true);
  }
  for (int kill_index = 0; kill_index < kills; ++kill_index) {
    // A fresh folder each time: the killed desk may have left the last one locked.
    const pid_t child = SpawnWorker(self, shop.path(), sim.url(), static_cast<unsigned>(random()),
                                    shop.folder() / ("engine-" + std::to_string(kill_index)));
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(200, 1500)(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFSIGNALED(status)) {
      throw std::runtime_error("the cash desk process ended before it was killed");
    }
    ++tally.operations;
    fb::Attachment db = AttachShop(shop.path());
    ChaosRun(db, sim, 0, random, tally, false).Restart();
  }
  fb::Attachment db = AttachShop(shop.path());
  ChaosRun(db, sim, 0, random, tally, false).Verify();
}

}  // namespace
}  // namespace vesk_test

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--worker") {
    return vesk_test::Worker(argv[2], argv[3], static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)));
  }
  int runs = 100;
  int kills = 0;
  unsigned seed = std::random_device()();
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--runs") {
      runs = std::atoi(argv[i + 1]);
    } else if (option == "--kills") {
      kills = std::atoi(argv[i + 1]);
    } else if (option == "--seed") {
      seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
    }
  }
  if (kills > 0) {
    std::printf("fiscal_chaos: %d kills, seed %u\n", kills, seed);
  } else {
    std::printf("fiscal_chaos: %d runs, seed %u\n", runs, seed);
  }
  std::fflush(stdout);
  vesk_test::Tally tally;
  int run = 0;
  try {
    std::mt19937 random(seed);
    if (kills > 0) {
      vesk_test::KillRuns(argv[0], kills, random, tally);
    } else {
      testsupport::ShopDatabase shop;
      fb::Attachment db = shop.Attach();
      vesk_test::SimProcess sim;
      for (run = 0; run < runs; ++run) {
        vesk_test::ChaosRun(db, sim, run, random, tally).Run(vesk_test::kSteps);
      }
    }
  } catch (const std::exception& error) {
    std::printf("fiscal_chaos: run %d stopped: %s\n", run, error.what());
    return 1;
  }
  std::printf(
      "fiscal_chaos: %d operations, %d faults injected, %d refused, %d failed by an injected write, "
      "%d unexpected errors\n"
      "lost %d, duplicated %d, unregistered checks %d, wrong fiscal numbers %d, unknown to the service %d, "
      "shift totals differing %d\n",
      tally.operations, tally.faults, tally.refusals, tally.errors, tally.unexpected, tally.lost,
      tally.duplicated, tally.unregistered, tally.wrong_numbers, tally.phantoms, tally.shift_mismatches);
  const bool sound = tally.unexpected + tally.lost + tally.duplicated + tally.unregistered +
                         tally.wrong_numbers + tally.phantoms + tally.shift_mismatches ==
                     0;
  return sound ? 0 : 1;
}
