#pragma once

#include <cstdint>
#include <string>

#include "dbmodel/core/owned_object.h"

namespace dbm {

class ModelReader;
class TDocument;
class ModelWriter;
class TStateStream;
class XmlNode;
struct Chunk;

// Undo state codes of a member within one undo state.
enum class StateCode : std::uint8_t {
  kNone = 0,
  kRecorded = 1,
  kCreated = 2,
  kChanged = 3,
  kDeleted = 4,
  kStateEnd = 5,
};

class TDocumentMember;

// What a member needs of the list that holds it.
class TMemberListBase : public TOwnedObject {
 public:
  using TOwnedObject::TOwnedObject;
  virtual int IndexOfMember(const TDocumentMember* member) const = 0;
};

// A member of a document: a handle that survives saving and loading, an undo state code, and the
// cached position in its list.
class TDocumentMember : public TOwnedObject {
 public:
  // Takes a new handle from the document's counter.
  TDocumentMember(TDocument& document, TMemberListBase* list);

  TDocument& Document() const { return document_; }
  TMemberListBase* List() const { return list_; }

  std::int32_t Handle() const { return handle_; }
  void SetHandle(std::int32_t handle) { handle_ = handle; }
  void ClearHandle() { handle_ = 0; }
  void AssignNewHandle();

  StateCode GetState() const { return state_; }
  void SetState(StateCode code) { state_ = code; }
  StateCode GetPrevState() const { return prev_state_; }
  void SetPrevState(StateCode code) { prev_state_ = code; }
  void ResetState() { state_ = prev_state_ = StateCode::kNone; }

  int Index() const { return index_; }
  void UpdateIndex();
  void ClearIndex() { index_ = -1; }

  // The first mark within a state wins; a mark of kNone clears a pending one.
  void MarkState(StateCode code);
  // Records the member into the state unless it is recorded already or the state is locked.
  bool SaveState(TStateStream* stream);

  // The member's whole record chunk, its tag included.
  virtual void SaveToStream(ModelWriter& out) const = 0;
  // The members of the record whose header the caller has read.
  virtual void LoadFromStream(const ModelReader& in, const Chunk& record) = 0;
  virtual void LoadFromXML(const XmlNode& node) = 0;

  void ExportToXML(std::string& out, int level, int flags) const;
  virtual void WriteXMLStart(std::string& out, int level, int flags) const = 0;
  virtual void WriteXMLBody(std::string& /*out*/, int /*level*/, int /*flags*/) const {}
  virtual void WriteXMLEnd(std::string& /*out*/, int /*level*/, int /*flags*/) const {}

 protected:
  // In a snapshot, the state code and list position that follow the handle.
  void WriteSnapshotState(ModelWriter& out, std::int16_t state_tag, std::int16_t index_tag) const;

 private:
  TDocument& document_;
  TMemberListBase* list_;
  std::int32_t handle_ = 0;
  StateCode state_ = StateCode::kNone;
  StateCode prev_state_ = StateCode::kNone;
  int index_ = -1;
};

// Joins one member operation to the document's open undo state, or opens one and closes it when
// the operation ends: the member is marked with `code` and recorded as it is now.
class ChangeScope {
 public:
  ChangeScope(TDocumentMember& member, StateCode code);
  ChangeScope(const ChangeScope&) = delete;
  ChangeScope& operator=(const ChangeScope&) = delete;
  ~ChangeScope();

 private:
  TDocument& document_;
  bool opened_ = false;
};

// Records a member that was just made, in a state of its own or the open one.
void RecordCreated(TDocumentMember& member);

}  // namespace dbm
