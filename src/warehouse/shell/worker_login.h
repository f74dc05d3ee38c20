#pragma once

#include <optional>
#include <string>

#include "fb/transaction.h"

namespace warehouse {

// Rights from which a login gets its own interface; below it the unregistered one applies.
inline constexpr int kOperatorRights = 2;
// Rights of the analyst, whose session may not write.
inline constexpr int kAnalystRights = 5;

// The status line after a login with these rights; nothing for rights without a text.
std::optional<std::string> RightsStatusText(int rights);

// The parameters that make the main write transaction refuse every write.
fb::TransactionParams ReadOnlyWriteParams();

// A current worker found by an access token.
struct TTokenWorker {
  int id = -1;
  int rights = -1;
  std::string name;  // name and surname
};

// The worker whose access token this is; nothing for an empty or unknown token or a former worker.
std::optional<TTokenWorker> FindTokenWorker(fb::Transaction& read, const std::string& token);

}  // namespace warehouse
