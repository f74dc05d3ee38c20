#pragma once

#include <map>

namespace dbm {
class TDocument;
class TLink;
class TLinkableObject;
}  // namespace dbm

namespace dbm::editor {

class TResizer;

// The links that one move of selected objects drags along, each with how many of its ends moved.
class MovedLinks {
 public:
  // Moves the object by its handle object, noting each attached link the move touches.
  void MoveNoting(TResizer& resizer, TLinkableObject& object, double dx, double dy);
  // The noted links follow the move, once each: with automatic tracing they are routed anew, else a
  // link whose both ends moved takes its bends along (one whose single end moved has had that end
  // updated by its object). The notes are cleared.
  void Follow(const TDocument& document, double dx, double dy);

 private:
  std::map<TLink*, int> ends_moved_;
};

}  // namespace dbm::editor
