#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "base/numbers/currency.h"
#include "cashdesk/fiscal/fiscal_db.h"
#include "cashdesk/fiscal/kyiv_time.h"
#include "common/core/shop/shop_codes.h"
#include "kelvarn/fiscal_params.h"
#include "kelvarn/kelvarn_client.h"

namespace cashdesk {

// A fiscal operation ended with this message for the cashier; nothing more was done.
class EFiscalRefusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Results of RecoverRROCheck.
enum class TRecovery {
  kFailed = -1,    // no answer, or an error: the service may still hold the document
  kRecovered = 0,  // the service had it: the row is confirmed with its fiscal number
  kUnknown = 1,    // the service answered that it has no such document
};

// The codes of `rro_docs` as the fiscal operations bind them.
namespace rro {
using common::CodeOf;
inline constexpr int kCheck = CodeOf(common::FiscalDocKind::kCheck);
inline constexpr int kShiftOpen = CodeOf(common::FiscalDocKind::kShiftOpening);
inline constexpr int kShiftClose = CodeOf(common::FiscalDocKind::kShiftClosing);
inline constexpr int kZReport = CodeOf(common::FiscalDocKind::kZReport);
inline constexpr int kSale = CodeOf(common::FiscalDocSubtype::kSale);
inline constexpr int kReturn = CodeOf(common::FiscalDocSubtype::kReturn);
inline constexpr int kCashIn = CodeOf(common::FiscalDocSubtype::kCashIn);
inline constexpr int kCashOut = CodeOf(common::FiscalDocSubtype::kCashOut);
inline constexpr int kStorno = CodeOf(common::FiscalDocSubtype::kStorno);
inline constexpr int kSent = CodeOf(common::FiscalDocStatus::kSent);
inline constexpr int kConfirmed = CodeOf(common::FiscalDocStatus::kConfirmed);
}  // namespace rro

// Told once when the service turned out to have no open shift and ours was closed too.
inline constexpr const char* kShiftGoneNotice =
    "Фіскальної зміни цієї каси на сервері ПСУ вже немає (її закрито поза касою або автоматично), тож її "
    "закрито й тут, без Z-звіту. Наступний фіскальний документ відкриє нову зміну, і документи в ній "
    "нумеруються заново.";

// What the fiscal operations ask of the program around them.
struct TFiscalServices {
  std::function<void(const std::string& text, int level)> log;
  // A message that does not end the operation.
  std::function<void(const std::string& text)> show_message;
  // The worker who opens a shift: a login with the given message; nothing when cancelled or when
  // the login has no rights.
  std::function<std::optional<int>(const std::string& message)> login_cashier;
  // The day's cash was handed over: no new shift today.
  std::function<bool()> cash_passed;
  TUtcClock utc_now;
  // Sees every write before it runs (tests make writes fail here).
  std::function<void(std::string_view sql)> before_write;
};

// The workstation's software fiscal register: every check, return, storno, shift and service cash
// movement becomes one row of `rro_docs` that is stamped, filled with the XML of a database
// procedure, sent to the hardware service and confirmed with the fiscal number of the answer.
//
// A row whose answer is not known stays "sent" (status 0) and is resolved before anything else is
// registered: the service is asked for it by its local number. Only a service that answers that it
// does not know the document lets the row go; while the service cannot be asked the row stays and
// the new action stops. So a document is never lost and never registered twice.
class TRROFiscal {
 public:
  TRROFiscal(fb::Attachment& db, kelvarn::TKelvarnClient& client, kelvarn::TPRROStatus& status, int rro_id,
             TFiscalServices services);

  // btnPrintFiscalCheckClick without its question and its receipt: the refusals, then a sale or a
  // return by the sign of the lines. Gives the check's fiscal number; raises EFiscalRefusal.
  std::string FiscaliseCheck(int check_id);
  // The check FiscaliseCheck ended with took its number from the service's own record: its answer
  // had been lost.
  bool NumberRecovered() const { return number_recovered_; }
  // The refusals that come before the cashier is asked: an open check, a workplace without a
  // register, an earlier shift left for manual analysis.
  void CheckFiscalisable(int check_id);
  void PrintRROCheck(int check_id);
  void PrintRROReturnCheck(int check_id);
  // Storno of a fiscal check; gives the storno's fiscal number.
  std::string CancelRROCheck(int check_id);

  // Shifts and service cash.
  void CheckOpenRROShift();
  void CloseRROShift(int shift_id);
  nlohmann::json GetRROShiftInfo();
  // Subtype 2 puts cash in, 4 takes it out; gives the document's fiscal number.
  std::string DoRROCashinout(base::Currency summ, int subtype);
  // The shift line of the sale window.
  std::string ShiftInfoText() const;
  // Confronts the shifts the database holds open with the service: a service that has no open shift
  // (closed elsewhere or automatically, or the service lost it) makes them closed here too, so that
  // the next fiscal document opens a new shift instead of being refused in a dead one. True when a
  // shift was closed; without an answer from the service nothing changes.
  bool ReconcileShift();

  // The registration protocol.
  kelvarn::TRROTransactionResult ExecuteFiscalization(int rro_record_id, const std::string& xml);
  TRecovery RecoverRROCheck(int rro_doc_id, int check_id, int shift_id);
  // Resolves the shift's first unconfirmed row; raises EFiscalRefusal when the service cannot tell.
  void CheckUnfinishedRRODoc(int shift_id);
  void SetRROUkrNow(int rro_record_id);
  fb::Timestamp GetUkrNow() const;

  const std::string& RRORegisterNumber();
  int RROID() const { return rro_id_; }
  kelvarn::TPRROStatus& Status() { return status_; }
  TFiscalDb& Db() { return db_; }

 private:
  void Log(const std::string& text, common::LogLevel level) const;
  int Test() const;
  std::string FiscalXml(const std::string& procedure, const TSqlParams& params);
  // The active shift as the database has it: one closed meanwhile is active no longer.
  bool HasConfirmedShift();
  void EnsureShift();
  // Resolving an unfinished document may confirm the shift's closing: nothing more goes into it.
  void RequireShiftStillOpen();
  // A refusal of the service that has no open shift closes ours and, when `may_reopen` is set, the
  // check goes into a new shift.
  void RegisterCheckDocument(int check_id, int subtype, bool may_reopen = true);
  void CloseShiftLocally(int shift_id);
  // Registers a Z report or a closing; a failure is looked for on the service before it counts.
  // False, with the failure's text, when the service does not have the document.
  bool SendShiftDocument(int row_id, int shift_id, const std::string& xml, std::string& failure);
  // The service's last shift; none when it cannot be read.
  std::optional<nlohmann::json> ShiftStateOnService();
  // Why the database made no document row for the check: what the cashier can do about it.
  std::string NoDocumentReason(int check_id, int shift_id);
  // Resolves the check's unconfirmed rows of any shift; true when one of them was confirmed.
  bool ResolveEarlierAttempts(int check_id, int subtype);
  void Discard(int rro_doc_id, int check_id, int subtype);
  void SetActiveShift(int shift_id, const std::string& cashier, const fb::Value& started);
  void SendShiftOpening(int shift_id, int opening_row);

  TFiscalDb db_;
  kelvarn::TKelvarnClient& client_;
  kelvarn::TPRROStatus& status_;
  int rro_id_;
  TFiscalServices services_;
  std::string register_number_;
  bool number_recovered_ = false;
};

// "Зміну відкрито о hh:nn; касир ..." while a confirmed shift is active (its start is Kyiv time,
// marked so on a machine in another zone), a word that the opening is not confirmed yet, else empty.
std::string ShiftInfoText(const kelvarn::TPRROStatus& status,
                          std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The cash a shift of the register holds by its confirmed documents: cash sales, less cash returns
// (the cash part of either when paid two ways), plus service cash in, less service cash out, and, when
// asked, less stornos.
base::Currency ShiftCashBalance(TFiscalDb& db, int shift_id, int rro_id, bool with_storno);
// The register's shift before that one, 0 when there is none.
int PreviousShiftID(TFiscalDb& db, int shift_id, int rro_id);
// The shift's totals as the database counts them for the Z report; an empty object when unreadable.
nlohmann::json DatabaseShiftTotals(TFiscalDb& db, int shift_id, int rro_id);

// A decimal of the shift totals: a JSON number or a numeric text ("." decimal point), 0 when absent.
base::Currency ShiftTotal(const nlohmann::json& totals, std::initializer_list<const char*> path);

}  // namespace cashdesk
