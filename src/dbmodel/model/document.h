#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dbmodel/core/geometry.h"
#include "dbmodel/core/owned_object.h"
#include "dbmodel/ddl/ddl_collections.h"
#include "dbmodel/ddl/name_rule.h"
#include "dbmodel/model/backdrop.h"
#include "dbmodel/model/document_host.h"
#include "dbmodel/model/layers.h"
#include "dbmodel/model/undo_ring.h"

namespace dbm {

struct StateImage;

class TCaseTable;
class TCaseView;
class XmlNode;

// Display settings of a document; the opaque values are kept for the files that carry them.
struct DocumentSettings {
  std::int32_t Opaque14 = 0;
  double Opaque16 = 20.0;
  bool ShortView = false;  // tables and views show their caption only
  std::int32_t TableDrawMode = 0;
  std::int32_t MaximalDescriptionLength = 50;
  bool ShowLinkNames = false;     // the show-name flag of links drawn by hand
  std::int32_t CaptionFlags = 1;  // 1 name, 2 description
  // 1 name, 2 description, 4 type, 8 "NN", 16 foreign-key icon, 32 primary-key icon, 64 domain
  std::int32_t FieldDisplayFlags = 5;
  std::int32_t Opaque26First = 10;
  std::int32_t Opaque26Second = 10;
  bool ShowOverflowMark = true;
  std::int32_t FontCharset = 0;  // its low byte replaces every object font's character set
  std::uint8_t Opaque34 = 0;
  bool AutoTraceLinks = false;
};

// Caption bits and row bits of the settings.
inline constexpr std::int32_t kCaptionName = 1;
inline constexpr std::int32_t kCaptionDescription = 2;
inline constexpr std::int32_t kRowName = 1;
inline constexpr std::int32_t kRowDescription = 2;
inline constexpr std::int32_t kRowType = 4;
inline constexpr std::int32_t kRowNotNull = 8;
inline constexpr std::int32_t kRowForeignKeyIcon = 16;
inline constexpr std::int32_t kRowPrimaryKeyIcon = 32;
inline constexpr std::int32_t kRowDomain = 64;

// Sizes of the triangles at link ends, in model units.
struct TriangleSize {
  std::int32_t Width = 17;
  std::int32_t HalfHeight = 5;
};

template <typename T>
using NamedList = std::vector<std::pair<std::string, T*>>;

// The root of a database design model: page size, drawable objects, layers and subject areas, the
// model-wide DDL items, display settings, script texts and the ring of undo states.
class TDocument : public TOwnedObject, public ModelPropertySource {
 public:
  explicit TDocument(DocumentHost* host = nullptr);
  ~TDocument() override;

  std::string GetTypeName() const override { return "TDocument"; }
  // Block code reads no property of a document.
  PropValue GetObjectProp(std::string_view /*property*/) const override { return std::monostate{}; }
  DocumentHost* Host() const { return host_; }
  void SetHost(DocumentHost* host) { host_ = host; }

  std::int32_t DocumentWidth() const { return width_; }
  std::int32_t DocumentHeight() const { return height_; }
  // Ignored unless both dimensions are above 0.
  void SetSize(std::int32_t width, std::int32_t height);

  TBackdropCollection& Objects() { return objects_; }
  const TBackdropCollection& Objects() const { return objects_; }
  TLayersCollection& Layers() { return layers_; }
  const TLayersCollection& Layers() const { return layers_; }
  TAreasCollection& Areas() { return areas_; }
  const TAreasCollection& Areas() const { return areas_; }
  TArea* CurrentArea() const { return current_area_; }
  void SetCurrentArea(TArea* area) { current_area_ = area; }
  TArea* MainArea() const { return areas_.DefaultArea(); }

  DocumentSettings& Settings() { return settings_; }
  const DocumentSettings& Settings() const { return settings_; }
  void SetShortView(bool value);
  void SetTableDrawMode(std::int32_t value);
  void SetMaximalDescriptionLength(std::int32_t value);
  TriangleSize& Triangles() { return triangles_; }
  const TriangleSize& Triangles() const { return triangles_; }

  std::string CustomColors;
  std::string ScriptHeader;
  std::string ScriptFooter;
  std::string StatementHookBlock;
  std::string AutoIncrementHookBlock;

  TCDomains Domains;
  TCProcedures Procedures;
  TCExceptions Exceptions;
  TCGenerators Generators;

  // The counters of generated names and of handles.
  std::int32_t NextNameNumber() const { return next_name_number_; }
  void SetNextNameNumber(std::int32_t value) { next_name_number_ = value; }
  std::int32_t FirstFreeHandle() const { return first_free_handle_; }
  void SetFirstFreeHandle(std::int32_t value) { first_free_handle_ = value; }
  // "<prefix><number>" with the next name number, which goes up by one; the number is the serial.
  std::pair<std::string, std::int32_t> NewName(const std::string& prefix);
  // Never 0, which stands for "no handle".
  std::int32_t TakeHandle();
  // Handles from 101 on: layers, then areas, then drawable objects, each in list order.
  void RenumberHandles();

  // The box around the visible objects on the current area: its origin and whole size; size 0 by 0
  // at the origin when nothing is visible.
  struct Bounds {
    TModelPoint Origin;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
  };
  Bounds ObjectsBounds(bool exclude_links);
  void UpdateResizers(TGraphicalObject& object);

  // Name-sorted lookup lists (any letter case); each call rebuilds the same list.
  const NamedList<TCaseTable>& GetTableList();
  const NamedList<TCaseView>& GetViewList();
  const NamedList<TCTrigger>& GetTriggerList();

  // The tag 10 record; writing empties the undo ring and clears the modified flag.
  void SaveToStream(ModelWriter& out);
  // The members of a tag 10 record whose header the caller has read.
  void LoadFromStream(const ModelReader& in, const Chunk& record);
  // A whole document from its XML form.
  void LoadFromXML(const XmlNode& node);
  // The document's XML form: its size, custom colours, handle counter, layers, areas and objects.
  std::string ExportToXML(int flags);

  // Undo states.
  std::pair<bool, TStateStream*> BeginState();
  void EndState();
  TStateStream* CurrentState() const { return undo_.OpenStream(); }
  bool OpenState() const { return undo_.HasOpenState(); }
  void ResetStates();
  void ClearStates();
  const UndoRing& States() const { return undo_; }
  // Puts back what the most recent undo state changed; false when there is none.
  bool Undo();
  // Does again what the last undone state did; false when there is none (a new change forgets them).
  bool Redo();
  bool CanRedo() const { return undo_.HasUndone(); }

  // Recording off while an object is being made, before it is recorded as created.
  class RecordingPause {
   public:
    explicit RecordingPause(TDocument& document) : ring_(document.undo_), was_enabled_(ring_.Enabled()) {
      ring_.SetEnabled(false);
    }
    RecordingPause(const RecordingPause&) = delete;
    RecordingPause& operator=(const RecordingPause&) = delete;
    ~RecordingPause() { ring_.SetEnabled(was_enabled_); }

   private:
    UndoRing& ring_;
    bool was_enabled_;
  };

  // Set while reading an old file that named areas by legacy number.
  void SetRenumberNeeded() { renumber_needed_ = true; }

 private:
  void MarkSettingChanged();
  void RecordStateEnd(TStateStream& stream);
  void CreateDefaultLayer();
  void CreateMainArea();
  void ReadObjects(const ModelReader& in, const Chunk& record);
  // Replaying states: a member back from its image, a member taking an image, a member gone.
  void RestoreMember(const ModelReader& in, const StateImage& image);
  void ReloadMember(const ModelReader& in, const StateImage& image);
  void RemoveMember(const StateImage& image);
  // A damaged counter would hand out handles that members hold already.
  void KeepHandleCounterAboveMembers();

  DocumentHost* host_;
  std::int32_t width_ = 7200;
  std::int32_t height_ = 7200;
  std::int32_t next_name_number_ = 1;
  std::int32_t first_free_handle_ = 101;
  TLayersCollection layers_;
  TAreasCollection areas_;
  TBackdropCollection objects_;
  TArea* current_area_ = nullptr;
  DocumentSettings settings_;
  TriangleSize triangles_;
  UndoRing undo_;
  bool captured_modified_ = false;
  bool captured_show_link_names_ = false;
  bool renumber_needed_ = false;
  NamedList<TCaseTable> table_list_;
  NamedList<TCaseView> view_list_;
  NamedList<TCTrigger> trigger_list_;
};

}  // namespace dbm
