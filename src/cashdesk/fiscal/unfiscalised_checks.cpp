/*
 * Finds the day's closed checks that still lack a fiscal number and words the warning about them;
 * the list from the query is the input of the notice, and nothing is changed in the database.
 */
#include "cashdesk/fiscal/unfiscalised_checks.h"

#include "base/numbers/format_float.h"
#include "base/numbers/format_settings.h"
#include "data/field.h"

namespace cashdesk {

std::vector<TUnfiscalisedCheck> UnfiscalisedChecks(TFiscalDb& db, int storage_id, int cashdesk_id,
                                                   base::TDateTime day) {
  // A NULL sum is treated as zero, so checks without an amount stay out of the list.
  const std::vector<TSqlRow> rows = db.Rows(
      "select c.id, c.number, c.sll_summ from out_check c where c.doc_date = :d and c.storage = :s and "
      "c.cachedesk = :c and c.commited = 1 and c.deleted = 0 and c.ordertaxnum is null and "
      "coalesce(c.sll_summ, 0) <> 0 order by c.id",
      {{"d", data::FromDateTime(day, data::FieldKind::kDate)}, {"s", storage_id}, {"c", cashdesk_id}});
  std::vector<TUnfiscalisedCheck> checks;
  for (const TSqlRow& row : rows) {
    TUnfiscalisedCheck check;
    check.id = static_cast<int>(row[0].AsInt64());
    // A check without a number is shown by its id, so the cashier can still tell it from the
    // others.
    check.number = row[1].IsNull() ? std::to_string(check.id) : row[1].AsString();
    check.summ = base::Currency::FromRaw(row[2].AsNumeric().Rescaled(-4).value);
    checks.push_back(check);
  }
  return checks;
}

std::string UnfiscalisedChecksNotice(const std::vector<TUnfiscalisedCheck>& checks) {
  if (checks.empty()) {
    return {};
  }
  std::string text = "Чеки без фіскального номера: ";
  for (std::size_t i = 0; i < checks.size(); ++i) {
    // The separator goes before each check but the first, and Ukrainian settings give the decimal
    // comma: 38.5 is shown as 38,50.
    text += (i == 0 ? "№" : ", №") + checks[i].number + " (" +
            base::CurrToStrF(checks[i].summ, base::FloatFormat::kFixed, 2, base::UkrainianFormatSettings()) +
            ")";
  }
  return text + ". Фіскалізуйте їх перед здачею каси.";
}

}  // namespace cashdesk
