// The stock reports' procedures on a shop database with many generated goods: the movement report
// ("Рух і залишок товару") over all goods, one group and one supplier's goods, and the stock now and on
// a past date against one SELECT that joins the same tables. Prints the time and the page fetches of
// each, per goods item too, and the ratios; fails when a report's rows or sums are not those an
// independent query gives.
//
//   stock_reports [GOODS]              creates the shop (100000 goods by default), runs every report
//   stock_reports --keep PATH [GOODS]  only creates the shop at PATH, for timing the runs below
//   stock_reports --run WHAT PATH      runs one statement on PATH and prints its rows and fetches;
//                                      WHAT: moves, moves_group, moves_supplier, now, now_join, dated,
//                                      dated_join

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <string>

#include "fb/fb.h"
#include "page_fetches.h"
#include "shop_database.h"
#include "temp_database.h"

namespace {

using Clock = std::chrono::steady_clock;

// The supplier whose price list names every tenth generated goods item.
constexpr int kSupplier = 21;
constexpr const char* kPeriod = "'2024-01-01', '2024-12-31'";
constexpr const char* kPastMoment = "timestamp '2024-02-01 12:00:00'";

// The stock columns both the procedure and the join give.
constexpr const char* kStockColumns =
    "count(*), sum(tovar_amount), sum(out_summ), sum(inc_summ), count(out_date), count(cgroup_id)";

// The generated goods (one code and one group each), which the checks compare.
constexpr const char* kGenerated = "'Товар '";

// One SELECT joining the tables the stock procedure reads, for the generated goods: the slots, or the
// ledger summed up to the moment, with the code's goods, its storage, group and last sale.
std::string StockJoin(const std::string& amounts) {
  return "select " + std::string(kStockColumns) +
         " from (select c.tovar_id, a.tovar_code, a.amount as tovar_amount, c.inc_price, c.sll_price, "
         "t.name, "
         "t.sec_name, t.short_desc, t.min_amount, cast(c.inc_date as date) as inc_date, "
         "(select cast(max(m.doc_date) as date) from m_tovar m where m.tovar_code = a.tovar_code "
         "and m.doc_type in (2, 3) and m.snd_storage = a.storage_id) as out_date, a.storage_id, "
         "coalesce(s.alias, s.name) as storage, cast(a.amount * coalesce(c.inc_price, 0) as numeric(18, 2)) "
         "as inc_summ, "
         "cast(a.amount * coalesce(c.sll_price, 0) as numeric(18, 2)) as out_summ, g.group_id as cgroup_id, "
         "r.name as group_name from " +
         amounts +
         " a join c_aggrtovar c on c.tovar_code = a.tovar_code join r_tovar t on t.id = c.tovar_id "
         "left join r_storages s on s.id = a.storage_id left join c_grouptovar g on g.tovar_id = t.id "
         "left join r_groups r on r.id = g.group_id where a.storage_id = 1 and t.name starting " +
         kGenerated + ")";
}

std::string Statement(const std::string& what) {
  const std::string moves =
      "select count(*), sum(fin_amount), sum(inc_amount), sum(out_amount) "
      "from getinfo_by_moves(";
  if (what == "moves") {
    return moves + "0, 0, null, " + kPeriod + ", 2, 0)";
  }
  if (what == "moves_group") {
    return moves + "2, 0, null, " + kPeriod + ", 1, 1)";
  }
  if (what == "moves_supplier") {
    return moves + "0, 0, " + std::to_string(kSupplier) + ", " + kPeriod + ", 1, 0)";
  }
  const std::string rests = "select " + std::string(kStockColumns) + " from select_rests_ondate(0, null, 1, ";
  const std::string generated = std::string(" where tovar_name starting ") + kGenerated;
  if (what == "now") {
    return rests + "'tomorrow')" + generated;
  }
  if (what == "dated") {
    return rests + kPastMoment + ")" + generated;
  }
  if (what == "now_join") {
    return StockJoin("(select tovar_code, storage_id, tovar_amount as amount from m_tovar_agg_slot)");
  }
  if (what == "dated_join") {
    return StockJoin(
        "(select tovar_code, st as storage_id, sum(x) as amount from (select tovar_code, rcv_storage as st, "
        "amount "
        "as x from m_tovar where rcv_storage is not null and doc_date <= " +
        std::string(kPastMoment) +
        " union all select tovar_code, snd_storage, -amount from m_tovar where snd_storage is not null and "
        "doc_date <= " +
        kPastMoment + ") group by 1, 2)");
  }
  return {};
}

struct Run {
  std::string values;  // the row's values joined by "|"
  double seconds = 0;
  std::int64_t fetches = 0;
};

Run RunStatement(fb::Attachment& db, const std::string& sql) {
  Run run;
  const auto start = Clock::now();
  run.fetches = testsupport::PageFetchesOf(db, [&] {
    fb::Transaction read(db, fb::TransactionParams::ReadCommitted());
    fb::Statement statement(read, sql);
    statement.Execute();
    while (statement.Fetch()) {
      for (std::size_t i = 0; i < statement.ColumnCount(); ++i) {
        if (i > 0) {
          run.values += '|';
        }
        run.values += statement.IsNull(i) ? std::string("<null>") : statement.Get(i).AsString();
      }
    }
    read.Commit();
  });
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return run;
}

fb::Attachment Attach(const std::string& path) {
  return fb::Attachment::Attach(path, testsupport::TempDatabase::Params("UTF8"));
}

// The shop with the supplier's price list, every tenth generated goods item on it.
void CreateShop(const std::string& path, long goods) {
  std::printf("stock_reports: creating a shop with %ld generated goods...\n", goods);
  std::fflush(stdout);
  testsupport::CreateShopDatabase(path, true, static_cast<int>(goods));
  fb::Attachment db = Attach(path);
  fb::Transaction write(db, fb::TransactionParams::WriteReadCommitted());
  write.ExecuteImmediate("insert into inc_price (id, ext_contragent) values (900001, " +
                         std::to_string(kSupplier) + ")");
  write.ExecuteImmediate(
      "insert into inc_pricebody (price_id, tovar_id, price_inc) select 900001, c.tovar_id, c.inc_price "
      "from c_aggrtovar c where c.tovar_id > 1000 and mod(c.tovar_id, 10) = 0");
  write.Commit();
}

void Print(const char* what, const Run& run, long goods) {
  std::printf("stock_reports: %-15s %8.3f s, %10lld page fetches, %6.1f per goods item  [%s]\n", what,
              run.seconds, static_cast<long long>(run.fetches), static_cast<double>(run.fetches) / goods,
              run.values.c_str());
}

bool Expect(const char* what, const Run& run, const Run& expected) {
  if (run.values == expected.values) {
    return true;
  }
  std::fprintf(stderr, "stock_reports: %s gives %s where the check gives %s\n", what, run.values.c_str(),
               expected.values.c_str());
  return false;
}

int RunAll(long goods) {
  testsupport::TempDir dir;
  const std::string path = (dir.path() / "shop.fdb").string();
  CreateShop(path, goods);
  fb::Attachment db = Attach(path);
  RunStatement(db, "select count(*) from m_tovar");  // warms the page cache

  std::map<std::string, Run> runs;
  for (const char* what :
       {"moves", "moves_group", "moves_supplier", "now", "now_join", "dated", "dated_join"}) {
    runs[what] = RunStatement(db, Statement(what));
    Print(what, runs[what], goods);
  }
  std::printf(
      "stock_reports: now/join %.2f in time, %.2f in fetches; dated/join %.2f in time, %.2f in fetches\n",
      runs["now"].seconds / runs["now_join"].seconds,
      static_cast<double>(runs["now"].fetches) / runs["now_join"].fetches,
      runs["dated"].seconds / runs["dated_join"].seconds,
      static_cast<double>(runs["dated"].fetches) / runs["dated_join"].fetches);

  // The movement report's goods in stock and their sums, from the ledger read whole and grouped.
  const Run ledger = RunStatement(
      db,
      "select count(*), sum(fin), sum(inc), sum(outs) from (select t.id, "
      "sum(iif(m.snd_storage is null, m.amount, 0) - iif(m.rcv_storage is null, m.amount, 0)) as fin, "
      "sum(iif(m.snd_storage is null and m.doc_date >= '2024-01-01', m.amount, 0)) as inc, "
      "sum(iif(m.rcv_storage is null and m.doc_date >= '2024-01-01', m.amount, 0)) as outs "
      "from r_tovar t join m_tovar m on m.tovar_id = t.id where t.ttype <> 3 and m.doc_date < '2025-01-01' "
      "group by t.id having sum(iif(m.snd_storage is null, m.amount, 0) - iif(m.rcv_storage is null, "
      "m.amount, 0)) "
      "<> 0)");
  // Every live goods item the supplier's price list names; the generated goods are in none of the
  // demo's deliveries and articles.
  const Run supplier =
      RunStatement(db,
                   "select count(*) from r_tovar t where t.ttype <> 3 and exists (select 1 from "
                   "inc_pricebody b where b.tovar_id = t.id and b.price_id = 900001)");
  bool good = Expect("moves", runs["moves"], ledger);
  const std::string supplier_rows =
      runs["moves_supplier"].values.substr(0, runs["moves_supplier"].values.find('|'));
  if (std::strtol(supplier_rows.c_str(), nullptr, 10) < std::strtol(supplier.values.c_str(), nullptr, 10) ||
      supplier.values == "0") {
    std::fprintf(stderr, "stock_reports: the supplier's goods are %s rows, its price list names %s\n",
                 supplier_rows.c_str(), supplier.values.c_str());
    good = false;
  }
  good = Expect("now", runs["now"], runs["now_join"]) && good;
  good = Expect("dated", runs["dated"], runs["dated_join"]) && good;
  return good ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 4 && std::strcmp(argv[1], "--run") == 0) {
      const std::string sql = Statement(argv[2]);
      if (sql.empty()) {
        std::fprintf(stderr, "stock_reports: no statement %s\n", argv[2]);
        return 2;
      }
      fb::Attachment db = Attach(argv[3]);
      const Run run = RunStatement(db, sql);
      Print(argv[2], run, 1);
      return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "--keep") == 0) {
      CreateShop(argv[2], argc > 3 ? std::strtol(argv[3], nullptr, 10) : 100000);
      return 0;
    }
    const long goods = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
    if (goods <= 0) {
      std::fprintf(stderr, "usage: stock_reports [GOODS] | --keep PATH [GOODS] | --run WHAT PATH\n");
      return 2;
    }
    return RunAll(goods);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "stock_reports: %s\n", e.what());
    return 1;
  }
}
