/*
 * Runs a day of sales as separate worker processes against one shop database and then holds what
 * the workers reported against what the database stores. RunSales prepares the desks, the opening
 * stock and the delivery, starts the workers, gathers their JSON reports, and only then runs the
 * checks. The opening stock has to be read before anyone sells, and the server counters are read
 * on either side of the workers' time so that preparation and checks stay out of them. Failed
 * workers and disagreements become lines in the result's faults, so one failure does not hide the
 * others.
 */
#include "sales_run.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <random>

#include <nlohmann/json.hpp>

#include "fb/statement.h"
#include "fb/transaction.h"
#include "program_process.h"

namespace shop_concurrency {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// The stock queries in CheckStock and RunSales spell this storage out as 1, and the worker program
// has a constant of its own, so a change here has to be made there too.
constexpr int kStorage = 1;
// Applies to each wait by itself: the workers are waited for one after another, so a run with
// several hanging workers takes several times this long.
constexpr auto kWorkerTimeout = 20min;

// Reads a whole result into memory as text, in a transaction of its own. Two calls may therefore
// see different states of the database, while everything within one query belongs to one moment.
std::vector<std::vector<std::string>> Rows(fb::Attachment& db, const std::string& sql) {
  fb::Transaction read(db, fb::TransactionParams::Parse("read, concurrency, nowait"));
  fb::Statement statement(read, sql);
  statement.Execute();
  std::vector<std::vector<std::string>> rows;
  while (statement.Fetch()) {
    std::vector<std::string> row;
    for (std::size_t i = 0; i < statement.ColumnCount(); ++i) {
      // NULL and an empty string look the same to the callers, which is why the sums they parse as
      // numbers are wrapped in coalesce.
      row.push_back(statement.IsNull(i) ? std::string() : statement.Get(i).AsString());
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Commits before returning, so the worker processes, which have connections of their own, can see
// the row.
void Run(fb::Attachment& db, const std::string& sql) {
  fb::Transaction write(db, fb::TransactionParams::WriteReadCommitted());
  write.ExecuteImmediate(sql);
  write.Commit();
}

// The shop's ten bestsellers: goods with a single code and a price.
std::vector<std::pair<int, std::string>> Bestsellers(fb::Attachment& db) {
  std::vector<std::pair<int, std::string>> goods;
  // The groups kept have a single row, so min() merely names that row's code and price. Ordering
  // by id makes the choice the same each time on the same data.
  for (const auto& row :
       Rows(db,
            "select first 10 c.tovar_id, min(c.tovar_code) from c_aggrtovar c join r_tovar t "
            "on t.id = c.tovar_id where t.ttype = 1 group by c.tovar_id having count(*) = 1 "
            "and min(c.sll_price) > 0 order by c.tovar_id")) {
    goods.emplace_back(std::stoi(row[0]), row[1]);
  }
  return goods;
}

// The back office's delivery of the goods, entered before the day (1 to 5 pieces a line, at the goods'
// own prices, so that posting it prices nothing anew); the back office posts it while the desks sell.
int EnterDelivery(fb::Attachment& db, const std::vector<std::pair<int, std::string>>& goods, int lines) {
  // The header and all its lines are committed together, so the back office finds the delivery
  // whole or not at all.
  fb::Transaction write(db, fb::TransactionParams::WriteReadCommitted());
  // The number is drawn first because the header, the lines and the caller all need it.
  fb::Statement id(write, "select gen_id(gen_inc_delivery_id, 1) from rdb$database");
  id.Execute();
  id.Fetch();
  const int delivery = static_cast<int>(id.Get(std::size_t{0}).AsInt64());
  write.ExecuteImmediate(
      "insert into vw_inc_delivery (id, int_contragent, ext_contragent, doc_number, storage, "
      "operator, commited) values (" +
      std::to_string(delivery) + ", 1, 2, 'LOAD-1', " + std::to_string(kStorage) + ", 1, 0)");
  // Inserts one line per matching row of c_aggrtovar. That is exactly one line per Execute only
  // because Bestsellers chose goods with a single row there.
  fb::Statement line(
      write,
      "insert into vw_inc_deliverybody (delivery_id, tovar_id, amount, price, sell_price) select :D, "
      "tovar_id, :A, inc_price, sll_price from c_aggrtovar where tovar_id = :G");
  // Seeded with the delivery's id, so the same id and goods give the same lines again. The goods
  // must not be empty, as the last index to pick is size() - 1.
  std::mt19937 random(static_cast<unsigned>(delivery));
  std::uniform_int_distribution<std::size_t> pick(0, goods.size() - 1);
  std::uniform_int_distribution<int> pieces(1, 5);
  for (int n = 0; n < lines; ++n) {
    line.SetParam("D", delivery);
    line.SetParam("A", pieces(random));
    line.SetParam("G", goods[pick(random)].first);
    line.Execute();
  }
  write.Commit();
  return delivery;
}

// Takes its own copy of the values, since it sorts them and the caller's order must stay as it
// was. No values give 0.
double Percentile(std::vector<double> values, double share) {
  if (values.empty()) {
    return 0;
  }
  std::sort(values.begin(), values.end());
  // Rounds to the nearest rank without interpolating. With ten values, a share of 0.99 gives 9.41
  // and so index 9, the largest; a share of 0.5 gives 5.0 and so index 5, the upper of the two
  // middle values.
  const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

struct TWorker {
  std::string what;
  // Declared before the process that is given its path, so it is destroyed after it.
  testsupport::TempDir folder;
  std::unique_ptr<testsupport::ProgramProcess> process;
};

// Returns as soon as the process is started, which lets all the workers run side by side; Finish
// does the waiting.
std::unique_ptr<TWorker> StartWorker(const testsupport::ServerInfo& server, std::string what,
                                     const std::vector<std::string>& arguments) {
  auto worker = std::make_unique<TWorker>();
  worker->what = std::move(what);
  worker->process =
      std::make_unique<testsupport::ProgramProcess>(TORNEL_SHOP_CONCURRENCY_WORKER, worker->folder.path());
  // Has to be set before Start, because the child gets its environment when it is created. The
  // worker reads the password from there and not from its arguments.
  worker->process->SetEnv("TORNEL_DBPASS", server.sysdba_password);
  worker->process->Start(arguments);
  return worker;
}

// Always returns a JSON object. A worker that failed adds a fault and yields an empty object, from
// which the callers read their defaults.
json Finish(TWorker& worker, std::vector<std::string>& faults) {
  const std::optional<int> code = worker.process->WaitForExit(kWorkerTimeout);
  // An empty code means no exit within the time allowed; it compares unequal to 0, just as a
  // failing exit code does.
  if (code != 0) {
    faults.push_back(worker.what + " ended with " + (code ? std::to_string(*code) : "no exit") + ": " +
                     worker.process->Stderr());
    return json::object();
  }
  try {
    return json::parse(worker.process->Stdout());
  } catch (const json::exception&) {
    faults.push_back(worker.what + " reported nothing readable: " + worker.process->Stdout());
    return json::object();
  }
}

void Collect(const json& report, const std::string& what, std::vector<std::string>& faults) {
  for (const char* list : {"failures", "disagreements"}) {
    for (const json& item : report.value(list, json::array())) {
      faults.push_back(what + ": " + item.get<std::string>());
    }
  }
}

// The stock of each code at the end against where it began, what came, went and was counted.
void CheckStock(fb::Attachment& db, const std::map<std::string, std::string>& before,
                const std::string& desks, int delivery_id, int count_id, std::vector<std::string>& faults) {
  const std::string delivery = std::to_string(delivery_id);
  const std::string count = std::to_string(count_id);
  for (const auto& [code, start] : before) {
    const std::string quoted = "'" + code + "'";
    // One row with two columns: the stock held now, and the opening stock plus delivery, minus
    // sales, plus the count's offsets. Opening with 10, delivering 5, selling 7 and counting an
    // offset of -1 must leave 7. The opening stock is spliced in as the text it was read as, and
    // an id that matches no document adds 0.
    const auto row = Rows(
        db,
        "select (select coalesce(sum(tovar_amount), 0) from m_tovar_agg where tovar_code = " + quoted +
            " and storage_id = 1), " + start +
            " + (select coalesce(sum(b.amount), 0) from inc_deliverybody b where b.doc_id = " + delivery +
            " and b.deleted = 0 and b.int_ean13 = " + quoted +
            ") - (select coalesce(sum(b.amount), 0) from out_checkbody b join out_check c on c.id = "
            "b.check_id "
            "where c.cachedesk in (" +
            desks + ") and c.deleted = 0 and b.deleted = 0 and b.tovar_code = " + quoted +
            ") + (select coalesce(sum(r.offset_amount), 0) from int_revisionbody r where r.revision_id = " +
            count + " and r.deleted = 0 and r.tovar_code = " + quoted + ") from rdb$database")[0];
    if (fb::Numeric::Parse(row[0]) != fb::Numeric::Parse(row[1])) {
      faults.push_back("the stock of " + code + " is " + row[0] + ", the day's documents make it " + row[1]);
    }
  }
  // Goes over all goods and storages, not just those of this run. A movement adds where it is
  // received and subtracts where it is sent from, so one within a single storage cancels out.
  for (const auto& row :
       Rows(db,
            "select a.tovar_code, a.storage_id, a.tovar_amount, (select coalesce(sum(iif(m.rcv_storage = "
            "a.storage_id, m.amount, 0) - iif(m.snd_storage = a.storage_id, m.amount, 0)), 0) from m_tovar m "
            "where m.tovar_code = a.tovar_code and (m.rcv_storage = a.storage_id or m.snd_storage = "
            "a.storage_id)) from m_tovar_agg a")) {
    if (fb::Numeric::Parse(row[2]) != fb::Numeric::Parse(row[3])) {
      faults.push_back("the stock of " + row[0] + " in storage " + row[1] + " is " + row[2] +
                       ", its movements make it " + row[3]);
    }
  }
  // The first check sums the rows of a code, so it could not tell a stock split over two rows from
  // a single one.
  for (const auto& row :
       Rows(db, "select tovar_code, storage_id from m_tovar_agg group by 1, 2 having count(*) > 1")) {
    faults.push_back("the stock of " + row[0] + " in storage " + row[1] + " reads as more than one row");
  }
}

// Every check the desks closed is stored closed, with its lines, and totals the sums of them.
void CheckChecks(fb::Attachment& db, const std::vector<json>& desks, const std::string& cashdesks,
                 std::vector<std::string>& faults) {
  // Keyed by the id as text, because that is how Rows returns the stored ids.
  std::map<std::string, int> reported;
  for (const json& desk : desks) {
    json checks = desk.value("checks", json::array());
    // Only a desk that sold a long check reports one; without it the default is null, which is not
    // an object and is skipped.
    if (const json long_check = desk.value("long_check", json()); long_check.is_object()) {
      checks.push_back(long_check);
    }
    for (const json& check : checks) {
      reported[std::to_string(check["id"].get<int>())] = check["lines"].get<int>();
    }
  }
  // The left join, with the deleted test in its ON clause, keeps a check that has no live lines:
  // it comes back with a count of 0 and its full total as the difference.
  const auto stored =
      Rows(db,
           "select c.id, c.commited, c.sll_summ - coalesce(sum(b.sll_summ), 0), c.amount - "
           "coalesce(sum(b.amount), 0), count(b.id) from out_check c left join out_checkbody b on "
           "b.check_id = c.id and b.deleted = 0 where c.cachedesk in (" +
               cashdesks + ") group by c.id, c.commited, c.sll_summ, c.amount");
  // The loop below walks the stored checks only, so a check that was reported but never stored
  // shows up just in this count.
  if (stored.size() != reported.size()) {
    faults.push_back(std::to_string(reported.size()) + " checks closed, " + std::to_string(stored.size()) +
                     " stored");
  }
  for (const auto& row : stored) {
    const auto found = reported.find(row[0]);
    // The differences are compared as text, so the literals must keep the decimals the columns
    // have. A NULL total reads as an empty string and counts as a fault. The test for a missing
    // check comes first because the last one dereferences it.
    if (found == reported.end() || row[1] != "1" || row[2] != "0.00" || row[3] != "0.000" ||
        std::to_string(found->second) != row[4]) {
      faults.push_back("check " + row[0] + ": closed " + row[1] + ", total less its lines " + row[2] +
                       ", amount " + row[3] + ", " + row[4] + " lines stored, " +
                       (found == reported.end() ? "none" : std::to_string(found->second)) + " posted");
    }
  }
}

struct ServerCounters {
  double fetches = 0;
  double back_versions = 0;
};

// The database's own counters, every attachment's work together.
ServerCounters ReadServerCounters(fb::Attachment& db) {
  // Firebird freezes the monitoring tables for the length of a transaction. Rows opens a new one
  // for each call, so the second reading is a fresh one. The totals only mean something as a
  // difference between two readings.
  const auto row = Rows(db,
                        "select i.mon$page_fetches, r.mon$backversion_reads from mon$database d "
                        "join mon$io_stats i on i.mon$stat_id = d.mon$stat_id "
                        "join mon$record_stats r on r.mon$stat_id = d.mon$stat_id");
  return {std::stod(row.at(0).at(0)), std::stod(row.at(0).at(1))};
}

// Cash desks `first`, `first` + 1, ... of the storage; their ids as a list for SQL.
std::string AddCashdesks(fb::Attachment& db, int first, int count) {
  std::string ids;
  for (int desk = first; desk < first + count; ++desk) {
    Run(db, "insert into r_cachedesks (id, name, storage_id) values (" + std::to_string(desk) + ", 'Каса " +
                std::to_string(desk) + "', " + std::to_string(kStorage) + ")");
    // Three desks from 101 give "101, 102, 103". The list ends up inside an SQL "in (...)", so
    // there must be at least one desk.
    ids += (ids.empty() ? "" : ", ") + std::to_string(desk);
  }
  return ids;
}

// What the desks' reports add up to.
class TDeskFigures {
 public:
  explicit TDeskFigures(int desks) : desks_(desks) {}

  void Add(const json& report, TSalesRunResult& result) {
    const json posts = report.value("post_ms", json::array());
    // Cut for each desk by itself, since only within one report does the position tell early from
    // late. 100 posts give 12: indexes 0 to 11 and 88 to 99. Fewer than eight posts give 0, and
    // the desk adds to neither list.
    const std::size_t eighth = posts.size() / 8;
    for (std::size_t i = 0; i < posts.size(); ++i) {
      const double ms = posts[i].get<double>();
      posts_.push_back(ms);
      if (i < eighth) {
        first_eighth_.push_back(ms);
      } else if (i >= posts.size() - eighth) {
        last_eighth_.push_back(ms);
      }
    }
    const double start = report.value("start_s", 0.0);
    // The first report sets the start outright, because the initial 0 would otherwise win the
    // minimum. Starts and ends of different desks are compared, so all desks must report them on
    // one clock.
    first_ = reports_ == 0 ? start : std::min(first_, start);
    last_ = std::max(last_, report.value("end_s", 0.0));
    ++reports_;
    // The long check is reported under a key of its own and is not counted here.
    result.checks += static_cast<int>(report.value("checks", json::array()).size());
    // Kept in a local because items() only refers to the object it walks and would outlive a
    // temporary.
    const json phase = report.value("phase", json::object());
    for (const auto& [part, ms] : phase.items()) {
      // Milliseconds become this desk's share of the average in seconds: with eight desks, 4000 ms
      // adds 0.5.
      result.desk_seconds[part] += ms.get<double>() / 1000 / desks_;
    }
    const json line_fetches = report.value("line_fetches", json::object());
    for (const auto& [where, fetches] : line_fetches.items()) {
      fetch_sums_[where] += fetches.get<double>();
      // Counted per key, as not every desk reports each one; the average is over the desks that
      // did.
      ++fetch_counts_[where];
    }
  }

  void Finish(TSalesRunResult& result) const {
    result.lines = static_cast<int>(posts_.size());
    result.seconds = last_ - first_;
    result.post_p99_ms = Percentile(posts_, 0.99);
    result.post_median_ms = Percentile(posts_, 0.5);
    result.first_eighth_median_ms = Percentile(first_eighth_, 0.5);
    result.last_eighth_median_ms = Percentile(last_eighth_, 0.5);
    for (const auto& [where, sum] : fetch_sums_) {
      result.line_fetches[where] = sum / fetch_counts_.at(where);
    }
  }

 private:
  // The number of desks asked for, not of reports received; it divides the phase times.
  int desks_;
  int reports_ = 0;
  std::vector<double> posts_;
  std::vector<double> first_eighth_;
  std::vector<double> last_eighth_;
  double first_ = 0;
  double last_ = 0;
  std::map<std::string, double> fetch_sums_;
  std::map<std::string, int> fetch_counts_;
};

}  // namespace

TSalesRunResult RunSales(const testsupport::ServerInfo& server, const testsupport::ServerShopDatabase& shop,
                         const TSalesRunOptions& options) {
  TSalesRunResult result;
  fb::Attachment db = shop.Attach("UTF8");
  const std::string cashdesks = AddCashdesks(db, options.first_desk, options.desks);
  const auto goods = Bestsellers(db);
  std::map<std::string, std::string> before;
  std::vector<std::string> codes;
  std::vector<std::string> goods_ids;
  for (const auto& [id, code] : goods) {
    // Read before the delivery and the sales, as the figure CheckStock starts from.
    before[code] = Rows(db, "select coalesce(sum(tovar_amount), 0) from m_tovar_agg where tovar_code = '" +
                                code + "' and storage_id = 1")[0][0];
    codes.push_back(code);
    goods_ids.push_back(std::to_string(id));
  }
  // 0 stands for no delivery: no back office is started, and CheckStock gets it as the delivery's
  // id.
  const int delivery = options.delivery_lines > 0 ? EnterDelivery(db, goods, options.delivery_lines) : 0;

  const ServerCounters before_work = ReadServerCounters(db);
  std::vector<std::unique_ptr<TWorker>> workers;
  for (int desk = options.first_desk; desk < options.first_desk + options.desks; ++desk) {
    const int long_check = desk == options.first_desk ? options.long_check_lines : 0;
    // The worker reads these by position, so the order must match its main, with the codes last.
    // The seed differs from desk to desk but is the same in every run.
    std::vector<std::string> arguments{"desk",
                                       shop.address(),
                                       std::to_string(desk),
                                       std::to_string(options.checks),
                                       std::to_string(long_check),
                                       std::to_string(desk * 7919),
                                       options.count_fetches ? "1" : "0",
                                       options.compare_often ? "1" : "0"};
    arguments.insert(arguments.end(), codes.begin(), codes.end());
    workers.push_back(StartWorker(server, "cash desk " + std::to_string(desk), arguments));
  }
  std::unique_ptr<TWorker> back_office;
  if (delivery > 0) {
    std::vector<std::string> arguments{"back-office", shop.address(), std::to_string(delivery)};
    arguments.insert(arguments.end(), goods_ids.begin(), goods_ids.end());
    back_office = StartWorker(server, "the back office", arguments);
  }

  std::vector<json> desks;
  TDeskFigures figures(options.desks);
  // All workers are running by now, so waiting in turn does not hold the later ones back.
  for (auto& worker : workers) {
    json report = Finish(*worker, result.faults);
    Collect(report, worker->what, result.faults);
    // Has to come before the report is moved into the list below.
    figures.Add(report, result);
    desks.push_back(std::move(report));
  }
  figures.Finish(result);
  // Stays empty without a back office, so the count's id below falls back to 0.
  json office = json::object();
  if (back_office) {
    office = Finish(*back_office, result.faults);
    Collect(office, back_office->what, result.faults);
    result.delivery_posting_seconds = office.value("delivery_posting_s", 0.0);
    result.count_seconds = office.value("count_s", 0.0);
  }
  // Taken once every worker has been waited for and before the checks, whose own reads would swell
  // the figures.
  const ServerCounters after_work = ReadServerCounters(db);
  result.server_fetches = after_work.fetches - before_work.fetches;
  result.server_back_versions = after_work.back_versions - before_work.back_versions;

  CheckChecks(db, desks, cashdesks, result.faults);
  CheckStock(db, before, cashdesks, delivery, office.value("count", 0), result.faults);
  return result;
}

}  // namespace shop_concurrency
