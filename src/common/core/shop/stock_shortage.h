#pragma once

#include <string>
#include <vector>

namespace fb {
class Transaction;
}  // namespace fb

namespace common {

// Goods a document takes out of a storage beyond its book stock.
struct TStockShortage {
  std::string name;
  double taken = 0;
  double stock = 0;
};

// The goods that posting the document would take below zero, by name; none for a document that
// takes nothing out of a storage.
std::vector<TStockShortage> StockShortages(fb::Transaction& transaction, int doc_type, int doc_id);

// "«name» — потрібно 1000, на залишку 0", one line a goods item.
std::string StockShortageLines(const std::vector<TStockShortage>& shortages);

}  // namespace common
