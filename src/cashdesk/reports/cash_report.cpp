/*
 * Builds the desk's report for one cash day from three queries run in turn in a single
 * transaction: goods, summary lines and sales by cashier. The day is worked out once and passed to
 * each query, so all parts speak of the same day. Goods rows are merged as they are read, while
 * the other two lists keep the order in which the rows arrive.
 */
#include "cashdesk/reports/cash_report.h"

#include "common/core/shop/cash_handover.h"
#include "data/field.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace cashdesk {
namespace {

base::Currency MoneyOf(const fb::Value& value) {
  return value.IsNull() ? base::Currency() : base::Currency::FromRaw(value.AsNumeric().Rescaled(-4).value);
}

std::string TextOf(const fb::Value& value) {
  return value.IsNull() ? std::string() : value.AsString();
}

// The procedure gives a row per cashier as well; the desk's report lists each goods and price once.
void AddGoodsRow(std::vector<TCashReportGoods>& goods, TCashReportGoods row) {
  for (TCashReportGoods& known : goods) {
    // Price is part of the match: 2 pieces and 3 pieces at 10.00 become 5 for 50.00, while the
    // same goods at 9.00 keep a line of their own. The name and currency stay those of the first
    // row, and lines keep the order of first appearance.
    if (known.tovar_id == row.tovar_id && known.code == row.code && known.price == row.price) {
      known.amount += row.amount;
      known.summ += row.summ;
      return;
    }
  }
  goods.push_back(std::move(row));
}

}  // namespace

TCashReport ReadCashReport(fb::Attachment& db, int storage_id, int cashdesk_id, base::TDateTime now) {
  TCashReport report;
  report.day = common::AccountingDay(db, now);
  const fb::Value day = data::FromDateTime(report.day, data::FieldKind::kDate);
  fb::Transaction tx(db, fb::TransactionParams::ReadCommitted());
  tx.Start();
  fb::Statement goods(tx,
                      "select tovar_id, tovar_code, tovar_name, tovar_price, tovar_amount, tovar_summ, "
                      "currency_name from get_cashreport_union(:desk, :storage, :day)");
  goods.SetParam("desk", cashdesk_id);
  goods.SetParam("storage", storage_id);
  goods.SetParam("day", day);
  goods.Execute();
  while (goods.Fetch()) {
    TCashReportGoods row{goods.IsNull(0) ? 0 : static_cast<int>(goods.Get(0).AsInt64()),
                         TextOf(goods.Get(1)),
                         TextOf(goods.Get(2)),
                         MoneyOf(goods.Get(3)),
                         goods.IsNull(4) ? 0.0 : goods.Get(4).AsDouble(),
                         MoneyOf(goods.Get(5)),
                         TextOf(goods.Get(6))};
    AddGoodsRow(report.goods, std::move(row));
  }
  fb::Statement summary(tx, "select out_value, out_desc from get_cashreport_short(:storage, :desk, :day)");
  summary.SetParam("storage", storage_id);
  summary.SetParam("desk", cashdesk_id);
  summary.SetParam("day", day);
  summary.Execute();
  while (summary.Fetch()) {
    // The pair holds the description first, though the query selects the value first.
    report.summary.emplace_back(TextOf(summary.Get(1)), MoneyOf(summary.Get(0)));
  }
  // The left join keeps sales whose operator has no worker record; their name is then empty.
  // Grouping by operator as well as by name keeps two cashiers of the same name apart.
  fb::Statement cashiers(
      tx,
      "select trim(coalesce(w.name, '') || ' ' || coalesce(w.surname, '')), coalesce(sum(c.sll_summ), 0) "
      "from out_check c left join r_workers w on w.id = c.operator "
      "where c.doc_date = :day and c.storage = :storage and c.cachedesk = :desk and c.deleted = 0 "
      "group by c.operator, w.name, w.surname order by 1");
  cashiers.SetParam("day", day);
  cashiers.SetParam("storage", storage_id);
  cashiers.SetParam("desk", cashdesk_id);
  cashiers.Execute();
  while (cashiers.Fetch()) {
    report.per_cashier.emplace_back(TextOf(cashiers.Get(0)), MoneyOf(cashiers.Get(1)));
  }
  // One cashier's sales are the day's sales: the list says nothing more.
  if (report.per_cashier.size() < 2) {
    report.per_cashier.clear();
  }
  tx.Commit();
  return report;
}

}  // namespace cashdesk
