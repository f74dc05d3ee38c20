#pragma once

#include "dbmodel/core/geometry.h"
#include "dbmodel/model/case_objects.h"
#include "dbmodel/model/shapes.h"

namespace dbm {

class TDocument;

// Objects as the editor makes them: at the rectangle on the main and the current subject area, on
// the default layer, with the fill of their kind, recorded as created. `on_top` puts the object
// first in the drawing order, otherwise it goes last.
TCaseTable& AddTable(TDocument& document, const TModelRect& rect, bool on_top = false);
TCaseView& AddView(TDocument& document, const TModelRect& rect, bool on_top = false);
TCaseNote& AddNote(TDocument& document, const TModelRect& rect, bool on_top = false);
TShape& AddShape(TDocument& document, TShape::Kind kind, const TModelRect& rect, bool on_top = false);

}  // namespace dbm
