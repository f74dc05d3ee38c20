/*
 * Keeps one hide flag per kind and tells which objects are hidden and which leave the selection.
 * Kinds are told by dynamic_cast, so a subclass counts as its base kind.
 */
#include "dbmodel/editor/object_masks.h"

#include "dbmodel/editor/selection_handles.h"
#include "dbmodel/model/case_objects.h"
#include "dbmodel/model/link.h"

namespace dbm::editor {
namespace {

bool IsOfKind(MaskedKind kind, const TGraphicalObject& object) {
  switch (kind) {
    case MaskedKind::kTables:
      return dynamic_cast<const TCaseTable*>(&object) != nullptr;
    case MaskedKind::kLinks:
      return dynamic_cast<const TLink*>(&object) != nullptr;
    case MaskedKind::kNotes:
      return dynamic_cast<const TCaseNote*>(&object) != nullptr;
    case MaskedKind::kViews:
      return dynamic_cast<const TCaseView*>(&object) != nullptr;
  }
  return false;
}

}  // namespace

bool ObjectMasks::Set(MaskedKind kind, bool on) {
  // The enum's value is the index, so a fifth kind needs a larger array.
  bool& flag = flags_[static_cast<int>(kind)];
  if (flag == on) {
    return false;
  }
  flag = on;
  return true;
}

bool ObjectMasks::Hides(const TGraphicalObject& object) const {
  // Links come first because two masks can hide them: with only kTables on, a link is hidden
  // though its own flag is off.
  if (IsOfKind(MaskedKind::kLinks, object)) {
    return IsOn(MaskedKind::kTables) || IsOn(MaskedKind::kLinks);
  }
  for (const MaskedKind kind : {MaskedKind::kTables, MaskedKind::kNotes, MaskedKind::kViews}) {
    if (IsOfKind(kind, object)) {
      return IsOn(kind);
    }
  }
  return false;
}

bool ObjectMasks::Deselects(MaskedKind kind, const TResizer& resizer) {
  return resizer.IsLinkResizer() || (kind != MaskedKind::kLinks && IsOfKind(kind, resizer.Object()));
}

}  // namespace dbm::editor
