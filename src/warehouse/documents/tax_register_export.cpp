/*
 * Reads outgoing deliveries from the database as tax invoices and writes them as XML files, one
 * per invoice or one register per month. RegisterDeliveries picks a month's ids, ReadTaxInvoice
 * turns an id into a filled structure, and the Xml functions render such structures without
 * touching the database. The Write functions put that text into a folder and return the path.
 * Dates, amounts and sums travel as the text the database gave, so no arithmetic on money happens
 * here.
 */
#include "warehouse/documents/tax_register_export.h"

#include <cstdio>
#include <stdexcept>

#include "base/files/replacing_file.h"
#include "base/text/xml_text.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace warehouse {
namespace {

// A null column becomes an empty string, so a party missing from the left joins ends up as empty
// attributes instead of failing the read.
std::string Text(const fb::Statement& row, std::size_t column) {
  return row.IsNull(column) ? std::string() : row.Get(column).AsString();
}

// The leading space lets calls be chained right after an element name. Values are escaped here, so
// callers pass them raw; escaping beforehand would double it.
std::string Attribute(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + base::XmlEscape(value) + "\"";
}

std::string PartyXml(const char* element, const TTaxParty& party) {
  return std::string("  <") + element + Attribute("name", party.name) + Attribute("ipn", party.ipn) +
         Attribute("edrpou", party.edrpou) + "/>\n";
}

// Pads with zeros, so year 2024 and month 3 give "2024-03", and names built from it sort by date.
std::string MonthText(int year, int month) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d", year, month);
  return text;
}

// Names that any file system takes.
std::string FileSafe(std::string text) {
  for (char& c : text) {
    // The cast matters where char is signed: the bytes of UTF-8 Cyrillic letters would be negative
    // there, pass the test for control characters and all turn into underscores. "12/5" becomes
    // "12_5".
    if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
        c == '|' || static_cast<unsigned char>(c) < 0x20) {
      c = '_';
    }
  }
  return text;
}

}  // namespace

// Throws when the delivery id has no row. A delivery without a tax number takes its own id as the
// tax number. Columns are read by position, so the select list and the indexes below must change
// together.
TTaxInvoice ReadTaxInvoice(fb::Transaction& transaction, int delivery_id) {
  fb::Statement head(
      transaction,
      "select d.doc_number, coalesce(cast(d.pdv_number as varchar(16)), cast(d.id as varchar(16))), "
      "cast(d.doc_date as date), i.name, i.ipn, i.edrpou, e.name, e.ipn, e.edrpou "
      "from out_delivery d left join r_contragents i on i.id = d.int_contragent "
      "left join r_contragents e on e.id = d.ext_contragent where d.id = :ID");
  head.SetParam("ID", delivery_id);
  head.Execute();
  if (!head.Fetch()) {
    throw std::runtime_error("Видаткову накладну " + std::to_string(delivery_id) + " не знайдено.");
  }
  TTaxInvoice invoice;
  invoice.delivery_id = delivery_id;
  invoice.number = Text(head, 0);
  invoice.tax_number = Text(head, 1);
  invoice.date = Text(head, 2);
  invoice.seller = {Text(head, 3), Text(head, 4), Text(head, 5)};
  invoice.buyer = {Text(head, 6), Text(head, 7), Text(head, 8)};

  // Sums are rounded to kopecks by the database, so the totals are the sums of the lines shown.
  fb::Statement lines(transaction,
                      "select tovar_code, tovar_name, amount, cast(sll_price as numeric(18, 2)), "
                      "cast(round(amount * sll_price, 2) as numeric(18, 2)), "
                      "cast(round(amount * sll_price * coalesce(pdv, 0) / 100, 2) as numeric(18, 2)) "
                      "from vw_out_deliverybody where delivery_id = :ID and deleted = 0 and ptype in (1, 2) "
                      "order by paper_pos, id");
  lines.SetParam("ID", delivery_id);
  lines.Execute();
  while (lines.Fetch()) {
    TTaxInvoiceLine line;
    // Numbered from 1 in the order fetched, so the positions have no gaps even when deleted rows
    // are filtered out or paper_pos skips a value.
    line.position = static_cast<int>(invoice.lines.size()) + 1;
    line.code = Text(lines, 0);
    line.name = Text(lines, 1);
    line.amount = Text(lines, 2);
    line.price = Text(lines, 3);
    line.sum = Text(lines, 4);
    line.vat = Text(lines, 5);
    invoice.lines.push_back(std::move(line));
  }
  // Repeats the filter and the rounding of the lines query; a change to one must be made in the
  // other, or the totals drift from the lines. Rounding comes before summing: two lines of 0.7 at
  // 0.78 are 0.546 each, shown as 0.55, and total 1.10, where rounding the sum 1.092 would give
  // 1.09.
  fb::Statement totals(
      transaction,
      "select coalesce(sum(cast(round(amount * sll_price, 2) as numeric(18, 2))), 0), "
      "coalesce(sum(cast(round(amount * sll_price * coalesce(pdv, 0) / 100, 2) as numeric(18, 2))), "
      "0) from out_deliverybody where delivery_id = :ID and deleted = 0 and ptype in (1, 2)");
  totals.SetParam("ID", delivery_id);
  totals.Execute();
  // An aggregate without grouping gives exactly one row, and coalesce makes it 0 for a delivery
  // without lines.
  totals.Fetch();
  invoice.total = Text(totals, 0);
  invoice.vat = Text(totals, 1);
  return invoice;
}

// Takes only committed, undeleted deliveries marked for inclusion, with the month judged by the
// document date. The id breaks ties within a day, which keeps the order the same from run to run.
std::vector<int> RegisterDeliveries(fb::Transaction& transaction, int int_cagent, int year, int month) {
  fb::Statement ids(
      transaction,
      "select id from out_delivery where int_contragent = :INT_CA and commited = 1 and deleted = 0 "
      "and edrpn_incl = 1 and extract(year from doc_date) = :Y and extract(month from doc_date) = :M "
      "order by doc_date, id");
  ids.SetParam("INT_CA", int_cagent);
  ids.SetParam("Y", year);
  ids.SetParam("M", month);
  ids.Execute();
  std::vector<int> result;
  while (ids.Fetch()) {
    result.push_back(static_cast<int>(ids.Get(0).AsInt64()));
  }
  return result;
}

// The "number" attribute holds the tax number, while "delivery" holds the document number and not
// the database id.
std::string TaxInvoiceXml(const TTaxInvoice& invoice) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += "<TAX_INVOICE" + Attribute("number", invoice.tax_number) + Attribute("date", invoice.date) +
         Attribute("delivery", invoice.number) + Attribute("total", invoice.total) +
         Attribute("vat", invoice.vat) + ">\n";
  xml += PartyXml("SELLER", invoice.seller);
  xml += PartyXml("BUYER", invoice.buyer);
  for (const TTaxInvoiceLine& line : invoice.lines) {
    xml += "  <LINE" + Attribute("pos", std::to_string(line.position)) + Attribute("code", line.code) +
           Attribute("name", line.name) + Attribute("amount", line.amount) + Attribute("price", line.price) +
           Attribute("sum", line.sum) + Attribute("vat", line.vat) + "/>\n";
  }
  xml += "</TAX_INVOICE>\n";
  return xml;
}

// The correcting flag changes only the "kind" attribute; the invoices are listed as given. An
// empty list still gives a complete document with a count of 0.
std::string TaxRegisterXml(int year, int month, bool correcting, const std::vector<TTaxInvoice>& invoices) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += "<TAX_REGISTER" + Attribute("period", MonthText(year, month)) +
         Attribute("kind", correcting ? "correcting" : "regular") +
         Attribute("count", std::to_string(invoices.size())) + ">\n";
  for (const TTaxInvoice& invoice : invoices) {
    xml += "  <INVOICE" + Attribute("number", invoice.tax_number) + Attribute("date", invoice.date) +
           Attribute("buyer", invoice.buyer.name) + Attribute("buyer_ipn", invoice.buyer.ipn) +
           Attribute("total", invoice.total) + Attribute("vat", invoice.vat) + "/>\n";
  }
  xml += "</TAX_REGISTER>\n";
  return xml;
}

std::filesystem::path WriteTaxInvoice(const std::filesystem::path& folder, const TTaxInvoice& invoice) {
  std::filesystem::create_directories(folder);
  // The delivery id keeps names apart when tax numbers match after cleaning, as "1/2" and "1:2"
  // both become "1_2".
  const std::filesystem::path file =
      folder / ("ПН_" + FileSafe(invoice.tax_number) + "_" + std::to_string(invoice.delivery_id) + ".xml");
  base::WriteFileWhole(file, TaxInvoiceXml(invoice));
  return file;
}

std::filesystem::path WriteTaxRegister(const std::filesystem::path& folder, int year, int month,
                                       bool correcting, const std::vector<TTaxInvoice>& invoices) {
  std::filesystem::create_directories(folder);
  // The suffix gives the correcting register a name of its own, so it does not replace the regular
  // one for the same month.
  const std::filesystem::path file =
      folder / ("Реєстр_ПН_" + MonthText(year, month) + (correcting ? "_уточнений" : "") + ".xml");
  base::WriteFileWhole(file, TaxRegisterXml(year, month, correcting, invoices));
  return file;
}

}  // namespace warehouse
