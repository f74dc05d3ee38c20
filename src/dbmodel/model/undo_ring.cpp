/*
 * Keeps undo states in a circle of ten slots: they run from oldest_ up to write_, the next slot to
 * fill, and equal indexes mean an empty ring. Open starts a state and forgets what was undone. For
 * undo and redo, PopLatest takes the newest closed state out and PushLatest puts one back.
 */
#include "dbmodel/model/undo_ring.h"

namespace dbm {

TStateStream& UndoRing::Open() {
  undone_.clear();
  for (int slot = write_; slots_[slot] != nullptr; slot = NextSlot(slot)) {
    slots_[slot].reset();
  }
  slots_[write_] = std::make_unique<TStateStream>();
  open_ = write_;
  write_ = NextSlot(write_);
  // One slot stays free so that a full ring differs from an empty one. The tenth Open fills slot
  // 9, write_ wraps to 0 and meets oldest_, so state 0 is dropped and oldest_ becomes 1.
  if (write_ == oldest_) {
    slots_[oldest_].reset();
    oldest_ = NextSlot(oldest_);
  }
  return *slots_[open_];
}

void UndoRing::FreeAll() {
  undone_.clear();
  for (auto& slot : slots_) {
    slot.reset();
  }
  write_ = 0;
  oldest_ = 0;
  open_ = -1;
}

void UndoRing::Reset() {
  FreeAll();
  enabled_ = true;
}

void UndoRing::Clear() {
  FreeAll();
  enabled_ = false;
}

int UndoRing::Count() const {
  int count = 0;
  for (int slot = oldest_; slot != write_; slot = NextSlot(slot)) {
    if (slots_[slot] != nullptr && slot != open_) {
      ++count;
    }
  }
  return count;
}

const TStateStream* UndoRing::State(int age_from_oldest) const {
  for (int slot = oldest_; slot != write_; slot = NextSlot(slot)) {
    if (slots_[slot] != nullptr && slot != open_ && age_from_oldest-- == 0) {
      return slots_[slot].get();
    }
  }
  return nullptr;
}

std::unique_ptr<TStateStream> UndoRing::PopLatest() {
  if (open_ >= 0 || write_ == oldest_) {
    return nullptr;
  }
  const int latest = PrevSlot(write_);
  if (slots_[latest] == nullptr) {
    return nullptr;
  }
  write_ = latest;
  return std::move(slots_[latest]);
}

void UndoRing::PushLatest(std::unique_ptr<TStateStream> state) {
  slots_[write_] = std::move(state);
  write_ = NextSlot(write_);
  if (write_ == oldest_) {
    slots_[oldest_].reset();
    oldest_ = NextSlot(oldest_);
  }
}

std::unique_ptr<TStateStream> UndoRing::PopUndone() {
  if (undone_.empty()) {
    return nullptr;
  }
  std::unique_ptr<TStateStream> state = std::move(undone_.back());
  undone_.pop_back();
  return state;
}

}  // namespace dbm
