#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fb/attachment.h"

namespace repair {

// A completeness item: its short code and the text shown.
struct TComplectItem {
  std::string code;
  std::string caption;
};

// A goods item bookmarked at a cash desk.
struct TBookmark {
  int tovar_id = 0;
  std::string name;
};

// What the latest order of a serial number says about the item.
struct TSerialHistory {
  std::string tovar_code;
  std::string defect;
  std::string client_name;
  std::string client_address;
};

// The reference data the acceptance form keeps: completeness items, repair groups, bookmarks, and the
// earlier orders it offers. Every change is one transaction of its own.
class TAcceptStore {
 public:
  TAcceptStore(fb::Attachment& attachment, int cashdesk_id)
      : attachment_(attachment), cashdesk_id_(cashdesk_id) {}

  std::vector<TComplectItem> ComplectItems();
  std::optional<TSerialHistory> LatestOfSerial(const std::string& serial);

  std::vector<int> RepairGroups();
  void SetRepairGroups(const std::vector<int>& groups);
  // Takes the goods off the repair list: they are archived, not deleted.
  void ArchiveGoods(int tovar_id);
  // The goods' first group, 0 without one.
  int FirstGroup(int tovar_id);

  std::vector<TBookmark> Bookmarks();
  // False when the database refused it.
  bool AddBookmark(int tovar_id);
  bool RemoveBookmark(int tovar_id);

 private:
  fb::Attachment& attachment_;
  int cashdesk_id_;
};

}  // namespace repair
