/*
 * Compares what a document takes from each storage with the book stock there, and words the result
 * for the user. The comparison is done wholly in SQL; the code here only carries rows into
 * structures and structures into text.
 */
#include "common/core/shop/stock_shortage.h"

#include <cstdio>

#include "fb/statement.h"
#include "fb/transaction.h"

namespace common {
namespace {

// What the stock lines of the document take from each storage, against the book stock there.
const char* const kShortagesSql =
    "select t.name, s.taken, s.stock from ("
    "  select l.tovar_code, min(l.tovar_id) as tovar_id, sum(l.amount) as taken,"
    "         (select coalesce(sum(a.tovar_amount), 0) from m_tovar_agg a"
    "           where a.tovar_code = l.tovar_code and a.storage_id = l.snd_storage) as stock"
    "    from doc_stock_lines(:DOC_TYPE, :DOC_ID) l"
    "   where l.snd_storage is not null and l.tovar_code is not null"
    "   group by l.tovar_code, l.snd_storage) s"
    " join r_tovar t on t.id = s.tovar_id"
    " where s.taken > 0 and s.taken > s.stock order by t.name";

// %g leaves out trailing zeros, so 2.5 is shown as 2,5 and 1000 without decimals.
std::string Amount(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  std::string shown = text;
  for (char& c : shown) {
    if (c == '.') {
      c = ',';
    }
  }
  return shown;
}

}  // namespace

// Lines are summed by goods code and storage before the comparison: two lines of 3 and 4 against a
// stock of 5 are a shortage, though each alone would fit. The same goods short in two storages
// give two rows. The transaction is the caller's and is not committed here.
std::vector<TStockShortage> StockShortages(fb::Transaction& transaction, int doc_type, int doc_id) {
  fb::Statement query(transaction, kShortagesSql);
  query.SetParam("DOC_TYPE", doc_type);
  query.SetParam("DOC_ID", doc_id);
  query.Execute();
  std::vector<TStockShortage> shortages;
  while (query.Fetch()) {
    shortages.push_back({query.IsNull(0) ? std::string() : query.Get(0).AsString(), query.Get(1).AsDouble(),
                         query.Get(2).AsDouble()});
  }
  return shortages;
}

std::string StockShortageLines(const std::vector<TStockShortage>& shortages) {
  std::string text;
  for (const TStockShortage& s : shortages) {
    // The line break goes before each line but the first, so the text has none at its end and an
    // empty list gives an empty text.
    text += (text.empty() ? "" : "\n") +
            ("«" + s.name + "» — потрібно " + Amount(s.taken) + ", на залишку " + Amount(s.stock));
  }
  return text;
}

}  // namespace common
