#pragma once

#include <string>

#include "base/time/date_serial.h"

namespace kelvarn {

// The state of the workstation's fiscal register.
struct TPRROStatus {
  std::string FiscalNum;
  std::string OrgName;
  bool Available = false;
  bool IsActiveShift = false;
  int ActiveShiftID = 0;
  int ActiveShiftStatus = 0;
  std::string ActiveShiftCachier;
  base::TDateTime ActiveShiftStarted = 0;
  bool IsOldShift = false;
  int OldShiftID = 0;
};

// The check page of the tax service; the receipt's values fill the five "%s" in order.
inline constexpr const char* kDefaultCheckURL =
    "https://cabinet.tax.gov.ua/cashregs/check?id=%s&date=%s&time=%s&fn=%s&sm=%s";

// The current fiscal receipt, read by the report functions.
struct TFiscalReceiptParams {
  bool Available = false;
  std::string FiscalNumber;
  base::TDateTime FiscalDate = 0;
  base::TDateTime FiscalTime = 0;
  double Summ = 0;
  std::string CheckURL = kDefaultCheckURL;
};

// The last payment taken, read by the report functions.
struct TPaymentParams {
  // Storage and cash desk are the main window's at the moment the record is made.
  static TPaymentParams Initial(int storage_id, int cashdesk_id);

  int PaymentID = -1;
  int ContragentID = -1;
  int StorageID = 0;
  int CashdeskID = 0;
  int OperatorID = -1;
  double PaySumm = 0;
  std::string PayReason;
  base::TDateTime PayDate = 0;
  int PayType = -1;
  bool Incoming = false;
  std::string RRODocumentID;
};

// The verification link of a fiscal check: the template gets the check's fiscal number, its date
// (yyyymmdd), time (hh:nn:ss), the register's fiscal number and the sum with two decimals and ".".
std::string FormatCheckURL(const std::string& url_template, const std::string& fiscal_number,
                           const std::string& rro_fiscal_num, base::TDateTime fiscal_date,
                           base::TDateTime fiscal_time, double summ);

}  // namespace kelvarn
