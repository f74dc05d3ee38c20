/*
 * Gathers what a poster must see before a document is posted, and hands the same facts back to the
 * database in the posting transaction. The caller takes DocumentStamp first and passes it to
 * ReadPostingView, which adds the shortages and the booked lines. StateWhatWasShown then records
 * that view for the database to compare with. If the post fails, PostingRefusalOf turns the error
 * into a reason the caller can act on.
 */
#include "common/core/shop/document_posting.h"

#include <cstdio>

#include "common/core/program/main_services.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace common {
namespace {

// For display only: %g keeps six significant digits and drops trailing zeros, so 1.50 is shown as
// "1,5" and 1000 as "1000".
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

std::vector<TStockShortage> ReadShortages(fb::Transaction& transaction, int doc_type, int doc_id) {
  fb::Statement query(transaction,
                      "select tovar_code, storage_id, tovar_name, taken, stock "
                      "from doc_stock_shortages(:DOC_TYPE, :DOC_ID) order by tovar_name, storage_id");
  query.SetParam("DOC_TYPE", doc_type);
  query.SetParam("DOC_ID", doc_id);
  query.Execute();
  std::vector<TStockShortage> shortages;
  while (query.Fetch()) {
    // The stock is kept twice, as a number for the message and as text for StateWhatWasShown. A
    // null name becomes an empty one.
    shortages.push_back({query.Get(0).AsString(), static_cast<int>(query.Get(1).AsInt64()),
                         query.IsNull(2) ? std::string() : query.Get(2).AsString(), query.Get(3).AsDouble(),
                         query.Get(4).AsDouble(), query.Get(4).AsString()});
  }
  return shortages;
}

}  // namespace

std::int64_t DocumentStamp(fb::Transaction& transaction, int doc_type, int doc_id) {
  fb::Statement query(transaction,
                      "select stamp from s_doc_stamps where doc_type = :DOC_TYPE and doc_id = :DOC_ID");
  query.SetParam("DOC_TYPE", doc_type);
  query.SetParam("DOC_ID", doc_id);
  query.Execute();
  // A document without a stamp row gives 0.
  return query.Fetch() ? query.Get(0).AsInt64() : 0;
}

TPostingView ReadPostingView(fb::Transaction& transaction, int doc_type, int doc_id, std::int64_t stamp) {
  TPostingView view;
  view.stamp = stamp;
  view.shortages = ReadShortages(transaction, doc_type, doc_id);
  fb::Statement lines(transaction, "select tovar_name, amount from doc_booked_lines(:DOC_TYPE, :DOC_ID)");
  lines.SetParam("DOC_TYPE", doc_type);
  lines.SetParam("DOC_ID", doc_id);
  lines.Execute();
  while (lines.Fetch()) {
    // A null, zero or negative amount counts as no quantity, and such a line is listed by its
    // goods name.
    if (!lines.IsNull(1) && lines.Get(1).AsDouble() > 0) {
      ++view.lines_with_amount;
    } else {
      view.lines_without_amount.push_back(lines.IsNull(0) ? std::string() : lines.Get(0).AsString());
    }
  }
  return view;
}

// The stamp goes into a context variable whose key ends in the type and id, such as _3_17 for
// document 17 of type 3. USER_TRANSACTION variables end with their transaction, so this must run
// in the one that posts.
void StateWhatWasShown(fb::Transaction& transaction, int doc_type, int doc_id, const TPostingView& view) {
  fb::Statement seen(
      transaction,
      "select rdb$set_context('USER_TRANSACTION', 'TORNEL_SEEN_' || :DOC_TYPE || '_' || :DOC_ID, "
      ":STAMP) from rdb$database");
  seen.SetParam("DOC_TYPE", doc_type);
  seen.SetParam("DOC_ID", doc_id);
  seen.SetParam("STAMP", std::to_string(view.stamp));
  seen.Execute();
  // Firebird evaluates the select list as the row is fetched, so the fetch is what sets the
  // variable.
  seen.Fetch();
  for (const TStockShortage& shortage : view.shortages) {
    fb::Statement shown(transaction,
                        "insert into s_seen_shortages (doc_type, doc_id, tovar_code, storage_id, stock) "
                        "values (:DOC_TYPE, :DOC_ID, :CODE, :STORAGE, :STOCK)");
    shown.SetParam("DOC_TYPE", doc_type);
    shown.SetParam("DOC_ID", doc_id);
    shown.SetParam("CODE", shortage.code);
    shown.SetParam("STORAGE", shortage.storage_id);
    // The text as read, not the double, so that no rounding makes an unchanged stock look
    // different.
    shown.SetParam("STOCK", shortage.stock_as_read);
    shown.Execute();
  }
}

TPostingRefusal PostingRefusalOf(const fb::Error& error) {
  // Tested first, because a lock conflict is recognised from the error itself and not from the
  // name of a database exception.
  if (fb::IsLockConflict(error)) {
    return TPostingRefusal::kBusy;
  }
  const std::string name = DatabaseExceptionName(error.what());
  if (name == "E_DOC_CHANGED") {
    return TPostingRefusal::kDocumentChanged;
  }
  if (name == "E_DOC_DELETED") {
    return TPostingRefusal::kDocumentDeleted;
  }
  if (name == "E_STOCK_CHANGED") {
    return TPostingRefusal::kStockChanged;
  }
  return TPostingRefusal::kOther;
}

std::string StockShortageLines(const std::vector<TStockShortage>& shortages) {
  std::string text;
  for (const TStockShortage& s : shortages) {
    // The line break goes before each entry but the first, so the text does not end with one.
    text += (text.empty() ? "" : "\n") +
            ("«" + s.name + "» — потрібно " + Amount(s.taken) + ", на залишку " + Amount(s.stock));
  }
  return text;
}

}  // namespace common
