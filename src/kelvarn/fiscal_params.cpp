/*
 * Makes the starting record of a payment and the link for checking a fiscal receipt.
 */
#include "kelvarn/fiscal_params.h"

#include "base/numbers/format.h"
#include "base/numbers/format_settings.h"
#include "base/time/format_datetime.h"

namespace kelvarn {

TPaymentParams TPaymentParams::Initial(int storage_id, int cashdesk_id) {
  TPaymentParams params;
  params.StorageID = storage_id;
  params.CashdeskID = cashdesk_id;
  params.PayDate = base::Today();
  return params;
}

// The arguments go into the template by position, not in parameter order: rro_fiscal_num comes
// fourth, after date and time. The sum is turned into text first, 12.5 into "12.50", because the
// template takes strings.
std::string FormatCheckURL(const std::string& url_template, const std::string& fiscal_number,
                           const std::string& rro_fiscal_num, base::TDateTime fiscal_date,
                           base::TDateTime fiscal_time, double summ) {
  const base::FormatSettings& invariant = base::InvariantFormatSettings();
  return base::Format(invariant, url_template, fiscal_number,
                      base::FormatDateTime("yyyymmdd", fiscal_date, invariant),
                      base::FormatDateTime("hh:nn:ss", fiscal_time, invariant), rro_fiscal_num,
                      base::Format(invariant, "%.2f", summ));
}

}  // namespace kelvarn
