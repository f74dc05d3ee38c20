/*
 * Simulates one cash desk: it opens the day's checks and their lines, sells random goods line by
 * line, closes each check as paid, and compares what it reads back with what it posted. Reads go
 * through one transaction and posts through another, while a separate snapshot serves the
 * comparison of stock with movements. After each line the desk repeats the reads of the sale
 * window, and the time of each step is summed under its own name. Errors and disagreements are
 * collected for the report, not thrown at the caller.
 */
#include "sales_desk.h"

#include <algorithm>

#include "cashdesk/sale/check/check_store.h"
#include "cashdesk/sale/check/sale_state.h"
#include "cashdesk/sale/lines/sale_lines_sql.h"
#include "common/core/sql/bound_sql.h"
#include "fb/statement.h"
#include "page_fetches.h"

namespace shop_concurrency {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Whole hundredths add up and compare exactly: 12.50 becomes 1250.
std::int64_t Kopecks(const fb::Numeric& money) {
  return money.Rescaled(-2).value;
}

double Ms(Clock::duration elapsed) {
  return std::chrono::duration<double, std::milli>(elapsed).count();
}

// The desk's day: today and tomorrow, as the database's clock has them.
std::pair<fb::Value, fb::Value> Day(fb::Transaction& read) {
  // Both dates come from one statement, so midnight cannot fall between them.
  fb::Statement day = common::RunBound(read, "select current_date, current_date + 1 from rdb$database");
  day.Fetch();
  return {day.Get(std::size_t{0}), day.Get(1)};
}

}  // namespace

// The order of the members in the class matters: the lookups use both transactions and the kept
// statements, and the listener uses the queue, so those are declared first. The same seed gives
// the same run of random choices.
TSalesDesk::TSalesDesk(fb::Attachment& attachment, int cashdesk, int storage, std::vector<std::string> codes,
                       unsigned seed)
    : attachment_(attachment),
      cashdesk_(cashdesk),
      storage_(storage),
      codes_(std::move(codes)),
      random_(seed),
      read_(attachment, fb::TransactionParams::ReadCommitted()),
      write_(attachment, fb::TransactionParams::WriteReadCommitted()),
      lookups_(attachment, read_, write_, &lookup_statements_),
      listener_(attachment, {"out_check_created", "out_check_changed", "out_check_deleted"},
                events_.BatchHandler(), fb::kWorkstationEventPause) {
  OpenLists();
}

void TSalesDesk::OpenLists() {
  cashdesk::ConfigureCheckHeads(heads_);
  cashdesk::ConfigureCheckLines(lines_);
  for (data::SqlDataSet* dataset : {&heads_, &lines_}) {
    dataset->set_transaction(&read_);
    dataset->set_update_transaction(&write_);
  }
  lines_.SetMaster(&heads_);
  // The day is set once, here; the parameters are not changed later in the run.
  const auto [today, tomorrow] = Day(read_);
  heads_.SetParam("START_DATE", today);
  heads_.SetParam("STOP_DATE", tomorrow);
  heads_.SetParam("STORAGE", storage_);
  heads_.SetParam("CACHEDESK", cashdesk_);
  heads_.SetParam("SHOWDEL", 0);
  // The watch is started before the list is read, so a change landing between the two falls after
  // the start of the watch.
  watch_.Restart(read_);
  heads_.Open();
  // As the window's head posts and line posts are followed.
  heads_.after_post = [this](data::DataSet&) {
    // Runs after every post of a head, both when a check is created and when it is closed, with
    // that check passed as the desk's own.
    ReadChanges(static_cast<int>(heads_.FieldByName("ID").AsInteger()));
  };
}

// For each check: create the head, sell the lines, close, and at chosen checks compare the stock.
// A check whose head fails is skipped, and a failure while closing also skips its comparison.
void TSalesDesk::Sell(int checks, bool count_fetches, bool compare_every_day_start) {
  started_ = Clock::now();
  std::uniform_int_distribution<int> line_count(1, 20);
  // The lines of the first and the last few checks of the day, when counted.
  const int counted = count_fetches ? std::max(1, std::min(10, checks / 4)) : 0;
  // A quarter of the checks is counted at either end, at least 1 and at most 10: 40 checks give
  // 10, 3 checks give 1.
  std::int64_t first_fetches = 0;
  std::int64_t last_fetches = 0;
  int first_lines = 0;
  int last_lines = 0;
  for (int c = 0; c < checks; ++c) {
    int check = 0;
    try {
      check = NewCheck();
    } catch (const std::exception& error) {
      Failed("a new check", error);
      continue;
    }
    const int lines = line_count(random_);
    std::string code;
    std::int64_t fetches = 0;
    // With 40 checks, 0 to 9 are the first and 30 to 39 the last. When a check is both, as in a
    // run of one, it goes to the first sums.
    const bool first = c < counted;
    const bool last = c >= checks - counted;
    const int posted = SellLines(check, lines, code, first || last ? &fetches : nullptr);
    (first ? first_fetches : last_fetches) += first || last ? fetches : 0;
    (first ? first_lines : last_lines) += first || last ? posted : 0;
    try {
      // The number of lines that were posted is passed on, not the number drawn, since refused
      // lines are not in the check.
      Close(check, posted);
      // What the back office's count would read of the last goods sold; as the day's movements grow,
      // at the 1st to 64th check, then at every power of two and at the last.
      if ((compare_every_day_start && (c < 64 || (c & (c + 1)) == 0)) || c == checks - 1) {
        // The index starts at 0, so c & (c + 1) is zero when the check's number is a power of two:
        // the 128th has c = 127, and 127 & 128 is 0.
        const auto closed = Clock::now();
        CheckStockAgrees(code);
        phase_["comparing the stock with its movements"] += Ms(Clock::now() - closed);
      }
    } catch (const std::exception& error) {
      Failed("closing check " + std::to_string(check), error);
    }
  }
  ended_ = Clock::now();
  // Guards the divisions. If either end has no posted lines, neither average is reported.
  if (first_lines > 0 && last_lines > 0) {
    line_fetches_["first_checks"] = static_cast<double>(first_fetches) / first_lines;
    line_fetches_["last_checks"] = static_cast<double>(last_fetches) / last_lines;
  }
}

void TSalesDesk::SellLongCheck(int lines) {
  // After the day: no part of the day's figures.
  timed_ = false;
  // For 100 lines the counted ends are 10 lines each, which leaves 80 uncounted.
  const int counted = std::max(1, std::min(10, lines / 4));
  try {
    const int check = NewCheck();
    std::string code;
    std::int64_t first = 0;
    std::int64_t last = 0;
    const int posted = SellLines(check, counted, code, &first) + SellLines(check, lines - 2 * counted, code) +
                       SellLines(check, counted, code, &last);
    Close(check, posted);
    // Closing has just added this check to the day's list; it is moved out so that the list holds
    // the day's checks alone.
    long_check_ = checks_.back();
    checks_.erase(checks_.end() - 1);
    line_fetches_["first_lines"] = static_cast<double>(first) / counted;
    line_fetches_["last_lines"] = static_cast<double>(last) / counted;
  } catch (const std::exception& error) {
    Failed("the long check", error);
  }
  // Reached after a failure as well, so timing is on again in either case.
  timed_ = true;
}

// Returns how many lines were accepted. A refused line is noted and the loop goes on.
int TSalesDesk::SellLines(int check, int lines, std::string& last_code, std::int64_t* fetches) {
  // The bounds are inclusive, hence the minus one; the desk needs at least one code.
  std::uniform_int_distribution<std::size_t> goods(0, codes_.size() - 1);
  std::uniform_int_distribution<int> pieces(1, 3);
  int posted = 0;
  // Kept as a callable so that the same loop can run by itself or inside the page fetch counter.
  const auto sell = [&] {
    for (int l = 0; l < lines; ++l) {
      // Set before the post, so the caller gets the last code drawn even if its line was refused.
      last_code = codes_[goods(random_)];
      try {
        PostLine(check, last_code, pieces(random_));
        ++posted;
      } catch (const std::exception& error) {
        Failed("a line of check " + std::to_string(check), error);
      }
    }
  };
  if (fetches != nullptr) {
    *fetches = testsupport::PageFetchesOf(attachment_, sell);
  } else {
    sell();
  }
  return posted;
}

int TSalesDesk::NewCheck() {
  // As the window creates a check: the list brought up to date, a head appended and posted.
  ReadChanges();
  heads_.Append();
  heads_.FieldByName("STORAGE").SetAsInteger(storage_);
  heads_.FieldByName("CACHEDESK").SetAsInteger(cashdesk_);
  heads_.FieldByName("INT_CONTRAGENT").SetAsInteger(1);
  heads_.FieldByName("OPERATOR").SetAsInteger(1);
  heads_.Post();
  // The ID is read after the post, and it ties the lines to this head.
  return static_cast<int>(heads_.FieldByName("ID").AsInteger());
}

void TSalesDesk::PostLine(int check, const std::string& code, int amount) {
  lines_.Append();
  lines_.FieldByName("CHECK_ID").SetAsInteger(check);
  lines_.FieldByName("TOVAR_CODE").SetAsString(code);
  lines_.FieldByName("AMOUNT").SetAsInteger(amount);
  lines_.FieldByName("DELETED").SetAsInteger(0);
  // Only the post is timed, not the filling of the fields; a refused post leaves no time behind.
  const auto start = Clock::now();
  try {
    lines_.Post();
  } catch (...) {
    // The unposted record is dropped before the error goes on to the loop in SellLines, which then
    // appends the next line.
    lines_.Cancel();
    throw;
  }
  if (timed_) {
    post_ms_.push_back(Ms(Clock::now() - start));
  }
  const auto posted = Clock::now();
  // As the window after a line's post: its head read back, the other lines only when the database
  // changed them too (the head's stamp moved), and the changes of the list.
  if (cashdesk::TSaleState(heads_).Refresh()) {
    lines_.FullRefresh();
  }
  ReadChanges(check);
  const auto read_back = Clock::now();
  // The stock line under the check.
  lookups_.StockAt(lines_.FieldByName("TOVAR_ID").Value(), storage_);
  // The stock itself is not used: the lookup is made for the load it puts on the server and for
  // its time.
  const auto stock_shown = Clock::now();
  ReadAgainOnEvents();
  if (timed_) {
    // The three spans follow each other without a gap, so together they cover everything the desk
    // does after a post.
    phase_["reading back the head and the changes"] += Ms(read_back - posted);
    phase_["the stock line"] += Ms(stock_shown - read_back);
    phase_["reading again on events"] += Ms(Clock::now() - stock_shown);
  }
}

void TSalesDesk::ReadChanges(std::optional<int> own) {
  // The look comes first in the condition, so it takes place even while the lines are closed; they
  // are read again only if they are open and the look reports the current check.
  if (watch_.Look(read_, own).current && lines_.Active()) {
    lines_.FullRefresh();
  }
}

void TSalesDesk::ReadAgainOnEvents() {
  // Takes what has arrived so far. With nothing in the queue the function returns at once, and
  // several events taken together cost one reading.
  const std::vector<fb::EventCount> arrived = events_.Take();
  if (std::none_of(arrived.begin(), arrived.end(),
                   [](const fb::EventCount& event) { return event.name.starts_with("out_check_"); })) {
    return;
  }
  ReadChanges();
  ++re_reads_;
}

// The stock row of the code and the sum of its movements, in one snapshot, never differ.
void TSalesDesk::CheckStockAgrees(const std::string& code) {
  // The desk's own read transaction is read committed and could see sales committed between two
  // reads; a concurrency transaction keeps one view for both figures.
  fb::Transaction snapshot(attachment_, fb::TransactionParams::Parse("read, concurrency, nowait"));
  // Goods coming into the storage add and goods leaving it subtract. A movement from the storage
  // to itself passes both tests and adds nothing: 5 - 5 = 0.
  fb::Statement both = common::RunBound(
      snapshot,
      "select (select coalesce(sum(tovar_amount), 0) from m_tovar_agg where tovar_code = :C and storage_id = "
      ":S), "
      "coalesce(sum(iif(rcv_storage = :S, amount, 0) - iif(snd_storage = :S, amount, 0)), 0) from m_tovar "
      "where tovar_code = :C and (rcv_storage = :S or snd_storage = :S)",
      {{"C", code}, {"S", storage_}});
  both.Fetch();
  const std::string stock = both.Get(std::size_t{0}).AsString();
  const std::string moved = both.Get(1).AsString();
  snapshot.Commit();
  if (fb::Numeric::Parse(stock) != fb::Numeric::Parse(moved)) {
    // A difference is noted with both figures, and the run goes on.
    disagreements_.push_back("the stock of " + code + " read " + stock + ", its movements " + moved);
  }
}

void TSalesDesk::Close(int check, int lines) {
  // Other reads may have moved the list, so the check is made the current row first. If it is not
  // found, the error reaches the caller's handler and is reported as a failure.
  if (!heads_.Locate("ID", fb::Value(check))) {
    throw std::runtime_error("the check is not in the desk's list");
  }
  // The head is read again before the edit, so that the sum paid is taken from the total as the
  // database has it now.
  heads_.Refresh();
  heads_.Edit();
  heads_.FieldByName("PAY_SUMM").SetValue(heads_.FieldByName("SLL_SUMM").Value());
  heads_.FieldByName("PAY_FORM").SetAsInteger(1);
  heads_.FieldByName("COMMITED").SetAsInteger(1);
  heads_.Post();
  // The check's total as its head has it, against its lines as the desk read them back.
  std::int64_t lines_total = 0;
  int live = 0;
  for (lines_.First(); !lines_.Eof(); lines_.Next()) {
    lines_total += Kopecks(lines_.FieldByName("SLL_SUMM").AsNumeric());
    ++live;
  }
  // Both the sum and the number of lines must match: a lost line with a sum of zero would not show
  // in the total.
  if (Kopecks(heads_.FieldByName("SLL_SUMM").AsNumeric()) != lines_total || live != lines) {
    disagreements_.push_back("check " + std::to_string(check) + ": " + std::to_string(lines) +
                             " lines posted, " + std::to_string(live) + " read, total " +
                             heads_.FieldByName("SLL_SUMM").AsString());
  }
  // Added even when the figures disagree, but not when the closing post has thrown.
  checks_.push_back({{"id", check}, {"lines", lines}, {"total", heads_.FieldByName("SLL_SUMM").AsString()}});
}

void TSalesDesk::Failed(const std::string& what, const std::exception& error) {
  failures_.push_back(what + ": " + error.what());
}

// The start and end are readings of the steady clock: good for comparing with others from the same
// clock, not times of day.
json TSalesDesk::Report() const {
  return {{"cashdesk", cashdesk_},
          {"checks", checks_},
          {"post_ms", post_ms_},
          {"failures", failures_},
          {"disagreements", disagreements_},
          {"re_reads", re_reads_},
          {"line_fetches", line_fetches_},
          {"long_check", long_check_},
          {"phase", phase_},
          {"start_s", std::chrono::duration<double>(started_.time_since_epoch()).count()},
          {"end_s", std::chrono::duration<double>(ended_.time_since_epoch()).count()}};
}

}  // namespace shop_concurrency
