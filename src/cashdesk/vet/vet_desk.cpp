/*
 * Holds the SQL and the small parsing rules behind the veterinary desk. The Configure functions
 * only prepare datasets, and opening them is left to the caller. TVetDesk reads its id and name
 * lists in short transactions of its own, while a client's category and the writes go through the
 * shared write transaction. VetSearchText and ConfigureVetClientSearch belong together, as the
 * query compares lower-case names with the text the function prepares.
 */
#include "cashdesk/vet/vet_desk.h"

#include <algorithm>
#include <cctype>

#include "base/text/utf8.h"
#include "cashdesk/sale/check/check_store.h"
#include "common/core/shop/shop_codes.h"
#include "common/core/sql/bound_sql.h"
#include "data/sql_dataset.h"

namespace cashdesk {
namespace {

// Shared by the desk's list and the history. Any query using it must name the view C and begin its
// next part with a comma or a space.
constexpr const char* kVetHeadColumns =
    "select C.ID, C.INT_CONTRAGENT, C.EXT_CONTRAGENT, C.EXT_CALIAS, C.NUMBER, C.DOC_DATE, C.DOC_TIME, "
    "C.AMOUNT, "
    "C.INC_SUMM, C.OUT_SUMM, C.SLL_SUMM, C.RDC_SUMM, C.AVGREDUCE, C.PDV, C.CURRENCY, C.COURSE, C.OPERATOR, "
    "C.OPERATOR_NAME, C.COMMITED, C.DELETED, C.STORAGE, C.CACHEDESK, C.NOTE, C.PAY_SUMM, C.PAY_FORM, "
    "C.ORDERTAXNUM";

constexpr const char* kClientColumns =
    "select ID, NAME, ALIAS, ADRESS, PHONE, PHOTO, MEM_DATE, NOTE, CTYPE from R_CONTRAGENTS";

constexpr int kClinicClients = common::CodeOf(common::CounterpartyType::kRegularBuyer);

}  // namespace

void ConfigureVetHeads(data::SqlDataSet& heads) {
  // The common set-up comes first, so that the statements set below are the ones that hold.
  ConfigureCheckHeads(heads);
  // The left join keeps checks without a stored kind of visit; their CHECK_TYPE is null.
  const std::string from =
      std::string(kVetHeadColumns) +
      ", T.TYPE_ID as CHECK_TYPE from VW_OUT_CHECK C left join CR_VET_CHECKTYPES T on T.CHECK_ID = C.ID";
  // SHOWDEL 0 lists undeleted checks only; SHOWDEL 1 adds those with DELETED 1.
  heads.SetSelectSql(from +
                     " where C.DOC_DATE between :START_DATE and :STOP_DATE and C.STORAGE = :STORAGE and "
                     "C.CACHEDESK = :CACHEDESK and (C.DELETED = 0 or C.DELETED = :SHOWDEL) order by C.ID");
  heads.SetRefreshSql(from + " where C.ID = :OLD_ID");
}

void ConfigureVetHistory(data::SqlDataSet& history, std::optional<int> client_id) {
  ConfigureCheckHeads(history);
  const std::string from = std::string(kVetHeadColumns) + " from VW_OUT_CHECK C";
  // Either condition is followed by the same filter on deleted checks. Storage and cash desk are
  // not restricted, unlike in the desk's list.
  history.SetSelectSql(
      from + (client_id ? " where C.EXT_CONTRAGENT = :CLIENT" : " where C.DOC_DATE = current_date") +
      " and C.DELETED = 0 order by C.DOC_DATE desc, C.ID desc");
  history.SetRefreshSql(from + " where C.ID = :OLD_ID");
  // The CLIENT parameter exists only in the client's variant of the query, so it is set only
  // there, after the SQL.
  if (client_id) {
    history.SetParam("CLIENT", *client_id);
  }
}

void ConfigureVetClient(data::SqlDataSet& client) {
  client.SetSelectSql(std::string(kClientColumns) + " where ID = :CAGENT");
  client.SetRefreshSql(std::string(kClientColumns) + " where ID = :OLD_ID");
  // The type is written into the insert alone, so editing a card leaves CTYPE as it is. PHOTO is
  // read but neither inserted nor updated.
  client.SetInsertSql(
      "insert into R_CONTRAGENTS (ID, NAME, ALIAS, ADRESS, PHONE, MEM_DATE, NOTE, CTYPE) values (:ID, :NAME, "
      ":ALIAS, :ADRESS, :PHONE, :MEM_DATE, :NOTE, " +
      std::to_string(kClinicClients) + ")");
  client.SetUpdateSql(
      "update R_CONTRAGENTS set NAME = :NAME, ALIAS = :ALIAS, ADRESS = :ADRESS, PHONE = :PHONE, MEM_DATE = "
      ":MEM_DATE, NOTE = :NOTE where ID = :OLD_ID");
  // The id is drawn when the record is appended, so the panel can read it from the row after
  // posting.
  client.SetGenerator("ID", "GEN_R_CONTRAGENTS_ID", data::GeneratorApply::kOnNewRecord);
  client.set_auto_commit(true);
}

void ConfigureVetClientSearch(data::SqlDataSet& found) {
  found.SetSelectSql(
      "select ID, NAME from R_CONTRAGENTS where lower(NAME) containing :SEARCH and DELETED = 0 order by "
      "NAME");
}

// For example, "2220000012345" gives "000001234", so client 1234; the 13th character is not looked
// at.
std::optional<int> VetCardClient(const std::string& code) {
  if (code.size() != 13 || !(code.starts_with("222") || code.starts_with("333") || code.starts_with("444"))) {
    return std::nullopt;
  }
  const std::string digits = code.substr(3, 9);
  // std::stoi would accept a sign or leading spaces and throw on letters, so the digits are
  // checked first. Nine digits reach 999999999 at most, which fits a 32-bit int.
  if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
    return std::nullopt;
  }
  return std::stoi(digits);
}

std::optional<std::string> VetSearchText(const std::string& typed) {
  const std::string lower = base::Utf8LowerCase(typed);
  // Counts characters, not bytes: two Cyrillic letters take four bytes in UTF-8 and are still too
  // short.
  if (base::Utf8CharCount(lower) <= 2) {
    return std::nullopt;
  }
  return lower;
}

// Expects a query without parameters, with the id in the first column and the name in the second.
// The rows are copied out, and the statement is closed before the commit.
TIdNames TVetDesk::IdNames(const char* sql) {
  fb::Transaction tx(attachment_, fb::TransactionParams::ReadCommitted());
  tx.Start();
  fb::Statement rows = common::RunBound(tx, sql);
  TIdNames result;
  while (rows.Fetch()) {
    result.emplace_back(static_cast<int>(rows.Get(0).AsInt64()), rows.Get(1).AsString());
  }
  rows.Close();
  tx.Commit();
  return result;
}

TIdNames TVetDesk::CheckTypes() {
  return IdNames("select id, name from r_checktypes order by id");
}

TIdNames TVetDesk::ClientCategories() {
  // Parent 9 has to match kClinicClients, by which ClientCategory filters, or the box would offer
  // categories that are never read back.
  return IdNames("select id, name from r_contragents_subtypes where parent = 9 order by name");
}

TIdNames TVetDesk::ClosingWorkers() {
  return IdNames("select id, name from r_workers where rights = 3 order by id");
}

// With several categories stored, the one with the lowest link id counts; with none, the null
// becomes an empty optional.
std::optional<int> TVetDesk::ClientCategory(int client_id) {
  const fb::Value category =
      common::QueryAndCommit(write_,
                             "select first 1 c.subtype from c_contragents_subtypes c join "
                             "r_contragents_subtypes s on s.id = c.subtype "
                             "where c.contragent = :CLIENT and s.parent = :CTYPE order by c.id",
                             {{"CLIENT", client_id}, {"CTYPE", kClinicClients}});
  return category.IsNull() ? std::nullopt : std::optional<int>(static_cast<int>(category.AsInt64()));
}

void TVetDesk::SetClientCategory(int client_id, std::optional<int> category_id) {
  common::ExecuteAndCommit(
      write_, "execute procedure vet_set_client_category(:CLIENT, :CATEGORY)",
      {{"CLIENT", client_id}, {"CATEGORY", category_id ? fb::Value(*category_id) : fb::Value()}});
}

void TVetDesk::SetCheckType(int check_id, std::optional<int> type_id) {
  // Matching on check_id makes a second choice replace the first. Without a type the row stays
  // with a null, which ConfigureVetHeads shows just like a missing row.
  common::ExecuteAndCommit(write_,
                           "update or insert into cr_vet_checktypes (check_id, type_id) values (:CHECK, "
                           ":TYPE) matching (check_id)",
                           {{"CHECK", check_id}, {"TYPE", type_id ? fb::Value(*type_id) : fb::Value()}});
}

}  // namespace cashdesk
