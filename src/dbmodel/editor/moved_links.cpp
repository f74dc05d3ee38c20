/*
 * Moves objects while counting, for each link, the end moves they report, then adjusts those links
 * once. MoveNoting must have run for each object of the move before Follow, which needs complete
 * counts and empties them for the next move.
 */
#include "dbmodel/editor/moved_links.h"

#include "dbmodel/editor/selection_handles.h"
#include "dbmodel/model/document.h"
#include "dbmodel/model/link.h"
#include "dbmodel/model/linkable.h"

namespace dbm::editor {
namespace {

// Points the object's link events at a counter for as long as it lives.
class LinkMoveWatch {
 public:
  LinkMoveWatch(TLinkableObject& object, std::map<TLink*, int>& ends_moved) : object_(object) {
    const auto note = [&ends_moved](TLink& link) { ++ends_moved[&link]; };
    object_.OnOutgoingLinkMoved = note;
    object_.OnIncomingLinkMoved = note;
  }
  LinkMoveWatch(const LinkMoveWatch&) = delete;
  LinkMoveWatch& operator=(const LinkMoveWatch&) = delete;
  ~LinkMoveWatch() {
    object_.OnOutgoingLinkMoved = nullptr;
    object_.OnIncomingLinkMoved = nullptr;
  }

 private:
  TLinkableObject& object_;
};

}  // namespace

void MovedLinks::MoveNoting(TResizer& resizer, TLinkableObject& object, double dx, double dy) {
  const LinkMoveWatch watch(object, ends_moved_);
  resizer.MoveBy(dx, dy);
}

void MovedLinks::Follow(const TDocument& document, double dx, double dy) {
  if (document.Settings().AutoTraceLinks) {
    for (const auto& [link, ends] : ends_moved_) {
      link->SetTraced(false);
    }
    // A separate loop, so no link is rerouted while another noted one still carries its traced
    // flag.
    for (const auto& [link, ends] : ends_moved_) {
      link->Reroute();
    }
  } else {
    for (const auto& [link, ends] : ends_moved_) {
      const int points = link->GetPointCount();
      // Of 5 points, 1 to 3 are shifted here; ends 0 and 4 moved with their objects already.
      if (ends == 2 && points > 2) {
        link->MovePoints(1, points - 2, dx, dy);
      }
    }
  }
  ends_moved_.clear();
}

}  // namespace dbm::editor
