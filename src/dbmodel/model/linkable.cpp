/*
 * Keeps links in step with the object they are attached to. The outgoing_ and incoming_ lists
 * drive everything: geometry changes re-route the attached links or adjust their end points, and
 * area changes are passed on to them. SetRect stores the rectangle and handles the links, while
 * MoveBy switches off its end point handling and shifts the points itself. The Blocks methods
 * answer the link tracer's obstacle queries.
 */
#include "dbmodel/model/linkable.h"

#include <algorithm>
#include <cmath>

#include "dbmodel/model/document.h"
#include "dbmodel/model/link.h"

namespace dbm {

TLinkableObject::TLinkableObject(TDocument& document, TMemberListBase* list, const TModelRect& rect)
    : TTunableObject(document, list, rect) {}

TLinkableObject::~TLinkableObject() {
  TBackdropCollection& objects = Document().Objects();
  // The loop ends only because removing or detaching a link is expected to take it out of these
  // lists, so both branches must keep doing that. The lists are read afresh each round for the
  // same reason.
  while (!outgoing_.empty() || !incoming_.empty()) {
    TLink* link = !outgoing_.empty() ? outgoing_.front() : incoming_.front();
    if (objects.IndexOf(link) >= 0) {
      objects.Remove(link);
    } else {
      link->DetachEnds();
    }
  }
}

void TLinkableObject::AddOutgoingLink(TLink* link) {
  outgoing_.push_back(link);
  Changed();
}

void TLinkableObject::AddIncomingLink(TLink* link) {
  incoming_.push_back(link);
  Changed();
}

void TLinkableObject::RemoveOutgoingLink(TLink* link) {
  // Adding does not check for duplicates, but this erases every copy of the link. Changed is
  // skipped when the link was not listed.
  if (std::erase(outgoing_, link) > 0) {
    Changed();
  }
}

void TLinkableObject::RemoveIncomingLink(TLink* link) {
  if (std::erase(incoming_, link) > 0) {
    Changed();
  }
}

void TLinkableObject::FireLinkMoved(TLink& link, bool outgoing) {
  const auto& handler = outgoing ? OnOutgoingLinkMoved : OnIncomingLinkMoved;
  if (handler) {
    handler(link);
  }
}

void TLinkableObject::MoveBy(double dx, double dy) {
  if (std::fabs(dx) < kModelEpsilon && std::fabs(dy) < kModelEpsilon) {
    return;
  }
  const ChangeScope scope(*this, StateCode::kChanged);
  // Any SetRect call made during the base move must leave the end points alone, because they are
  // shifted below and would otherwise be handled twice.
  links_follow_ = false;
  TTunableObject::MoveBy(dx, dy);
  links_follow_ = true;
  if (Document().Settings().AutoTraceLinks) {
    return;
  }
  // Iterates over a copy, as the handlers fired inside may add or remove links and so invalidate
  // the list.
  for (TLink* link : std::vector<TLink*>(outgoing_)) {
    if (link->GetPointCount() > 0) {
      // Only the first point belongs to this end of an outgoing link; for incoming links below it
      // is the last one.
      link->MovePoints(0, 0, dx, dy);
      FireLinkMoved(*link, true);
    }
  }
  for (TLink* link : std::vector<TLink*>(incoming_)) {
    const int last = link->GetPointCount() - 1;
    if (last >= 0) {
      link->MovePoints(last, last, dx, dy);
      FireLinkMoved(*link, false);
    }
  }
}

void TLinkableObject::MoveSelfLinks(double dx, double dy) {
  if (Document().Settings().AutoTraceLinks) {
    return;
  }
  // Only the outgoing list is scanned, since going through both would shift a self-link twice. The
  // range 1 to count - 2 covers the inner points: 1 and 2 of a four-point loop.
  for (TLink* link : std::vector<TLink*>(outgoing_)) {
    const int count = link->GetPointCount();
    if (link->Destination() == this && count > 2) {
      link->MovePoints(1, count - 2, dx, dy);
    }
  }
}

void TLinkableObject::SetLeft(double x) {
  // Must be taken before the base call, which changes the rectangle it is measured from.
  const double dx = x - GetRect().Left;
  TTunableObject::SetLeft(x);
  MoveSelfLinks(dx, 0);
}

void TLinkableObject::SetTop(double y) {
  const double dy = y - GetRect().Top;
  TTunableObject::SetTop(y);
  MoveSelfLinks(0, dy);
}

void TLinkableObject::SetRect(const TModelRect& rect) {
  const int position = CurrentAreaIndex();
  // An object that is not on the current area has no rectangle to set, and an unchanged one
  // triggers no link work.
  if (position < 0 || SameModelRect(RectAt(position), rect)) {
    return;
  }
  const ChangeScope scope(*this, StateCode::kChanged);
  // Stored before any link is touched, so that re-routing works from the new rectangle.
  StoreRect(position, rect);
  TDocument& document = Document();
  if (document.Settings().AutoTraceLinks) {
    DocumentHost* host = document.Host();
    // EndTrace is called only when BeginTrace returned true, which keeps the pair balanced.
    const bool bracket = host != nullptr && host->BeginTrace();
    for (TLink* link : std::vector<TLink*>(outgoing_)) {
      if (link->CurrentAreaIndex() >= 0) {
        link->Reroute();
        FireLinkMoved(*link, true);
      }
    }
    for (TLink* link : std::vector<TLink*>(incoming_)) {
      if (link->CurrentAreaIndex() >= 0) {
        link->Reroute();
        FireLinkMoved(*link, false);
      }
    }
    if (bracket) {
      host->EndTrace();
    }
  } else if (links_follow_) {
    for (TLink* link : std::vector<TLink*>(outgoing_)) {
      if (link->GetPointCount() > 0) {
        link->SetPoint(0, link->GetPoint(0));
      }
    }
    for (TLink* link : std::vector<TLink*>(incoming_)) {
      const int last = link->GetPointCount() - 1;
      if (last >= 0) {
        link->SetPoint(last, link->GetPoint(last));
      }
    }
  }
}

void TLinkableObject::AddToArea(TArea* area) {
  if (area == nullptr || IsOnArea(area)) {
    return;
  }
  const ChangeScope scope(*this, StateCode::kChanged);
  // The object joins the area before its links do, so that a link can already find this end there.
  TTunableObject::AddToArea(area);
  for (TLink* link : std::vector<TLink*>(outgoing_)) {
    link->AddToArea(area);
  }
  for (TLink* link : std::vector<TLink*>(incoming_)) {
    link->AddToArea(area);
  }
}

void TLinkableObject::RemoveFromArea(TArea* area) {
  // An object cannot be taken off the main area; such a call is ignored.
  if (area == nullptr || area == Document().MainArea() || !IsOnArea(area)) {
    return;
  }
  const ChangeScope scope(*this, StateCode::kChanged);
  TTunableObject::RemoveFromArea(area);
  for (TLink* link : std::vector<TLink*>(outgoing_)) {
    link->RemoveFromArea(area);
  }
  for (TLink* link : std::vector<TLink*>(incoming_)) {
    link->RemoveFromArea(area);
  }
}

bool TLinkableObject::BlocksVerticalSegment(const TArea* area, double tolerance, double x, double y1,
                                            double y2) const {
  const int position = AreaIndex(area);
  if (position < 0) {
    return false;
  }
  const TModelRect rect = RectAt(position);
  // The rectangle is grown by the tolerance and its edges count as blocked: with Left at 100 and a
  // tolerance of 10, x = 90 is blocked and 89 is not. The ends y1 and y2 may come in either order.
  return rect.Left - tolerance <= x && x <= rect.Right + tolerance &&
         rect.Top - tolerance <= std::max(y1, y2) && std::min(y1, y2) <= rect.Bottom + tolerance;
}

bool TLinkableObject::BlocksHorizontalSegment(const TArea* area, double tolerance, double y, double x1,
                                              double x2) const {
  const int position = AreaIndex(area);
  if (position < 0) {
    return false;
  }
  const TModelRect rect = RectAt(position);
  return rect.Top - tolerance <= y && y <= rect.Bottom + tolerance &&
         rect.Left - tolerance <= std::max(x1, x2) && std::min(x1, x2) <= rect.Right + tolerance;
}

}  // namespace dbm
