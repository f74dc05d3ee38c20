/*
 * Builds the JSON documents for the receipt printer and hands them to the service. Receipts have a
 * header, content lines and a footer object; reports have a footer array of name and value rows.
 * CheckDocument and RROCheckDocument begin a header and pass it to CheckBody, which adds the date,
 * barcode, lines and totals. Builders that read the database open their own read-committed
 * transaction and commit it once the rows are read. Building sends nothing: PrintToKelvarn takes a
 * finished document as a separate step.
 */
#include "cashdesk/sale/devices/print_jobs.h"

#include <algorithm>
#include <cmath>

#include "base/numbers/format.h"
#include "base/time/format_datetime.h"
#include "common/core/shop/shop_codes.h"
#include "data/field.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace cashdesk {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

std::string ShortDate(base::TDateTime value) {
  return base::FormatDateTime("ddddd", value);
}

std::string LongTime(base::TDateTime value) {
  return base::FormatDateTime("tt", value);
}

// A NULL column counts as 0, so a sum the database left empty still prints as a number and not as
// JSON null.
double Number(const fb::Value& value) {
  return value.IsNull() ? 0.0 : value.AsDouble();
}

// A number of the totals: a JSON number or a numeric text, 0 when missing.
double JsonNumber(const json& object, const char* key) {
  if (!object.is_object()) {
    return 0;
  }
  const auto it = object.find(key);
  if (it == object.end()) {
    return 0;
  }
  if (it->is_number()) {
    return it->get<double>();
  }
  if (it->is_string()) {
    try {
      // stod reads the leading number and ignores the rest, so "12.50 x" gives 12.5. Text without
      // a number, or with one out of range, throws and falls through to the 0 at the end.
      return std::stod(it->get<std::string>());
    } catch (const std::exception&) {
    }
  }
  return 0;
}

// Gives null for a missing key or a value that is not an object, so lookups can be nested: with no
// "Totals", Member(Member(x, "Totals"), "Real") is null and nothing throws. The result refers into
// the object passed in, so that object must outlive it.
const json& Member(const json& object, const char* key) {
  static const json none;
  if (!object.is_object()) {
    return none;
  }
  const auto it = object.find(key);
  return it == object.end() ? none : *it;
}

TPrintDocument NewDocument(const char* type) {
  TPrintDocument document;
  document["meta"] = {{"type", type}};
  return document;
}

}  // namespace

// The attachment is kept by reference and context.rro_status as a plain pointer, so what they
// refer to must outlive this object.
TKelvarnPrintJobs::TKelvarnPrintJobs(fb::Attachment& db, TPrintContext context)
    : db_(db), context_(std::move(context)) {}

base::TDateTime TKelvarnPrintJobs::Now() const {
  return context_.now ? context_.now() : base::Now();
}

// Joins database_uuid8, the document type padded to two digits (the 2 is the precision the star
// takes) and the row id. Type 3 with id 125 gives the database part followed by 03125. The fixed
// width of the type is what keeps it separable from the id.
std::string TKelvarnPrintJobs::Barcode(int doc_type, long long id) const {
  return base::Format("%s%.*d%d", context_.database_uuid8, 2, doc_type, id);
}

void TKelvarnPrintJobs::AddFiscalHeader(TPrintDocument& header, const std::string& receipt_no) const {
  const std::string org = context_.rro_status != nullptr ? context_.rro_status->OrgName : std::string();
  const std::string fn = context_.rro_status != nullptr ? context_.rro_status->FiscalNum : std::string();
  header["rro_orgname"] = org;
  header["rro_pointname"] = org;
  header["rro_pointaddr"] = org;
  header["rro_tin"] = fn;
  header["rro_fn"] = fn;
  header["rro_receiptno"] = receipt_no;
}

// Appends to the header its caller began, so the caller's fields come first in the document. The
// footer is replaced as a whole, so a caller must add its own keys, such as cash or qr, after this
// returns. Callers commit their own transaction first, as this opens another.
TPrintDocument TKelvarnPrintJobs::CheckBody(int check_id, TPrintDocument header, TPrintDocument& footer,
                                            int& pay_form) {
  fb::Transaction tx(db_, fb::TransactionParams::ReadCommitted());
  tx.Start();
  fb::Statement head(tx,
                     "select number, doc_date, doc_time, out_summ, rdc_summ, sll_summ, pay_form, ordertaxnum "
                     "from vw_out_check where id = :id");
  head.SetParam("id", check_id);
  head.Execute();
  if (!head.Fetch()) {
    throw std::runtime_error("Не можу знайти чек " + std::to_string(check_id));
  }
  // Get counts columns from 0 in the order of the select: 1 is doc_date, 2 doc_time, 3 to 5 the
  // sums and 6 pay_form. A column added in the middle shifts these numbers.
  header["date"] = ShortDate(data::ToDateTime(head.Get(1)));
  header["time"] = LongTime(data::ToDateTime(head.Get(2)));
  header["barcode"] = {{"type", "CODE128"}, {"value", Barcode(3, check_id)}};
  footer = {{"summ", Number(head.Get(3))}, {"discount", Number(head.Get(4))}, {"total", Number(head.Get(5))}};
  // NULL becomes 0, which is neither of the payment forms that RROCheckDocument tests for, so such
  // a check gets no cash or card amount.
  pay_form = head.IsNull(6) ? 0 : static_cast<int>(head.Get(6).AsInt64());
  // Made an array from the start, so a check whose lines are all deleted has an empty list as
  // content and not null.
  TPrintDocument content = TPrintDocument::array();
  fb::Statement lines(
      tx,
      "select tovar_name, tovar_code, out_price, amount from vw_out_checkbody where check_id = :id "
      "and deleted = 0 order by paper_pos, id");
  lines.SetParam("id", check_id);
  lines.Execute();
  while (lines.Fetch()) {
    content.push_back({{"name", lines.Get(0).AsString()},
                       {"code", lines.Get(1).AsString()},
                       {"price", Number(lines.Get(2))},
                       {"amount", Number(lines.Get(3))}});
  }
  tx.Commit();
  return TPrintDocument{{"header", std::move(header)}, {"content", std::move(content)}};
}

TPrintDocument TKelvarnPrintJobs::CheckDocument(int check_id) {
  fb::Transaction tx(db_, fb::TransactionParams::ReadCommitted());
  tx.Start();
  fb::Statement number(tx, "select number from out_check where id = :id");
  number.SetParam("id", check_id);
  number.Execute();
  TPrintDocument header;
  // A check without a row in out_check gets an empty title at first; CheckBody then looks in
  // vw_out_check and throws if it is absent there too.
  header["title"] = number.Fetch() ? number.Get(0).AsString() : std::string();
  tx.Commit();
  TPrintDocument footer;
  int pay_form = 0;
  TPrintDocument body = CheckBody(check_id, std::move(header), footer, pay_form);
  TPrintDocument document = NewDocument("receipt");
  document["header"] = std::move(body["header"]);
  document["content"] = std::move(body["content"]);
  document["footer"] = std::move(footer);
  return document;
}

TPrintDocument TKelvarnPrintJobs::RROCheckDocument(int check_id,
                                                   const kelvarn::TFiscalReceiptParams& receipt) {
  fb::Transaction tx(db_, fb::TransactionParams::ReadCommitted());
  tx.Start();
  fb::Statement number(tx, "select ordertaxnum from vw_out_check where id = :id");
  number.SetParam("id", check_id);
  number.Execute();
  TPrintDocument header;
  AddFiscalHeader(header, number.Fetch() ? number.Get(0).AsString() : std::string());
  tx.Commit();
  TPrintDocument footer;
  int pay_form = 0;
  TPrintDocument body = CheckBody(check_id, std::move(header), footer, pay_form);
  // The whole total goes under one key chosen by pay_form: a total of 250 gives cash 250 for form
  // 1, card 250 for form 3, and neither key for another form.
  const double total = footer["total"];
  if (pay_form == 1) {
    footer["cash"] = total;
  } else if (pay_form == 3) {
    footer["card"] = total;
  }
  footer["qr"] = {{"value", receipt.CheckURL}};
  TPrintDocument document = NewDocument("receipt");
  document["header"] = std::move(body["header"]);
  document["content"] = std::move(body["content"]);
  document["footer"] = std::move(footer);
  return document;
}

TPrintDocument TKelvarnPrintJobs::RROStCheckDocument(const std::string& rro_document_id,
                                                     const kelvarn::TFiscalReceiptParams& receipt) {
  TPrintDocument document = NewDocument("receipt");
  TPrintDocument header;
  header["title"] = "Сторнування чеку";
  AddFiscalHeader(header, rro_document_id);
  header["date"] = ShortDate(Now());
  header["time"] = LongTime(Now());
  document["header"] = std::move(header);
  // No goods are read: one line with price 1 and amount 1 fills the content. The outer braces make
  // the array and the next ones the object; with one level less, the pairs themselves would become
  // the array's items.
  document["content"] = TPrintDocument::array(
      {{{"name", "Сторнування чеку"}, {"code", rro_document_id}, {"price", 1}, {"amount", 1}}});
  document["footer"] = {{"qr", {{"value", receipt.CheckURL}}}};
  return document;
}

TPrintDocument TKelvarnPrintJobs::PaymentDocument(const kelvarn::TPaymentParams& params) {
  TPrintDocument document = NewDocument("receipt");
  TPrintDocument header;
  header["title"] = params.Incoming ? "Внесення готівки" : "Видача готівки";
  header["date"] = ShortDate(params.PayDate);
  header["time"] = LongTime(Now());
  header["barcode"] = {{"type", "CODE128"}, {"value", Barcode(8, params.PaymentID)}};
  document["header"] = std::move(header);
  document["content"] = TPrintDocument::array(
      {{{"name", params.PayReason}, {"code", ""}, {"price", params.PaySumm}, {"amount", 1}}});
  document["footer"] = {{"summ", params.PaySumm}};
  return document;
}

TPrintDocument TKelvarnPrintJobs::RROPaymentDocument(const kelvarn::TPaymentParams& params) {
  TPrintDocument document = NewDocument("receipt");
  TPrintDocument header;
  header["title"] = params.Incoming ? "Внесення готівки" : "Видача готівки";
  AddFiscalHeader(header, params.RRODocumentID);
  // The receipt shows its own fiscal document as the tax service has it: its time and sum.
  base::TDateTime stamp = params.PayDate != 0 ? params.PayDate : Now();
  // The stamp and the sum start from the parameters, or the clock when PayDate is 0. A row in
  // rro_docs then replaces each on its own, so a NULL doc_sum keeps PaySumm even when the time
  // comes from the row.
  double summ = params.PaySumm;
  {
    fb::Transaction tx(db_, fb::TransactionParams::ReadCommitted());
    tx.Start();
    // The highest id wins when the number occurs more than once for this rro_id. Both subtypes are
    // accepted, whatever params.Incoming says.
    fb::Statement doc(
        tx,
        "select first 1 doc_timestamp, doc_sum from rro_docs where ordertaxnum = :n and rro_id = "
        ":rro and doc_type = :kind and doc_subtype in (:cash_in, :cash_out) order by id desc");
    doc.SetParam("n", params.RRODocumentID);
    doc.SetParam("rro", context_.rro_id);
    doc.SetParam("kind", common::CodeOf(common::FiscalDocKind::kCheck));
    doc.SetParam("cash_in", common::CodeOf(common::FiscalDocSubtype::kCashIn));
    doc.SetParam("cash_out", common::CodeOf(common::FiscalDocSubtype::kCashOut));
    doc.Execute();
    if (doc.Fetch()) {
      if (!doc.IsNull(0)) {
        stamp = data::ToDateTime(doc.Get(0));
      }
      if (!doc.IsNull(1)) {
        summ = doc.Get(1).AsDouble();
      }
    }
    tx.Commit();
  }
  header["date"] = ShortDate(stamp);
  header["time"] = LongTime(stamp);
  // A money-movement barcode only for a money row the desk has (a fiscal one has none).
  if (params.PaymentID > 0) {
    header["barcode"] = {{"type", "CODE128"}, {"value", Barcode(8, params.PaymentID)}};
  }
  document["header"] = std::move(header);
  document["content"] = TPrintDocument::array(
      {{{"name", params.PayReason}, {"code", params.RRODocumentID}, {"price", summ}, {"amount", 1}}});
  const std::string url_template =
      context_.check_url_template.empty() ? kelvarn::kDefaultCheckURL : context_.check_url_template;
  const std::string fn = context_.rro_status != nullptr ? context_.rro_status->FiscalNum : std::string();
  // The link is built from the same stamp and sum as the printed header and line, so they agree. A
  // stamp counts days with the time as the fraction: 45000.75 is split into day 45000 and 0.75,
  // which is 18:00.
  document["footer"] = {
      {"summ", summ},
      {"qr",
       {{"value", kelvarn::FormatCheckURL(url_template, params.RRODocumentID, fn, std::floor(stamp),
                                          stamp - std::floor(stamp), summ)}}}};
  return document;
}

TPrintDocument TKelvarnPrintJobs::DayreportDocument(double pass_summ, double rest_summ,
                                                    base::TDateTime report_date) {
  TPrintDocument document = NewDocument("report");
  document["header"] = {
      {"title", "Денний касовий звіт"}, {"date", ShortDate(report_date)}, {"time", LongTime(Now())}};
  TPrintDocument content = TPrintDocument::array();
  fb::Transaction tx(db_, fb::TransactionParams::ReadCommitted());
  tx.Start();
  fb::Statement report(tx, "select out_value, out_desc from GET_CASHREPORT_SHORT(:P1,:P2,:P3)");
  report.SetParam("P1", context_.storage_id);
  report.SetParam("P2", context_.cashdesk_id);
  report.SetParam("P3", data::FromDateTime(report_date, data::FieldKind::kDate));
  report.Execute();
  while (report.Fetch()) {
    content.push_back({{"name", report.Get(1).AsString()}, {"price", Number(report.Get(0))}});
  }
  // The cashiers of the reported day (a hand-over may be back-dated).
  fb::Statement cashiers(
      tx,
      "select w.name || ' ' || coalesce(w.surname, ''), sum(c.sll_summ) from out_check c join "
      "r_workers w on w.id = c.operator where c.doc_date = :day and c.storage = :s and "
      "c.cachedesk = :c and c.commited = 1 and c.deleted = 0 group by 1 order by 1");
  // The day, storage and desk together pick the checks, and the sums are grouped by the name as
  // printed. The coalesce is needed because joining a NULL surname would make the whole name NULL.
  cashiers.SetParam("day", data::FromDateTime(report_date, data::FieldKind::kDate));
  cashiers.SetParam("s", context_.storage_id);
  cashiers.SetParam("c", context_.cashdesk_id);
  cashiers.Execute();
  while (cashiers.Fetch()) {
    content.push_back({{"name", cashiers.Get(0).AsString()}, {"price", Number(cashiers.Get(1))}});
  }
  tx.Commit();
  document["content"] = std::move(content);
  document["footer"] = TPrintDocument::array({{{"name", "Здано за день"}, {"value", pass_summ}},
                                              {{"name", "Залишено на завтра"}, {"value", rest_summ}}});
  return document;
}

TPrintDocument TKelvarnPrintJobs::TaxReportDocument(base::TDateTime date_start, base::TDateTime date_stop) {
  TPrintDocument document = NewDocument("report");
  document["header"] = {{"title", base::Format("Звіт по податкових ставках за період з %s по %s",
                                               ShortDate(date_start), ShortDate(date_stop))},
                        {"date", ShortDate(Now())},
                        {"time", LongTime(Now())}};
  TPrintDocument content = TPrintDocument::array();
  fb::Transaction tx(db_, fb::TransactionParams::ReadCommitted());
  tx.Start();
  fb::Statement rows(tx, "select out_str, out_num from rro_taxreport(:RROID, :START, :STOP)");
  rows.SetParam("RROID", context_.rro_id);
  rows.SetParam("START", data::FromDateTime(date_start, data::FieldKind::kDate));
  rows.SetParam("STOP", data::FromDateTime(date_stop, data::FieldKind::kDate));
  rows.Execute();
  while (rows.Fetch()) {
    content.push_back({{"name", rows.Get(0).AsString()}, {"price", Number(rows.Get(1))}});
  }
  tx.Commit();
  document["content"] = std::move(content);
  document["footer"] = TPrintDocument::array({{{"name", "Всього за день"}, {"value", 0}}});
  return document;
}

TPrintDocument TKelvarnPrintJobs::XReportDocument(const json& shift_info, const json& shift_db_info,
                                                  bool z_report) {
  TPrintDocument document = NewDocument("report");
  document["header"] = {{"title", z_report ? "Z-звіт по фіскальній зміні" : "Х-звіт по фіскальній зміні"},
                        {"date", ShortDate(Now())},
                        {"time", LongTime(Now())}};
  const json& real = Member(Member(shift_info, "Totals"), "Real");
  const json& db_real = Member(Member(shift_db_info, "Totals"), "Real");
  TPrintDocument content = TPrintDocument::array();
  if (real.is_object() && db_real.is_object()) {
    AddComparedValue(content, "Загальна виручка", JsonNumber(real, "Sum"), JsonNumber(db_real, "Sum"));
    const json& forms = Member(real, "PayForm");
    const json& db_forms = Member(db_real, "PayForm");
    if (forms.is_array()) {
      for (const json& form : forms) {
        const json& name_value = Member(form, "PayFormName");
        const std::string name = name_value.is_string() ? name_value.get<std::string>() : "Форма оплати";
        double db_value = 0;
        if (db_forms.is_array()) {
          // Forms are paired by name, not by position, and the first match counts. A form of 300
          // that the database lacks is compared with 0, so a second row showing 0 follows it.
          const auto match = std::find_if(db_forms.begin(), db_forms.end(), [&](const json& db_form) {
            return Member(db_form, "PayFormName") == json(name);
          });
          db_value = match != db_forms.end() ? JsonNumber(*match, "Sum") : 0;
        }
        AddComparedValue(content, name, JsonNumber(form, "Sum"), db_value);
      }
    }
    AddComparedValue(content, "Повернення", JsonNumber(real, "Ret"), JsonNumber(db_real, "Ret"));
    AddComparedValue(content, "Службове внесення", JsonNumber(real, "ServiceInput"),
                     JsonNumber(db_real, "ServiceInput"));
    AddComparedValue(content, "Службова видача", JsonNumber(real, "ServiceOutput"),
                     JsonNumber(db_real, "ServiceOutput"));
  } else {
    // Totals missing on either side print as an empty report instead of failing.
    content.push_back({{"name", "Звіт у базі даних порожній!!!"}, {"price", 0}});
  }
  document["content"] = std::move(content);
  // JsonNumber returns 0 for null, so the footer needs no branch of its own. When just the
  // database's totals are missing, it still shows the service's sum.
  document["footer"] =
      TPrintDocument::array({{{"name", "Всього за день"}, {"value", JsonNumber(real, "Sum")}}});
  return document;
}

void AddComparedValue(TPrintDocument& content, const std::string& name, double value, double db_value) {
  content.push_back({{"name", name}, {"price", value}});
  // The tolerance absorbs the rounding of doubles: it is 1e-12, or that share of the smaller
  // amount when this is larger. For 1000 against 1000.01 it is 1e-9, so the gap of 0.01 adds the
  // database row, while 0.1 + 0.2 against 0.3 stays one row. With one side 0, the 1e-12 applies.
  const double tolerance = std::max(1e-12, 1e-12 * std::min(std::fabs(value), std::fabs(db_value)));
  if (std::fabs(value - db_value) > tolerance) {
    content.push_back({{"name", "Значення з БД"}, {"price", db_value}});
  }
}

// Returns normally after a service failure, so the caller learns of it only through show_message.
// Both callbacks may be empty. They run on the calling thread, which is a worker when
// TSaleDevices::Print calls this.
void PrintToKelvarn(kelvarn::TKelvarnClient& client, const TPrintDocument& document,
                    const std::string& printer_name, const std::function<void(const std::string&, int)>& log,
                    const std::function<void(const std::string&)>& show_message) {
  if (log) {
    // dump throws on text that is not valid UTF-8; it runs outside the try, so that error goes to
    // the caller and nothing is sent.
    log("Sending print job to kelvarn: " + document.dump(), common::CodeOf(common::LogLevel::kNormal));
  }
  try {
    client.PrintDocument(document, printer_name);
  } catch (const kelvarn::EKelvarnError& error) {
    if (log) {
      log(std::string("Помилка друку через Kelvarn: ") + error.what(),
          common::CodeOf(common::LogLevel::kNormal));
    }
    if (show_message) {
      show_message(std::string("Не вдалося надрукувати документ через Kelvarn:\r\n") + error.what());
    }
  }
}

}  // namespace cashdesk
