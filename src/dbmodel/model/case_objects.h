#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dbmodel/ddl/ddl_collections.h"
#include "dbmodel/model/linkable.h"

namespace dbm {

class PlacementChunks;

// Table kinds.
enum TableKind : std::int16_t {
  kOrdinaryTable = 0,
  kTemporaryDeleteRows = 1,
  kTemporaryPreserveRows = 2,
  kExternalTable = 3,
};

// Fill colours of boxes made in the editor.
inline constexpr TColor kViewFill = RgbColor(207, 230, 250);
inline constexpr TColor kNoteFill = RgbColor(255, 255, 225);

// The tags of one kind of box record; 0 for a chunk the kind does not have.
struct BoxTags {
  std::int16_t handle;
  std::int16_t border_width;
  std::int16_t border_color;
  std::int16_t shadow;
  std::int16_t fill;
  std::int16_t font;
  std::int16_t font_color;
  std::int16_t area;
  std::int16_t rects;
  std::int16_t serial;
  std::int16_t layer;
  std::int16_t locked;
  std::int16_t order_index;
  std::int16_t legacy_layer;
  std::int16_t legacy_area;
};

// A box of the diagram: shadow and fill, on top of what every linkable object has.
class TCaseBox : public TLinkableObject {
 public:
  using TLinkableObject::TLinkableObject;
  bool Shadow() const { return shadow_; }
  void SetShadow(bool shadow);
  TColor Fill() const { return fill_; }
  void SetFill(TColor color);

 protected:
  void LoadShadow(bool shadow) { shadow_ = shadow; }
  void LoadFill(TColor color) { fill_ = color; }

  // Reads a chunk that every box record holds; false for one of the kind's own.
  bool ReadBoxChunk(const BoxTags& tags, const ModelReader& in, const Chunk& chunk,
                    PlacementChunks& placement);
  // The XML entries every box begins with, from the handle to the shadow.
  void WriteXmlLook(std::string& out, int level, int flags) const;
  void ReadXmlLook(const XmlNode& node, const std::string& where);

 private:
  bool shadow_ = false;
  TColor fill_ = kWhite;
};

// A table with its columns, indices, keys, checks and triggers, and the statements that create it.
class TCaseTable : public TCaseBox, public ModelPropertySource {
 public:
  // "Table" and the next name number; an empty rectangle on the main subject area.
  TCaseTable(TDocument& document, TMemberListBase* list);

  const std::string& Name() const { return name_; }
  void SetName(std::string name);
  bool Generate() const { return generate_; }
  void SetGenerate(bool generate);
  const std::string& Description() const { return description_; }
  void SetDescription(std::string description);
  const std::string& PreScript() const { return pre_script_; }
  const std::string& PostScript() const { return post_script_; }
  void SetScripts(std::string pre_script, std::string post_script);
  std::int16_t Kind() const { return kind_; }
  const std::string& ExternalFile() const { return external_file_; }
  void SetKind(std::int16_t kind, std::string external_file = {});

  TCFields Fields;
  TCIndexes Indexes;
  TCKeys Keys;
  TCChecks Checks;
  TCTriggers Triggers;

  bool UpperCaseNames() const { return upper_case_; }
  // Sets the option of the table, its five collections and their items.
  void SetUpperCaseNames(bool option);
  std::string GetFormattedName() const { return FormatName(name_, upper_case_); }

  PropValue GetObjectProp(std::string_view property) const override;
  std::string GetTypeName() const override { return "TCaseTable"; }
  void SaveToStream(ModelWriter& out) const override;
  void LoadFromStream(const ModelReader& in, const Chunk& record) override;
  void LoadFromXML(const XmlNode& node) override;
  void WriteXMLStart(std::string& out, int level, int flags) const override;
  void WriteXMLBody(std::string& out, int level, int flags) const override;
  void WriteXMLEnd(std::string& out, int level, int flags) const override;

 private:
  std::string name_;
  bool generate_ = true;
  std::string description_;
  std::string pre_script_;
  std::string post_script_;
  std::int16_t kind_ = kOrdinaryTable;
  std::string external_file_;
  bool upper_case_ = false;
};

// A view: the whole CREATE VIEW statement and the view's triggers.
class TCaseView : public TCaseBox {
 public:
  TCaseView(TDocument& document, TMemberListBase* list);

  const std::string& Name() const { return name_; }
  void SetName(std::string name);
  const std::string& Text() const { return text_; }
  void SetText(std::string text);
  bool Generate() const { return generate_; }
  void SetGenerate(bool generate);
  const std::string& Description() const { return description_; }
  void SetDescription(std::string description);
  bool UpperCaseNames() const { return upper_case_; }
  std::string GetFormattedName() const { return FormatName(name_, upper_case_); }

  TCTriggers Triggers;

  std::string GetTypeName() const override { return "TCaseView"; }
  void SaveToStream(ModelWriter& out) const override;
  void LoadFromStream(const ModelReader& in, const Chunk& record) override;
  void LoadFromXML(const XmlNode& node) override;
  void WriteXMLStart(std::string& out, int level, int flags) const override;
  void WriteXMLBody(std::string& out, int level, int flags) const override;
  void WriteXMLEnd(std::string& out, int level, int flags) const override;

 private:
  std::string name_;
  std::string text_;
  bool generate_ = true;
  std::string description_;
  bool upper_case_ = false;
};

// A free text on the diagram.
class TCaseNote : public TCaseBox {
 public:
  TCaseNote(TDocument& document, TMemberListBase* list);

  const std::string& Text() const { return text_; }
  void SetText(std::string text);

  std::string GetTypeName() const override { return "TCaseNote"; }
  void SaveToStream(ModelWriter& out) const override;
  void LoadFromStream(const ModelReader& in, const Chunk& record) override;
  void LoadFromXML(const XmlNode& node) override;
  void WriteXMLStart(std::string& out, int level, int flags) const override;
  void WriteXMLBody(std::string& out, int level, int flags) const override;
  void WriteXMLEnd(std::string& out, int level, int flags) const override;

 private:
  std::string text_;
};

}  // namespace dbm
