/*
 * Builds a small shop in a database copied from a template and drives its programs as separate
 * processes, one step at a time. The constructor names five workstations, gives each program a
 * login, writes the settings, and then lets the programs store their own defaults. After that,
 * Start launches a step and returns a handle whose Finish waits for the exit and parses the JSON
 * printed on stdout, while Run does both in one call. Rows and LogOf let a test check what the
 * steps left in the database and in the log folders.
 */
#include "shop_network.h"

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "base/text/codepage.h"
#include "common/core/program/workstation_login.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace shop_day {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using namespace std::chrono_literals;

// A step ends long before this unless it hangs.
constexpr auto kStepTimeout = 120s;

// The connection speaks UTF8 because the SQL sent over it contains Cyrillic text, such as the
// organisation name of the second register.
fb::Attachment AttachAsSysdba(const testsupport::ServerShopDatabase& shop) {
  return shop.Attach("UTF8");
}

// The second cash desk's workstation: cash desk 2 of the sales floor with a fiscal register of its own,
// receipts on a printer of its own.
std::string SecondDeskBlock(const std::string& sim_url) {
  // The text is YAML, so the two-space indents carry the nesting. The 11 under location and under
  // the service's rro is the id of the r_rro row that ConfigureWorkstations inserts and links to
  // cash desk 2; change all of them together.
  return "location:\n"
         "  storage: 1\n"
         "  cashdesk: 2\n"
         "  contractor: 1\n"
         "  rro: 11\n"
         "screen:\n"
         "  monitor: 0\n"
         "  fontsize: 12\n"
         "syslog:\n"
         "  enabled: false\n"
         "kelvarn:\n"
         "  enabled: true\n"
         "  url: \"" +
         sim_url +
         "\"\n"
         "  rro:\n"
         "    enabled: true\n"
         "    id: 11\n"
         "    testmode: true\n"
         "  printer:\n"
         "    enabled: true\n"
         "    name: printer2\n";
}

}  // namespace

// Only a pointer to the workstation is kept, so the workstation must outlive the run. The process
// is owned here.
TStepRun::TStepRun(const TWorkstation& workstation, std::unique_ptr<testsupport::ProgramProcess> process,
                   std::string what)
    : workstation_(&workstation), process_(std::move(process)), what_(std::move(what)) {}

// The checks go from hang to exit code to output, so each failure is reported by its real cause: a
// step that exits with 3 throws with its stderr and its output is never parsed. On success stdout
// must hold exactly one JSON document, since extra text makes the parse throw.
json TStepRun::Finish() {
  // An empty result means that the time ran out, which differs from any exit code.
  const std::optional<int> exit_code = process_->WaitForExit(kStepTimeout);
  if (!exit_code) {
    Kill();
    throw std::runtime_error(what_ + " did not end");
  }
  if (*exit_code != 0) {
    throw std::runtime_error(what_ + " failed (" + std::to_string(*exit_code) + "):\n" + process_->Stderr());
  }
  try {
    return json::parse(process_->Stdout());
  } catch (const json::exception&) {
    throw std::runtime_error(what_ + " reported no figures: " + process_->Stdout());
  }
}

// SIGKILL can't be handled, so the program gets no chance to clean up after itself. The wait that
// follows gives the process time to be gone before the caller goes on, but for no more than ten
// seconds.
void TStepRun::Kill() {
  process_->Signal(SIGKILL);
  process_->WaitForExit(10s);
}

TShopNetwork::TShopNetwork(const testsupport::ServerInfo& server)
    : server_(server),
      shop_(server, testsupport::ServerShopDatabase::Making::kCopiedFromTemplate),
      db_(AttachAsSysdba(shop_)) {
  // Each workstation gets a folder of its own under the temporary root, so the two cash desks,
  // which run the same program, keep separate files.
  const auto folder = [this](const char* name) {
    const fs::path path = root_.path() / name;
    fs::create_directories(path);
    return path;
  };
  office_ = {"the back office", "tarvo", "192.168.1.21", folder("office")};
  desk_a_ = {"cash desk 1", "vesk", "192.168.1.24", folder("desk1")};
  desk_b_ = {"cash desk 2", "vesk", "192.168.1.25", folder("desk2")};
  bar_ = {"the bar", "dravik", "192.168.1.22", folder("bar")};
  repair_ = {"the repair desk", "service", "192.168.1.23", folder("repair")};
  // Logins belong to programs, not machines: both cash desks run vesk and share one login with the
  // role app_vesk, so five workstations yield four logins. This loop needs the workstations filled
  // in above, and StoreDefaultConfigurations needs the logins made here.
  for (const TWorkstation* workstation : Workstations()) {
    if (!logins_.count(workstation->program)) {
      logins_[workstation->program] = std::make_unique<testsupport::ServerLogin>(
          shop_, common::ProgramRole("app_" + workstation->program));
    }
  }
  ConfigureWorkstations();
  StoreDefaultConfigurations();
}

// Throws std::out_of_range for a program that got no login in the constructor.
const testsupport::ServerLogin& TShopNetwork::LoginOf(const TWorkstation& workstation) const {
  return *logins_.at(workstation.program);
}

// The pointers lead to members of this object and are valid only while it lives.
std::vector<const TWorkstation*> TShopNetwork::Workstations() const {
  return {&office_, &desk_a_, &desk_b_, &bar_, &repair_};
}

// What the shop's administrator sets up once: the hardware service's address on the cash desks, the
// first desk's scales, the second desk with its fiscal register, and the service's access key.
void TShopNetwork::ConfigureWorkstations() {
  // All the settings go into one transaction, and the commit must come before any program starts,
  // because the programs use connections of their own and can't see uncommitted rows.
  fb::Transaction tx(db_, fb::TransactionParams::WriteReadCommitted());
  tx.Start();
  const auto execute = [&](const std::string& sql,
                           const std::vector<std::pair<std::string, fb::Value>>& params) {
    fb::Statement statement(tx, sql);
    for (const auto& [name, value] : params) {
      statement.SetParam(name, value);
    }
    statement.Execute();
  };
  // The scales lines are appended after the last line of the stored block, so their two-space
  // indent puts them under whichever top-level key comes last there.
  execute(
      "update s_blockyaml set block_content = replace(block_content, 'http://127.0.0.1:18765', :URL) || "
      "'  scales:\n    enabled: true\n    name: scales1\n' where block_type = 'host' and block_name = :HOST",
      {{"URL", sim_url()}, {"HOST", desk_a_.address}});
  // The register is inserted before cash desk 2 is pointed at it.
  execute(
      "insert into r_rro (id, orgnm, cashregisternum, name) values (11, 'ТОВ \"Затишок\"', '4000123457', "
      "'prro2')",
      {});
  execute("update r_cachedesks set rro_id = 11 where id = 2", {});
  execute(
      "insert into s_blockyaml (block_type, block_name, block_param, block_content) values ('host', :HOST, "
      "null, :CONTENT)",
      {{"HOST", desk_b_.address}, {"CONTENT", SecondDeskBlock(sim_url())}});
  // The shop hands its cash over at this hour: the bar's hand-over asks nothing about an unusual time.
  execute("update s_cash set p_time = current_timestamp", {});
  // The bar's kitchen and bar tickets print into files of its own machine.
  execute(
      "update s_blockyaml set block_content = replace(block_content, 'file:///dravik-', :FOLDER) "
      "where block_type = 'app_dravik' and block_name = 'company'",
      {{"FOLDER", "file://" + (bar_.folder / "tickets-").string()}});
  execute("update s_tokens set service_url = :URL where service_name = 'kelvarn'", {{"URL", sim_url()}});
  tx.Commit();
}

// genconfig of each program, as the shop runs it once per database; the four at once.
void TShopNetwork::StoreDefaultConfigurations() const {
  std::vector<std::unique_ptr<testsupport::ProgramProcess>> programs;
  // Cash desk 2 is left out because its program is the one cash desk 1 already runs here.
  for (const TWorkstation* workstation : {&office_, &desk_a_, &bar_, &repair_}) {
    auto process = std::make_unique<testsupport::ProgramProcess>(workstation->program);
    process->SetEnv("TORNEL_SUBSTIP", workstation->address);
    process->SetEnv("TORNEL_DBUSER", LoginOf(*workstation).user());
    process->SetEnv("TORNEL_DBPASS", LoginOf(*workstation).password());
    process->Start({"dbname=" + shop_.address(), "genconfig"});
    programs.push_back(std::move(process));
  }
  // Waiting starts only after all the programs are launched, which lets them run side by side. An
  // empty result on a timeout also compares unequal to 0, so a hang is reported as a failure too.
  for (const auto& process : programs) {
    if (process->WaitForExit(kStepTimeout) != 0) {
      throw std::runtime_error("genconfig failed: " + process->Stderr() + process->LogText());
    }
  }
}

// Returns as soon as the process is launched, so several workstations can have steps under way
// together. The driver is chosen by program: both cash desks run shop_day_vesk and differ by
// address and folder.
std::unique_ptr<TStepRun> TShopNetwork::Start(const TWorkstation& workstation, const std::string& step,
                                              const std::vector<std::string>& options) const {
  auto process = std::make_unique<testsupport::ProgramProcess>(
      fs::path(TORNEL_SHOP_DAY_DRIVERS) / ("shop_day_" + workstation.program), workstation.folder);
  process->SetEnv("TORNEL_SUBSTIP", workstation.address);
  process->SetEnv("TORNEL_DBUSER", LoginOf(workstation).user());
  process->SetEnv("TORNEL_DBPASS", LoginOf(workstation).password());
  // The driver receives its folder, the step name, the step's options and, last, the database
  // address.
  std::vector<std::string> arguments{workstation.folder.string(), step};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back("dbname=" + shop_.address());
  process->Start(arguments);
  return std::make_unique<TStepRun>(workstation, std::move(process), workstation.name + ", step " + step);
}

json TShopNetwork::Run(const TWorkstation& workstation, const std::string& step,
                       const std::vector<std::string>& options) const {
  // The temporary handle lives until Finish has returned its JSON by value.
  return Start(workstation, step, options)->Finish();
}

// Each row becomes one string with its columns joined by a bar: the values 7, null and abc give
// "7|<null>|abc". Every call opens a new transaction, so it sees what finished steps have
// committed.
std::vector<std::string> TShopNetwork::Rows(const std::string& sql) {
  fb::Transaction tx(db_, fb::TransactionParams::ReadCommitted());
  tx.Start();
  fb::Statement statement(tx, sql);
  statement.Execute();
  std::vector<std::string> rows;
  while (statement.Fetch()) {
    std::string row;
    for (std::size_t i = 0; i < statement.ColumnCount(); ++i) {
      row += (i ? "|" : "") + (statement.IsNull(i) ? std::string("<null>") : statement.Get(i).AsString());
    }
    rows.push_back(row);
  }
  tx.Commit();
  return rows;
}

// Joins all of a workstation's logs into one UTF-8 text; the files themselves are read as CP1251.
std::string TShopNetwork::LogOf(const TWorkstation& workstation) {
  std::vector<fs::path> files;
  std::error_code error;
  // With the error code passed in, a logs folder that doesn't exist yet gives an empty range
  // instead of an exception, and the result is an empty string.
  for (const auto& entry : fs::directory_iterator(workstation.folder / "logs", error)) {
    files.push_back(entry.path());
  }
  // The names carry the minute each run started: in name order the text only grows at its end.
  std::sort(files.begin(), files.end());
  std::string text;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    text += base::ToUtf8(std::string(std::istreambuf_iterator<char>(in), {}), "CP1251");
  }
  return text;
}

}  // namespace shop_day
