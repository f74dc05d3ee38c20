/*
 * Implements the boxes of the drawing, namely tables, views and notes, each of which writes and
 * reads itself as a stream record and as XML. What the three have in common is read by one method
 * that is given the tag numbers of the kind at hand; each kind takes its own chunks first and
 * passes the rest on. Areas, rectangles and layers are gathered while a record is read and put on
 * the object at the end, followed by a new handle if the record gave none. Edits go through
 * setters that open a change scope, while loading bypasses those setters.
 */
#include "dbmodel/model/case_objects.h"

#include "dbmodel/file/model_stream.h"
#include "dbmodel/model/box_records.h"
#include "dbmodel/model/document.h"
#include "dbmodel/model/placement.h"
#include "dbmodel/xml/xml_reader.h"
#include "dbmodel/xml/xml_writer.h"

namespace dbm {
namespace {

constexpr std::string_view kCrLf = "\r\n";

// Tags of the table record.
namespace table_tag {
inline constexpr std::int16_t kRecord = 50;
inline constexpr std::int16_t kHandle = 67;
// Written by SaveToStream through WriteSnapshotState. ReadBoxChunk has no case for the two
// snapshot tags, so the loaders here pass over them.
inline constexpr std::int16_t kSnapshotState = 69;
inline constexpr std::int16_t kSnapshotIndex = 68;
inline constexpr std::int16_t kBorderWidth = 59;
inline constexpr std::int16_t kBorderColor = 60;
inline constexpr std::int16_t kName = 51;
inline constexpr std::int16_t kShadow = 52;
inline constexpr std::int16_t kFill = 53;
inline constexpr std::int16_t kFont = 54;
inline constexpr std::int16_t kFontColor = 55;
inline constexpr std::int16_t kArea = 74;
inline constexpr std::int16_t kRects = 65;
inline constexpr std::int16_t kLayer = 75;
inline constexpr std::int16_t kLocked = 72;
inline constexpr std::int16_t kDescription = 62;
inline constexpr std::int16_t kPreScript = 70;
inline constexpr std::int16_t kPostScript = 71;
inline constexpr std::int16_t kGenerate = 63;
inline constexpr std::int16_t kKind = 76;
inline constexpr std::int16_t kExternalFile = 77;
inline constexpr std::int16_t kOrderIndex = 73;
// Old files.
inline constexpr std::int16_t kSingleRect = 58;
// SaveToStream writes no serial number for a table, though it does for views and notes. A table
// read from a record without this chunk keeps the number its constructor took.
inline constexpr std::int16_t kSerial = 61;
inline constexpr std::int16_t kLegacyLayer = 64;
// Left out of kTableBox on purpose: the table's loader handles this chunk itself, because it also
// has to ask for new handles.
inline constexpr std::int16_t kLegacyArea = 66;
}  // namespace table_tag

namespace note_tag {
// The same property has another number in each kind of record, for example 67 for a table's handle
// and 712 for a note's. The numbers are the file format, so changing one makes the matching chunk
// in existing files unreadable.
inline constexpr std::int16_t kRecord = 700;
inline constexpr std::int16_t kHandle = 712;
inline constexpr std::int16_t kSnapshotState = 714;
inline constexpr std::int16_t kSnapshotIndex = 713;
inline constexpr std::int16_t kBorderWidth = 706;
inline constexpr std::int16_t kBorderColor = 707;
inline constexpr std::int16_t kText = 701;
inline constexpr std::int16_t kShadow = 702;
inline constexpr std::int16_t kFill = 703;
inline constexpr std::int16_t kFont = 704;
inline constexpr std::int16_t kFontColor = 705;
inline constexpr std::int16_t kArea = 717;
inline constexpr std::int16_t kRects = 710;
inline constexpr std::int16_t kSerial = 708;
inline constexpr std::int16_t kLayer = 718;
inline constexpr std::int16_t kLocked = 715;
inline constexpr std::int16_t kOrderIndex = 716;
inline constexpr std::int16_t kLegacyLayer = 709;
inline constexpr std::int16_t kLegacyArea = 711;
}  // namespace note_tag

namespace view_tag {
inline constexpr std::int16_t kRecord = 850;
inline constexpr std::int16_t kHandle = 865;
inline constexpr std::int16_t kSnapshotState = 867;
inline constexpr std::int16_t kSnapshotIndex = 866;
inline constexpr std::int16_t kBorderWidth = 857;
inline constexpr std::int16_t kBorderColor = 858;
inline constexpr std::int16_t kName = 851;
inline constexpr std::int16_t kText = 852;
inline constexpr std::int16_t kShadow = 853;
inline constexpr std::int16_t kFill = 854;
inline constexpr std::int16_t kFont = 855;
inline constexpr std::int16_t kFontColor = 856;
inline constexpr std::int16_t kArea = 870;
inline constexpr std::int16_t kRects = 861;
inline constexpr std::int16_t kSerial = 859;
inline constexpr std::int16_t kLayer = 871;
inline constexpr std::int16_t kLocked = 868;
inline constexpr std::int16_t kDescription = 863;
inline constexpr std::int16_t kGenerate = 864;
inline constexpr std::int16_t kOrderIndex = 869;
inline constexpr std::int16_t kLegacyLayer = 860;
inline constexpr std::int16_t kLegacyArea = 862;
}  // namespace view_tag

// The values are matched to the fields of BoxTags by position only, so all three tables must keep
// the same order; two swapped entries would still compile and load one property into another. The
// closing 0 means that the box reader has no old area tag to look for in a table.
constexpr BoxTags kTableBox = {table_tag::kHandle,     table_tag::kBorderWidth, table_tag::kBorderColor,
                               table_tag::kShadow,     table_tag::kFill,        table_tag::kFont,
                               table_tag::kFontColor,  table_tag::kArea,        table_tag::kRects,
                               table_tag::kSerial,     table_tag::kLayer,       table_tag::kLocked,
                               table_tag::kOrderIndex, table_tag::kLegacyLayer, 0};
constexpr BoxTags kNoteBox = {note_tag::kHandle,     note_tag::kBorderWidth, note_tag::kBorderColor,
                              note_tag::kShadow,     note_tag::kFill,        note_tag::kFont,
                              note_tag::kFontColor,  note_tag::kArea,        note_tag::kRects,
                              note_tag::kSerial,     note_tag::kLayer,       note_tag::kLocked,
                              note_tag::kOrderIndex, note_tag::kLegacyLayer, note_tag::kLegacyArea};
constexpr BoxTags kViewBox = {view_tag::kHandle,     view_tag::kBorderWidth, view_tag::kBorderColor,
                              view_tag::kShadow,     view_tag::kFill,        view_tag::kFont,
                              view_tag::kFontColor,  view_tag::kArea,        view_tag::kRects,
                              view_tag::kSerial,     view_tag::kLayer,       view_tag::kLocked,
                              view_tag::kOrderIndex, view_tag::kLegacyLayer, view_tag::kLegacyArea};

// Position 0 has to be written like any other, because RestoreOrder sorts only when exactly one
// object carries index 0. A negative position writes no chunk, and a reader then leaves the order
// index as it was.
void WriteOrderIndex(ModelWriter& out, std::int16_t tag, std::int32_t position) {
  if (position >= 0) {
    out.Int32(tag, position);
  }
}

// Readers take a handle only from the record; one that gives none gets a new one at the end.
void TakeHandleIfNone(TDocumentMember& member) {
  // The value 0 stands for no handle. The test works for a freshly made object only because the
  // collection clears the handle before it calls the loader.
  if (member.Handle() == 0) {
    member.AssignNewHandle();
  }
}

}  // namespace

// Setting the value the box already has does nothing, so it neither records a change nor marks the
// document. Otherwise the scope is opened before the field is written and lasts until after
// Changed(), an order the other setters here follow too.
void TCaseBox::SetShadow(bool shadow) {
  if (shadow_ != shadow) {
    const ChangeScope scope(*this, StateCode::kChanged);
    shadow_ = shadow;
    Changed();
  }
}

void TCaseBox::SetFill(TColor color) {
  if (fill_ != color) {
    const ChangeScope scope(*this, StateCode::kChanged);
    fill_ = color;
    Changed();
  }
}

// Tries the chunk against the tags shared by all boxes and returns false if none fits. It is a
// chain of comparisons and not a switch because the tags arrive in a structure at run time. Area,
// rectangle and layer chunks are only collected in the placement; the caller must apply it once
// the record is finished.
bool TCaseBox::ReadBoxChunk(const BoxTags& t, const ModelReader& in, const Chunk& c,
                            PlacementChunks& placement) {
  if (c.tag == t.handle) {
    SetHandle(in.Int32(c));
  } else if (c.tag == t.border_width) {
    LoadBorderWidth(in.Int32(c));
  } else if (c.tag == t.border_color) {
    LoadBorderColor(in.Int32(c));
  } else if (c.tag == t.shadow) {
    // The Load calls are used here in place of SetShadow and SetFill, which would record a change
    // for each value that differs from the default.
    LoadShadow(in.Flag(c));
  } else if (c.tag == t.fill) {
    LoadFill(in.Int32(c));
  } else if (c.tag == t.font) {
    LoadFont(in.Font(c));
  } else if (c.tag == t.font_color) {
    LoadFontColor(in.Int32(c));
  } else if (c.tag == t.area) {
    placement.AreaByHandle(in.Int32(c));
  } else if (c.tag == t.rects) {
    placement.Rects(in, c);
  } else if (c.tag == t.serial) {
    SetSerialNumber(in.Int32(c));
  } else if (c.tag == t.layer) {
    placement.LayerByHandle(in.Int32(c));
  } else if (c.tag == t.locked) {
    LoadLocked(in.Flag(c));
  } else if (c.tag == t.order_index) {
    // The index is only remembered here. The box keeps its place in the list until the
    // collection's RestoreOrder moves it.
    SetOrderIndex(in.Int32(c));
  } else if (c.tag == t.legacy_layer) {
    placement.LayerByLegacyId(in.Int32(c));
  } else if (c.tag != 0 && c.tag == t.legacy_area) {
    // The test for 0 in this branch keeps a chunk with tag 0 from being taken as an old area in a
    // table, whose entry for that tag is 0.
    placement.AreaByLegacyId(in.Int32(c));
  } else {
    return false;
  }
  return true;
}

// Writes the part of the XML that all three kinds share. The entry names are a contract with
// ReadXmlLook, which asks for each by name; note that the fill is called bk_color there.
void TCaseBox::WriteXmlLook(std::string& out, int level, int flags) const {
  out += XMLValueEntry("handle", level, flags, Handle());
  out += XMLValueEntry("border_width", level, flags, BorderWidth());
  out += XMLValueEntry("border_color", level, flags, BorderColor());
  out += XMLValueEntry("bk_color", level, flags, Fill());
  out += XMLFontEntry("font", level, flags, Font());
  out += XMLValueEntry("font_color", level, flags, FontColor());
  out += XMLBooleanEntry("shadow", level, flags, Shadow());
}

void TCaseBox::ReadXmlLook(const XmlNode& node, const std::string& where) {
  // A 0 here counts as no handle, and the LoadFromXML of each kind ends by giving such a box a new
  // one.
  SetHandle(XMLEntryValue(node, "handle", where));
  LoadBorderWidth(XMLEntryValue(node, "border_width", where));
  LoadBorderColor(XMLEntryValue(node, "border_color", where));
  LoadFill(XMLEntryValue(node, "bk_color", where));
  LoadFont(XMLReadFont(XMLEntry(node, "font", where), where));
  LoadFontColor(XMLEntryValue(node, "font_color", where));
  LoadShadow(XMLEntryBoolean(node, "shadow", where));
}

// ---- Table

TCaseTable::TCaseTable(TDocument& document, TMemberListBase* list) : TCaseBox(document, list, TModelRect{}) {
  // The document hands out the name and the serial number as a pair. This also runs for a table
  // about to be loaded, so the fresh name is what remains if its record holds no name chunk.
  auto [name, serial] = document.NewName("Table");
  name_ = std::move(name);
  SetSerialNumber(serial);
}

// Unlike SetShadow, this does not compare first: setting the same name again still counts as a
// change. The same holds for the other setters of tables, views and notes.
void TCaseTable::SetName(std::string name) {
  const ChangeScope scope(*this, StateCode::kChanged);
  name_ = std::move(name);
  Changed();
}

void TCaseTable::SetGenerate(bool generate) {
  const ChangeScope scope(*this, StateCode::kChanged);
  generate_ = generate;
  Changed();
}

void TCaseTable::SetDescription(std::string description) {
  const ChangeScope scope(*this, StateCode::kChanged);
  description_ = std::move(description);
  Changed();
}

// Both scripts are set within one scope, so replacing the pair is one change and not two.
void TCaseTable::SetScripts(std::string pre_script, std::string post_script) {
  const ChangeScope scope(*this, StateCode::kChanged);
  pre_script_ = std::move(pre_script);
  post_script_ = std::move(post_script);
  Changed();
}

// The file name is kept for every kind but saved only for kExternalTable. A table switched to
// another kind still has the name in memory, yet it is gone after saving and loading.
void TCaseTable::SetKind(std::int16_t kind, std::string external_file) {
  const ChangeScope scope(*this, StateCode::kChanged);
  kind_ = kind;
  external_file_ = std::move(external_file);
  Changed();
}

// The option is handed down to each of the five lists, so a list added to the table must be added
// here as well. No change scope is opened and the document is not marked as changed.
void TCaseTable::SetUpperCaseNames(bool option) {
  upper_case_ = option;
  Fields.SetUpperCaseNames(option);
  Indexes.SetUpperCaseNames(option);
  Keys.SetUpperCaseNames(option);
  Checks.SetUpperCaseNames(option);
  Triggers.SetUpperCaseNames(option);
}

PropValue TCaseTable::GetObjectProp(std::string_view property) const {
  return CommonObjectProp(property, name_, GetFormattedName(), generate_, description_);
}

void TCaseTable::SaveToStream(ModelWriter& out) const {
  namespace t = table_tag;
  // The mark returned here is needed by EndRecord to close the record, so every chunk and all five
  // lists must be written between the two calls to become part of the table.
  const std::size_t mark = out.BeginRecord(t::kRecord);
  out.Int32(t::kHandle, Handle());
  WriteSnapshotState(out, t::kSnapshotState, t::kSnapshotIndex);
  out.Int32(t::kBorderWidth, BorderWidth());
  out.Int32(t::kBorderColor, BorderColor());
  out.Text(t::kName, name_);
  out.Flag(t::kShadow, Shadow());
  out.Int32(t::kFill, Fill());
  out.Bytes(t::kFont, Font().Bytes());
  out.Int32(t::kFontColor, FontColor());
  WriteAreaChunks(out, *this, t::kArea, t::kRects);
  WriteLayerChunks(out, *this, t::kLayer);
  out.Flag(t::kLocked, Locked());
  out.Text(t::kDescription, description_);
  out.Text(t::kPreScript, pre_script_);
  out.Text(t::kPostScript, post_script_);
  out.Flag(t::kGenerate, generate_);
  out.Int16(t::kKind, kind_);
  // A reader can do without this chunk: the external file name then keeps its earlier value, which
  // for a new table is the one it was made with.
  if (kind_ == kExternalTable) {
    out.Text(t::kExternalFile, external_file_);
  }
  // The index comes from the place in the list at the moment of saving, not from the order index
  // read earlier, so reordering since the last load is saved too.
  WriteOrderIndex(out, t::kOrderIndex, ListPosition());
  Fields.SaveToStream(out);
  Indexes.SaveToStream(out);
  Keys.SaveToStream(out);
  Checks.SaveToStream(out);
  Triggers.SaveToStream(out);
  out.EndRecord(mark);
}

void TCaseTable::LoadFromStream(const ModelReader& in, const Chunk& record) {
  namespace t = table_tag;
  // The lists are emptied first because their loaders may find a table that already has content,
  // and old members must not mix with those read. The single values are not reset: a chunk missing
  // from the record leaves the value as it is.
  Fields.Clear();
  Indexes.Clear();
  Keys.Clear();
  Checks.Clear();
  Triggers.Clear();
  PlacementChunks placement(Document());
  // Chunks are told apart by tag alone, so those handled here may come in any order. The table's
  // own tags are tried first, and the default branch hands the others to the box reader.
  in.ReadRecord(record, [&](const Chunk& c) {
    switch (c.tag) {
      case t::kName:
        name_ = in.Text(c);
        break;
      case t::kDescription:
        description_ = in.Text(c);
        break;
      case t::kPreScript:
        pre_script_ = in.Text(c);
        break;
      case t::kPostScript:
        post_script_ = in.Text(c);
        break;
      case t::kGenerate:
        generate_ = in.Flag(c);
        break;
      case t::kKind:
        kind_ = in.Int16(c);
        break;
      case t::kExternalFile:
        external_file_ = in.Text(c);
        break;
      case TCFields::kListTag:
        Fields.LoadFromStream(in, c);
        break;
      case TCIndexes::kListTag:
        Indexes.LoadFromStream(in, c);
        break;
      case TCKeys::kListTag:
        Keys.LoadFromStream(in, c);
        break;
      case TCChecks::kListTag:
        Checks.LoadFromStream(in, c);
        break;
      case TCTriggers::kListTag:
        Triggers.LoadFromStream(in, c);
        break;
      case t::kSingleRect:
        // Old files have one rectangle for the table in a chunk of its own; it joins the same
        // placement as the newer block of rectangles.
        placement.SingleRect(in, c);
        break;
      case t::kLegacyArea:
        // Old files named areas by number: every handle is given anew once the file is read.
        placement.AreaByLegacyId(in.Int32(c));
        // Only the table's loader asks for this. Views and notes take their old area chunk through
        // ReadBoxChunk, which sets the area and nothing more.
        Document().SetRenumberNeeded();
        break;
      default:
        // The result is ignored, so a chunk that neither the table nor the box knows is skipped
        // without an error.
        ReadBoxChunk(kTableBox, in, c, placement);
    }
  });
  // This has to wait for the end of the record, since areas, rectangles and layers arrive in
  // separate chunks and belong together only when all have been read.
  placement.Apply(*this);
  TakeHandleIfNone(*this);
}

// Only opens the element; WriteXMLEnd must follow with the same level and flags, after the body,
// for the XML to be balanced.
void TCaseTable::WriteXMLStart(std::string& out, int level, int flags) const {
  out += XMLOpenTag("table", level, flags, true);
}

void TCaseTable::WriteXMLBody(std::string& out, int level, int flags) const {
  WriteXmlLook(out, level, flags);
  out += XMLTextEntry("name", level, flags, name_);
  // The last argument asks for nested entries one level deeper than their block, the layout boxes
  // use and shapes do not.
  WriteXmlAreas(out, *this, level, flags, true);
  WriteXmlLayers(out, *this, level, flags, true);
  out += XMLBooleanEntry("locked", level, flags, Locked());
  out += XMLTextEntry("description", level, flags, description_);
  out += XMLTextEntry("pre_script", level, flags, pre_script_);
  out += XMLTextEntry("post_script", level, flags, post_script_);
  out += XMLBooleanEntry("generate", level, flags, generate_);
}

void TCaseTable::WriteXMLEnd(std::string& out, int level, int flags) const {
  out += XMLCloseTag("table", level, flags);
}

void TCaseTable::LoadFromXML(const XmlNode& node) {
  // The type name goes along with every lookup below so that a failed import can say which kind of
  // object it was reading.
  const std::string where = GetTypeName();
  // The handle, colours and font come first, but the entries are found by name, so their order in
  // the file does not matter to this method. The table's lists, kind and external file are not
  // touched here.
  ReadXmlLook(node, where);
  name_ = XMLEntryText(node, "name", where);
  ReadXmlAreas(node, *this, where);
  ReadXmlLayers(node, *this, where);
  LoadLocked(XMLEntryBoolean(node, "locked", where));
  description_ = XMLEntryText(node, "description", where);
  pre_script_ = XMLEntryText(node, "pre_script", where);
  post_script_ = XMLEntryText(node, "post_script", where);
  generate_ = XMLEntryBoolean(node, "generate", where);
  TakeHandleIfNone(*this);
}

// ---- View

TCaseView::TCaseView(TDocument& document, TMemberListBase* list) : TCaseBox(document, list, TModelRect{}) {
  // Works as in the table, with "View" as the base of the name; a loaded view replaces both name
  // and serial number if its record holds them.
  auto [name, serial] = document.NewName("View");
  name_ = std::move(name);
  SetSerialNumber(serial);
}

void TCaseView::SetName(std::string name) {
  const ChangeScope scope(*this, StateCode::kChanged);
  name_ = std::move(name);
  Changed();
}

// The text is a value separate from the name, stored as given; it is neither parsed nor used to
// change the name.
void TCaseView::SetText(std::string text) {
  const ChangeScope scope(*this, StateCode::kChanged);
  text_ = std::move(text);
  Changed();
}

void TCaseView::SetGenerate(bool generate) {
  const ChangeScope scope(*this, StateCode::kChanged);
  generate_ = generate;
  Changed();
}

void TCaseView::SetDescription(std::string description) {
  const ChangeScope scope(*this, StateCode::kChanged);
  description_ = std::move(description);
  Changed();
}

void TCaseView::SaveToStream(ModelWriter& out) const {
  namespace t = view_tag;
  const std::size_t mark = out.BeginRecord(t::kRecord);
  out.Int32(t::kHandle, Handle());
  WriteSnapshotState(out, t::kSnapshotState, t::kSnapshotIndex);
  out.Int32(t::kBorderWidth, BorderWidth());
  out.Int32(t::kBorderColor, BorderColor());
  out.Text(t::kName, name_);
  out.Text(t::kText, text_);
  out.Flag(t::kShadow, Shadow());
  out.Int32(t::kFill, Fill());
  out.Bytes(t::kFont, Font().Bytes());
  out.Int32(t::kFontColor, FontColor());
  WriteAreaChunks(out, *this, t::kArea, t::kRects);
  // Views and notes save their serial number, so loading puts back the old number in place of the
  // one the constructor took.
  out.Int32(t::kSerial, SerialNumber());
  WriteLayerChunks(out, *this, t::kLayer);
  out.Flag(t::kLocked, Locked());
  out.Text(t::kDescription, description_);
  out.Flag(t::kGenerate, generate_);
  WriteOrderIndex(out, t::kOrderIndex, ListPosition());
  Triggers.SaveToStream(out);
  out.EndRecord(mark);
}

void TCaseView::LoadFromStream(const ModelReader& in, const Chunk& record) {
  namespace t = view_tag;
  // Triggers are the only member list a view reads, so they alone are emptied before the record is
  // read.
  Triggers.Clear();
  PlacementChunks placement(Document());
  in.ReadRecord(record, [&](const Chunk& c) {
    switch (c.tag) {
      case t::kName:
        name_ = in.Text(c);
        break;
      case t::kText:
        text_ = in.Text(c);
        break;
      case t::kDescription:
        description_ = in.Text(c);
        break;
      case t::kGenerate:
        generate_ = in.Flag(c);
        break;
      case TCTriggers::kListTag:
        Triggers.LoadFromStream(in, c);
        break;
      default:
        // The same box reader as for tables, but kViewBox also names an old area tag, 862, so no
        // case for it is needed in this switch.
        ReadBoxChunk(kViewBox, in, c, placement);
    }
  });
  placement.Apply(*this);
  TakeHandleIfNone(*this);
}

void TCaseView::WriteXMLStart(std::string& out, int level, int flags) const {
  out += XMLOpenTag("view", level, flags, true);
}

void TCaseView::WriteXMLBody(std::string& out, int level, int flags) const {
  // The shared look comes first, as in the other two kinds. Triggers are not written by this
  // method.
  WriteXmlLook(out, level, flags);
  out += XMLTextEntry("name", level, flags, name_);
  out += XMLTextEntry("text", level, flags, text_);
  WriteXmlAreas(out, *this, level, flags, true);
  WriteXmlLayers(out, *this, level, flags, true);
  out += XMLBooleanEntry("locked", level, flags, Locked());
  out += XMLTextEntry("description", level, flags, description_);
  out += XMLBooleanEntry("generate", level, flags, generate_);
}

void TCaseView::WriteXMLEnd(std::string& out, int level, int flags) const {
  out += XMLCloseTag("view", level, flags);
}

void TCaseView::LoadFromXML(const XmlNode& node) {
  const std::string where = GetTypeName();
  ReadXmlLook(node, where);
  name_ = XMLEntryText(node, "name", where);
  text_ = XMLEntryText(node, "text", where);
  // Areas and layers are resolved through the document, so an area that is not in it is left out
  // and the view may end up on the main area.
  ReadXmlAreas(node, *this, where);
  ReadXmlLayers(node, *this, where);
  LoadLocked(XMLEntryBoolean(node, "locked", where));
  description_ = XMLEntryText(node, "description", where);
  generate_ = XMLEntryBoolean(node, "generate", where);
  TakeHandleIfNone(*this);
}

// ---- Note

TCaseNote::TCaseNote(TDocument& document, TMemberListBase* list) : TCaseBox(document, list, TModelRect{}) {
  auto [name, serial] = document.NewName("Note");
  // A note has no name of its own, so the generated name serves as its first text until SetText or
  // a loader replaces it.
  text_ = std::move(name);
  SetSerialNumber(serial);
}

void TCaseNote::SetText(std::string text) {
  const ChangeScope scope(*this, StateCode::kChanged);
  text_ = std::move(text);
  Changed();
}

void TCaseNote::SaveToStream(ModelWriter& out) const {
  namespace t = note_tag;
  // The record has no name, description or generate chunk, since a note holds only its text
  // besides what every box has.
  const std::size_t mark = out.BeginRecord(t::kRecord);
  out.Int32(t::kHandle, Handle());
  WriteSnapshotState(out, t::kSnapshotState, t::kSnapshotIndex);
  out.Int32(t::kBorderWidth, BorderWidth());
  out.Int32(t::kBorderColor, BorderColor());
  out.Text(t::kText, text_);
  out.Flag(t::kShadow, Shadow());
  out.Int32(t::kFill, Fill());
  out.Bytes(t::kFont, Font().Bytes());
  out.Int32(t::kFontColor, FontColor());
  WriteAreaChunks(out, *this, t::kArea, t::kRects);
  out.Int32(t::kSerial, SerialNumber());
  WriteLayerChunks(out, *this, t::kLayer);
  out.Flag(t::kLocked, Locked());
  WriteOrderIndex(out, t::kOrderIndex, ListPosition());
  out.EndRecord(mark);
}

void TCaseNote::LoadFromStream(const ModelReader& in, const Chunk& record) {
  namespace t = note_tag;
  PlacementChunks placement(Document());
  in.ReadRecord(record, [&](const Chunk& c) {
    // The text is the one chunk that belongs to notes alone, which is why a single test does the
    // work of the switch in the other loaders.
    if (c.tag == t::kText) {
      text_ = in.Text(c);
    } else {
      ReadBoxChunk(kNoteBox, in, c, placement);
    }
  });
  placement.Apply(*this);
  // Comes last because the handle chunk may stand anywhere in the record; asking earlier could use
  // up a new handle that the record then overwrites.
  TakeHandleIfNone(*this);
}

void TCaseNote::WriteXMLStart(std::string& out, int level, int flags) const {
  out += XMLOpenTag("note", level, flags, true);
}

void TCaseNote::WriteXMLBody(std::string& out, int level, int flags) const {
  WriteXmlLook(out, level, flags);
  out += XMLTextEntry("text", level, flags, text_);
  WriteXmlAreas(out, *this, level, flags, true);
  WriteXmlLayers(out, *this, level, flags, true);
  // The closing entry for a note: what tables and views write after it has no counterpart here,
  // and LoadFromXML asks for nothing more.
  out += XMLBooleanEntry("locked", level, flags, Locked());
}

void TCaseNote::WriteXMLEnd(std::string& out, int level, int flags) const {
  out += XMLCloseTag("note", level, flags);
}

void TCaseNote::LoadFromXML(const XmlNode& node) {
  const std::string where = GetTypeName();
  ReadXmlLook(node, where);
  text_ = XMLEntryText(node, "text", where);
  ReadXmlAreas(node, *this, where);
  ReadXmlLayers(node, *this, where);
  LoadLocked(XMLEntryBoolean(node, "locked", where));
  // Needed for XML as well as for streams: a handle entry of 0 leaves the note without one until
  // this call.
  TakeHandleIfNone(*this);
}

}  // namespace dbm
