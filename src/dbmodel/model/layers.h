#pragma once

#include <cstdint>
#include <string>

#include "dbmodel/model/member_list.h"

namespace dbm {

// An overlapping group of drawable objects that can be shown or hidden on the main subject area.
class TLayer : public TDocumentMember {
 public:
  // Without a name the layer is called "Layer" and the next name number.
  TLayer(TDocument& document, TMemberListBase* list, bool is_default, const std::string* name = nullptr);

  const std::string& Name() const { return name_; }
  void SetName(std::string name);
  std::int32_t LegacyId() const { return legacy_id_; }
  bool Visible() const { return visible_; }
  // Hiding a layer drops from the editor's selection what is no longer visible.
  void SetVisible(bool flag);
  bool IsDefault() const { return is_default_; }
  void SetDefault(bool flag) { is_default_ = flag; }

  std::string GetTypeName() const override { return "TLayer"; }
  void SaveToStream(ModelWriter& out) const override;
  void LoadFromStream(const ModelReader& in, const Chunk& record) override;
  void LoadFromXML(const XmlNode& node) override;
  void WriteXMLStart(std::string& out, int level, int flags) const override;
  void WriteXMLBody(std::string& out, int level, int flags) const override;
  void WriteXMLEnd(std::string& out, int level, int flags) const override;

 private:
  std::string name_;
  std::int32_t legacy_id_ = 0;
  bool visible_ = false;
  bool is_default_ = false;
};

// A separate view of the model, on which each object has a position and size of its own. The main
// subject area is the one every drawable object is on and never leaves.
class TArea : public TDocumentMember {
 public:
  TArea(TDocument& document, TMemberListBase* list, bool is_default, const std::string* name = nullptr);

  const std::string& Name() const { return name_; }
  void SetName(std::string name);
  std::int32_t LegacyId() const { return legacy_id_; }
  bool IsDefault() const { return is_default_; }
  void SetDefault(bool flag) { is_default_ = flag; }

  void SaveToStream(ModelWriter& out) const override;
  void LoadFromStream(const ModelReader& in, const Chunk& record) override;
  void LoadFromXML(const XmlNode& node) override;
  void WriteXMLStart(std::string& out, int level, int flags) const override;
  void WriteXMLBody(std::string& out, int level, int flags) const override;
  void WriteXMLEnd(std::string& out, int level, int flags) const override;

 private:
  std::string name_;
  std::int32_t legacy_id_ = 0;
  bool is_default_ = false;
};

// The layers or the subject areas of a document: one member is the default, and old model files
// name members by number.
template <typename T>
class TDefaultedList : public TMemberList<T> {
 public:
  TDefaultedList(TDocument& document, std::int16_t list_tag, std::int16_t member_tag,
                 const char* member_name);

  T* DefaultMember() const;
  T* FindByLegacyId(std::int32_t id) const;

  void SaveToStream(ModelWriter& out) const;
  // Appends the members read; the first becomes the default when none is.
  void LoadFromStream(const ModelReader& in, const Chunk& record);
  void LoadFromXML(const XmlNode& node);

 protected:
  TDocument& document_;

 private:
  void EnsureDefault();

  std::int16_t list_tag_;
  std::int16_t member_tag_;
  const char* member_name_;
};

class TLayersCollection : public TDefaultedList<TLayer> {
 public:
  explicit TLayersCollection(TDocument& document);
  std::string GetTypeName() const override { return "TLayersCollection"; }
  std::string GetXMLName() const { return "layers"; }
  TLayer* DefaultLayer() const { return DefaultMember(); }

 protected:
  void BeforeRemove(TLayer& layer, bool freeing) override;
  void AfterRemove(const TLayer* layer) override;
};

class TAreasCollection : public TDefaultedList<TArea> {
 public:
  explicit TAreasCollection(TDocument& document);
  std::string GetXMLName() const { return "areas"; }
  TArea* DefaultArea() const { return DefaultMember(); }

 protected:
  void BeforeRemove(TArea& area, bool freeing) override;
  void AfterRemove(const TArea* area) override;
};

}  // namespace dbm
