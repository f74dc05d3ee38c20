/*
 * Writes both ends of the working period to s_settings as ISO text, updating the rows or adding
 * those that are absent.
 */
#include "warehouse/settings/work_period_store.h"

#include <cstdio>
#include <string>

#include "common/core/sql/own_transaction.h"
#include "fb/statement.h"

namespace warehouse {
namespace {

// Zero padding gives a fixed width, as in 2024-03-05 for 5 March 2024: ten characters and the end
// mark, within the 16 of the buffer.
std::string IsoDate(const fb::Date& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

void StoreSetting(fb::Transaction& transaction, const char* key, const std::string& value) {
  fb::Statement update(transaction, "update s_settings set key_value = :VALUE where key_name = :KEY");
  update.SetParam("VALUE", value);
  update.SetParam("KEY", std::string(key));
  update.Execute();
  // Several rows of the same name are all updated; the insert runs only when none matched.
  if (update.RowsAffected() > 0) {
    return;
  }
  fb::Statement insert(transaction, "insert into s_settings (key_name, key_value) values (:KEY, :VALUE)");
  insert.SetParam("KEY", std::string(key));
  insert.SetParam("VALUE", value);
  insert.Execute();
}

}  // namespace

void StoreWorkPeriod(fb::Attachment& attachment, const fb::Date& start, const fb::Date& stop) {
  common::InOwnTransaction(attachment, [&](fb::Transaction& transaction) {
    StoreSetting(transaction, "STARTWORKDATE", IsoDate(start));
    StoreSetting(transaction, "STOPWORKDATE", IsoDate(stop));
  });
}

}  // namespace warehouse
