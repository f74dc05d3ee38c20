// The fiscal shift (opening, Z report and closing, totals) and service cash documents.
#include "base/numbers/format.h"
#include "base/time/format_datetime.h"
#include "cashdesk/fiscal/rro_fiscal.h"
#include "common/core/shop/shop_codes.h"
#include "data/field.h"

namespace cashdesk {
namespace {

using nlohmann::json;

// A NULL gives the fallback. The default -1 marks a missing id, while callers that want "none" or
// "not confirmed" to read as zero pass 0.
int ToInt(const fb::Value& value, int fallback = -1) {
  return value.IsNull() ? fallback : static_cast<int>(value.AsInt64());
}

fb::Numeric ToNumeric(base::Currency value) {
  return fb::Numeric{value.Raw(), -4};
}

// Walks the keys one level at a time and gives nullptr when a key is missing or a node on the way
// is not an object. A JSON null at the end of the path is still a found node, so callers test
// is_null themselves. The pointer leads into the caller's object and lives no longer than it does.
const json* Find(const json& object, std::initializer_list<const char*> path) {
  const json* node = &object;
  for (const char* key : path) {
    if (!node->is_object()) {
      return nullptr;
    }
    const auto it = node->find(key);
    if (it == node->end()) {
      return nullptr;
    }
    node = &*it;
  }
  return node;
}

// The tax server has the shift open: "ShiftState" 1 and "Closed" absent, null or false.
bool ShiftOpenOnServer(const json& totals) {
  const json* state = Find(totals, {"ShiftState"});
  const bool open_state = state != nullptr && ((state->is_number() && state->get<double>() == 1) ||
                                               (state->is_string() && state->get<std::string>() == "1"));
  const json* closed = Find(totals, {"Closed"});
  // Any other value counts as set, be it true, a number or a string, so a closing time given as
  // text also means closed.
  const bool closed_set =
      closed != nullptr && !closed->is_null() && !(closed->is_boolean() && !closed->get<bool>());
  return open_state && !closed_set;
}

// The service says its last shift is closed: an open state must not be taken for a missing answer.
bool ShiftClosedOnServer(const json& totals) {
  // Three outcomes are possible. {"ShiftState": 0} is closed, {"ShiftState": 1} is open, and an
  // empty object is neither, so both this function and ShiftOpenOnServer return false for it.
  // Callers must not read "not open" as "closed".
  const json* state = Find(totals, {"ShiftState"});
  const json* closed = Find(totals, {"Closed"});
  const bool state_known = state != nullptr && (state->is_number() || state->is_string());
  const bool closed_set =
      closed != nullptr && !closed->is_null() && !(closed->is_boolean() && !closed->get<bool>());
  return (state_known || closed_set) && !ShiftOpenOnServer(totals);
}

bool ZReportPresent(const json& totals) {
  const json* present = Find(totals, {"ZRepPresent"});
  return present != nullptr && ((present->is_boolean() && present->get<bool>()) ||
                                (present->is_number() && present->get<double>() != 0));
}

}  // namespace

// Reads one amount from the totals. A missing path, a null or a value of another type gives zero,
// so sums built from several totals need no checks of their own.
base::Currency ShiftTotal(const json& totals, std::initializer_list<const char*> path) {
  const json* node = Find(totals, path);
  if (node == nullptr || node->is_null()) {
    return base::Currency();
  }
  if (node->is_number()) {
    return base::Currency::FromDouble(node->get<double>()).Round(4);
  }
  if (node->is_string()) {
    // Invariant settings keep the parsing independent of the desk's locale. Text that is no number
    // gives zero.
    return base::StrToCurrDef(node->get<std::string>(), base::Currency(), base::InvariantFormatSettings());
  }
  return base::Currency();
}

base::Currency ShiftCashBalance(TFiscalDb& db, int shift_id, int rro_id, bool with_storno) {
  // Pay form 1 counts the whole document, pay form 5 only the amount in its joined money row. A
  // sale of 100 in form 1, a sale of 80 in form 5 with 30 in the money row, a cash-in of 50 and a
  // cash-out of 20 give 100 + 30 + 50 - 20 = 160. The joins are left joins because service cash
  // documents have no check to match and would otherwise drop out. Unconfirmed documents are not
  // counted.
  const fb::Value value = db.Value(
      "select coalesce(sum(case "
      "  when d.doc_subtype = :sale and c.pay_form = 1 then d.doc_sum "
      "  when d.doc_subtype = :sale and c.pay_form = 5 then abs(coalesce(m.pay_summ, 0)) "
      "  when d.doc_subtype = :return and c.pay_form = 1 then -d.doc_sum "
      // A return paid back two ways gives back its cash part (its money row holds it negative).
      "  when d.doc_subtype = :return and c.pay_form = 5 then -abs(coalesce(m.pay_summ, 0)) "
      "  when d.doc_subtype = :cash_in then d.doc_sum "
      "  when d.doc_subtype = :cash_out then -d.doc_sum "
      "  when d.doc_subtype = :storno and :with_storno = 1 then -d.doc_sum "
      "  else 0 end), 0) "
      "from rro_docs d left join out_check c on c.id = d.check_id "
      "left join m_money m on m.doc_type = :check_type and m.doc_id = c.id and m.pay_type = 3 and m.commited "
      "= 1 "
      "and m.deleted = 0 "
      "where d.shift_id = :shift and d.rro_id = :rro and d.doc_type = :kind and d.doc_status = :confirmed",
      {{"with_storno", with_storno ? 1 : 0},
       {"shift", shift_id},
       {"rro", rro_id},
       {"sale", rro::kSale},
       {"return", rro::kReturn},
       {"cash_in", rro::kCashIn},
       {"cash_out", rro::kCashOut},
       {"storno", rro::kStorno},
       {"check_type", common::CodeOf(common::DocType::kSalesCheck)},
       {"kind", rro::kCheck},
       {"confirmed", rro::kConfirmed}});
  // The sum is brought to scale -4 before its raw value is taken, because FromRaw expects
  // ten-thousandths.
  return base::Currency::FromRaw(value.AsNumeric().Rescaled(-4).value);
}

int PreviousShiftID(TFiscalDb& db, int shift_id, int rro_id) {
  // max() over no rows still yields one NULL, which becomes 0: the register has no earlier shift.
  const fb::Value id = db.Value("select max(id) from rro_shifts where id < :shift and rro_id = :rro",
                                {{"shift", shift_id}, {"rro", rro_id}});
  return ToInt(id, 0);
}

nlohmann::json DatabaseShiftTotals(TFiscalDb& db, int shift_id, int rro_id) {
  const std::string text = db.JoinedOut("select out from rro_zreport(:P1, :P2, :P3, :P4)",
                                        {{"P1", shift_id}, {"P2", rro_id}, {"P3", 0}, {"P4", "JSON"}});
  // Parsing runs without exceptions. Text that is not JSON comes back discarded and is replaced by
  // an empty object, in which ShiftTotal finds zero for any path.
  const nlohmann::json totals = nlohmann::json::parse(text, nullptr, false);
  return totals.is_discarded() ? nlohmann::json::object() : totals;
}

// For callers that cannot go on without the service's answer: a failed request becomes a refusal
// that stops the operation. ShiftStateOnService is the variant that reports the failure as an
// empty result.
json TRROFiscal::GetRROShiftInfo() {
  Log("PRRO DEBUG: GetRROShiftInfo.", common::LogLevel::kDetail);
  try {
    return client_.GetShiftInfo(RRORegisterNumber());
  } catch (const std::exception& error) {
    Log(std::string("Failed to get RRO shift info: ") + error.what(), common::LogLevel::kNormal);
    throw EFiscalRefusal(std::string("Не вдалося отримати інформацію про зміну з сервера ПСУ: ") +
                         error.what());
  }
}

// Changes only the state in memory. Status 1 means the opening is confirmed, so CheckOpenRROShift
// calls this after the service has accepted or recovered the opening document, not before.
void TRROFiscal::SetActiveShift(int shift_id, const std::string& cashier, const fb::Value& started) {
  status_.ActiveShiftID = shift_id;
  status_.ActiveShiftCachier = cashier;
  status_.ActiveShiftStarted = started.IsNull() ? 0 : data::ToDateTime(started);
  status_.IsActiveShift = true;
  status_.ActiveShiftStatus = 1;
}

std::string ShiftInfoText(const kelvarn::TPRROStatus& status, std::chrono::system_clock::time_point now) {
  if (!status.IsActiveShift) {
    return {};
  }
  // An opening whose answer was lost is no open shift until the service confirms it.
  if (status.ActiveShiftStatus == 0) {
    return "Відкриття зміни ще не підтверджено сервісом";
  }
  return base::Format("Зміну відкрито о %s%s; касир %s",
                      base::FormatDateTime("hh:nn", status.ActiveShiftStarted), KyivZoneNote(now),
                      status.ActiveShiftCachier);
}

std::string TRROFiscal::ShiftInfoText() const {
  // The qualifier is needed: inside the class the plain name finds this member first, and it takes
  // no arguments.
  return cashdesk::ShiftInfoText(status_,
                                 services_.utc_now ? services_.utc_now() : std::chrono::system_clock::now());
}

// Turns an unsuccessful result into an exception, so callers have one failure path for both a
// refusal and a broken exchange. The opening row must already be stored, since the result is
// handled against its id.
void TRROFiscal::SendShiftOpening(int shift_id, int opening_row) {
  const std::string xml =
      FiscalXml("rro_shift", {{"P1", shift_id}, {"P2", rro_id_}, {"P3", Test()}, {"P4", rro::kShiftOpen}});
  const kelvarn::TRROTransactionResult result = ExecuteFiscalization(opening_row, xml);
  if (!result.Success) {
    throw kelvarn::EKelvarnApiError(result.Message);
  }
}

// Takes up today's unfinished shift if there is one, repairing its opening when needed, and
// otherwise opens a new one. It can return without a shift, when the cash is already handed over
// or no cashier logs in, so callers must check HasConfirmedShift afterwards.
void TRROFiscal::CheckOpenRROShift() {
  Log("PRRO DEBUG: CheckOpenRROShift.", common::LogLevel::kDetail);
  // Looks only at this register's shifts begun since midnight and not ended; the newest wins. The
  // join brings the opening document, whose status tells whether the service confirmed it.
  const TSqlRow today = db_.Row(
      "select s.id, s.ordertaxnum_start, d.id, d.doc_status, s.cashier, s.shift_start from rro_shifts s join "
      "rro_docs d on s.id = d.shift_id and d.doc_type = :p2 where s.shift_start > current_date and s.rro_id "
      "= :p1 "
      "and s.shift_end is null order by s.id desc",
      {{"p1", rro_id_}, {"p2", rro::kShiftOpen}});
  if (!today.empty() && !today[0].IsNull()) {
    const int shift_id = ToInt(today[0]);
    const int opening_row = ToInt(today[2]);
    // A NULL status reads as 0 and takes the unconfirmed route.
    if (ToInt(today[3], 0) != 1) {
      const json totals = GetRROShiftInfo();
      // The service has taken the opening and only its answer is lost. Sending it again would ask
      // for a second opening of an open shift, so the number is recovered instead.
      if (ShiftOpenOnServer(totals)) {
        Log("Shift already open on server, recovering fiscal number for open-shift document.",
            common::LogLevel::kNormal);
        if (RecoverRROCheck(opening_row, -1, shift_id) != TRecovery::kRecovered) {
          throw EFiscalRefusal("Не вдалося відновити номер документу відкриття зміни.");
        }
      } else {
        Log("Previous attempt to open shift failed, retrying.", common::LogLevel::kNormal);
        // The retry reuses the stored shift and document, so no second shift appears in the
        // database.
        SetRROUkrNow(opening_row);
        try {
          SendShiftOpening(shift_id, opening_row);
        } catch (const std::exception& error) {
          throw EFiscalRefusal(std::string("Повторна спроба відкрити зміну не вдалася: ") + error.what());
        }
      }
    }
    // Reached with the opening confirmed, whether earlier or just now; the failed repairs above
    // have thrown.
    SetActiveShift(shift_id, today[4].AsString(), today[5]);
    return;
  }
  // Asked only after the search for today's shift, so handing over the cash blocks a new shift but
  // not one already opened.
  if (services_.cash_passed && services_.cash_passed()) {
    if (services_.show_message) {
      services_.show_message("Не можна відкривати фіскальну зміну після того як ви здали касу.");
    }
    return;
  }
  const std::optional<int> worker =
      services_.login_cashier ? services_.login_cashier("Вкажіть касира що відкриває фіскальну зміну")
                              : std::nullopt;
  if (!worker) {
    return;
  }
  Log("Відкриваємо фіскальну зміну.", common::LogLevel::kNormal);
  const std::string cashier =
      db_.Value("select name || ' ' || coalesce(surname, '') from r_workers where id = :P1",
                {{"P1", *worker}})
          .AsString();
  // One moment serves both the stored shift and the state in memory, so the two show the same
  // opening time.
  const fb::Value start = GetUkrNow();
  // The shift and its opening document are stored together or not at all.
  const TSqlRow opened = db_.ExecuteReturningRow("execute procedure rro_open_shift(:p1, :p2, :p3)",
                                                 {{"p1", rro_id_}, {"p2", cashier}, {"p3", start}});
  const int shift_id = ToInt(opened.at(0));
  const int opening_row = ToInt(opened.at(1));
  try {
    SendShiftOpening(shift_id, opening_row);
  } catch (const std::exception& error) {
    // The stored shift and its opening document are not removed here. The next call on the same
    // day finds them and, while the status is not 1, recovers or resends the opening.
    throw EFiscalRefusal(std::string("Не вдалося відкрити зміну на сервері ПСУ: ") + error.what());
  }
  SetActiveShift(shift_id, cashier, start);
}

// The condition on shift_end keeps an end time that is already stored. In memory only the flags
// are cleared and the ids stay, so both comparisons work even when one shift is the active and the
// old one.
void TRROFiscal::CloseShiftLocally(int shift_id) {
  db_.Execute("update rro_shifts set shift_end = :P1 where id = :P2 and shift_end is null",
              {{"P1", GetUkrNow()}, {"P2", shift_id}});
  Log(base::Format("Shift %d is not open on the service; closed here too.", shift_id),
      common::LogLevel::kNormal);
  if (shift_id == status_.ActiveShiftID) {
    status_.IsActiveShift = false;
  }
  if (shift_id == status_.OldShiftID) {
    status_.IsOldShift = false;
  }
}

// Returns true only when the service clearly reports its shift closed and the local shifts were
// closed to match. A failed request or an unclear answer changes nothing.
bool TRROFiscal::ReconcileShift() {
  // An opening still at status 0 is left out: a closed state on the service may only mean that it
  // has not taken that opening yet.
  const bool active = status_.IsActiveShift && status_.ActiveShiftStatus == 1;
  if (!active && !status_.IsOldShift) {
    return false;
  }
  json totals;
  try {
    totals = client_.GetShiftInfo(RRORegisterNumber());
  } catch (const std::exception& error) {
    Log(std::string("The service's shift state could not be read: ") + error.what(),
        common::LogLevel::kNormal);
    return false;
  }
  if (!ShiftClosedOnServer(totals)) {
    return false;
  }
  if (active) {
    CloseShiftLocally(status_.ActiveShiftID);
  }
  // The request names only the register, so its single answer applies to the old shift as well as
  // the active one.
  if (status_.IsOldShift) {
    CloseShiftLocally(status_.OldShiftID);
  }
  return true;
}

// True means the service has the document, either by direct answer or by recovery. The failure
// text may be filled even then, so read it only after false. Exceptions outside EKelvarnError pass
// through to the caller.
bool TRROFiscal::SendShiftDocument(int row_id, int shift_id, const std::string& xml, std::string& failure) {
  try {
    const kelvarn::TRROTransactionResult result = ExecuteFiscalization(row_id, xml);
    if (result.Success) {
      return true;
    }
    failure = result.Message;
  } catch (const kelvarn::EKelvarnError& error) {
    failure = error.what();
  }
  // A lost answer, or the refusal of a repeat the service had taken already: ask it by number first.
  return RecoverRROCheck(row_id, -1, shift_id) == TRecovery::kRecovered;
}

// An empty result lets CloseRROShift report the original sending error instead of a second one
// about the state request.
std::optional<json> TRROFiscal::ShiftStateOnService() {
  try {
    return client_.GetShiftInfo(RRORegisterNumber());
  } catch (const std::exception& error) {
    Log(std::string("The service's shift state could not be read: ") + error.what(),
        common::LogLevel::kNormal);
    return std::nullopt;
  }
}

void TRROFiscal::CloseRROShift(int shift_id) {
  Log(base::Format("PRRO DEBUG: CloseRROShift; ShiftID=%d.", shift_id), common::LogLevel::kDetail);
  // Runs before the lookups below, which read statuses from the database, so a document settled
  // here is seen as confirmed and not sent again.
  CheckUnfinishedRRODoc(shift_id);
  const auto confirmed = [&](int doc_type) {
    return !db_.Value(
                   "select first 1 id from rro_docs where shift_id = :P1 and doc_type = :P2 and doc_status = "
                   "1",
                   {{"P1", shift_id}, {"P2", doc_type}})
                .IsNull();
  };
  // A closing whose answer was lost and then recovered: the shift is closed already.
  if (!confirmed(rro::kShiftClose)) {
    const json totals = GetRROShiftInfo();
    // Tested before any document is stored. The local shift is ended first, then the refusal is
    // thrown, so the next operation does not meet this shift as open.
    if (ShiftClosedOnServer(totals)) {
      CloseShiftLocally(shift_id);
      throw EFiscalRefusal(
          "Фіскальну зміну вже закрито на сервері ПСУ (поза цією касою або автоматично), тож Z-звіт по "
          "ній не потрібен. Наступна фіскальна операція відкриє нову зміну.");
    }
    // Either sign is enough to skip the report. If an earlier attempt got the Z report through but
    // failed at closing, the repeat goes straight to the closing document.
    if (!ZReportPresent(totals) && !confirmed(rro::kZReport)) {
      Log("Sending Z-Report to server.", common::LogLevel::kDebug);
      const int z_row =
          ToInt(db_.ExecuteReturning("INSERT into rro_docs(rro_id, shift_id, doc_type, doc_subtype, "
                                     "doc_timestamp) values(:P1, :P2, 32768, "
                                     "32768, :P3) returning ID",
                                     {{"P1", rro_id_}, {"P2", shift_id}, {"P3", GetUkrNow()}}));
      const std::string xml = FiscalXml("rro_zreport", {{"P1", shift_id}, {"P2", rro_id_}, {"P3", Test()}});
      std::string failure;
      if (!SendShiftDocument(z_row, shift_id, xml, failure)) {
        // The service that cannot tell the document by number still tells its shift's state.
        const std::optional<json> state = ShiftStateOnService();
        // The closing goes on only if the service shows the report or an already closed shift.
        // Without an answer, the first error is what the cashier sees.
        if (!state || (!ZReportPresent(*state) && !ShiftClosedOnServer(*state))) {
          throw EFiscalRefusal("Помилка при відправленні З-звіту: " + failure);
        }
      }
    }
    Log("Sending Shift Close command.", common::LogLevel::kDebug);
    const int close_row =
        ToInt(db_.ExecuteReturning("INSERT into rro_docs(rro_id, shift_id, doc_type, doc_timestamp) "
                                   "values(:P1, :P2, 101, :P3) returning ID",
                                   {{"P1", rro_id_}, {"P2", shift_id}, {"P3", GetUkrNow()}}));
    const std::string xml =
        FiscalXml("rro_shift", {{"P1", shift_id}, {"P2", rro_id_}, {"P3", Test()}, {"P4", rro::kShiftClose}});
    std::string failure;
    if (!SendShiftDocument(close_row, shift_id, xml, failure)) {
      const std::optional<json> state = ShiftStateOnService();
      // Only a clear closed state overrides the failure; an unanswered request counts as not
      // closed.
      if (!state || !ShiftClosedOnServer(*state)) {
        throw EFiscalRefusal("Помилка при закритті зміни: " + failure);
      }
      // The service has the shift closed: so it is, here too.
      CloseShiftLocally(shift_id);
    }
  }
  Log("Shift closed successfully. Updating local state.", common::LogLevel::kDebug);
  if (shift_id == status_.OldShiftID || status_.IsOldShift) {
    // The flag can only be lowered here. With old shift 41, closing 41 clears it and closing 42
    // leaves it as it was.
    status_.IsOldShift = status_.IsOldShift && shift_id != status_.OldShiftID;
  }
  if (shift_id == status_.ActiveShiftID) {
    status_.IsActiveShift = false;
  }
}

// Returns the fiscal number, or an empty string when sending failed and a message was offered to
// the cashier. Refusals found before the document is stored are thrown as EFiscalRefusal instead.
std::string TRROFiscal::DoRROCashinout(base::Currency summ, int subtype) {
  Log(base::Format("PRRO DEBUG: DoRROCashinout; Summ=%.2f, Subtype=%d.", summ.ToDouble(), subtype),
      common::LogLevel::kDetail);
  if (!HasConfirmedShift()) {
    CheckOpenRROShift();
  }
  // The second test is needed because CheckOpenRROShift may return without having opened anything.
  if (!HasConfirmedShift()) {
    throw EFiscalRefusal("Не вдалося відкрити фіскальну зміну.");
  }
  // Requested for both directions, so a cash-in is refused too when the service cannot be reached.
  const json totals = GetRROShiftInfo();
  if (subtype == rro::kCashOut) {
    // Sales 1000, returns 200, cash-in 100 and earlier cash-out 300 leave 1000 - 200 + 100 - 300 =
    // 600: taking out 600 passes, 600.01 is refused.
    const base::Currency revenue =
        ShiftTotal(totals, {"Totals", "Real", "Sum"}) - ShiftTotal(totals, {"Totals", "Ret", "Sum"}) +
        ShiftTotal(totals, {"Totals", "ServiceInput"}) - ShiftTotal(totals, {"Totals", "ServiceOutput"});
    if (summ > revenue) {
      throw EFiscalRefusal(base::Format(
          "Ви намагаєтесь вилучити %m в той час як сумарний виторг становить %m", summ, revenue));
    }
  }
  // Read only now, because the opening above may have just set it. Both checks that follow come
  // before the insert, so a refusal by them leaves no new document behind.
  const int shift_id = status_.ActiveShiftID;
  CheckUnfinishedRRODoc(shift_id);
  RequireShiftStillOpen();
  const int row_id = ToInt(db_.ExecuteReturning(
      "insert into rro_docs(RRO_ID,SHIFT_ID,DOC_TYPE,DOC_SUBTYPE,DOC_SUM) values(:rro_id, :shiftid, 0, "
      ":subtype, "
      ":srvsum) returning id",
      {{"rro_id", rro_id_}, {"shiftid", shift_id}, {"subtype", subtype}, {"srvsum", ToNumeric(summ)}}));
  SetRROUkrNow(row_id);
  try {
    const std::string xml =
        FiscalXml("rro_srvcash", {{"P1", rro_id_}, {"P2", row_id}, {"P3", shift_id}, {"P4", Test()}});
    // A timeout is swallowed on purpose: like an unsuccessful result, it leads on to the recovery
    // by row. An API error skips the recovery and goes to the outer handler.
    try {
      const kelvarn::TRROTransactionResult result = ExecuteFiscalization(row_id, xml);
      if (result.Success) {
        return result.OrderTaxNum;
      }
    } catch (const kelvarn::EKelvarnTimeoutError&) {
    }
    // The answer is not known: ask the service before telling the cashier it failed.
    if (RecoverRROCheck(row_id, -1, shift_id) == TRecovery::kRecovered) {
      return db_.Value("select ordertaxnum from rro_docs where id = :P1", {{"P1", row_id}}).AsString();
    }
    if (services_.show_message) {
      services_.show_message("Не вдалося завершити операцію. Імовірно, сервер податкової недоступний.");
    }
  } catch (const kelvarn::EKelvarnApiError& error) {
    std::string text = std::string("Не вдалося завершити операцію: ") + error.what();
    // The refusal may come from a shift closed elsewhere. If the service confirms that, the local
    // state is closed as well and the notice is added to the message.
    if (ReconcileShift()) {
      text += std::string("\n") + kShiftGoneNotice;
    }
    if (services_.show_message) {
      services_.show_message(text);
    }
  } catch (const std::exception& error) {
    if (services_.show_message) {
      services_.show_message(std::string("Не вдалося завершити операцію: ") + error.what());
    }
  }
  return {};
}

}  // namespace cashdesk
