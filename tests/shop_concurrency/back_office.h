#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/sql_dataset.h"
#include "fb/attachment.h"
#include "fb/transaction.h"

namespace shop_concurrency {

// The back office at work while the desks sell: an incoming delivery of the goods posted, then a stock
// count of the same goods entered and posted, through auto-committed posts with the data layer's
// retry, as the document windows post.
class TBackOffice {
 public:
  TBackOffice(fb::Attachment& attachment, int storage, std::vector<int> goods);

  // Waits until the desks sell (a check is created), at most `wait`.
  void WaitForSales(std::chrono::seconds wait);
  // Posts the delivery.
  void PostDelivery(int delivery);
  // A count of every goods item, finding 2 pieces fewer than the stock holds when it is taken; posted.
  void Count();
  nlohmann::json Report() const { return report_; }

 private:
  void Prepare(data::SqlDataSet& dataset);
  void Failed(const std::string& what, const std::exception& error);

  fb::Attachment& attachment_;
  int storage_;
  std::vector<int> goods_;
  fb::Transaction read_;
  fb::Transaction write_;
  nlohmann::json report_ = {{"failures", nlohmann::json::array()}};
};

}  // namespace shop_concurrency
