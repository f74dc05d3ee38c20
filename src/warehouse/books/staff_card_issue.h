#pragma once

#include <string>

namespace fb {
class Attachment;
}

namespace warehouse {

// A new staff card for the worker, issued by the database under the attachment's acting worker (an
// administrator): the card's whole code, which nobody can read again once it is printed. The
// worker's previous card is refused from now on. Raises fb::Error with the database's refusal.
std::string IssueStaffCard(fb::Attachment& db, const std::string& uuid8, int worker_id);

}  // namespace warehouse
