#pragma once

#include <string>
#include <vector>

#include "fb/attachment.h"

namespace cashdesk {

// One favourite goods button of a cash desk.
struct TFavourite {
  int id = 0;
  int tovar_id = 0;
  std::string name;
};

// The favourite goods of a cash desk, shared by its workstations or kept for one address.
class TFavourites {
 public:
  TFavourites(fb::Attachment& db, int cashdesk_id, std::string address)
      : db_(db), cashdesk_id_(cashdesk_id), address_(std::move(address)) {}

  // This workstation's favourites in the order they were added.
  std::vector<TFavourite> Load();
  // Adds the goods for this workstation; gives the new row's id.
  int Add(int tovar_id);
  void Replace(int id, int tovar_id);
  void Remove(int id);
  // The code a click scans; empty when the goods has none.
  std::string CodeOf(int tovar_id);

 private:
  fb::Attachment& db_;
  int cashdesk_id_;
  std::string address_;
};

}  // namespace cashdesk
