// Putting back what one undo state recorded: its before-images, read like model file records.
#include <array>
#include <optional>

#include "dbmodel/file/model_stream.h"
#include "dbmodel/model/document.h"
#include "dbmodel/model/link.h"

namespace dbm {
namespace {

enum class ListKind { kLayers, kAreas, kObjects };

struct RecordKind {
  std::int16_t tag;
  std::int16_t handle_tag;
  std::int16_t state_tag;
  std::int16_t index_tag;
  ListKind list;
};

// One row per record type: its tag, then the tags of its handle, state and list index chunks, and
// the list its member lives in. The rectangle's row is the ellipse's plus 50 (107 becomes 157),
// and the two link records, 214 and 215, share their inner tags. A record type without a row is
// ignored by undo and redo.
constexpr std::array<RecordKind, 9> kRecordKinds{{
    {50, 67, 69, 68, ListKind::kObjects},
    {700, 712, 714, 713, ListKind::kObjects},
    {850, 865, 867, 866, ListKind::kObjects},
    {100, 107, 109, 108, ListKind::kObjects},
    {150, 157, 159, 158, ListKind::kObjects},
    {214, 217, 219, 218, ListKind::kObjects},
    {215, 217, 219, 218, ListKind::kObjects},
    {601, 606, 608, 607, ListKind::kLayers},
    {651, 655, 657, 656, ListKind::kAreas},
}};

constexpr std::int16_t kStateEnd = 900;

}  // namespace

// One member record of the state: a before-image, or an after-image of a changed member.
struct StateImage {
  // Read again through the same reader during replay, so the state's data must outlive the image.
  Chunk record;
  const RecordKind* kind = nullptr;
  std::int32_t handle = 0;
  StateCode code = StateCode::kNone;
  // Stays -1 when the record has no index chunk; Insert clamps that to 0, which puts the member
  // first.
  int index = -1;
};

namespace {

const RecordKind* KindOf(std::int16_t tag) {
  for (const RecordKind& kind : kRecordKinds) {
    if (kind.tag == tag) {
      return &kind;
    }
  }
  return nullptr;
}

struct StateContent {
  std::vector<StateImage> before;
  std::vector<StateImage> after;  // the changed members as the state left them
  // Empty when the state holds no such flag; Undo then leaves the document's own value alone.
  std::optional<bool> modified;
  std::optional<bool> show_link_names;
};

// Walks the top-level records in one pass. For the tags 50, 214, 900, 50, 900 the first two
// records go to before, the first 900 gives the flags, the next 50 goes to after and the last 900
// stops the walk.
StateContent ReadState(const ModelReader& in) {
  StateContent content;
  std::size_t offset = 0;
  std::vector<StateImage>* images = &content.before;
  while (offset < in.Size()) {
    const Chunk chunk = in.ChunkAt(offset, in.Size());
    offset = chunk.End();
    if (chunk.tag == kStateEnd) {
      if (images == &content.after) {
        break;
      }
      in.ReadRecord(chunk, [&](const Chunk& c) {
        if (c.tag == 901) {
          content.modified = in.Flag(c);
        } else if (c.tag == 902) {
          content.show_link_names = in.Flag(c);
        }
      });
      images = &content.after;
      continue;
    }
    StateImage image;
    image.record = chunk;
    image.kind = KindOf(chunk.tag);
    if (image.kind == nullptr) {
      continue;
    }
    in.ReadRecord(chunk, [&](const Chunk& c) {
      if (c.tag == image.kind->handle_tag) {
        image.handle = in.Int32(c);
      } else if (c.tag == image.kind->state_tag) {
        image.code = static_cast<StateCode>(in.Int32(c));
      } else if (c.tag == image.kind->index_tag) {
        image.index = in.Int32(c);
      }
    });
    images->push_back(image);
  }
  return content;
}

}  // namespace

bool TDocument::Undo() {
  if (undo_.HasOpenState()) {
    return false;
  }
  std::unique_ptr<TStateStream> state = undo_.PopLatest();
  if (state == nullptr) {
    return false;
  }
  const ModelReader in(state->Data());
  const StateContent content = ReadState(in);
  // Replay changes the document through its ordinary lists and loaders, so recording is off to
  // keep it from being recorded as new changes.
  undo_.SetEnabled(false);
  // Deleted members come back first, in the order they went (an object before its links).
  for (const StateImage& image : content.before) {
    if (image.code == StateCode::kDeleted) {
      RestoreMember(in, image);
    }
  }
  // Changed members are reloaded once the deleted ones are back, so that a reference to a restored
  // area or layer can be found.
  for (const StateImage& image : content.before) {
    if (image.code == StateCode::kChanged) {
      ReloadMember(in, image);
    }
  }
  // Newest first: a link recorded after the table it joins is removed before that table.
  for (auto it = content.before.rbegin(); it != content.before.rend(); ++it) {
    if (it->code == StateCode::kCreated) {
      RemoveMember(*it);
    }
  }
  if (content.show_link_names) {
    settings_.ShowLinkNames = *content.show_link_names;
  }
  undo_.SetEnabled(true);
  if (content.modified) {
    SetModified(*content.modified);
  }
  // The reader works on this state's data, so the state is handed over only after the last read.
  undo_.KeepUndone(std::move(state));
  if (host_ != nullptr) {
    host_->DocStatesChanged(*this);
  }
  return true;
}

bool TDocument::Redo() {
  if (undo_.HasOpenState() || !undo_.HasUndone()) {
    return false;
  }
  std::unique_ptr<TStateStream> state = undo_.PopUndone();
  const ModelReader in(state->Data());
  const StateContent content = ReadState(in);
  undo_.SetEnabled(false);
  // The state again: what it created comes back, what it changed takes its after-image, what it
  // deleted goes again (links before the objects they join).
  for (const StateImage& image : content.before) {
    if (image.code == StateCode::kCreated) {
      RestoreMember(in, image);
    }
  }
  // Changed members are taken from the after-images alone; their before-images serve Undo.
  for (const StateImage& image : content.after) {
    ReloadMember(in, image);
  }
  for (auto it = content.before.rbegin(); it != content.before.rend(); ++it) {
    if (it->code == StateCode::kDeleted) {
      RemoveMember(*it);
    }
  }
  undo_.SetEnabled(true);
  // The recorded flag belongs to the time before the state, so redo does not use it.
  SetModified(true);
  undo_.PushLatest(std::move(state));
  if (host_ != nullptr) {
    host_->DocStatesChanged(*this);
  }
  return true;
}

void TDocument::RestoreMember(const ModelReader& in, const StateImage& image) {
  {
    if (image.kind->list == ListKind::kLayers) {
      auto layer = std::make_unique<TLayer>(*this, &layers_, false);
      layer->LoadFromStream(in, image.record);
      layers_.Insert(image.index, std::move(layer));
    } else if (image.kind->list == ListKind::kAreas) {
      auto area = std::make_unique<TArea>(*this, &areas_, false);
      area->LoadFromStream(in, image.record);
      areas_.Insert(image.index, std::move(area));
    } else if (image.kind->tag == 214 || image.kind->tag == 215) {
      TLink& link = TLink::CreateForLoading(
          *this, image.kind->tag == 214 ? TLink::Kind::kTable : TLink::Kind::kGeneral);
      link.LoadFromStream(in, image.record);
      // CreateForLoading has already put the link into the list, so it is taken out and inserted
      // again at its recorded index. Detach keeps it alive and runs before Insert, which therefore
      // clamps the index to the list without the link.
      objects_.Insert(image.index, objects_.Detach(&link));
    } else if (std::unique_ptr<TGraphicalObject> object = objects_.NewMemberForTag(image.kind->tag)) {
      // A new object may already be on the default layer, as TShape's constructor arranges, and
      // loading only adds layers. Without this it could come back on a layer its record does not
      // name.
      object->ReplaceLayers({});
      object->LoadFromStream(in, image.record);
      objects_.Insert(image.index, std::move(object));
    }
  }
}

void TDocument::ReloadMember(const ModelReader& in, const StateImage& image) {
  TDocumentMember* member = nullptr;
  if (image.kind->list == ListKind::kLayers) {
    member = layers_.FindByHandle(image.handle);
  } else if (image.kind->list == ListKind::kAreas) {
    member = areas_.FindByHandle(image.handle);
  } else if (TGraphicalObject* object = objects_.FindByHandle(image.handle)) {
    // Drops layers gained since the image was taken, which the loader would otherwise leave in
    // place.
    object->ReplaceLayers({});
    member = object;
  }
  if (member != nullptr) {
    member->LoadFromStream(in, image.record);
  }
}

// The member may be gone already, such as a link freed together with its table; FindByHandle then
// gives null, and removing null does nothing.
void TDocument::RemoveMember(const StateImage& image) {
  if (image.kind->list == ListKind::kLayers) {
    layers_.Remove(layers_.FindByHandle(image.handle));
  } else if (image.kind->list == ListKind::kAreas) {
    areas_.Remove(areas_.FindByHandle(image.handle));
  } else {
    objects_.Remove(objects_.FindByHandle(image.handle));
  }
}

}  // namespace dbm
