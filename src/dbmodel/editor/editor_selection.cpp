/*
 * Holds the selected objects as a list of resizers, one per object, which it owns. Objects are
 * matched by address, and the kind of resizer is fixed when an object is added. Removal runs
 * through one predicate-based method, whose count tells callers whether anything left.
 */
#include "dbmodel/editor/editor_selection.h"

#include <algorithm>
#include <memory>

#include "dbmodel/model/link.h"
#include "dbmodel/model/linkable.h"

namespace dbm::editor {

std::vector<TGraphicalObject*> EditorSelection::Objects() const {
  std::vector<TGraphicalObject*> objects;
  objects.reserve(items_.size());
  for (const auto& resizer : items_) {
    objects.push_back(&resizer->Object());
  }
  return objects;
}

bool EditorSelection::Contains(const TGraphicalObject& object) const {
  return std::any_of(items_.begin(), items_.end(),
                     [&](const auto& resizer) { return &resizer->Object() == &object; });
}

bool EditorSelection::Add(TGraphicalObject& object) {
  // Keeps each object in the list at most once, so Size() counts objects.
  if (Contains(object)) {
    return false;
  }
  if (dynamic_cast<TLink*>(&object) != nullptr) {
    // Code elsewhere casts to TLinkResizer on the strength of IsLinkResizer(), so links must get
    // this type.
    items_.push_back(std::make_unique<TLinkResizer>(object));
  } else {
    items_.push_back(std::make_unique<TRectangularResizer>(object));
  }
  return true;
}

bool EditorSelection::Remove(const TGraphicalObject& object) {
  return RemoveIf([&](const TResizer& resizer) { return &resizer.Object() == &object; }) > 0;
}

void EditorSelection::Toggle(TGraphicalObject& object) {
  if (!Remove(object)) {
    Add(object);
  }
}

std::size_t EditorSelection::RemoveIf(const std::function<bool(const TResizer&)>& leaves) {
  // Erasing destroys the resizer, so a HandleHit that points to it becomes invalid.
  return std::erase_if(items_, [&](const std::unique_ptr<TResizer>& resizer) { return leaves(*resizer); });
}

std::size_t EditorSelection::RemoveWithLinks(const TGraphicalObject& object) {
  return RemoveIf([&](const TResizer& resizer) {
    if (&resizer.Object() == &object) {
      return true;
    }
    const auto* link = resizer.IsLinkResizer() ? &static_cast<const TLinkResizer&>(resizer).Link() : nullptr;
    // A link goes with the object at either of its ends, even if the link itself was not named.
    return link != nullptr && (link->Source() == &object || link->Destination() == &object);
  });
}

bool EditorSelection::Clear() {
  const bool had_any = !items_.empty();
  items_.clear();
  return had_any;
}

bool EditorSelection::Locked() const {
  // One locked object is enough to lock the selection; an empty one is not locked.
  return std::any_of(items_.begin(), items_.end(),
                     [](const auto& resizer) { return resizer->Object().Locked(); });
}

TModelRect EditorSelection::Bounds() const {
  // Starts inside out so that the first rectangle replaces all four sides. An empty selection
  // returns it unchanged, with Left above Right.
  TModelRect bounds{10000000, 10000000, -10000000, -10000000};
  for (const auto& resizer : items_) {
    const TModelRect rect = resizer->GetRect();
    bounds.Left = std::min(bounds.Left, rect.Left);
    bounds.Top = std::min(bounds.Top, rect.Top);
    bounds.Right = std::max(bounds.Right, rect.Right);
    bounds.Bottom = std::max(bounds.Bottom, rect.Bottom);
  }
  return bounds;
}

void EditorSelection::Follow(TGraphicalObject& object) {
  for (const auto& resizer : items_) {
    if (&resizer->Object() == &object) {
      // Bounds() reads the resizers' rectangles, so they must be brought up to date after an
      // object changes.
      resizer->SetRect(object.GetRect());
    }
  }
}

}  // namespace dbm::editor
