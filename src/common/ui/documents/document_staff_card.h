#pragma once

#include <optional>

namespace common {

class TfrmParentDoc;

// A staff card scanned in a document window posts the current document in its worker's name. While
// it posts, the worker's rights are the ones the window's rules apply.
class TDocStaffCard {
 public:
  explicit TDocStaffCard(TfrmParentDoc& window) : window_(window) {}

  void Post(int worker_id);
  // The rights of the worker whose card posts now; nothing outside such a post.
  std::optional<int> PostingRights() const { return rights_; }

 private:
  TfrmParentDoc& window_;
  std::optional<int> rights_;
};

}  // namespace common
