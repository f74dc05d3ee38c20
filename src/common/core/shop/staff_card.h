#pragma once

#include <optional>
#include <string>

namespace fb {
class Attachment;
}

namespace common {

// A worker's staff card as the database took it: the card stands for that worker's login.
struct TStaffCard {
  int worker_id = -1;
  int rights = -1;
};

// The database's verdict on a scanned card (LOGIN_CARD with the card's secret, empty for a card of the
// id alone); nothing for a card it refuses. A card taken makes its worker the attachment's acting one.
std::optional<TStaffCard> CheckStaffCard(fb::Attachment& db, int worker_id, const std::string& secret);

}  // namespace common
