#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "dbmodel/core/geometry.h"
#include "dbmodel/editor/selection_handles.h"

namespace dbm::editor {

// The editor's selected objects, one handle object each. Changing it tells nobody: the editor
// repaints and fires its event where its rules say so.
class EditorSelection {
 public:
  const Selection& Items() const { return items_; }
  bool Empty() const { return items_.empty(); }
  std::size_t Size() const { return items_.size(); }
  // The handle object of the only selected object; null unless exactly one is selected.
  TResizer* Single() const { return items_.size() == 1 ? items_.front().get() : nullptr; }
  // The selected objects, in selection order.
  std::vector<TGraphicalObject*> Objects() const;

  bool Contains(const TGraphicalObject& object) const;
  // False when the object is selected already.
  bool Add(TGraphicalObject& object);
  // Takes the object's handle object out; false when it had none.
  bool Remove(const TGraphicalObject& object);
  void Toggle(TGraphicalObject& object);
  // The number of handle objects taken out.
  std::size_t RemoveIf(const std::function<bool(const TResizer&)>& leaves);
  // The object's handle object and those of the links that end at it.
  std::size_t RemoveWithLinks(const TGraphicalObject& object);
  // False when it was empty.
  bool Clear();

  bool Locked() const;
  // The union of the selected objects' bounds; empty, the rectangle is inverted.
  TModelRect Bounds() const;
  // The object's rectangle changed: its handle object takes it.
  void Follow(TGraphicalObject& object);

 private:
  Selection items_;
};

}  // namespace dbm::editor
