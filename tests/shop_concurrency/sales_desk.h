#pragma once

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cashdesk/sale/sale_lookups.h"
#include "data/sql_dataset.h"
#include "fb/attachment.h"
#include "fb/events.h"
#include "fb/transaction.h"

namespace shop_concurrency {

// One cash desk selling as the sale window does: the day's checks of the desk and the lines of the
// current check through the window's own datasets (auto-committed posts on a write transaction that
// does not wait, with the data layer's retry), the stock line after every scan, and both lists read
// again whenever an "out_check_" event arrives.
class TSalesDesk {
 public:
  TSalesDesk(fb::Attachment& attachment, int cashdesk, int storage, std::vector<std::string> codes,
             unsigned seed);

  // Sells that many checks of 1 to 20 lines, each line 1 to 3 pieces of one of the codes.
  void Sell(int checks);
  // What the desk did and saw, for the run: its checks with their lines, the post times, failures
  // and every disagreement it found.
  nlohmann::json Report() const;

 private:
  void OpenLists();
  int NewCheck();
  void PostLine(int check, const std::string& code, int amount);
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
  cashdesk::TSaleLookups lookups_;
  data::SqlDataSet heads_{"fdsHeaders"};
  data::SqlDataSet lines_{"fdsContents"};
  fb::EventQueue events_;
  fb::EventListener listener_;

  std::vector<double> post_ms_;
  nlohmann::json checks_ = nlohmann::json::array();
  nlohmann::json failures_ = nlohmann::json::array();
  nlohmann::json disagreements_ = nlohmann::json::array();
  int re_reads_ = 0;
  std::map<std::string, double> phase_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point ended_;
};

}  // namespace shop_concurrency
