/*
 * Keeps a design model's page size, counters, settings, layers, areas and objects together, and
 * moves them to and from the binary record and the XML form. Both loaders clear the undo ring,
 * empty the object, layer and area lists, read the new content, add a missing main area or default
 * layer, raise the handle counter, and only then clear the modified flag and reset the states.
 * Undo recording runs between BeginState, which captures two flags, and EndState, which writes
 * them with the after-images. The host pointer may be null, so it is tested before each call. The
 * lookup lists are rebuilt on request from the objects.
 */
#include "dbmodel/model/document.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/text/collation.h"
#include "dbmodel/file/model_stream.h"
#include "dbmodel/model/case_objects.h"
#include "dbmodel/model/link.h"
#include "dbmodel/model/shapes.h"
#include "dbmodel/xml/xml_reader.h"
#include "dbmodel/xml/xml_writer.h"

namespace dbm {
namespace {

namespace doc_tag {
// These numbers are the file format: SaveToStream writes them and LoadFromStream switches on them,
// so changing one cuts the reader off from files written before.
inline constexpr std::int16_t kRecord = 10;
inline constexpr std::int16_t kSize = 11;
// Written with the constant 1 and has no case in LoadFromStream, which skips it.
inline constexpr std::int16_t kFormatMark = 38;
inline constexpr std::int16_t kNextNameNumber = 13;
inline constexpr std::int16_t kFirstFreeHandle = 21;
inline constexpr std::int16_t kOpaque14 = 14;
inline constexpr std::int16_t kOpaque16 = 16;
inline constexpr std::int16_t kShortView = 17;
inline constexpr std::int16_t kTableDrawMode = 18;
inline constexpr std::int16_t kMaximalDescriptionLength = 19;
inline constexpr std::int16_t kShowLinkNames = 29;
inline constexpr std::int16_t kCaptionFlags = 25;
inline constexpr std::int16_t kFieldDisplayFlags = 27;
inline constexpr std::int16_t kOpaque26 = 26;
inline constexpr std::int16_t kShowOverflowMark = 28;
inline constexpr std::int16_t kFontCharset = 33;
inline constexpr std::int16_t kOpaque34 = 34;
inline constexpr std::int16_t kAutoTraceLinks = 20;
inline constexpr std::int16_t kScriptHeader = 31;
inline constexpr std::int16_t kScriptFooter = 32;
inline constexpr std::int16_t kStatementHook = 35;
inline constexpr std::int16_t kAutoIncrementHook = 36;
inline constexpr std::int16_t kCustomColors = 37;
inline constexpr std::int16_t kLayers = 600;
inline constexpr std::int16_t kAreas = 650;
inline constexpr std::int16_t kObjects = 12;
// The three state tags go only into undo streams, through RecordStateEnd; the model file record
// does not use them.
inline constexpr std::int16_t kStateEnd = 900;
inline constexpr std::int16_t kStateEndModified = 901;
inline constexpr std::int16_t kStateEndShowLinkNames = 902;
}  // namespace doc_tag

// The sort is stable, so members whose names compare equal stay in the order in which the caller
// collected them.
template <typename T>
void SortByName(NamedList<T>& list) {
  std::stable_sort(list.begin(), list.end(), [](const auto& left, const auto& right) {
    return base::AnsiCompareText(left.first, right.first) < 0;
  });
}

}  // namespace

// Creating the default layer and main area must not count as an edit, so the modified flag and the
// states are reset last. ResetStates calls a non-null host, which therefore receives this document
// before the constructor has returned.
TDocument::TDocument(DocumentHost* host)
    : TOwnedObject(nullptr), host_(host), layers_(*this), areas_(*this), objects_(*this) {
  undo_.Clear();
  CreateDefaultLayer();
  CreateMainArea();
  ClearChanged();
  ResetStates();
}

// The host is dropped first so that nothing done during teardown calls it. The objects are cleared
// by hand because undo_ and other members declared after objects_ would otherwise be destroyed
// before them.
TDocument::~TDocument() {
  host_ = nullptr;
  undo_.Clear();
  objects_.Clear();
}

void TDocument::CreateDefaultLayer() {
  const std::string name = "Default Layer";
  TLayer& layer = layers_.AddLast(std::make_unique<TLayer>(*this, &layers_, true, &name));
  layer.SetVisible(true);
}

// The new area also becomes the current one. current_area_ does not own it and has to be set again
// whenever areas_ is cleared.
void TDocument::CreateMainArea() {
  const std::string name = "Main Subject Area";
  TArea& area = areas_.AddLast(std::make_unique<TArea>(*this, &areas_, true, &name));
  current_area_ = &area;
}

// Unlike the setters of the settings, this marks the document changed even when the size stays the
// same. The loaders use it too and remove that mark with ClearChanged at their end.
void TDocument::SetSize(std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) {
    return;
  }
  width_ = width;
  height_ = height;
  Changed();
  if (host_ != nullptr) {
    host_->DocumentSizeChanged();
  }
}

void TDocument::MarkSettingChanged() {
  Changed();
}

// Like the next two setters, compares first, so that storing the value already held does not mark
// the document changed.
void TDocument::SetShortView(bool value) {
  if (settings_.ShortView != value) {
    settings_.ShortView = value;
    MarkSettingChanged();
  }
}

void TDocument::SetTableDrawMode(std::int32_t value) {
  if (settings_.TableDrawMode != value) {
    settings_.TableDrawMode = value;
    MarkSettingChanged();
  }
}

void TDocument::SetMaximalDescriptionLength(std::int32_t value) {
  if (settings_.MaximalDescriptionLength != value) {
    settings_.MaximalDescriptionLength = value;
    MarkSettingChanged();
  }
}

std::pair<std::string, std::int32_t> TDocument::NewName(const std::string& prefix) {
  // Restarting here keeps the increment below from overflowing. Normally a counter of 7 and the
  // prefix "Table" give "Table7" with serial 7 and leave 8 for the next call.
  if (next_name_number_ == INT32_MAX) {
    next_name_number_ = 1;  // a damaged counter; names need not be unique
  }
  const std::int32_t number = next_name_number_++;
  return {prefix + std::to_string(number), number};
}

std::int32_t TDocument::TakeHandle() {
  // A counter of zero, below zero or at the top of the range restarts at 1, so the result is never
  // 0 and the increment cannot overflow. A counter of 101 returns 101 and becomes 102.
  if (first_free_handle_ <= 0 || first_free_handle_ == INT32_MAX) {
    first_free_handle_ = 1;
  }
  return first_free_handle_++;
}

// Runs at the end of both loaders, because the stored counter is read independently of the handles
// the members bring along.
void TDocument::KeepHandleCounterAboveMembers() {
  std::int32_t highest = 0;
  const auto look = [&](const auto& list) {
    for (const auto* member : list.Items()) {
      highest = std::max(highest, member->Handle());
    }
  };
  look(layers_);
  look(areas_);
  look(objects_);
  // With a highest handle of 140 and a counter of 120 the counter becomes 141; a counter of 150
  // stays. With no members, a counter of 0 or less becomes 1. A highest handle of INT32_MAX
  // changes nothing, since adding one would overflow.
  if (highest < INT32_MAX && first_free_handle_ <= highest) {
    first_free_handle_ = highest + 1;
  }
}

void TDocument::RenumberHandles() {
  // The same start as the counter of a new document.
  first_free_handle_ = 101;
  for (TLayer* layer : layers_.Items()) {
    layer->AssignNewHandle();
  }
  for (TArea* area : areas_.Items()) {
    area->AssignNewHandle();
  }
  for (TGraphicalObject* object : objects_.Items()) {
    object->AssignNewHandle();
  }
}

TDocument::Bounds TDocument::ObjectsBounds(bool exclude_links) {
  // The box starts inside out, left at the page width and right at 0, so that the first visible
  // object pulls the edges into place. If none does, left stays above right and the test after the
  // loop returns the empty bounds.
  double left = width_;
  double top = height_;
  double right = 0;
  double bottom = 0;
  for (TGraphicalObject* object : objects_.Items()) {
    if (!object->IsVisible() || (exclude_links && dynamic_cast<TLink*>(object) != nullptr)) {
      continue;
    }
    const TModelRect rect = object->GetRect();
    left = std::min(left, rect.Left);
    top = std::min(top, rect.Top);
    right = std::max(right, rect.Right);
    bottom = std::max(bottom, rect.Bottom);
  }
  if (left > right) {
    return {};
  }
  // Width and height are rounded to the nearest whole unit, so 99.4 gives 99 and 99.5 gives 100;
  // the origin keeps its fraction.
  return {{left, top},
          static_cast<std::int32_t>(std::trunc(right - left + 0.5)),
          static_cast<std::int32_t>(std::trunc(bottom - top + 0.5))};
}

void TDocument::UpdateResizers(TGraphicalObject& object) {
  if (host_ != nullptr) {
    host_->UpdateResizers(object);
  }
}

// Names are copied but the table pointers are borrowed from objects_, so they hold only as long as
// the tables do. The returned reference is to a member that the next call clears, which ends any
// loop still running over it.
const NamedList<TCaseTable>& TDocument::GetTableList() {
  table_list_.clear();
  for (TGraphicalObject* object : objects_.Items()) {
    if (auto* table = dynamic_cast<TCaseTable*>(object)) {
      table_list_.emplace_back(table->Name(), table);
    }
  }
  SortByName(table_list_);
  return table_list_;
}

const NamedList<TCaseView>& TDocument::GetViewList() {
  view_list_.clear();
  for (TGraphicalObject* object : objects_.Items()) {
    if (auto* view = dynamic_cast<TCaseView*>(object)) {
      view_list_.emplace_back(view->Name(), view);
    }
  }
  SortByName(view_list_);
  return view_list_;
}

// Also rebuilds the table and view lists, so it must not be called from inside a loop over either
// of them. Tables are collected before views, and the stable sort keeps that order among triggers
// of the same name.
const NamedList<TCTrigger>& TDocument::GetTriggerList() {
  trigger_list_.clear();
  for (const auto& [name, table] : GetTableList()) {
    for (const auto& trigger : table->Triggers.Items()) {
      trigger_list_.emplace_back(trigger->Name, trigger.get());
    }
  }
  for (const auto& [name, view] : GetViewList()) {
    for (const auto& trigger : view->Triggers.Items()) {
      trigger_list_.emplace_back(trigger->Name, trigger.get());
    }
  }
  SortByName(trigger_list_);
  return trigger_list_;
}

// ---- Undo states

std::pair<bool, TStateStream*> TDocument::BeginState() {
  // The bool tells the caller whether this call opened the state. With recording off there is no
  // stream at all; inside an open state the caller gets the stream already in use and false, so
  // nested changes join one undo step.
  if (!undo_.Enabled()) {
    return {false, nullptr};
  }
  if (undo_.HasOpenState()) {
    return {false, undo_.OpenStream()};
  }
  // Taken before the change is made, because by the time EndState writes them the document may
  // already be marked modified.
  captured_modified_ = Modified();
  captured_show_link_names_ = settings_.ShowLinkNames;
  return {true, &undo_.Open()};
}

// Writes the captured values, not the present ones, so both end records of a state carry the flags
// as they were when it opened.
void TDocument::RecordStateEnd(TStateStream& stream) {
  ModelWriter& out = stream.Writer();
  const std::size_t mark = out.BeginRecord(doc_tag::kStateEnd);
  out.Flag(doc_tag::kStateEndModified, captured_modified_);
  out.Flag(doc_tag::kStateEndShowLinkNames, captured_show_link_names_);
  out.EndRecord(mark);
}

void TDocument::EndState() {
  // Without an open state there is nothing to finish, so an extra call does nothing and does not
  // reach the host.
  if (!undo_.Enabled() || !undo_.HasOpenState()) {
    return;
  }
  TStateStream& stream = *undo_.OpenStream();
  stream.Unlock();
  // Ends the part recorded while the change was going on. The after-images follow it, and the
  // second end record below closes them.
  RecordStateEnd(stream);
  const auto after_images = [&](auto& list) {
    for (auto* member : list.Items()) {
      // Only members whose state is kChanged get an after-image; those with another state, such as
      // untouched ones, are passed over.
      if (member->GetPrevState() == StateCode::kChanged) {
        member->ResetState();
        member->SetState(StateCode::kChanged);
        try {
          member->SaveState(&stream);
        } catch (const std::exception&) {
          // A member that cannot be written (a layer without handle) has no after-image.
        }
      }
    }
  };
  after_images(layers_);
  after_images(areas_);
  after_images(objects_);
  RecordStateEnd(stream);
  undo_.Close();
  // Has to follow after_images, which chooses members by the state they still hold.
  layers_.ResetMemberStates();
  areas_.ResetMemberStates();
  objects_.ResetMemberStates();
  if (host_ != nullptr) {
    host_->DocStatesChanged(*this);
  }
}

// Tells the host, unlike ClearStates, so it is the step that ends a save or a load.
void TDocument::ResetStates() {
  undo_.Reset();
  if (host_ != nullptr) {
    host_->DocStatesChanged(*this);
  }
}

// Does not tell the host, because the saving and loading methods that start with it report once
// through ResetStates when they finish.
void TDocument::ClearStates() {
  undo_.Clear();
}

// ---- Model file record

void TDocument::SaveToStream(ModelWriter& out) {
  namespace t = doc_tag;
  // Layers and areas are written ahead of the objects because LoadFromStream handles chunks in
  // file order and wants an area to exist before it reads objects.
  ClearStates();
  const std::size_t mark = out.BeginRecord(t::kRecord);
  out.Int32Pair(t::kSize, width_, height_);
  out.Int32(t::kFormatMark, 1);
  out.Int32(t::kNextNameNumber, next_name_number_);
  out.Int32(t::kFirstFreeHandle, first_free_handle_);
  out.Int32(t::kOpaque14, settings_.Opaque14);
  out.Double(t::kOpaque16, settings_.Opaque16);
  out.Flag(t::kShortView, settings_.ShortView);
  out.Int32(t::kTableDrawMode, settings_.TableDrawMode);
  out.Int32(t::kMaximalDescriptionLength, settings_.MaximalDescriptionLength);
  out.Flag(t::kShowLinkNames, settings_.ShowLinkNames);
  // Keeps the name and description bits only, so 7 is written as 3. The reader applies the same
  // mask.
  out.Int32(t::kCaptionFlags, settings_.CaptionFlags & 3);
  // 127 covers the seven row bits from 1 to 64; a value of 200 is written as 72, which is 64 plus
  // 8.
  out.Int32(t::kFieldDisplayFlags, settings_.FieldDisplayFlags & 127);
  out.Int32Pair(t::kOpaque26, settings_.Opaque26First, settings_.Opaque26Second);
  out.Flag(t::kShowOverflowMark, settings_.ShowOverflowMark);
  out.Int32(t::kFontCharset, settings_.FontCharset);
  out.Int32(t::kOpaque34, settings_.Opaque34);
  out.Flag(t::kAutoTraceLinks, settings_.AutoTraceLinks);
  out.Text(t::kScriptHeader, ScriptHeader);
  out.Text(t::kScriptFooter, ScriptFooter);
  out.Text(t::kStatementHook, StatementHookBlock);
  out.Text(t::kAutoIncrementHook, AutoIncrementHookBlock);
  out.Text(t::kCustomColors, CustomColors);
  try {
    layers_.SaveToStream(out);
    areas_.SaveToStream(out);
  } catch (...) {
    // The states are reset before the error goes on to the caller. ClearChanged is not reached, so
    // a failed write does not mark the document as saved.
    ResetStates();
    throw;
  }
  objects_.SaveToStream(out);
  Domains.SaveToStream(out);
  Exceptions.SaveToStream(out);
  Generators.SaveToStream(out);
  Procedures.SaveToStream(out);
  out.EndRecord(mark);
  ResetStates();
  ClearChanged();
}

void TDocument::ReadObjects(const ModelReader& in, const Chunk& record) {
  // The objects may arrive before any area has been read, or in a record that has none, so one is
  // created for them first.
  if (areas_.IsEmpty()) {
    CreateMainArea();
  }
  objects_.LoadFromStream(in, record);
  // Needs the complete list, so it comes after the last object is read.
  objects_.RestoreOrder();
}

void TDocument::LoadFromStream(const ModelReader& in, const Chunk& record) {
  namespace t = doc_tag;
  ClearStates();
  objects_.Clear();
  layers_.Clear();
  areas_.Clear();
  // The old pointer led into areas_, which has just been emptied. Null also lets the checks after
  // reading see whether an area was chosen.
  current_area_ = nullptr;
  renumber_needed_ = false;
  // Chunks are handled in whatever order they come and unknown tags are skipped. A setting or
  // script text without a chunk keeps the value it had before the load.
  in.ReadRecord(record, [&](const Chunk& c) {
    switch (c.tag) {
      case t::kSize:
        // One chunk holds two 32-bit numbers, the height starting 4 bytes after the width. SetSize
        // ignores a pair that is not above zero, which leaves the earlier page size.
        SetSize(in.Int32(c, 0), in.Int32(c, 4));
        break;
      case t::kNextNameNumber:
        next_name_number_ = in.Int32(c);
        break;
      case t::kFirstFreeHandle:
        first_free_handle_ = in.Int32(c);
        break;
      case t::kOpaque14:
        settings_.Opaque14 = in.Int32(c);
        break;
      case t::kOpaque16:
        settings_.Opaque16 = in.Double(c);
        break;
      case t::kShortView:
        settings_.ShortView = in.Flag(c);
        break;
      case t::kTableDrawMode:
        settings_.TableDrawMode = in.Int32(c);
        break;
      case t::kMaximalDescriptionLength:
        settings_.MaximalDescriptionLength = in.Int32(c);
        break;
      case t::kShowLinkNames:
        settings_.ShowLinkNames = in.Flag(c);
        break;
      case t::kCaptionFlags:
        settings_.CaptionFlags = in.Int32(c) & 3;
        break;
      case t::kFieldDisplayFlags:
        settings_.FieldDisplayFlags = in.Int32(c) & 127;
        break;
      case t::kOpaque26:
        settings_.Opaque26First = in.Int32(c, 0);
        settings_.Opaque26Second = in.Int32(c, 4);
        break;
      case t::kShowOverflowMark:
        settings_.ShowOverflowMark = in.Flag(c);
        break;
      case t::kFontCharset:
        settings_.FontCharset = in.Int32(c);
        break;
      case t::kOpaque34:
        // The field is one byte wide, so only the low byte is kept: 300 becomes 44.
        settings_.Opaque34 = static_cast<std::uint8_t>(in.Int32(c) & 0xFF);
        break;
      case t::kAutoTraceLinks:
        settings_.AutoTraceLinks = in.Flag(c);
        break;
      case t::kScriptHeader:
        ScriptHeader = in.Text(c);
        break;
      case t::kScriptFooter:
        ScriptFooter = in.Text(c);
        break;
      case t::kStatementHook:
        StatementHookBlock = in.Text(c);
        break;
      case t::kAutoIncrementHook:
        AutoIncrementHookBlock = in.Text(c);
        break;
      case t::kCustomColors:
        CustomColors = in.Text(c);
        break;
      case t::kLayers:
        layers_.LoadFromStream(in, c);
        break;
      case t::kAreas:
        areas_.LoadFromStream(in, c);
        current_area_ = areas_.DefaultArea();
        break;
      case t::kObjects:
        ReadObjects(in, c);
        break;
      case TCDomains::kListTag:
        Domains.LoadFromStream(in, c);
        break;
      case TCExceptions::kListTag:
        Exceptions.LoadFromStream(in, c);
        break;
      case TCGenerators::kListTag:
        Generators.LoadFromStream(in, c);
        break;
      case TCProcedures::kListTag:
        Procedures.LoadFromStream(in, c);
        break;
      default:
        break;
    }
  });
  // For a record without layers. The objects have been read by now, so the tables and shapes among
  // them can be put on the new default layer.
  if (layers_.IsEmpty()) {
    CreateDefaultLayer();
    TLayer* layer = layers_.DefaultLayer();
    for (TGraphicalObject* object : objects_.Items()) {
      if (dynamic_cast<TCaseTable*>(object) != nullptr || dynamic_cast<TShape*>(object) != nullptr) {
        object->AddToLayer(layer);
      }
    }
  }
  if (areas_.IsEmpty()) {
    CreateMainArea();
  }
  if (current_area_ == nullptr) {
    current_area_ = areas_.DefaultArea();
  }
  // The flag is raised while members are read, but the renumbering waits until all of them are
  // present, so that one pass gives every layer, area and object its new handle.
  if (renumber_needed_) {
    RenumberHandles();
    renumber_needed_ = false;
  }
  KeepHandleCounterAboveMembers();
  ClearChanged();
  ResetStates();
}

// ---- XML form

void TDocument::LoadFromXML(const XmlNode& node) {
  // Reads the size, custom colours, handle counter, layers, areas and objects; the display
  // settings, script texts and name counter are not read here and stay as they were.
  const std::string where = GetTypeName();
  ClearStates();
  objects_.Clear();
  layers_.Clear();
  areas_.Clear();
  current_area_ = nullptr;
  try {
    const XmlNode& size = XMLEntry(node, "size", where);
    SetSize(XMLAttributeInteger(size, "width", where), XMLAttributeInteger(size, "height", where));
    CustomColors = XMLEntryText(node, "custom_colors", where);
    first_free_handle_ = XMLEntryValue(node, "first_free_handle", where);
    layers_.LoadFromXML(XMLEntry(node, "layers", where));
    areas_.LoadFromXML(XMLEntry(node, "areas", where));
    // Comes before the objects are read, for the same reason as in ReadObjects.
    if (areas_.IsEmpty()) {
      CreateMainArea();
    }
    current_area_ = areas_.DefaultArea();
    objects_.LoadFromXML(XMLEntry(node, "objects", where));
  } catch (...) {
    // A failed load still leaves a main area and a current area, so the partly filled document
    // keeps a valid CurrentArea while the error goes on to the caller.
    if (areas_.IsEmpty()) {
      CreateMainArea();
    }
    current_area_ = current_area_ != nullptr ? current_area_ : areas_.DefaultArea();
    ResetStates();
    throw;
  }
  if (layers_.IsEmpty()) {
    CreateDefaultLayer();
  }
  KeepHandleCounterAboveMembers();
  ClearChanged();
  ResetStates();
}

// Leaves the undo ring and the modified flag alone, unlike SaveToStream, so exporting does not
// count as saving.
std::string TDocument::ExportToXML(int flags) {
  std::string out = XMLOpenTag("model", 0, flags, true);
  XmlAttributes size;
  XMLAddInt(size, "width", width_);
  XMLAddInt(size, "height", height_);
  out += XMLEmptyElement("size", 1, flags, size);
  out += XMLTextEntry("custom_colors", 1, flags, CustomColors);
  out += XMLValueEntry("first_free_handle", 1, flags, first_free_handle_);
  // LoadFromXML looks the three lists up as "layers", "areas" and "objects", so the GetXMLName
  // results have to match those words for an export to be read back. Members are written at level
  // 2, inside the list at level 1 and the model at level 0.
  out += XMLOpenTag(layers_.GetXMLName(), 1, flags, true);
  for (const TLayer* layer : layers_.Items()) {
    layer->ExportToXML(out, 2, flags);
  }
  out += XMLCloseTag(layers_.GetXMLName(), 1, flags);
  out += XMLOpenTag(areas_.GetXMLName(), 1, flags, true);
  for (const TArea* area : areas_.Items()) {
    area->ExportToXML(out, 2, flags);
  }
  out += XMLCloseTag(areas_.GetXMLName(), 1, flags);
  out += XMLOpenTag(objects_.GetXMLName(), 1, flags, true);
  for (const TGraphicalObject* object : objects_.Items()) {
    object->ExportToXML(out, 2, flags);
  }
  out += XMLCloseTag(objects_.GetXMLName(), 1, flags);
  out += XMLCloseTag("model", 0, flags);
  return out;
}

}  // namespace dbm
