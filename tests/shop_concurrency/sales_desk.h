#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cashdesk/sale/check/sale_lookups.h"
#include "cashdesk/sale/check_refresh.h"
#include "data/sql_dataset.h"
#include "fb/attachment.h"
#include "fb/events.h"
#include "fb/transaction.h"

namespace shop_concurrency {

// One cash desk selling as the sale window does: the day's checks of the desk and the lines of the
// current check through the window's own datasets (auto-committed posts on a write transaction that
// does not wait, with the data layer's retry), the head read back after every line, the stock line
// after every scan, and the checks that changed read again after every post and whenever an
// "out_check_" event arrives.
class TSalesDesk {
 public:
  TSalesDesk(fb::Attachment& attachment, int cashdesk, int storage, std::vector<std::string> codes,
             unsigned seed);

  // Sells that many checks of 1 to 20 lines, each line 1 to 3 pieces of one of the codes. With
  // `count_fetches`, the page fetches of the lines of the first and the last few checks are counted:
  // each count reads the monitoring tables, whose snapshot stalls every attachment of the database,
  // so desks selling side by side leave it to the lone desk. With `compare_every_day_start` the stock
  // is compared with its movements after the first 64 checks, at every power of two and at the last;
  // without, at the last alone: each comparison reads the code's whole ledger, which a week's run
  // would make the larger part of its figures.
  void Sell(int checks, bool count_fetches, bool compare_every_day_start = true);
  // Then one check of that many lines, the page fetches of its first and last few lines counted.
  void SellLongCheck(int lines);
  // What the desk did and saw, for the run: its checks with their lines, the post times, failures
  // and every disagreement it found.
  nlohmann::json Report() const;

 private:
  void OpenLists();
  int NewCheck();
  // Lines of the check, each of one of the codes; the page fetches of all of them when `fetches`.
  int SellLines(int check, int lines, std::string& last_code, std::int64_t* fetches = nullptr);
  void PostLine(int check, const std::string& code, int amount);
  void ReadChanges(std::optional<int> own = std::nullopt);
  void ReadAgainOnEvents();
  void CheckStockAgrees(const std::string& code);
  void Close(int check, int lines);
  void Failed(const std::string& what, const std::exception& error);

  fb::Attachment& attachment_;
  int cashdesk_;
  int storage_;
  std::vector<std::string> codes_;
  std::mt19937 random_;
  fb::Transaction read_;
  fb::Transaction write_;
  fb::KeptStatements lookup_statements_;
  cashdesk::TSaleLookups lookups_;
  data::SqlDataSet heads_{"fdsHeaders"};
  data::SqlDataSet lines_{"fdsContents"};
  cashdesk::TCheckListWatch watch_{heads_};
  fb::EventQueue events_;
  fb::EventListener listener_;

  std::vector<double> post_ms_;
  nlohmann::json checks_ = nlohmann::json::array();
  nlohmann::json failures_ = nlohmann::json::array();
  nlohmann::json disagreements_ = nlohmann::json::array();
  int re_reads_ = 0;
  // Page fetches a line, on average, by where it was sold.
  nlohmann::json line_fetches_ = nlohmann::json::object();
  nlohmann::json long_check_;  // sold after the day, apart from its figures
  bool timed_ = true;
  std::map<std::string, double> phase_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point ended_;
};

}  // namespace shop_concurrency
