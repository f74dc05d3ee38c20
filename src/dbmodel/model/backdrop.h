#pragma once

#include <memory>
#include <string>

#include "dbmodel/model/graphical_object.h"
#include "dbmodel/model/member_list.h"

namespace dbm {

class ModelReader;
class ModelWriter;
class XmlNode;
struct Chunk;

// The document's drawable objects (tables, notes, views, links and shapes) in drawing order: the
// first is drawn last, on top.
class TBackdropCollection : public TMemberList<TGraphicalObject> {
 public:
  explicit TBackdropCollection(TDocument& document);
  std::string GetXMLName() const { return "objects"; }

  // Records the object as deleted, tells the editor, frees it (a linkable object frees its links
  // too) and marks the document changed.
  void Remove(TGraphicalObject* object) override;

  // Every object that is not a link first, then the links, so that a link's ends come before it.
  void SaveToStream(ModelWriter& out) const;
  void LoadFromStream(const ModelReader& in, const Chunk& record);
  void LoadFromXML(const XmlNode& node);
  // Puts the objects back into the drawing order saved with them.
  void RestoreOrder();

  // A member made for the record or element of that tag or name; null for any other.
  std::unique_ptr<TGraphicalObject> NewMemberForTag(std::int16_t tag);
  std::unique_ptr<TGraphicalObject> NewMemberForElement(const std::string& name);

 protected:
  void BeforeRemove(TGraphicalObject& object, bool freeing) override;

 private:
  TDocument& document_;
};

}  // namespace dbm
