/*
 * Holds a document's layers and subject areas and moves them to and from the chunked model stream
 * and XML. Each member reads and writes its own record; its collection wraps the records in a list
 * chunk, builds members while loading and then makes sure a non-empty list has a default. Removing
 * a member runs through BeforeRemove and AfterRemove, which clear the pointers that objects and
 * the document hold to it and keep the host informed. Edits to names and visibility are recorded
 * through ChangeScope, while loading writes the fields directly.
 */
#include "dbmodel/model/layers.h"

#include <stdexcept>

#include "dbmodel/file/model_stream.h"
#include "dbmodel/model/document.h"
#include "dbmodel/xml/xml_reader.h"
#include "dbmodel/xml/xml_writer.h"

namespace dbm {
namespace {

namespace layer_tag {
// Writer and reader share these numbers, so changing one makes chunks in existing files fall
// through to the default branch and be skipped.
inline constexpr std::int16_t kList = 600;
inline constexpr std::int16_t kMember = 601;
inline constexpr std::int16_t kHandle = 606;
// The two snapshot tags are written only to snapshots, and LoadFromStream ignores them.
inline constexpr std::int16_t kSnapshotState = 608;
inline constexpr std::int16_t kSnapshotIndex = 607;
inline constexpr std::int16_t kName = 602;
inline constexpr std::int16_t kVisible = 604;
inline constexpr std::int16_t kDefault = 605;
inline constexpr std::int16_t kLegacyId = 603;
}  // namespace layer_tag

namespace area_tag {
inline constexpr std::int16_t kList = 650;
inline constexpr std::int16_t kMember = 651;
inline constexpr std::int16_t kHandle = 655;
inline constexpr std::int16_t kSnapshotState = 657;
inline constexpr std::int16_t kSnapshotIndex = 656;
inline constexpr std::int16_t kName = 652;
inline constexpr std::int16_t kDefault = 654;
inline constexpr std::int16_t kLegacyId = 653;
}  // namespace area_tag

// Only a null pointer asks for a generated name; an empty string that is passed in is kept as the
// name.
std::string NameOrGenerated(TDocument& document, const std::string* name, const std::string& prefix) {
  return name != nullptr ? *name : document.NewName(prefix).first;
}

}  // namespace

// ---- Layer

TLayer::TLayer(TDocument& document, TMemberListBase* list, bool is_default, const std::string* name)
    : TDocumentMember(document, list),
      name_(NameOrGenerated(document, name, "Layer")),
      is_default_(is_default) {}

void TLayer::SetName(std::string name) {
  const ChangeScope scope(*this, StateCode::kChanged);
  name_ = std::move(name);
  Changed();
}

void TLayer::SetVisible(bool flag) {
  if (visible_ == flag) {
    return;
  }
  const ChangeScope scope(*this, StateCode::kChanged);
  visible_ = flag;
  // Layer visibility matters only on the main area, so the host is not called while another area
  // is current. The call comes after visible_ is set, because the host has to judge the objects by
  // the new value.
  if (DocumentHost* host = Document().Host();
      host != nullptr && Document().CurrentArea() == Document().MainArea()) {
    host->DeselectHidden();
  }
  Changed();
}

void TLayer::SaveToStream(ModelWriter& out) const {
  namespace t = layer_tag;
  // Zero means that no handle was given, and a record must carry a real one to be identified after
  // loading. The check comes before BeginRecord, so a refused layer leaves no half-written record.
  if (Handle() == 0) {
    throw std::runtime_error("Invalid layer handle.");
  }
  const std::size_t mark = out.BeginRecord(t::kMember);
  out.Int32(t::kHandle, Handle());
  WriteSnapshotState(out, t::kSnapshotState, t::kSnapshotIndex);
  out.Text(t::kName, name_);
  out.Flag(t::kVisible, visible_);
  out.Flag(t::kDefault, is_default_);
  out.EndRecord(mark);
}

void TLayer::LoadFromStream(const ModelReader& in, const Chunk& record) {
  namespace t = layer_tag;
  // Chunks may come in varied order and unknown tags are passed over; a field whose chunk is
  // absent keeps the value it had.
  in.ReadRecord(record, [&](const Chunk& c) {
    switch (c.tag) {
      case t::kHandle:
        SetHandle(in.Int32(c));
        break;
      case t::kName:
        name_ = in.Text(c);
        break;
      case t::kVisible:
        visible_ = in.Flag(c);
        break;
      case t::kDefault:
        is_default_ = in.Flag(c);
        break;
      case t::kLegacyId:
        legacy_id_ = in.Int32(c);
        // Number 0 marks the default layer. The flag is only ever raised here: after a default
        // chunk of true, a number of 3 leaves it true.
        is_default_ = is_default_ || legacy_id_ == 0;
        break;
      default:
        break;
    }
  });
  // The collection clears the handle before loading, so zero here means that the record brought
  // none.
  if (Handle() == 0) {
    AssignNewHandle();
  }
}

void TLayer::LoadFromXML(const XmlNode& node) {
  const std::string where = GetTypeName();
  SetHandle(XMLEntryValue(node, "handle", where));
  name_ = XMLEntryText(node, "name", where);
  visible_ = XMLEntryBoolean(node, "visible", where);
  is_default_ = XMLEntryBoolean(node, "default", where);
}

void TLayer::WriteXMLStart(std::string& out, int level, int flags) const {
  out += XMLOpenTag("layer", level, flags, true);
}

// These entry names must match the ones LoadFromXML asks for.
void TLayer::WriteXMLBody(std::string& out, int level, int flags) const {
  out += XMLValueEntry("handle", level, flags, Handle());
  out += XMLTextEntry("name", level, flags, name_);
  out += XMLBooleanEntry("visible", level, flags, visible_);
  out += XMLBooleanEntry("default", level, flags, is_default_);
}

void TLayer::WriteXMLEnd(std::string& out, int level, int flags) const {
  out += XMLCloseTag("layer", level, flags);
}

// ---- Area

TArea::TArea(TDocument& document, TMemberListBase* list, bool is_default, const std::string* name)
    : TDocumentMember(document, list),
      name_(NameOrGenerated(document, name, "SubjectArea")),
      is_default_(is_default) {}

void TArea::SetName(std::string name) {
  const ChangeScope scope(*this, StateCode::kChanged);
  name_ = std::move(name);
  Changed();
}

void TArea::SaveToStream(ModelWriter& out) const {
  namespace t = area_tag;
  // As with layers, a zero handle is refused before anything of the record is written.
  if (Handle() == 0) {
    throw std::runtime_error("Invalid area handle.");
  }
  const std::size_t mark = out.BeginRecord(t::kMember);
  out.Int32(t::kHandle, Handle());
  WriteSnapshotState(out, t::kSnapshotState, t::kSnapshotIndex);
  out.Text(t::kName, name_);
  out.Flag(t::kDefault, is_default_);
  out.EndRecord(mark);
}

void TArea::LoadFromStream(const ModelReader& in, const Chunk& record) {
  namespace t = area_tag;
  in.ReadRecord(record, [&](const Chunk& c) {
    switch (c.tag) {
      case t::kHandle:
        SetHandle(in.Int32(c));
        break;
      case t::kName:
        name_ = in.Text(c);
        break;
      case t::kDefault:
        is_default_ = in.Flag(c);
        break;
      case t::kLegacyId:
        legacy_id_ = in.Int32(c);
        // Number 0 marks the default area, and any other number leaves a flag that was read
        // earlier as it is.
        is_default_ = is_default_ || legacy_id_ == 0;
        break;
      default:
        break;
    }
  });
  if (Handle() == 0) {
    AssignNewHandle();
  }
}

void TArea::LoadFromXML(const XmlNode& node) {
  const std::string where = GetTypeName();
  SetHandle(XMLEntryValue(node, "handle", where));
  name_ = XMLEntryText(node, "name", where);
  is_default_ = XMLEntryBoolean(node, "default", where);
}

void TArea::WriteXMLStart(std::string& out, int level, int flags) const {
  out += XMLOpenTag("area", level, flags, true);
}

void TArea::WriteXMLBody(std::string& out, int level, int flags) const {
  out += XMLValueEntry("handle", level, flags, Handle());
  out += XMLTextEntry("name", level, flags, name_);
  out += XMLBooleanEntry("default", level, flags, is_default_);
}

void TArea::WriteXMLEnd(std::string& out, int level, int flags) const {
  out += XMLCloseTag("area", level, flags);
}

// ---- Collections

template <typename T>
TDefaultedList<T>::TDefaultedList(TDocument& document, std::int16_t list_tag, std::int16_t member_tag,
                                  const char* member_name)
    : TMemberList<T>(&document),
      document_(document),
      list_tag_(list_tag),
      member_tag_(member_tag),
      member_name_(member_name) {}

// If several members carry the flag, the first in list order wins; null means that none does, as
// in an empty list.
template <typename T>
T* TDefaultedList<T>::DefaultMember() const {
  for (T* member : this->Items()) {
    if (member->IsDefault()) {
      return member;
    }
  }
  return nullptr;
}

template <typename T>
T* TDefaultedList<T>::FindByLegacyId(std::int32_t id) const {
  for (T* member : this->Items()) {
    // Members that were not read from a numbered record hold 0, so a search for 0 can match them
    // too. The first match in list order is returned.
    if (member->LegacyId() == id) {
      return member;
    }
  }
  return nullptr;
}

template <typename T>
void TDefaultedList<T>::EnsureDefault() {
  // A default that was read is kept. An empty list stays without one, so callers of DefaultMember
  // must allow for null.
  if (DefaultMember() == nullptr && this->First() != nullptr) {
    this->First()->SetDefault(true);
  }
}

template <typename T>
void TDefaultedList<T>::SaveToStream(ModelWriter& out) const {
  const std::size_t mark = out.BeginRecord(list_tag_);
  for (const T* member : this->Items()) {
    member->SaveToStream(out);
  }
  out.EndRecord(mark);
}

template <typename T>
void TDefaultedList<T>::LoadFromStream(const ModelReader& in, const Chunk& record) {
  in.ReadRecord(record, [&](const Chunk& c) {
    if (c.tag == member_tag_) {
      auto member = std::make_unique<T>(document_, this, false);
      // The constructor has just taken a fresh handle. Clearing it lets the member's
      // LoadFromStream tell a record that has a handle from one that lacks it; otherwise the fresh
      // number would hide the difference.
      member->ClearHandle();
      member->LoadFromStream(in, c);
      this->AddLast(std::move(member));
    }
  });
  // Runs after the whole list is read, because a later member may carry the default flag. Choosing
  // earlier could leave two defaults.
  EnsureDefault();
}

template <typename T>
void TDefaultedList<T>::LoadFromXML(const XmlNode& node) {
  for (const auto& child : node.children) {
    // Each child's element name is checked against the collection's member name before a member is
    // built from it.
    XMLCheckEntryName(*child, member_name_, this->GetTypeName());
    auto member = std::make_unique<T>(document_, this, false);
    member->LoadFromXML(*child);
    this->AddLast(std::move(member));
  }
  EnsureDefault();
}

// The template's methods are defined in this source file, so other files can link only against the
// instantiations named here. A collection of another member type needs its own line.
template class TDefaultedList<TLayer>;
template class TDefaultedList<TArea>;

TLayersCollection::TLayersCollection(TDocument& document)
    : TDefaultedList(document, layer_tag::kList, layer_tag::kMember, "layer") {}

TAreasCollection::TAreasCollection(TDocument& document)
    : TDefaultedList(document, area_tag::kList, area_tag::kMember, "area") {}

void TLayersCollection::BeforeRemove(TLayer& layer, bool freeing) {
  // The host hears first, while the objects still list the layer and can be looked up by it.
  if (DocumentHost* host = document_.Host()) {
    host->BeforeDeleteLayer(layer);
  }
  // Objects hold plain pointers to their layers, so these must go before the layer is freed. A
  // layer that is only taken out of the list stays alive, and the objects keep their pointers.
  if (freeing) {
    for (TGraphicalObject* object : document_.Objects().Items()) {
      object->ForgetLayer(&layer);
    }
  }
}

void TLayersCollection::AfterRemove(const TLayer* layer) {
  if (DocumentHost* host = document_.Host()) {
    host->AfterDeleteLayer(layer);
  }
}

void TAreasCollection::BeforeRemove(TArea& area, bool freeing) {
  if (DocumentHost* host = document_.Host()) {
    host->BeforeDeleteArea(area);
  }
  if (freeing) {
    for (TGraphicalObject* object : document_.Objects().Items()) {
      object->ForgetArea(&area);
    }
    // The document's current area is a plain pointer too. It is set to null here, and AfterRemove
    // picks the replacement.
    if (document_.CurrentArea() == &area) {
      document_.SetCurrentArea(nullptr);
    }
  }
}

void TAreasCollection::AfterRemove(const TArea* area) {
  // The replacement is chosen after the removal rather than before it, so that the default lookup
  // does not return the area being removed. If no remaining area is flagged as default, null is
  // passed on. The host is told last, when the current area is settled.
  if (document_.CurrentArea() == nullptr) {
    document_.SetCurrentArea(DefaultArea());
  }
  if (DocumentHost* host = document_.Host()) {
    host->AfterDeleteArea(area);
  }
}

}  // namespace dbm
