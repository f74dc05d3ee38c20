#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "dbmodel/model/graphical_object.h"

namespace dbm {

class TLink;

// A drawable object that links start and end on (a table, note or view). It keeps its links and
// moves their ends when it moves.
class TLinkableObject : public TTunableObject {
 public:
  TLinkableObject(TDocument& document, TMemberListBase* list, const TModelRect& rect);
  // Frees every attached link, the outgoing ones first.
  ~TLinkableObject() override;

  const std::vector<TLink*>& OutgoingLinks() const { return outgoing_; }
  const std::vector<TLink*>& IncomingLinks() const { return incoming_; }
  void AddOutgoingLink(TLink* link);
  void AddIncomingLink(TLink* link);
  void RemoveOutgoingLink(TLink* link);
  void RemoveIncomingLink(TLink* link);

  // Fired with a link after one of its ends moved with this object.
  std::function<void(TLink&)> OnOutgoingLinkMoved;
  std::function<void(TLink&)> OnIncomingLinkMoved;

  std::int32_t SerialNumber() const { return serial_number_; }
  void SetSerialNumber(std::int32_t number) { serial_number_ = number; }

  void SetRect(const TModelRect& rect) override;
  void SetLeft(double x) override;
  void SetTop(double y) override;
  void MoveBy(double dx, double dy) override;
  void AddToArea(TArea* area) override;
  void RemoveFromArea(TArea* area) override;

  // Whether a vertical (horizontal) segment comes within `tolerance` of the object's rectangle on
  // the area; touching counts. The link tracer's obstacle test.
  bool BlocksVerticalSegment(const TArea* area, double tolerance, double x, double y1, double y2) const;
  bool BlocksHorizontalSegment(const TArea* area, double tolerance, double y, double x1, double x2) const;

 private:
  void FireLinkMoved(TLink& link, bool outgoing);
  // Moves the inner points of links that start and end here.
  void MoveSelfLinks(double dx, double dy);

  std::vector<TLink*> outgoing_;
  std::vector<TLink*> incoming_;
  bool links_follow_ = true;
  std::int32_t serial_number_ = 0;
};

}  // namespace dbm
