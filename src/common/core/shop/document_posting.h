#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fb {
class Error;
class Transaction;
}  // namespace fb

namespace common {

// Goods a document takes out of a storage beyond its stock there.
struct TStockShortage {
  std::string code;
  int storage_id = 0;
  std::string name;
  double taken = 0;
  double stock = 0;
  // The stock as the database gave it, told back to it exactly.
  std::string stock_as_read;
};

// What a poster is shown of a document before it is posted. The database books the document only as it
// was shown: the stamp and the shortages go into the posting transaction (StateWhatWasShown).
struct TPostingView {
  std::int64_t stamp = 0;
  std::vector<TStockShortage> shortages;
  // Lines whose amount the posting books: the goods of those without a quantity, and how many have one.
  std::vector<std::string> lines_without_amount;
  int lines_with_amount = 0;

  // A document of booked lines of which none has a quantity books nothing.
  bool BooksNothing() const { return lines_with_amount == 0 && !lines_without_amount.empty(); }
};

// Read in this order: the stamp before the document, so that a change made in between is seen as one.
std::int64_t DocumentStamp(fb::Transaction& transaction, int doc_type, int doc_id);
TPostingView ReadPostingView(fb::Transaction& transaction, int doc_type, int doc_id, std::int64_t stamp);

// Tells the database, in the transaction that posts the document, what its poster was shown.
void StateWhatWasShown(fb::Transaction& transaction, int doc_type, int doc_id, const TPostingView& view);

// Why the database refused a post that stated what it showed.
enum class TPostingRefusal {
  kOther,
  kDocumentChanged,  // the document changed since it was shown
  kDocumentDeleted,
  kStockChanged,  // a shortage the poster was not shown
  kBusy,          // another post holds the same goods
};
TPostingRefusal PostingRefusalOf(const fb::Error& error);

// "«name» — потрібно 1000, на залишку 0", one line a goods item.
std::string StockShortageLines(const std::vector<TStockShortage>& shortages);

}  // namespace common
