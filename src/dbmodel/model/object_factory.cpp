/*
 * Makes a drawable object and puts it into a document as one recorded creation. The public
 * functions pick the type and fill; the shared template inserts the object, sets its areas and
 * layer, and then records it.
 */
#include "dbmodel/model/object_factory.h"

#include <type_traits>

#include "dbmodel/model/document.h"

namespace dbm {
namespace {

template <typename T>
T& Place(TDocument& document, std::unique_ptr<T> object, const TModelRect& rect, bool on_top, TColor fill) {
  T* placed = nullptr;
  {
    // Lives to the end of the inner block, so the steps of the setup are not recorded one by one.
    // RecordCreated has to follow the block, when the object is complete.
    const TDocument::RecordingPause pause(document);
    placed = &static_cast<T&>(on_top ? document.Objects().AddFirst(std::move(object))
                                     : document.Objects().AddLast(std::move(object)));
    // Decided at compile time: for a type not derived from TCaseBox the fill argument goes unused.
    if constexpr (std::is_base_of_v<TCaseBox, T>) {
      placed->SetFill(fill);
    }
    placed->ReplacePlacement({document.MainArea()}, {rect});
    placed->AddToArea(document.CurrentArea());
    placed->AddToLayer(document.Layers().DefaultLayer());
  }
  RecordCreated(*placed);
  return *placed;
}

}  // namespace

TCaseTable& AddTable(TDocument& document, const TModelRect& rect, bool on_top) {
  return Place(document, std::make_unique<TCaseTable>(document, &document.Objects()), rect, on_top, kWhite);
}

TCaseView& AddView(TDocument& document, const TModelRect& rect, bool on_top) {
  return Place(document, std::make_unique<TCaseView>(document, &document.Objects()), rect, on_top, kViewFill);
}

TCaseNote& AddNote(TDocument& document, const TModelRect& rect, bool on_top) {
  return Place(document, std::make_unique<TCaseNote>(document, &document.Objects()), rect, on_top, kNoteFill);
}

TShape& AddShape(TDocument& document, TShape::Kind kind, const TModelRect& rect, bool on_top) {
  return Place(document, std::make_unique<TShape>(document, &document.Objects(), kind), rect, on_top, kWhite);
}

}  // namespace dbm
