#pragma once

#include <cstdint>

#include "dbmodel/model/graphical_object.h"

namespace dbm {

// A plain drawing shape for layout: no database meaning, no links. The ellipse and the rectangle
// differ only in their tags (the rectangle's are the ellipse's plus 50) and element names.
class TShape : public TTunableObject {
 public:
  enum class Kind { kEllipse, kRectangle };

  // A zero rectangle on the main subject area, on the document's default layer.
  TShape(TDocument& document, TMemberListBase* list, Kind kind);

  Kind ShapeKind() const { return kind_; }

  void SaveToStream(ModelWriter& out) const override;
  void LoadFromStream(const ModelReader& in, const Chunk& record) override;
  void LoadFromXML(const XmlNode& node) override;
  void WriteXMLStart(std::string& out, int level, int flags) const override;
  void WriteXMLBody(std::string& out, int level, int flags) const override;
  void WriteXMLEnd(std::string& out, int level, int flags) const override;

  static constexpr std::int16_t kEllipseTag = 100;
  static constexpr std::int16_t kRectangleTag = 150;

 private:
  std::int16_t Tag(std::int16_t ellipse_tag) const {
    return static_cast<std::int16_t>(ellipse_tag + (kind_ == Kind::kRectangle ? 50 : 0));
  }
  const char* XmlName() const { return kind_ == Kind::kEllipse ? "ellipse" : "rectangle"; }

  Kind kind_;
};

}  // namespace dbm
