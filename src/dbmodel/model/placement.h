#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "dbmodel/core/geometry.h"

namespace dbm {

class ModelReader;
class TArea;
class TDocument;
class TGraphicalObject;
class TLayer;
struct Chunk;

// The area, rectangle and layer chunks of a drawable object's record, gathered while the record is
// read and put on the object at its end. A reference to an area or layer the document does not
// have is skipped together with its rectangle.
class PlacementChunks {
 public:
  explicit PlacementChunks(TDocument& document) : document_(document) {}

  void AreaByHandle(std::int32_t handle);
  void AreaByLegacyId(std::int32_t id);
  void Rects(const ModelReader& in, const Chunk& chunk);
  // Old files: one rectangle for the first area.
  void SingleRect(const ModelReader& in, const Chunk& chunk);
  void LayerByHandle(std::int32_t handle);
  void LayerByLegacyId(std::int32_t id);

  // The areas read (null where a reference named no area), in file order.
  const std::vector<TArea*>& AreaRefs() const { return areas_; }
  bool AnyAreaRead() const { return !areas_.empty(); }
  // Puts the object on the areas read with their rectangles (on the main area when the record
  // named none) and adds the layers read.
  void Apply(TGraphicalObject& object) const;

 private:
  TDocument& document_;
  std::vector<TArea*> areas_;
  std::vector<TModelRect> rects_;
  std::optional<TModelRect> single_;
  std::vector<TLayer*> layers_;
};

}  // namespace dbm
