/*
 * Turns the records and XML elements of a model's drawing into objects in one ordered list, and
 * writes that list back as records. Loading makes an object, clears its handle, lets it read
 * itself and only then appends it; links take another path, because they enter the list by
 * themselves and leave it again when their ends cannot be found. Saving puts links behind
 * everything else, which breaks up the drawing order, so after a stream is loaded RestoreOrder has
 * to sort the list by the saved order indexes.
 */
#include "dbmodel/model/backdrop.h"

#include <algorithm>

#include "dbmodel/file/model_stream.h"
#include "dbmodel/model/case_objects.h"
#include "dbmodel/model/document.h"
#include "dbmodel/model/link.h"
#include "dbmodel/model/shapes.h"
#include "dbmodel/xml/xml_reader.h"

namespace dbm {
namespace {

constexpr std::int16_t kObjectsTag = 12;
// These three must equal the kRecord values with which tables, notes and views open their records;
// otherwise a saved object would come back under an unknown tag and be skipped.
constexpr std::int16_t kTableTag = 50;
constexpr std::int16_t kNoteTag = 700;
constexpr std::int16_t kViewTag = 850;
constexpr std::int16_t kTableLinkTag = 214;
constexpr std::int16_t kOldTableLinkTag = 200;
constexpr std::int16_t kGeneralLinkTag = 215;

bool IsLink(const TGraphicalObject* object) {
  return dynamic_cast<const TLink*>(object) != nullptr;
}

// Reads a link that puts itself into the list; one whose ends cannot be found is dropped.
void ReadLink(TDocument& document, TLink::Kind kind, const ModelReader& in, const Chunk& chunk) {
  TLink& link = TLink::CreateForLoading(document, kind);
  link.ClearHandle();
  try {
    link.LoadFromStream(in, chunk);
  } catch (...) {
    // The link is already in the list, so the half-read object has to be taken out before the
    // exception goes on.
    document.Objects().Remove(&link);
    throw;
  }
  if (!link.HasEnds()) {
    document.Objects().Remove(&link);
  }
}

}  // namespace

TBackdropCollection::TBackdropCollection(TDocument& document) : TMemberList(&document), document_(document) {}

// The new object knows this list but is not in it: the caller owns it until AddLast. Link tags
// have no case here, since CreateForLoading inserts links itself.
std::unique_ptr<TGraphicalObject> TBackdropCollection::NewMemberForTag(std::int16_t tag) {
  switch (tag) {
    case kTableTag:
      return std::make_unique<TCaseTable>(document_, this);
    case kNoteTag:
      return std::make_unique<TCaseNote>(document_, this);
    case kViewTag:
      return std::make_unique<TCaseView>(document_, this);
    case TShape::kEllipseTag:
      return std::make_unique<TShape>(document_, this, TShape::Kind::kEllipse);
    case TShape::kRectangleTag:
      return std::make_unique<TShape>(document_, this, TShape::Kind::kRectangle);
    default:
      return nullptr;
  }
}

std::unique_ptr<TGraphicalObject> TBackdropCollection::NewMemberForElement(const std::string& name) {
  if (name == "table") {
    return NewMemberForTag(kTableTag);
  }
  if (name == "note") {
    return NewMemberForTag(kNoteTag);
  }
  if (name == "view") {
    return NewMemberForTag(kViewTag);
  }
  if (name == "ellipse") {
    return NewMemberForTag(TShape::kEllipseTag);
  }
  if (name == "rectangle") {
    return NewMemberForTag(TShape::kRectangleTag);
  }
  return nullptr;
}

void TBackdropCollection::BeforeRemove(TGraphicalObject& object, bool /*freeing*/) {
  if (DocumentHost* host = document_.Host()) {
    host->BeforeDeleteObject(object);
  }
}

void TBackdropCollection::Remove(TGraphicalObject* object) {
  if (IndexOf(object) < 0) {
    return;
  }
  const ChangeScope scope(*object, StateCode::kDeleted);
  TMemberList::Remove(object);
  Changed();
}

// Order is kept within each of the two groups but not between them: a list of table, link, note is
// written as table, note, link.
void TBackdropCollection::SaveToStream(ModelWriter& out) const {
  const std::size_t mark = out.BeginRecord(kObjectsTag);
  for (const TGraphicalObject* object : Items()) {
    if (!IsLink(object)) {
      object->SaveToStream(out);
    }
  }
  for (const TGraphicalObject* object : Items()) {
    if (IsLink(object)) {
      object->SaveToStream(out);
    }
  }
  out.EndRecord(mark);
}

void TBackdropCollection::LoadFromStream(const ModelReader& in, const Chunk& record) {
  in.ReadRecord(record, [&](const Chunk& c) {
    if (c.tag == kTableLinkTag || c.tag == kOldTableLinkTag) {
      ReadLink(document_, TLink::Kind::kTable, in, c);
    } else if (c.tag == kGeneralLinkTag) {
      ReadLink(document_, TLink::Kind::kGeneral, in, c);
    } else if (std::unique_ptr<TGraphicalObject> object = NewMemberForTag(c.tag)) {
      // With the handle cleared, a 0 after reading shows that the record gave none, and the object
      // then takes a new one.
      object->ClearHandle();
      object->LoadFromStream(in, c);
      AddLast(std::move(object));
    }
  });
}

void TBackdropCollection::LoadFromXML(const XmlNode& node) {
  const std::string where = GetTypeName();
  // Links are read once every object is there, so that an end listed after its link is found;
  // each goes back to its place in the drawing order.
  std::vector<std::pair<int, const XmlNode*>> links;
  const int start = Count();
  for (int i = 0; i < node.ChildCount(); ++i) {
    const XmlNode& child = *node.Child(i);
    if (child.name == "table_link" || child.name == "general_link") {
      links.emplace_back(i, &child);
      continue;
    }
    std::unique_ptr<TGraphicalObject> object = NewMemberForElement(child.name);
    if (object == nullptr) {
      // Unlike an unknown tag in a stream, an unknown element ends the import; this call must not
      // return, as the object is used right after it.
      XMLImportFail(where, "unknown child entry ('" + child.name + "') found.");
    }
    object->ClearHandle();
    object->LoadFromXML(child);
    AddLast(std::move(object));
  }
  int dropped = 0;
  for (const auto& [position, child] : links) {
    TLink& link = TLink::CreateForLoading(
        document_, child->name == "table_link" ? TLink::Kind::kTable : TLink::Kind::kGeneral);
    link.ClearHandle();
    try {
      link.LoadFromXML(*child);
    } catch (...) {
      Remove(&link);
      throw;
    }
    if (!link.HasEnds()) {
      Remove(&link);
      ++dropped;
      continue;
    }
    if (link.Handle() == 0) {
      link.AssignNewHandle();
    }
    std::unique_ptr<TGraphicalObject> moved = Detach(&link);
    // The position counts every child element, and earlier links already stand in their places, so
    // only dropped ones are subtracted. With 3 objects before and the elements table, link A, link
    // B, note, where A is dropped, B goes to 3 + 2 - 1 = 4, between the table at 3 and the note.
    Insert(start + position - dropped, std::move(moved));
  }
}

void TBackdropCollection::RestoreOrder() {
  const auto tunable = [](TGraphicalObject* object) { return dynamic_cast<TTunableObject*>(object); };
  const std::vector<TGraphicalObject*> items = Items();
  const auto zeros = std::count_if(items.begin(), items.end(), [&](TGraphicalObject* object) {
    return tunable(object) != nullptr && tunable(object)->OrderIndex() == 0;
  });
  // A saved order holds index 0 exactly once. With none or several the indexes cannot be used, and
  // the list stays as loaded.
  if (zeros != 1) {
    return;
  }
  for (int position = 0; position < Count(); ++position) {
    if (tunable(At(position))->OrderIndex() == position) {
      continue;
    }
    // Indexes 2, 0, 1 become 0, 2, 1 at position 0 and 0, 1, 2 at position 1. A position whose
    // index no object holds is passed over.
    for (int other = 0; other < Count(); ++other) {
      if (tunable(At(other))->OrderIndex() == position) {
        Swap(position, other);
        break;
      }
    }
  }
}

}  // namespace dbm
