/*
 * Fills a status object from the register and shift tables through the caller's transaction. The
 * service flag is settled first, and a disabled service returns before any query. Otherwise three
 * independent lookups follow, and each writes its own fields of the same object: the register's
 * identity, a shift left open from an earlier day, and today's open shift.
 */
#include "cashdesk/fiscal/prro_status_loader.h"

#include <string>

#include "common/core/shop/shop_codes.h"
#include "data/field.h"
#include "fb/statement.h"

namespace cashdesk {
namespace {

constexpr const char* kUnknown = "Unknown";

void LoadRegister(fb::Transaction& transaction, int cachedesk_id, kelvarn::TPRROStatus& status) {
  fb::Statement query(transaction,
                      "select r.orgnm, r.CASHREGISTERNUM from r_rro r join r_cachedesks c on r.id = c.rro_id "
                      "where c.id = :p1");
  query.SetParam("p1", cachedesk_id);
  query.Execute();
  // The inner join gives no row for a cash desk without a register. A null in either column also
  // makes both fields "Unknown", so a name never appears without its number.
  if (query.Fetch() && !query.IsNull(0) && !query.IsNull(1)) {
    status.OrgName = query.Get(0).AsString();
    status.FiscalNum = query.Get(1).AsString();
  } else {
    status.OrgName = kUnknown;
    status.FiscalNum = kUnknown;
  }
}

void LoadOldShift(fb::Transaction& transaction, int rro_id, kelvarn::TPRROStatus& status) {
  fb::Statement query(transaction,
                      "select id from rro_shifts where shift_start < current_date  and rro_id = :p1 and "
                      "shift_end is null");
  query.SetParam("p1", rro_id);
  query.Execute();
  // When nothing is found the fields keep the values the status object was created with.
  if (query.Fetch() && !query.IsNull(0)) {
    status.IsOldShift = true;
    status.OldShiftID = static_cast<int>(query.Get(0).AsInt64());
  }
}

void LoadTodayShift(fb::Transaction& transaction, int rro_id, kelvarn::TPRROStatus& status) {
  // The join requires an opening document, so a shift row without one is not reported as active.
  fb::Statement query(
      transaction,
      "select s.id, s.ordertaxnum_start, d.doc_status, s.cashier, s.shift_start from rro_shifts s "
      "join rro_docs d on s.id = d.shift_id and d.doc_type = :opening where s.shift_start > "
      "current_date and s.rro_id = :p1 and s.shift_end is null");
  query.SetParam("p1", rro_id);
  query.SetParam("opening", common::CodeOf(common::FiscalDocKind::kShiftOpening));
  query.Execute();
  if (!query.Fetch() || query.IsNull(0)) {
    status.IsActiveShift = false;
    status.ActiveShiftStatus = 0;
    return;
  }
  status.ActiveShiftID = static_cast<int>(query.Get(0).AsInt64());
  // A shift counts as active here even while its opening is unconfirmed. Status 0 carries that
  // difference, and TRROFiscal::HasConfirmedShift relies on it.
  status.ActiveShiftStatus = query.IsNull(2) ? 0 : static_cast<int>(query.Get(2).AsInt64());
  status.ActiveShiftCachier = query.Get(3).AsString();
  if (!query.IsNull(4)) {
    status.ActiveShiftStarted = data::ToDateTime(query.Get(4));
  }
  status.IsActiveShift = true;
}

}  // namespace

kelvarn::TPRROStatus LoadPRROStatus(fb::Transaction& transaction, bool service_enabled, int cachedesk_id,
                                    int rro_id) {
  kelvarn::TPRROStatus status;
  status.Available = service_enabled;
  if (!service_enabled) {
    return status;
  }
  LoadRegister(transaction, cachedesk_id, status);
  LoadOldShift(transaction, rro_id, status);
  LoadTodayShift(transaction, rro_id, status);
  return status;
}

}  // namespace cashdesk
