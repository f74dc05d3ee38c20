/*
 * Runs a fiscal simulator as a child process and builds a cash desk's fiscal operations on top of
 * it and a shop database. SimProcess starts the simulator, learns its address from a port file and
 * sends control requests over HTTP. FiscalDesk writes its register rows if asked, then wires a
 * service client and the fiscal object together with callbacks that read the desk's own members.
 * Tests make checks in the database, inject faults on either side, and compare stored values with
 * the simulator's ledger. The simulator must be running before a desk is built, since the desk
 * copies its URL into the client settings.
 */
#include "fiscal_desk.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "net/http_request.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace vesk_test {

using nlohmann::json;

SimProcess::SimProcess() {
  Start(0);
}

void SimProcess::Start(int port) {
  const std::string port_file = (dir_.path() / "ports").string();
  const std::string log_file = (dir_.path() / "log").string();
  // A port file left by the previous start would be read as the new one's answer, so it goes
  // before the fork.
  std::remove(port_file.c_str());
  std::vector<std::string> args = {KELVARN_SIM_PROGRAM, "--port", std::to_string(port), "--events-port", "0",
                                   "--ping-ms",         "0",      "--port-file",        port_file};
  pid_ = fork();
  if (pid_ == 0) {
    // A program under test may block or catch SIGTERM; the simulator must end on it.
    sigset_t all;
    sigemptyset(&all);
    // The signal mask outlives execv, so a SIGTERM blocked in the parent would stay blocked in the
    // simulator and Stop would wait for ever.
    sigprocmask(SIG_SETMASK, &all, nullptr);
    signal(SIGTERM, SIG_DFL);
    if (std::freopen(log_file.c_str(), "a", stdout) == nullptr) {
      _exit(126);
    }
    std::vector<char*> argv;
    for (std::string& arg : args) {
      argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // _exit skips the parent's exit handlers and its copied stdio buffers, which a plain exit
    // would run and flush a second time.
    _exit(127);
  }
  url_.clear();
  // Polls for up to about 10 seconds (400 times 25 ms). A first line "http=4567 ..." has its space
  // at 9, so 4 characters from position 5 give port 4567.
  for (int i = 0; i < 400 && url_.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::ifstream in(port_file);
    std::string text;
    if (std::getline(in, text) && text.rfind("http=", 0) == 0) {
      url_ = "http://127.0.0.1:" + text.substr(5, text.find(' ') - 5);
    }
  }
  if (url_.empty()) {
    throw std::runtime_error("kelvarn-sim did not start");
  }
}

void SimProcess::Stop() {
  // The guard matters: kill with -1 would signal every process the user may reach. It also makes a
  // second Stop harmless and spares a simulator attached by URL.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

void SimProcess::Restart() {
  // Start clears url_, so the old address is kept here. Desks already built hold that URL in their
  // settings, hence the same port is demanded.
  const std::string url = url_;
  Stop();
  Start(std::stoi(url.substr(url.rfind(':') + 1)));
  if (url_ != url) {
    throw std::runtime_error("kelvarn-sim came back on another port");
  }
}

SimProcess::SimProcess(std::string url) : url_(std::move(url)) {}

SimProcess::~SimProcess() {
  Stop();
}

json SimProcess::Control(const std::string& path, const json& body) const {
  const std::string text = body.dump();
  const net::THttpResponse response = net::SendRestRequest("POST", url_ + path, &text, 5000);
  if (!response.Success) {
    throw std::runtime_error("simulator control " + path + " failed: " + response.ErrorString);
  }
  return json::parse(response.Body);
}

FiscalDesk::FiscalDesk(fb::Attachment& db, const SimProcess& sim, int rro_id, int cachedesk_id,
                       bool new_register)
    : db_(db), sim_(sim), rro_id_(rro_id), cachedesk_id_(cachedesk_id) {
  if (new_register) {
    CreateRegister();
  }
  kelvarn::TKelvarnSettings settings;
  settings.Enabled = true;
  settings.URL = sim.url();
  settings.RROEnabled = true;
  settings.RROID = rro_id;
  settings.RROTestmode = true;
  status_.Available = true;
  Reconnect(settings);
}

void FiscalDesk::CreateRegister() {
  const int rro_id = rro_id_;
  const int cachedesk_id = cachedesk_id_;
  // The register number is "40" before the id: 1000 becomes "401000", which is the form document
  // paths can be matched on.
  Execute("insert into r_rro (id, orgnm, cashregisternum, name) values (" + std::to_string(rro_id) +
          ", 'ТОВ \"Затишок\"', '40" + std::to_string(rro_id) + "', 'ПРРО')");
  Execute("insert into r_cachedesks (id, name, storage_id, rro_id) values (" + std::to_string(cachedesk_id) +
          ", 'Каса " + std::to_string(cachedesk_id) + "', 1, " + std::to_string(rro_id) + ")");
}

// Replaces the fiscal object, so a reference taken earlier from fiscal() dangles afterwards. The
// wait for an answer returns to 400 ms, and SetRequestTimeout has to be called again.
void FiscalDesk::Reconnect(const kelvarn::TKelvarnSettings& settings) {
  client_ = std::make_unique<kelvarn::TKelvarnClient>(settings);
  // Short waits: a request the simulator holds gives up quickly.
  client_->SetTransport({400, 0, [](int) {}});
  client_->SetTokenResolver([](const std::string&) { return std::string("sim-token"); });
  client_->SetRROTokenResolver([](const std::string&) { return std::string("sim-token"); });
  client_->InitializeEndpoints();
  cashdesk::TFiscalServices services;
  services.log = [this](const std::string& text, int) { log_.push_back(text); };
  services.show_message = [this](const std::string& text) { messages_.push_back(text); };
  services.login_cashier = [](const std::string&) { return std::optional<int>(2); };
  services.cash_passed = [this] { return cash_passed_; };
  // The clock is looked up at each call, so SetClock works without a Reconnect.
  services.utc_now = [this] { return clock_ ? clock_() : std::chrono::system_clock::now(); };
  services.before_write = [this](std::string_view sql) {
    if (failing_writes_.second > 0 && sql.find(failing_writes_.first) != std::string_view::npos) {
      // Counted down before the throw: with a count of 1 the first matching write fails and its
      // retry goes through. Callers recognise the error by its "write failed: " prefix.
      --failing_writes_.second;
      throw std::runtime_error("write failed: " + std::string(sql));
    }
  };
  fiscal_ = std::make_unique<cashdesk::TRROFiscal>(db_, *client_, status_, rro_id_, std::move(services));
}

void FiscalDesk::SetRequestTimeout(int ms) {
  client_->SetTransport({ms, 0, [](int) {}});
}

void FiscalDesk::ClearFailures() {
  failing_writes_ = {"", 0};
  sim_.Control("/sim/clear-faults");
}

// All statements share one transaction, so other connections never see a check without its lines
// or still open.
int FiscalDesk::NewCheck(const std::vector<TLine>& lines, const std::string& note, int pay_form) {
  fb::Transaction tx(db_, fb::TransactionParams::WriteReadCommitted());
  tx.Start();
  fb::Statement head(tx,
                     "insert into out_check (storage, cachedesk, operator, pay_form, note, int_contragent) "
                     "values (1, :desk, 2, :form, :note, 1) returning id");
  head.SetParam("desk", cachedesk_id_);
  head.SetParam("form", pay_form);
  head.SetParam("note", note.empty() ? fb::Value() : fb::Value(note));
  head.Execute();
  const int id = static_cast<int>(head.Get(0).AsInt64());
  fb::Statement line(tx,
                     "insert into out_checkbody (check_id, tovar_code, amount) values (:id, :code, :amount)");
  for (const TLine& l : lines) {
    line.SetParam("id", id);
    line.SetParam("code", l.code);
    line.SetParam("amount", l.amount);
    line.Execute();
  }
  // Comes after the lines because sll_summ is not set by these statements; the database supplies
  // it, and the payment is made equal to it.
  fb::Statement close(tx, "update out_check set commited = 1, pay_summ = sll_summ where id = :id");
  close.SetParam("id", id);
  close.Execute();
  tx.Commit();
  return id;
}

void FiscalDesk::Fault(const std::string& kind, int count, const std::string& path_part) {
  // Without path_part the filter is the plain id, such as "/1000/". A given path_part is sent as
  // it stands, so the caller puts the register in it.
  const std::string path = path_part.empty() ? "/" + std::to_string(rro_id_) + "/" : path_part;
  sim_.Control("/sim/fault", {{"path", path}, {"kind", kind}, {"count", count}});
}

json FiscalDesk::Ledger() const {
  return sim_.Control("/sim/ledger", {{"register", std::to_string(rro_id_)}});
}

fb::Value FiscalDesk::Value(const std::string& sql) const {
  fb::Transaction tx(db_, fb::TransactionParams::ReadCommitted());
  tx.Start();
  fb::Statement statement(tx, sql);
  statement.Execute();
  // No row and a null column both come back as a null value, so callers can't tell them apart.
  fb::Value value = statement.Fetch() ? statement.Get(0) : fb::Value();
  tx.Commit();
  return value;
}

void FiscalDesk::Execute(const std::string& sql) const {
  fb::Transaction tx(db_, fb::TransactionParams::WriteReadCommitted());
  tx.Start();
  db_.ExecuteImmediate(tx, sql);
  tx.Commit();
}

}  // namespace vesk_test
