// Fiscal documents of checks: sale, return and storno.
#include "base/numbers/format.h"
#include "cashdesk/fiscal/check_fiscal_kind.h"
#include "cashdesk/fiscal/rro_fiscal.h"
#include "common/core/shop/shop_codes.h"

namespace cashdesk {
namespace {

// What happened and what to do next follow the first line.
constexpr const char* kNotConfirmed =
    "Не вдалося фіскалізувати чек.\nСервіс ПРРО не підтвердив реєстрацію чека. Натисніть кнопку "
    "фіскального чека ще раз: програма спершу звірить чек із сервісом, тож двічі його не буде "
    "зареєстровано.";
// Raised while an earlier row of the check is still unresolved. That row stays in the database, so
// the next press asks the service about it again before the check is sent.
constexpr const char* kEarlierAttemptUnknown =
    "Не вдалося фіскалізувати чек.\nСервіс ПРРО не відповів, чи зареєстровано попередню спробу "
    "фіскалізації цього чека. Перевірте зв'язок із сервісом і натисніть кнопку фіскального чека ще раз.";
// Ends in a colon because RegisterCheckDocument appends the text of NoDocumentReason.
constexpr const char* kNoDocumentRow =
    "Не вдалося фіскалізувати чек.\nБаза даних не створила фіскальний документ чека: ";
// Has no full stop because CancelRROCheck uses it alone or followed by a colon and the error's
// text.
constexpr const char* kStornoFailed = "Не вдалося сторнувати чек";
constexpr const char* kNothingToRegister =
    "Рядки чека не дають ні продажу, ні повернення: перевірте кількості в рядках чека.";

// The default of -1 suits row ids, since RecoverRROCheck takes a negative one as not known.
int ToInt(const fb::Value& value, int fallback = -1) {
  return value.IsNull() ? fallback : static_cast<int>(value.AsInt64());
}

// Log texts of sale and return, which differ only in their wording.
struct TCheckLogTexts {
  // The four texts take the check id first and the message second. This one is for an answer
  // without Success; the others belong to the exceptions RegisterCheckDocument catches: a timeout,
  // an API error and any other client error.
  const char* api_failed;
  const char* timeout;
  const char* refused;
  const char* client_error;
};

constexpr TCheckLogTexts kSaleLog{"Fiscalization for check %d failed at API level: %s",
                                  "Network timeout during fiscalization for check %d: %s",
                                  "Definitive API error for check %d: %s",
                                  "Generic client error for check %d: %s"};
constexpr TCheckLogTexts kReturnLog{
    "Fiscalization for return check %d failed at API level: %s", "Network timeout for return check %d: %s",
    "Definitive API error for return check %d: %s", "Generic client error for return check %d: %s"};

}  // namespace

// The cached status is tested first, so without an active shift, or with an opening still at
// status 0, the database is not asked. Otherwise the shift row decides, and an end found there
// also clears the shared status_, which sends the next EnsureShift to CheckOpenRROShift.
bool TRROFiscal::HasConfirmedShift() {
  if (!status_.IsActiveShift || status_.ActiveShiftStatus == 0) {
    return false;
  }
  // A closing whose answer was lost may have been confirmed by a later recovery: a document put
  // into a closed shift would be registered in the next one and then be looked for in the wrong one.
  const fb::Value end =
      db_.Value("select shift_end from rro_shifts where id = :P1", {{"P1", status_.ActiveShiftID}});
  if (!end.IsNull()) {
    status_.IsActiveShift = false;
    status_.IsOldShift = false;
    return false;
  }
  return true;
}

// Belongs after CheckUnfinishedRRODoc and before a new row is made. It refuses instead of opening
// a shift, because the callers already hold the old shift's id in a local variable.
void TRROFiscal::RequireShiftStillOpen() {
  if (!HasConfirmedShift()) {
    throw EFiscalRefusal("Фіскальну зміну щойно закрито. Повторіть операцію, щоб відкрити нову.");
  }
}

void TRROFiscal::EnsureShift() {
  if (!HasConfirmedShift()) {
    CheckOpenRROShift();
  }
  // CheckOpenRROShift returns nothing, so the state it leaves behind is tested again to learn
  // whether a confirmed shift exists.
  if (!HasConfirmedShift()) {
    throw EFiscalRefusal("Не вдалося відкрити фіскальну зміну.");
  }
}

void TRROFiscal::CheckFiscalisable(int check_id) {
  const TSqlRow head = db_.Row("select commited from out_check where id = :P1", {{"P1", check_id}});
  // A missing check, a null and any value but 1 count as not closed.
  if (head.empty() || head[0].IsNull() || head[0].AsInt64() != 1) {
    throw EFiscalRefusal("Не можна фіскалізовувати незакриті чеки.");
  }
  const kelvarn::TKelvarnSettings& settings = client_.Settings();
  if (!settings.RROEnabled) {
    throw EFiscalRefusal("Це робоче місце не може друкувати фіскальні чеки.");
  }
  if (status_.IsOldShift) {
    throw EFiscalRefusal("У вас є незакрита попередня зміна котру ви збирались аналізувати вручну.");
  }
}

// Runs the refusals first, then registers the check, and reads the number back from the database
// because the print methods return nothing. No document row is made until the settings, excise,
// earlier-number and kind tests have passed.
std::string TRROFiscal::FiscaliseCheck(int check_id) {
  number_recovered_ = false;
  CheckFiscalisable(check_id);
  const kelvarn::TKelvarnSettings& settings = client_.Settings();
  const fb::Value excise = db_.Value(
      "select count(*) from out_checkbody b join cr_tovar_tags t on t.tovar_id = b.tovar_id where b.check_id "
      "= "
      ":P1 and b.deleted = 0 and t.tag_id = -1 and t.tag_value = '1'",
      {{"P1", check_id}});
  // One tagged line is enough to start the purchase test, which then walks over the undeleted
  // lines whether tagged or not. With three lines, one of them tagged, up to three counts are run.
  if (excise.AsInt64() > 0) {
    if (!settings.RROExciseEnabled) {
      throw EFiscalRefusal("Це робоче місце не може продавати фіскальні товари.");
    }
    const std::vector<TSqlRow> lines = db_.Rows(
        "select b.tovar_id, t.name, c.int_contragent from out_checkbody b join out_check c on c.id = "
        "b.check_id "
        "left join r_tovar t on t.id = b.tovar_id where b.check_id = :P1 and b.deleted = 0 order by "
        "b.paper_pos",
        {{"P1", check_id}});
    for (const TSqlRow& line : lines) {
      const fb::Value bought = db_.Value(
          "select count(b.id) from inc_deliverybody b join inc_delivery d on d.id = b.doc_id where "
          "b.tovar_id = :P1 "
          "and b.deleted = 0 and d.int_cagent = :P2 and d.commited = 1",
          {{"P1", line[0]}, {"P2", line[2]}});
      // The count covers undeleted lines of committed deliveries whose int_cagent equals the
      // check's int_contragent. A null int_contragent matches nothing in SQL, so the count is 0
      // and the check is refused.
      if (bought.AsInt64() == 0) {
        throw EFiscalRefusal(base::Format("Підприємець ніколи не купував товар \"%s\"", line[1].AsString()));
      }
    }
  }
  const fb::Value earlier =
      db_.Value("select ordertaxnum from rro_docs where check_id = :P1 and ordertaxnum is not null",
                {{"P1", check_id}});
  if (!earlier.IsNull()) {
    throw EFiscalRefusal("Чек уже фіскалізовано.");
  }
  // A check is registered as one document, either a sale or a return, so lines that give neither
  // or both have to stop here.
  const std::optional<TCheckFiscalKind> kind =
      CheckFiscalKindOf(db_.Value(kCheckFiscalKindSql, {{"P1", check_id}}));
  if (!kind) {
    throw EFiscalRefusal(kNothingToRegister);
  }
  if (*kind == TCheckFiscalKind::kMixed) {
    throw EFiscalRefusal(kMixedCheckRefusal);
  }
  if (*kind == TCheckFiscalKind::kSale) {
    PrintRROCheck(check_id);
  } else {
    PrintRROReturnCheck(check_id);
  }
  const std::string number =
      db_.Value("select ordertaxnum from vw_out_check where id = :P1", {{"P1", check_id}}).AsString();
  // RegisterCheckDocument returns normally when a timeout or an unsuccessful answer could not be
  // recovered, so the empty number is what reveals an unconfirmed registration.
  if (number.empty()) {
    throw EFiscalRefusal(kNotConfirmed);
  }
  return number;
}

// Asks the service about the check's unconfirmed rows in id order and stops at the first one it
// has. If rows 10 and 12 are waiting and the service knows only 12, row 10 is deleted, row 12 is
// confirmed and the result is true, which tells the caller to send nothing.
bool TRROFiscal::ResolveEarlierAttempts(int check_id, int subtype) {
  // Any shift: an attempt of an earlier shift that the service holds must not be sent again.
  const std::vector<TSqlRow> rows = db_.Rows(
      "select id, shift_id from rro_docs where check_id = :P1 and doc_type = :P3 and doc_subtype = :P2 and "
      "doc_status = :P4 order by id",
      {{"P1", check_id}, {"P2", subtype}, {"P3", rro::kCheck}, {"P4", rro::kSent}});
  for (const TSqlRow& row : rows) {
    const int id = ToInt(row[0]);
    // The row's own shift is passed, not the active one, because RecoverRROCheck finds the shift's
    // fiscal number through it.
    switch (RecoverRROCheck(id, check_id, ToInt(row[1]))) {
      case TRecovery::kRecovered:
        Log("Successfully recovered fiscal status for check " + std::to_string(check_id),
            common::LogLevel::kNormal);
        return true;
      case TRecovery::kUnknown:
        Discard(id, check_id, subtype);
        break;
      case TRecovery::kFailed:
        Log("Recovery failed for check " + std::to_string(check_id) + ".", common::LogLevel::kNormal);
        // The row is left in place, so the question is repeated on the next attempt.
        throw EFiscalRefusal(kEarlierAttemptUnknown);
    }
  }
  return false;
}

// Settles what is pending before making anything new: a confirmed shift, then earlier attempts of
// this check, then other unfinished documents of the shift. Only then does the database create the
// row, which is stamped, turned into XML and sent. A normal return does not prove success; the
// caller has to look for the fiscal number.
void TRROFiscal::RegisterCheckDocument(int check_id, int subtype, bool may_reopen) {
  const TCheckLogTexts& texts = subtype == rro::kReturn ? kReturnLog : kSaleLog;
  EnsureShift();
  // Read after EnsureShift, which may have opened a different shift.
  const int shift_id = status_.ActiveShiftID;
  if (ResolveEarlierAttempts(check_id, subtype)) {
    number_recovered_ = true;
    return;
  }
  CheckUnfinishedRRODoc(shift_id);
  RequireShiftStillOpen();
  const TSqlRow registered = db_.ExecuteReturningRow("execute procedure rro_register_check(:P1, :P2, :P3)",
                                                     {{"P1", check_id}, {"P2", rro_id_}, {"P3", shift_id}});
  // The procedure gives the row id and the subtype the database chose. That subtype must equal the
  // requested one, because the XML procedure below is picked by the request: a row made as a sale
  // must not be sent with the XML of a return.
  if (registered.size() < 2 || registered[0].IsNull() || ToInt(registered[1]) != subtype) {
    throw EFiscalRefusal(std::string(kNoDocumentRow).append(NoDocumentReason(check_id, shift_id)));
  }
  const int row_id = ToInt(registered[0]);
  SetRROUkrNow(row_id);
  const std::string xml = FiscalXml(subtype == rro::kReturn ? "rro_checkreturn" : "rro_check",
                                    {{"P1", check_id}, {"P2", rro_id_}, {"P3", Test()}});
  try {
    const kelvarn::TRROTransactionResult result = ExecuteFiscalization(row_id, xml);
    if (!result.Success) {
      Log(base::Format(texts.api_failed, check_id, result.Message), common::LogLevel::kNormal);
      // The document may have been registered although the answer says otherwise, so the service
      // is asked by local number. Both kUnknown and kFailed leave the flag false and the row
      // unconfirmed.
      number_recovered_ = RecoverRROCheck(row_id, check_id, shift_id) == TRecovery::kRecovered;
    }
  } catch (const kelvarn::EKelvarnTimeoutError& error) {
    Log(base::Format(texts.timeout, check_id, error.what()), common::LogLevel::kNormal);
    number_recovered_ = RecoverRROCheck(row_id, check_id, shift_id) == TRecovery::kRecovered;
  } catch (const kelvarn::EKelvarnApiError& error) {
    Log(base::Format(texts.refused, check_id, error.what()), common::LogLevel::kNormal);
    // A service that lost or closed the shift refuses every document of it: the check goes into a
    // new shift, the refused row is resolved there as unknown.
    if (may_reopen && ReconcileShift()) {
      Log(base::Format("Check %d goes into a new shift.", check_id), common::LogLevel::kNormal);
      if (services_.show_message) {
        services_.show_message(kShiftGoneNotice);
      }
      RegisterCheckDocument(check_id, subtype, false);
      return;
    }
    throw EFiscalRefusal(std::string("Сервер ПСУ відхилив операцію: ") + error.what());
  } catch (const kelvarn::EKelvarnError& error) {
    Log(base::Format(texts.client_error, check_id, error.what()), common::LogLevel::kNormal);
    throw EFiscalRefusal(std::string("Сталася помилка під час обробки відповіді від сервера: ") +
                         error.what());
  }
}

// Tests the causes in order and returns the first that fits. The last text is reached only when
// the desk uses this register and the shift has no end, and it is concluded by exclusion, without
// reading the lines.
std::string TRROFiscal::NoDocumentReason(int check_id, int shift_id) {
  // The database makes the row in the open shift of the register of the check's own cash desk.
  const fb::Value desk_rro =
      db_.Value("select d.rro_id from out_check c join r_cachedesks d on d.id = c.cachedesk where c.id = :P1",
                {{"P1", check_id}});
  // A null covers a missing check, a cash desk that is not found and a desk without a register.
  if (desk_rro.IsNull() || desk_rro.AsInt64() != rro_id_) {
    return "каса чека працює з іншим фіскальним реєстратором, ніж це робоче місце. Фіскалізуйте чек на "
           "його касі або призначте касі цей реєстратор у довіднику кас.";
  }
  if (!db_.Value("select shift_end from rro_shifts where id = :P1", {{"P1", shift_id}}).IsNull()) {
    return "фіскальну зміну щойно закрито. Натисніть кнопку фіскального чека ще раз, щоб відкрити нову "
           "зміну.";
  }
  return "рядки чека не дають ні продажу, ні повернення. Перевірте кількості в рядках чека.";
}

void TRROFiscal::PrintRROCheck(int check_id) {
  Log(base::Format("PRRO DEBUG: PrintRROCheck; CheckID=%d.", check_id), common::LogLevel::kDetail);
  Log(base::Format("Спроба фіскалізації чеку %d", check_id), common::LogLevel::kNormal);
  RegisterCheckDocument(check_id, rro::kSale);
}

// The note of a return check must hold exactly the fiscal number of a document stored in rro_docs.
// Both tests come before RegisterCheckDocument, so a wrong note leaves no document row behind.
void TRROFiscal::PrintRROReturnCheck(int check_id) {
  Log(base::Format("PRRO DEBUG: PrintRROReturnCheck; CheckID=%d.", check_id), common::LogLevel::kDetail);
  const std::string note =
      db_.Value("select note from out_check where id = :P1", {{"P1", check_id}}).AsString();
  if (note.empty()) {
    throw EFiscalRefusal("Потрібно вказати номер чеку, для якого робиться повернення");
  }
  if (db_.Value("select id from rro_docs where ordertaxnum = :P1", {{"P1", note}}).IsNull()) {
    throw EFiscalRefusal("Потрібно вказати ПРАВИЛЬНИЙ номер чеку, для якого робиться повернення");
  }
  Log(base::Format("Відправляємо запит на фіскалізацію чеку повернення %d", check_id),
      common::LogLevel::kNormal);
  RegisterCheckDocument(check_id, rro::kReturn);
}

// Follows the same order as RegisterCheckDocument but inserts the row itself and returns the
// storno's number directly. The check must already have a fiscal number and no confirmed storno;
// an unconfirmed storno is resolved first and, if the service has it, its number is the result.
std::string TRROFiscal::CancelRROCheck(int check_id) {
  Log(base::Format("PRRO DEBUG: CancelRROCheck; CheckID=%d.", check_id), common::LogLevel::kDetail);
  const TSqlRow head = db_.Row("select ordertaxnum from vw_out_check where id = :P1", {{"P1", check_id}});
  if (head.empty()) {
    throw EFiscalRefusal("Не можу знайти чек " + std::to_string(check_id));
  }
  if (head[0].AsString().empty()) {
    throw EFiscalRefusal("Ви не можете сторнувати нефіскалізований чек.");
  }
  const TSqlRow done = db_.Row(
      "select ordertaxnum from rro_docs where check_id = :P1 and doc_type = :P2 and doc_subtype = :P3 and "
      "doc_status = :P4",
      {{"P1", check_id}, {"P2", rro::kCheck}, {"P3", rro::kStorno}, {"P4", rro::kConfirmed}});
  if (!done.empty()) {
    throw EFiscalRefusal("Чек уже сторновано.");
  }
  try {
    if (ResolveEarlierAttempts(check_id, rro::kStorno)) {
      return db_
          .Value(
              "select ordertaxnum from rro_docs where check_id = :P1 and doc_subtype = :P2 and doc_status = "
              ":P3",
              {{"P1", check_id}, {"P2", rro::kStorno}, {"P3", rro::kConfirmed}})
          .AsString();
    }
  } catch (const EFiscalRefusal&) {
    // The refusal raised inside speaks of fiscalising a check, so it is replaced by the storno
    // text.
    throw EFiscalRefusal(kStornoFailed);
  }
  EnsureShift();
  const int shift_id = status_.ActiveShiftID;
  CheckUnfinishedRRODoc(shift_id);
  RequireShiftStillOpen();
  // The literal type and subtype have to agree with rro::kCheck and rro::kStorno, which the
  // lookups above bind; otherwise a storno with a lost answer would not be found on the next call.
  const int row_id = ToInt(db_.ExecuteReturning(
      "insert into rro_docs(rro_id, shift_id, check_id, doc_type, doc_subtype) values(:P1, :P2, :P3, 0, 5) "
      "returning id",
      {{"P1", rro_id_}, {"P2", shift_id}, {"P3", check_id}}));
  SetRROUkrNow(row_id);
  // A timeout, an API error and an answer without Success all fall through to the recovery below.
  // Other exceptions, including a failure to build the XML, end the operation at once and leave
  // the row for a later attempt.
  try {
    const std::string xml = FiscalXml("rro_checkstorno", {{"P1", check_id}, {"P2", rro_id_}, {"P3", Test()}});
    const kelvarn::TRROTransactionResult result = ExecuteFiscalization(row_id, xml);
    if (result.Success) {
      return result.OrderTaxNum;
    }
  } catch (const kelvarn::EKelvarnTimeoutError&) {
  } catch (const kelvarn::EKelvarnApiError&) {
  } catch (const std::exception& error) {
    throw EFiscalRefusal(std::string(kStornoFailed) + ": " + error.what());
  }
  // Refused or unanswered: the service may still have taken it.
  if (RecoverRROCheck(row_id, check_id, shift_id) == TRecovery::kRecovered) {
    return db_.Value("select ordertaxnum from rro_docs where id = :P1", {{"P1", row_id}}).AsString();
  }
  // The row is not deleted here, even when the service does not know it; ResolveEarlierAttempts
  // does that on the next call.
  throw EFiscalRefusal(kStornoFailed);
}

}  // namespace cashdesk
