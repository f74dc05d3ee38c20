/*
 * Runs the bar's day-level work as SQL on a shared attachment. Each method opens its own
 * transaction, binds named parameters and turns the answer into plain types, so two calls in a row
 * are not atomic. Containers gives the ids that TakeContainer expects. PaidOrdersToClose counts
 * only orders whose day_closed is still 0, so its place is before CloseDay.
 */
#include "bar/bar_day.h"

#include <algorithm>

#include "common/core/sql/bound_sql.h"
#include "common/core/sql/own_transaction.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace bar {

namespace {

using common::InOwnTransaction;
using common::QueryBoundInt;
using common::RunBound;

// The database writes a decimal number with a point ("1125.00"); the desk shows a decimal comma. Any
// other text (the shift's date, a count) stays as it is.
std::string DeskNumberText(std::string value) {
  const std::size_t point = value.find('.');
  const auto digits = [&](std::size_t from, std::size_t to) {
    // An empty range must fail here, because all_of is true on nothing; so ".5" and "5." stay as
    // they are.
    return from < to && std::all_of(value.begin() + static_cast<std::ptrdiff_t>(from),
                                    value.begin() + static_cast<std::ptrdiff_t>(to),
                                    [](char c) { return c >= '0' && c <= '9'; });
  };
  const std::size_t start = value.starts_with('-') ? 1 : 0;
  // "-1125.00" has digits on both sides of its point and becomes "-1125,00"; "01.02.2024" has a
  // second point after the first, fails the digit test and stays a date.
  if (point != std::string::npos && digits(start, point) && digits(point + 1, value.size())) {
    value[point] = ',';
  }
  return value;
}

}  // namespace

std::vector<TContainerChoice> TBarDay::Containers() {
  return InOwnTransaction(attachment_, [](fb::Transaction& t) {
    std::vector<TContainerChoice> containers;
    fb::Statement rows = RunBound(t,
                                  "select t_container, name from cbr_containers left join r_tovar t on t.id "
                                  "= t_container order by name");
    while (rows.Fetch()) {
      // A row without a container id could not be taken back, so it is skipped; a container with
      // no goods row survives the left join and gets an empty name.
      if (!rows.IsNull(0)) {
        containers.push_back(
            {static_cast<int>(rows.Get(0).AsInt64()), rows.IsNull(1) ? "" : rows.Get(1).AsString()});
      }
    }
    return containers;
  });
}

int TBarDay::TakeContainer(int container_id, int worker_id) {
  return InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    return QueryBoundInt(t, "select return_id from cbr_take_container(:C, :D, :W)",
                         {{"C", container_id}, {"D", desk_.cashdesk_id}, {"W", worker_id}});
  });
}

void TBarDay::SetDiscount(int order_id, base::Currency discount) {
  InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    // The raw amount goes over as a scaled integer, without a detour through double: 12.50 is
    // 125000 at scale -4.
    common::ExecuteBound(t, "execute procedure set_reduce_order(:ID, :SUM)",
                         {{"ID", order_id}, {"SUM", fb::Numeric{discount.Raw(), -4}}});
  });
}

std::vector<std::pair<std::string, std::string>> TBarDay::ShortStatistics() {
  return InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    std::vector<std::pair<std::string, std::string>> rows;
    fb::Statement figures =
        RunBound(t, "select out_name, out_value from cbr_get_dailyreport_short(:rep_date, :rep_cashdesk)",
                 {{"rep_date", fb::Value()}, {"rep_cashdesk", desk_.cashdesk_id}});
    while (figures.Fetch()) {
      rows.emplace_back(figures.IsNull(0) ? "" : figures.Get(0).AsString(),
                        figures.IsNull(1) ? "" : DeskNumberText(figures.Get(1).AsString()));
    }
    return rows;
  });
}

base::Currency TBarDay::PaidOrdersToClose() {
  return InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    // The join on storage_id takes in the paid orders of every desk of this storage, the same
    // scope that CloseDay passes.
    const fb::Value sum = common::QueryBound(
        t,
        "select sum(o.sll_summ) from cbr_order_head o join r_cachedesks d on d.id = o.hall_id "
        "where o.shift_date = (select day_date from cbr_report_day(null)) and o.order_state = 5 "
        "and o.day_closed = 0 and o.deleted = 0 and d.storage_id = :S",
        {{"S", desk_.storage_id}});
    // SUM over no rows is NULL, which means zero takings here. Otherwise the scale is brought to
    // four decimals first: 1125.00 held as 112500 at scale -2 becomes raw 11250000.
    return sum.IsNull() ? base::Currency() : base::Currency::FromRaw(sum.AsNumeric().Rescaled(-4).value);
  });
}

int TBarDay::CloseDay() {
  return InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    return QueryBoundInt(t, "select orders_closed from cbr_close_day(null, :S)", {{"S", desk_.storage_id}});
  });
}

}  // namespace bar
