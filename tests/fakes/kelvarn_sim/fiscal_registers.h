#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelvarn_sim {

// A fiscal document as the simulator reads it from the XML the cash desk sends: the root element
// <DOC TYPE=".." SUBTYPE=".." LOCALNUM=".." SUM=".." TS="yyyy-mm-ddThh:nn:ss" TEST="0|1"/> (the
// same names as child elements are read too). A check carries its payment forms as children
// <PAY FORM="0" NAME="ГОТІВКА" SUM=".."/>; a check without them is taken as paid in cash.
struct FiscalDocument {
  int type = 0;     // 0 check, 100 shift opening, 101 shift closing, 32768 Z report
  int subtype = 0;  // checks: 0 sale, 1 return, 2 cash in, 4 cash out, 5 storno
  int local_num = 0;
  std::int64_t sum_kop = 0;
  std::string timestamp;  // Kyiv wall-clock time
  bool test = false;
  std::map<std::string, std::int64_t> payments;  // payment form name -> kopecks
};

// The fields of the XML; an error text when one is missing or malformed.
std::optional<FiscalDocument> ParseFiscalXml(const std::string& xml, std::string& error);

// "150.00" from 15000.
std::string KopToText(std::int64_t kop);

// Shifts and documents of each register, keyed by the register's name or id as the URL gives it.
// Fiscal numbers are deterministic: "FN<register>-<sequence>", counted per register from 1.
class FiscalRegisters {
 public:
  struct Outcome {
    bool ok = false;
    std::string fiscal_number;
    std::string message;
  };

  Outcome Register(const std::string& register_id, const FiscalDocument& document);
  nlohmann::json ShiftTotals(const std::string& register_id) const;
  // The documents of the shift with that fiscal number; an empty number means the current shift.
  nlohmann::json Documents(const std::string& register_id, const std::string& shift_fiscal_num) const;
  // Everything the register holds, for tests that compare it with the cash desk's records: its
  // shifts in order with their totals and documents (local and fiscal number, type, subtype, sum).
  nlohmann::json Ledger(const std::string& register_id) const;
  void Clear() { registers_.clear(); }

 private:
  struct Stored {
    int local_num;
    std::string fiscal_number;
    int type;
    int subtype;
    std::int64_t sum_kop;
    std::map<std::string, std::int64_t> payments;
  };
  struct Shift {
    std::string fiscal_number;
    bool closed = false;
    bool z_report = false;
    std::int64_t sales = 0;
    std::int64_t returns = 0;
    std::int64_t cash_in = 0;
    std::int64_t cash_out = 0;
    std::map<std::string, std::int64_t> pay_forms;  // sales less stornos, by payment form
    std::vector<Stored> documents;
  };
  struct RegisterState {
    int sequence = 0;
    std::vector<Shift> shifts;
  };

  std::string NextNumber(const std::string& register_id, RegisterState& reg);
  static Outcome Refused(const std::string& message) { return {false, "", message}; }

  std::map<std::string, RegisterState> registers_;
};

}  // namespace kelvarn_sim
