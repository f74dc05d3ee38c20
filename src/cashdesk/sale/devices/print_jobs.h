#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/time/date_serial.h"
#include "fb/attachment.h"
#include "kelvarn/fiscal_params.h"
#include "kelvarn/kelvarn_client.h"

namespace cashdesk {

using TPrintDocument = nlohmann::ordered_json;

// What the print documents read of the main window.
struct TPrintContext {
  std::string database_uuid8;
  const kelvarn::TPRROStatus* rro_status = nullptr;
  int storage_id = 0;
  int cashdesk_id = 0;
  int rro_id = 0;
  // The verification link of fiscal documents (the default link when empty).
  std::string check_url_template;
  std::function<base::TDateTime()> now;  // the system clock when empty
};

// The print documents of the hardware service's receipt printer ("meta", "header", "content",
// "footer"), each built fresh from the database and the main window's state, and the sending.
class TKelvarnPrintJobs {
 public:
  TKelvarnPrintJobs(fb::Attachment& db, TPrintContext context);

  TPrintDocument CheckDocument(int check_id);
  // The fiscal receipt printed is the one its check was fiscalised with (its verification link).
  TPrintDocument RROCheckDocument(int check_id, const kelvarn::TFiscalReceiptParams& receipt);
  TPrintDocument RROStCheckDocument(const std::string& rro_document_id,
                                    const kelvarn::TFiscalReceiptParams& receipt);
  TPrintDocument PaymentDocument(const kelvarn::TPaymentParams& params);
  TPrintDocument RROPaymentDocument(const kelvarn::TPaymentParams& params);
  TPrintDocument DayreportDocument(double pass_summ, double rest_summ, base::TDateTime report_date);
  TPrintDocument TaxReportDocument(base::TDateTime date_start, base::TDateTime date_stop);
  // The service's totals of the shift against the database's; the X and Z prints differ only in
  // their title.
  TPrintDocument XReportDocument(const nlohmann::json& shift_info, const nlohmann::json& shift_db_info,
                                 bool z_report = false);

 private:
  base::TDateTime Now() const;
  std::string Barcode(int doc_type, long long id) const;
  void AddFiscalHeader(TPrintDocument& header, const std::string& receipt_no) const;
  // Header and lines of a check; the totals go to the footer.
  TPrintDocument CheckBody(int check_id, TPrintDocument header, TPrintDocument& footer, int& pay_form);

  fb::Attachment& db_;
  TPrintContext context_;
};

// A compared pair of a report: the value, and the database's value after it when they differ.
void AddComparedValue(TPrintDocument& content, const std::string& name, double value, double db_value);

// Sends a document to the service's printer. A failure of the service is logged and shown; other
// errors pass to the caller.
void PrintToKelvarn(kelvarn::TKelvarnClient& client, const TPrintDocument& document,
                    const std::string& printer_name, const std::function<void(const std::string&, int)>& log,
                    const std::function<void(const std::string&)>& show_message);

}  // namespace cashdesk
