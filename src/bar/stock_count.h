#pragma once

#include "fb/attachment.h"

namespace bar {

// The bar's stock count of the day in its storage: one a calendar day, opened when the count window
// opens and posted when it is closed.
class TStockCount {
 public:
  TStockCount(fb::Attachment& attachment, int storage_id) : attachment_(attachment), storage_id_(storage_id) {}

  // Today's count: a new one listing the goods of the storage's previous count at zero, or today's
  // again, reopened when it was posted.
  int OpenToday(int worker_id);
  // Posts the count: the database compares it with the stock and books the differences.
  void Post(int count_id);

 private:
  fb::Attachment& attachment_;
  int storage_id_;
};

}  // namespace bar
