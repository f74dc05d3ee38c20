/*
 * Gives document members their handles and undo records. An edit constructs a ChangeScope before
 * it touches any field; the scope joins or opens an undo state and, unless the stream is locked,
 * marks the member and writes its old content. State codes then keep a second edit in the same
 * state from recording the member again.
 */
#include "dbmodel/model/document_member.h"

#include "dbmodel/model/document.h"
#include "dbmodel/model/undo_ring.h"

namespace dbm {

TDocumentMember::TDocumentMember(TDocument& document, TMemberListBase* list)
    : TOwnedObject(list != nullptr ? static_cast<TOwnedObject*>(list) : &document),
      document_(document),
      list_(list) {
  AssignNewHandle();
}

void TDocumentMember::AssignNewHandle() {
  handle_ = document_.TakeHandle();
}

void TDocumentMember::UpdateIndex() {
  index_ = list_ != nullptr ? list_->IndexOfMember(this) : -1;
}

void TDocumentMember::MarkState(StateCode code) {
  if (state_ == StateCode::kNone) {
    state_ = code;
  } else if (code == StateCode::kNone) {
    state_ = StateCode::kNone;
  }
}

bool TDocumentMember::SaveState(TStateStream* stream) {
  if (state_ == StateCode::kNone || state_ == StateCode::kRecorded || stream == nullptr ||
      !stream->IsUnlocked()) {
    return false;
  }
  // Index and state both go into a snapshot record, so the index is refreshed before the write and
  // the state becomes kRecorded only after it: a changed member is written as kChanged.
  UpdateIndex();
  SaveToStream(stream->Writer());
  prev_state_ = state_;
  state_ = StateCode::kRecorded;
  return true;
}

void TDocumentMember::WriteSnapshotState(ModelWriter& out, std::int16_t state_tag,
                                         std::int16_t index_tag) const {
  if (out.IsSnapshot() && list_ != nullptr) {
    out.Int32(state_tag, static_cast<std::int32_t>(state_));
    out.Int32(index_tag, index_);
  }
}

void TDocumentMember::ExportToXML(std::string& out, int level, int flags) const {
  WriteXMLStart(out, level, flags);
  WriteXMLBody(out, level + 1, flags);
  WriteXMLEnd(out, level, flags);
}

ChangeScope::ChangeScope(TDocumentMember& member, StateCode code) : document_(member.Document()) {
  const auto [opened, stream] = document_.BeginState();
  opened_ = opened;
  if (stream != nullptr && stream->IsUnlocked()) {
    member.MarkState(code);
    member.SaveState(stream);
  }
}

ChangeScope::~ChangeScope() {
  // A scope that joined an open state leaves it open for the scope or caller that opened it.
  if (opened_) {
    document_.EndState();
  }
}

void RecordCreated(TDocumentMember& member) {
  const ChangeScope scope(member, StateCode::kCreated);
}

}  // namespace dbm
