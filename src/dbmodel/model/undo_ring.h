#pragma once

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "dbmodel/file/model_stream.h"

namespace dbm {

// One undo state: the chunks of the members it recorded, in snapshot form.
class TStateStream {
 public:
  ModelWriter& Writer() { return writer_; }
  const std::string& Data() const { return writer_.Data(); }
  // While locked, members are neither marked nor recorded into the state.
  void Lock() { locked_ = true; }
  void Unlock() { locked_ = false; }
  bool IsUnlocked() const { return !locked_; }

 private:
  ModelWriter writer_{true};
  bool locked_ = false;
};

// The document's ring of undo states: ten slots, of which at most nine hold states, the most
// recent ones.
class UndoRing {
 public:
  static constexpr int kSlots = 10;

  bool Enabled() const { return enabled_; }
  // Recording off or on without touching the states held (while a state is put back).
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool HasOpenState() const { return open_ >= 0; }
  TStateStream* OpenStream() const { return open_ >= 0 ? slots_[open_].get() : nullptr; }
  // Frees the slots from the write position on, puts a new state there and makes it the open one.
  TStateStream& Open();
  void Close() { open_ = -1; }
  // Frees every state; the ring is empty and recording is on (Reset) or off (Clear).
  void Reset();
  void Clear();

  // The closed states, oldest first.
  int Count() const;
  const TStateStream* State(int age_from_oldest) const;
  // Takes the most recent closed state out of the ring; null when there is none.
  std::unique_ptr<TStateStream> PopLatest();
  // Puts a closed state back as the most recent one (a redone state).
  void PushLatest(std::unique_ptr<TStateStream> state);

  // States taken back by undo, the last undone at the end; a new state forgets them.
  void KeepUndone(std::unique_ptr<TStateStream> state) { undone_.push_back(std::move(state)); }
  std::unique_ptr<TStateStream> PopUndone();
  bool HasUndone() const { return !undone_.empty(); }

 private:
  static int NextSlot(int slot) { return (slot + 1) % kSlots; }
  static int PrevSlot(int slot) { return (slot + kSlots - 1) % kSlots; }
  void FreeAll();

  std::array<std::unique_ptr<TStateStream>, kSlots> slots_;
  std::vector<std::unique_ptr<TStateStream>> undone_;
  int write_ = 0;
  int oldest_ = 0;
  int open_ = -1;
  bool enabled_ = true;
};

}  // namespace dbm
