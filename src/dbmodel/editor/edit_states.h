#pragma once

namespace dbm {
class TDocument;
class TDocumentMember;
class TStateStream;
}  // namespace dbm

namespace dbm::editor {

// One undo state of the document around an edit. A state already open (an outer edit's) takes the
// edit in; only the bracket that opened the state ends it.
class EditState {
 public:
  explicit EditState(TDocument& document);
  EditState(const EditState&) = delete;
  EditState& operator=(const EditState&) = delete;
  ~EditState();

 protected:
  TDocument& document_;
  bool opened_ = false;
  TStateStream* stream_ = nullptr;
};

// The undo state around making one object: its stream is locked while the object is built, so that
// the building records nothing, and the finished object is recorded as created.
class CreationState : public EditState {
 public:
  explicit CreationState(TDocument& document);
  ~CreationState();
  void Finish(TDocumentMember& created);
};

}  // namespace dbm::editor
