#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dbmodel/model/document_member.h"

namespace dbm {

// An ordered list that owns its members. Removing a member fires the list's hooks around it;
// taking a member out without freeing it hands its ownership to the caller.
template <typename T>
class TMemberList : public TMemberListBase {
 public:
  using TMemberListBase::TMemberListBase;
  ~TMemberList() override { Clear(); }

  int Count() const { return static_cast<int>(members_.size()); }
  bool IsEmpty() const { return members_.empty(); }
  T* First() const { return members_.empty() ? nullptr : members_.front().get(); }
  T* Last() const { return members_.empty() ? nullptr : members_.back().get(); }
  T* At(int index) const {
    return index >= 0 && index < Count() ? members_[static_cast<std::size_t>(index)].get() : nullptr;
  }
  int IndexOf(const T* member) const {
    for (std::size_t i = 0; i < members_.size(); ++i) {
      if (members_[i].get() == member) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }
  int IndexOfMember(const TDocumentMember* member) const override {
    for (std::size_t i = 0; i < members_.size(); ++i) {
      if (members_[i].get() == member) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }
  T* FindByHandle(std::int32_t handle) const {
    for (const auto& member : members_) {
      if (member->Handle() == handle) {
        return member.get();
      }
    }
    return nullptr;
  }
  // The members as they stand now, safe to walk while the list changes.
  std::vector<T*> Items() const {
    std::vector<T*> items;
    items.reserve(members_.size());
    for (const auto& member : members_) {
      items.push_back(member.get());
    }
    return items;
  }

  T& AddFirst(std::unique_ptr<T> member) { return Insert(0, std::move(member)); }
  T& AddLast(std::unique_ptr<T> member) { return Insert(Count(), std::move(member)); }
  T& Insert(int index, std::unique_ptr<T> member) {
    T& added = *member;
    members_.insert(members_.begin() + std::clamp(index, 0, Count()), std::move(member));
    return added;
  }
  void Swap(int a, int b) {
    std::swap(members_[static_cast<std::size_t>(a)], members_[static_cast<std::size_t>(b)]);
  }

  // Takes the member out of the list without freeing it; null when it is not in the list.
  std::unique_ptr<T> Detach(const T* member) {
    const int index = IndexOf(member);
    if (index < 0) {
      return nullptr;
    }
    std::unique_ptr<T> taken = std::move(members_[static_cast<std::size_t>(index)]);
    members_.erase(members_.begin() + index);
    return taken;
  }
  // Removes and frees the member; nothing when it is not in the list.
  virtual void Remove(T* member) {
    if (IndexOf(member) < 0) {
      return;
    }
    member->UpdateIndex();
    BeforeRemove(*member, true);
    Detach(member).reset();
    AfterRemove(member);
  }
  // Removes the member like Remove but hands it to the caller alive.
  std::unique_ptr<T> Take(T* member) {
    if (IndexOf(member) < 0) {
      return nullptr;
    }
    member->UpdateIndex();
    BeforeRemove(*member, false);
    std::unique_ptr<T> taken = Detach(member);
    AfterRemove(member);
    return taken;
  }
  // Frees every member, the last first, so that a member's destructor may remove others.
  void Clear() {
    while (!members_.empty()) {
      std::unique_ptr<T> member = std::move(members_.back());
      members_.pop_back();
      member.reset();
    }
  }
  void ResetMemberStates() {
    for (const auto& member : members_) {
      member->ResetState();
      member->ClearIndex();
    }
  }

 protected:
  // Around Remove; `removed` of AfterRemove is only an identity, it may be freed.
  virtual void BeforeRemove(T& /*member*/, bool /*freeing*/) {}
  virtual void AfterRemove(const T* /*removed*/) {}

 private:
  std::vector<std::unique_ptr<T>> members_;
};

}  // namespace dbm
