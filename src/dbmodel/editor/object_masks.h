#pragma once

#include <cstdint>

namespace dbm {
class TGraphicalObject;
}

namespace dbm::editor {

class TResizer;

enum class MaskedKind : std::uint8_t { kTables, kLinks, kNotes, kViews };

// The kinds of object the editor hides from painting and selection. Hidden tables hide every link.
class ObjectMasks {
 public:
  bool IsOn(MaskedKind kind) const { return flags_[static_cast<int>(kind)]; }
  // False when the mask already had the value.
  bool Set(MaskedKind kind, bool on);
  bool Hides(const TGraphicalObject& object) const;
  // Whether switching the mask on takes the handle object out of the selection: every link's does,
  // for any kind, as a masked end may hide the link.
  static bool Deselects(MaskedKind kind, const TResizer& resizer);

 private:
  bool flags_[4] = {false, false, false, false};
};

}  // namespace dbm::editor
