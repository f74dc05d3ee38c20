/*
 * Brackets an edit in one undo state: the constructor opens it or joins one already open, and the
 * destructor ends it only if opened here.
 */
#include "dbmodel/editor/edit_states.h"

#include "dbmodel/model/document.h"
#include "dbmodel/model/document_member.h"
#include "dbmodel/model/undo_ring.h"

namespace dbm::editor {

EditState::EditState(TDocument& document) : document_(document) {
  const auto [opened, stream] = document_.BeginState();
  opened_ = opened;
  stream_ = stream;
}

EditState::~EditState() {
  if (opened_) {
    document_.EndState();
  }
}

CreationState::CreationState(TDocument& document) : EditState(document) {
  if (stream_ != nullptr) {
    stream_->Lock();
  }
}

CreationState::~CreationState() {
  if (stream_ != nullptr) {
    stream_->Unlock();
  }
}

void CreationState::Finish(TDocumentMember& created) {
  // The stream is unlocked before the save, since a locked one records nothing.
  if (stream_ != nullptr) {
    stream_->Unlock();
  }
  if (opened_) {
    created.MarkState(StateCode::kCreated);
    created.SaveState(stream_);
    document_.EndState();
    // Cleared so that the base destructor does not end the state a second time.
    opened_ = false;
  }
}

}  // namespace dbm::editor
