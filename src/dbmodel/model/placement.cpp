/*
 * Collects the placement parts of a record and applies them together, because areas, rectangles
 * and layers arrive in separate chunks. Areas and rectangles are matched by position, so both
 * lists keep file order until Apply.
 */
#include "dbmodel/model/placement.h"

#include "dbmodel/file/model_stream.h"
#include "dbmodel/model/document.h"

namespace dbm {

void PlacementChunks::AreaByHandle(std::int32_t handle) {
  // A failed lookup is stored as null to hold its position; dropping it would shift later
  // rectangles onto the wrong areas.
  areas_.push_back(document_.Areas().FindByHandle(handle));
}

void PlacementChunks::AreaByLegacyId(std::int32_t id) {
  areas_.push_back(document_.Areas().FindByLegacyId(id));
}

void PlacementChunks::Rects(const ModelReader& in, const Chunk& chunk) {
  // A later chunk replaces the rectangles of an earlier one.
  rects_.clear();
  for (std::size_t i = 0; i < in.Count(chunk, 32); ++i) {
    rects_.push_back(in.Rect(chunk, i));
  }
}

void PlacementChunks::SingleRect(const ModelReader& in, const Chunk& chunk) {
  single_ = in.Rect(chunk);
}

void PlacementChunks::LayerByHandle(std::int32_t handle) {
  if (TLayer* layer = document_.Layers().FindByHandle(handle)) {
    layers_.push_back(layer);
  }
}

void PlacementChunks::LayerByLegacyId(std::int32_t id) {
  if (TLayer* layer = document_.Layers().FindByLegacyId(id)) {
    layers_.push_back(layer);
  }
}

void PlacementChunks::Apply(TGraphicalObject& object) const {
  std::vector<TArea*> areas;
  std::vector<TModelRect> rects;
  // Areas A, null, B with rectangles r0, r1, r2 give A with r0 and B with r2.
  for (std::size_t i = 0; i < areas_.size(); ++i) {
    if (areas_[i] == nullptr) {
      continue;
    }
    areas.push_back(areas_[i]);
    if (i < rects_.size()) {
      rects.push_back(rects_[i]);
    } else {
      rects.push_back(i == 0 && single_ ? *single_ : TModelRect{});
    }
  }
  // With no usable area, the single rectangle wins over the first of the list; failing both, a
  // zero one is used.
  if (areas.empty() && document_.MainArea() != nullptr) {
    areas.push_back(document_.MainArea());
    rects.push_back(single_ ? *single_ : (rects_.empty() ? TModelRect{} : rects_.front()));
  }
  object.ReplacePlacement(std::move(areas), std::move(rects));
  for (TLayer* layer : layers_) {
    object.AddToLayer(layer);
  }
}

}  // namespace dbm
