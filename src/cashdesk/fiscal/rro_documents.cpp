// The registration protocol of one fiscal document and the recovery of documents whose answer was
// lost.
#include "base/numbers/format.h"
#include "cashdesk/fiscal/rro_fiscal.h"
#include "common/core/shop/shop_codes.h"

namespace cashdesk {

// The write hook is copied into db_ before services is moved from. This holds because db_ is
// declared before services_, and members are initialised in declaration order. The client and the
// status are kept by reference, so they must outlive this object, and changes to the status are
// visible to the caller.
TRROFiscal::TRROFiscal(fb::Attachment& db, kelvarn::TKelvarnClient& client, kelvarn::TPRROStatus& status,
                       int rro_id, TFiscalServices services)
    : db_(db, services.before_write),
      client_(client),
      status_(status),
      rro_id_(rro_id),
      services_(std::move(services)) {}

void TRROFiscal::Log(const std::string& text, common::LogLevel level) const {
  if (services_.log) {
    services_.log(text, common::CodeOf(level));
  }
}

int TRROFiscal::Test() const {
  return client_.Settings().RROTestmode ? 1 : 0;
}

// The number is read once and kept. An empty result is not remembered, so the next call queries
// again.
const std::string& TRROFiscal::RRORegisterNumber() {
  if (register_number_.empty()) {
    register_number_ =
        db_.Value("select CASHREGISTERNUM from r_rro where id = :P", {{"P", rro_id_}}).AsString();
  }
  return register_number_;
}

fb::Timestamp TRROFiscal::GetUkrNow() const {
  return KyivNow(services_.utc_now);
}

void TRROFiscal::SetRROUkrNow(int rro_record_id) {
  Log(base::Format("PRRO DEBUG: SetRROUkrNow; RRORecordID=%d.", rro_record_id), common::LogLevel::kDetail);
  db_.Execute("UPDATE rro_docs set doc_timestamp = :P1 where id = :P2",
              {{"P1", GetUkrNow()}, {"P2", rro_record_id}});
}

// For rro_check with P1, P2 and P3 the statement becomes "select out from rro_check(:P1, :P2,
// :P3)". The procedure name and the parameter names are joined into the SQL text, so they must be
// constants of the program; only the values are bound.
std::string TRROFiscal::FiscalXml(const std::string& procedure, const TSqlParams& params) {
  std::string sql = "select out from " + procedure + "(";
  for (std::size_t i = 0; i < params.size(); ++i) {
    sql += (i == 0 ? ":" : ", :") + params[i].first;
  }
  return db_.JoinedOut(sql + ")", params);
}

kelvarn::TRROTransactionResult TRROFiscal::ExecuteFiscalization(int rro_record_id, const std::string& xml) {
  // Stored and committed before sending, so the row keeps the XML even if the answer is lost.
  db_.Execute("update rro_docs set doc_xml_blob = :P1 where id = :P2", {{"P1", xml}, {"P2", rro_record_id}});
  kelvarn::TRROTransactionResult result;
  client_.RegisterDocument(xml, result);
  // Without Success, or when the client throws, the row stays unconfirmed and the caller decides
  // whether to recover it. The number and the status are written in one statement, so a row is not
  // confirmed without its number being set.
  if (result.Success) {
    db_.Execute(
        "update rro_docs set doc_receipt_blob = :P1, ordertaxnum = :P2, doc_status = :P4 where id = :P3",
        {{"P1", result.Message}, {"P2", result.OrderTaxNum}, {"P3", rro_record_id}, {"P4", rro::kConfirmed}});
  }
  return result;
}

// Asks the service for a document by register number, the fiscal number of the shift's opening and
// the row's local number. A negative row id is looked up by check and shift, while a caller that
// knows the row may pass -1 as the check.
TRecovery TRROFiscal::RecoverRROCheck(int rro_doc_id, int check_id, int shift_id) {
  Log(base::Format("PRRO DEBUG: RecoverRROCheck; RRODocID=%d, CheckID=%d, ShiftID=%d.", rro_doc_id, check_id,
                   shift_id),
      common::LogLevel::kDetail);
  try {
    const std::string shift_number = db_.Value(
                                            "select ordertaxnum from rro_docs where shift_id = :P1 and "
                                            "doc_type = :P2 and doc_subtype is null",
                                            {{"P1", shift_id}, {"P2", rro::kShiftOpen}})
                                         .AsString();
    if (rro_doc_id < 0 && check_id > 0) {
      const fb::Value id =
          db_.Value("select id from rro_docs where shift_id = :P1 and check_id = :P2 and doc_type = :P3",
                    {{"P1", shift_id}, {"P2", check_id}, {"P3", rro::kCheck}});
      rro_doc_id = id.IsNull() ? -1 : static_cast<int>(id.AsInt64());
    }
    if (rro_doc_id < 0) {
      Log(base::Format("PRRO DEBUG: Could not determine RRODocID for CheckID=%d in ShiftID=%d", check_id,
                       shift_id),
          common::LogLevel::kNormal);
      return TRecovery::kFailed;
    }
    const fb::Value local = db_.Value("select localnum from rro_docs where id = :P1", {{"P1", rro_doc_id}});
    // Without a local number the service cannot be asked, so the result is kFailed and not
    // kUnknown, which would let callers delete the row.
    if (local.IsNull()) {
      return TRecovery::kFailed;
    }
    const std::string fiscal = client_.RecoverDocumentByLocalNum(RRORegisterNumber(), shift_number,
                                                                 static_cast<int>(local.AsInt64()));
    if (fiscal.empty()) {
      return TRecovery::kUnknown;
    }
    // The number comes from outside: a parameter, never part of the statement.
    db_.Execute("update rro_docs set ordertaxnum = :P1, doc_status = :P3 where id = :P2",
                {{"P1", fiscal}, {"P2", rro_doc_id}, {"P3", rro::kConfirmed}});
    Log(base::Format("For RRO Doc %d, recovered fiscal number: %s", rro_doc_id, fiscal),
        common::LogLevel::kNormal);
    return TRecovery::kRecovered;
  } catch (const std::exception& error) {
    // Database errors end here as well. If the confirming update fails, the row stays unconfirmed
    // and can be asked about again.
    Log(base::Format("Error during RecoverRROCheck for RRODocID %d: %s", rro_doc_id, error.what()),
        common::LogLevel::kNormal);
    return TRecovery::kFailed;
  }
}

// The status condition keeps a row that has been confirmed from being deleted. The check's own
// fields are reset only for a sale or a return; a dropped storno leaves them, since the check
// itself is still fiscalised.
void TRROFiscal::Discard(int rro_doc_id, int check_id, int subtype) {
  db_.Execute("delete from rro_docs where id = :P1 and doc_status = :P2",
              {{"P1", rro_doc_id}, {"P2", rro::kSent}});
  if (check_id > 0 && (subtype == rro::kSale || subtype == rro::kReturn)) {
    db_.Execute("update out_check set rro_status = 0, rro_docid = null where id = :P1", {{"P1", check_id}});
  }
  Log("Видалено непотрібну інформацію про невдалу спробу фіскалізації документу ID=" +
          std::to_string(rro_doc_id),
      common::LogLevel::kDetail);
}

void TRROFiscal::CheckUnfinishedRRODoc(int shift_id) {
  Log(base::Format("PRRO DEBUG: CheckUnfinishedRRODoc; ShiftID=%d.", shift_id), common::LogLevel::kDetail);
  // Every unconfirmed row, not only the first: one left behind would be forgotten by the next
  // action. A shift opening is resolved by CheckOpenRROShift.
  const std::vector<TSqlRow> rows = db_.Rows(
      "select r.id, r.check_id, r.doc_type, r.doc_subtype from rro_docs r where shift_id = :P1 and "
      "doc_status = :P2 and doc_type <> :P3 order by r.id",
      {{"P1", shift_id}, {"P2", rro::kSent}, {"P3", rro::kShiftOpen}});
  for (const TSqlRow& row : rows) {
    const int id = static_cast<int>(row[0].AsInt64());
    // Documents without a check or a subtype get -1, which makes Discard leave out_check alone.
    const int check_id = row[1].IsNull() ? -1 : static_cast<int>(row[1].AsInt64());
    const int subtype = row[3].IsNull() ? -1 : static_cast<int>(row[3].AsInt64());
    switch (RecoverRROCheck(id, -1, shift_id)) {
      case TRecovery::kRecovered:
        Log("Відновлено інформацію про фіскалізацію документу ID=" + std::to_string(id),
            common::LogLevel::kDetail);
        break;
      case TRecovery::kUnknown:
        Discard(id, check_id, subtype);
        break;
      case TRecovery::kFailed:
        // The tax service may hold this document: forgetting it could register it twice.
        throw EFiscalRefusal(
            "Не вдалося з'ясувати стан попереднього фіскального документу. Перевірте зв'язок з сервером ПСУ "
            "і "
            "повторіть операцію.");
    }
  }
}

}  // namespace cashdesk
