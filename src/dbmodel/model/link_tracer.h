#pragma once

#include <vector>

#include "dbmodel/core/geometry.h"

namespace dbm {

class TArea;
class TDocument;
class TLinkableObject;

// An orthogonal route of 2 to 4 points from source to target on one subject area that keeps the
// clearance from the other tables, notes and views and from traced links; when no such route
// exists, the first geometrically possible one. Empty when there is none at all. Each object's
// rectangle is the one at its area index. The document is only read.
std::vector<TModelPoint> TraceLink(TDocument& document, const TLinkableObject& source,
                                   const TLinkableObject& target, int target_area_index,
                                   int source_area_index, const TArea* area, double clearance);

// Candidate coordinates strictly inside (low, high), best first: the middle, the quarters, the
// eighths..., at most one per clearance length rounded down to 2^k - 1.
std::vector<double> SampleCoordinates(double low, double high, double clearance);

}  // namespace dbm
