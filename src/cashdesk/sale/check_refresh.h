#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "fb/kept_statements.h"
#include "fb/transaction.h"

namespace data {
class SqlDataSet;
}  // namespace data

namespace cashdesk {

// What a look at the desk's list of checks found.
struct TListChanges {
  int read_again = 0;    // heads read again or taken out of the list
  bool current = false;  // the current check changed elsewhere: its lines may have too
};

// Keeps the sale window's list of checks (heads configured by ConfigureCheckHeads) in step with the
// database by the heads' change stamps: a look reads again, row by row, only the desk's checks that
// changed since it last looked, however many checks the day holds.
//
// Stamps are taken before commit, so a change of another workstation may commit after a later stamp
// was read: each look goes back to where the look before it began, and a change found again is not
// read twice.
class TCheckListWatch {
 public:
  explicit TCheckListWatch(data::SqlDataSet& heads) : heads_(heads) {}

  // Before the list is read whole: only what changes from now on is read again.
  void Restart(fb::Transaction& read);
  // Reads again the heads that changed. `own`: a check whose changes so far this window made and read
  // back itself. Nothing while a head is being edited; the next look catches up.
  TListChanges Look(fb::Transaction& read, std::optional<int> own = std::nullopt);

 private:
  data::SqlDataSet& heads_;
  std::int64_t since_ = 0;            // a look reads the stamps above this
  std::int64_t seen_ = 0;             // the highest stamp the last look read
  std::map<int, std::int64_t> read_;  // the stamp each check above `since_` was read at
  fb::KeptStatements statements_;
};

}  // namespace cashdesk
