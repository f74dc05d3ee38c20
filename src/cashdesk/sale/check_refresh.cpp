/*
 * Replays the desk's changed checks onto the list data set, found by change stamp. Restart fixes
 * the starting stamp and has to run before the list is read whole; each Look then fetches the
 * stamps above since_, drops or refreshes those heads, and moves since_ and seen_ on for the next
 * look.
 */
#include "cashdesk/sale/check_refresh.h"

#include <algorithm>
#include <string>

#include "cashdesk/sale/check/check_store.h"
#include "common/core/sql/bound_sql.h"
#include "data/sql_dataset.h"

namespace cashdesk {
void TCheckListWatch::Restart(fb::Transaction& read) {
  // An increment of 0 reads the generator without advancing it.
  const fb::Value stamp = common::QueryBound(
      statements_.Get(read, "select gen_id(gen_out_check_stamp, 0) from rdb$database"), read);
  since_ = seen_ = stamp.AsInt64();
  read_.clear();
}

TListChanges TCheckListWatch::Look(fb::Transaction& read, std::optional<int> own) {
  TListChanges changes;
  if (!heads_.Active() || heads_.IsEditing()) {
    return changes;
  }
  const fb::Value current = heads_.IsEmpty() ? fb::Value() : heads_.FieldByName("ID").Value();
  fb::Statement& changed = common::RunBound(
      statements_.Get(
          read, "select c.id, c.change_stamp, iif(" + std::string(CheckListCondition()) +
                    ", 1, 0) from out_check c where c.cachedesk = :CACHEDESK and c.change_stamp > :SINCE"),
      read,
      {{"START_DATE", heads_.Param("START_DATE")},
       {"STOP_DATE", heads_.Param("STOP_DATE")},
       {"STORAGE", heads_.Param("STORAGE")},
       {"CACHEDESK", heads_.Param("CACHEDESK")},
       {"SHOWDEL", heads_.Param("SHOWDEL")},
       {"SINCE", since_}});
  std::int64_t highest = seen_;
  while (changed.Fetch()) {
    const fb::Value id = changed.Get(std::size_t{0});
    const std::int64_t stamp = changed.Get(1).AsInt64();
    const bool listed = changed.Get(2).AsInt64() == 1;
    highest = std::max(highest, stamp);
    std::int64_t& known = read_[static_cast<int>(id.AsInt64())];
    if (known == stamp) {
      continue;
    }
    known = stamp;
    // The stamp is recorded before this test, so an own check still in the list is skipped now and
    // on the next look too; one that left the list is dropped like the others.
    const bool is_own = own && id.AsInt64() == *own;
    if (!listed) {
      heads_.DropByKey({id});
    } else if (!is_own) {
      heads_.RefreshByKey({id});
    } else {
      continue;
    }
    ++changes.read_again;
    changes.current = changes.current || (!is_own && id == current);
  }
  // The windows overlap: after Restart at 10, a look that finds 15 leaves since_ at 10 and seen_
  // at 15, so the next look still catches an 11 committed late. Entries at or below since_ cannot
  // be fetched again and are erased.
  since_ = seen_;
  seen_ = highest;
  std::erase_if(read_, [this](const auto& check) { return check.second <= since_; });
  return changes;
}

}  // namespace cashdesk
