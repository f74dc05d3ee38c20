#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace fb {
class Transaction;
}  // namespace fb

namespace warehouse {

// A party of a tax invoice: the firm that sells or the buyer.
struct TTaxParty {
  std::string name;
  std::string ipn;
  std::string edrpou;
};

struct TTaxInvoiceLine {
  int position = 0;
  std::string code;
  std::string name;
  std::string amount;  // exact decimals as the database gives them
  std::string price;
  std::string sum;
  std::string vat;
};

// An outgoing delivery as a tax invoice for the unified register of tax invoices: only the lines of
// the official document (types 1 and 2).
struct TTaxInvoice {
  int delivery_id = 0;
  std::string number;      // the delivery's number
  std::string tax_number;  // the tax invoice's own number; the delivery id when none is given
  std::string date;        // yyyy-mm-dd
  TTaxParty seller;
  TTaxParty buyer;
  std::vector<TTaxInvoiceLine> lines;
  std::string total;
  std::string vat;
};

// Reads the delivery; raises std::runtime_error when there is none.
TTaxInvoice ReadTaxInvoice(fb::Transaction& transaction, int delivery_id);
// The posted deliveries of the internal counterparty marked for the register, of the month.
std::vector<int> RegisterDeliveries(fb::Transaction& transaction, int int_cagent, int year, int month);

std::string TaxInvoiceXml(const TTaxInvoice& invoice);
// The month's register of tax invoices; a correcting one replaces the register given before.
std::string TaxRegisterXml(int year, int month, bool correcting, const std::vector<TTaxInvoice>& invoices);

// The files, written whole under a temporary name and renamed into place; each gives its path.
std::filesystem::path WriteTaxInvoice(const std::filesystem::path& folder, const TTaxInvoice& invoice);
std::filesystem::path WriteTaxRegister(const std::filesystem::path& folder, int year, int month,
                                       bool correcting, const std::vector<TTaxInvoice>& invoices);

}  // namespace warehouse
