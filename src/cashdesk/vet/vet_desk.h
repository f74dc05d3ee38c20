#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fb/attachment.h"
#include "fb/transaction.h"

namespace data {
class SqlDataSet;
}  // namespace data

namespace cashdesk {

// The veterinary front desk's checks: the desk's checks of a period with the kind of visit of each
// (CHECK_TYPE), through the checks' updatable view; the kind itself is stored apart (SetVetCheckType).
void ConfigureVetHeads(data::SqlDataSet& heads);
// A client's earlier checks, newest first; with no client, today's checks.
void ConfigureVetHistory(data::SqlDataSet& history, std::optional<int> client_id);
// The client's card: name, alias, address, phone, photo, date of the first examination, notes; a new
// card is a client of the clinic (counterparty type 9).
void ConfigureVetClient(data::SqlDataSet& client);
// Clients whose name holds the typed text, in any case (SEARCH, lower case).
void ConfigureVetClientSearch(data::SqlDataSet& found);

// The first three counterparties are the shop's own and the anonymous buyer: no client's card.
constexpr int kLastSystemCounterparty = 3;
inline bool IsVetClient(int counterparty_id) {
  return counterparty_id > kLastSystemCounterparty;
}

// The client of a scanned clinic card: 13 characters beginning "222", "333" or "444", the client's id
// in characters 4 to 12. None for any other code.
std::optional<int> VetCardClient(const std::string& code);

// The typed search text as the search compares it; none while it is too short to search (2
// characters or fewer).
std::optional<std::string> VetSearchText(const std::string& typed);

using TIdNames = std::vector<std::pair<int, std::string>>;

// The desk's read-only lookups and the writes that are no dataset's.
class TVetDesk {
 public:
  TVetDesk(fb::Attachment& attachment, fb::Transaction& write) : attachment_(attachment), write_(write) {}

  // Kinds of visit, the categories of the clinic's clients and the workers whose buttons close a
  // check (rights 3), each as id and name.
  TIdNames CheckTypes();
  TIdNames ClientCategories();
  TIdNames ClosingWorkers();
  // The category a client is in; none when in none.
  std::optional<int> ClientCategory(int client_id);
  void SetClientCategory(int client_id, std::optional<int> category_id);
  // The kind of visit of a check.
  void SetCheckType(int check_id, std::optional<int> type_id);

 private:
  TIdNames IdNames(const char* sql);

  fb::Attachment& attachment_;
  fb::Transaction& write_;
};

}  // namespace cashdesk
