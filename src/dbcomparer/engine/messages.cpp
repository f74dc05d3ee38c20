/*
 * Gathers the messages of a run in one list and provides the process-wide error output and cancel
 * flag. The Add methods append entries that differ only in whether they carry an object, a file
 * name or a position.
 */
#include "dbcomparer/engine/messages.h"

#include <algorithm>
#include <iostream>

namespace dbc {

void TMsgManager::AddObjectMessage(std::string text, std::uint8_t type, const TDbObj* obj) {
  // Only the pointer is stored, so the object has to outlive the message.
  messages_.push_back({std::move(text), type, {}, 0, 0, obj});
}

void TMsgManager::AddFileMessage(std::string text, std::string file_name, int column, int line,
                                 std::uint8_t type) {
  messages_.push_back({std::move(text), type, std::move(file_name), column, line, nullptr});
}

void TMsgManager::AddObjectMessageAt(std::string text, const TDbObj* obj, int column, int line,
                                     std::uint8_t type) {
  messages_.push_back({std::move(text), type, {}, column, line, obj});
}

bool TMsgManager::HasMessageOfType(std::uint8_t type) const {
  return std::any_of(messages_.begin(), messages_.end(),
                     [type](const TMsgData& message) { return message.MsgType == type; });
}

void TMsgManager::AddMessagesFrom(const TMsgManager* other) {
  if (other == nullptr) {
    return;
  }
  // Copy first: appending a manager to itself must not read what it is appending.
  const std::vector<TMsgData> copy = other->messages_;
  messages_.insert(messages_.end(), copy.begin(), copy.end());
}

void ShowErrorDialog(const std::string& text) {
  std::cerr << text << '\n';
}

std::atomic<bool>& CancelFlag() {
  // Created on the first call and shared by all callers; being atomic, it can be set from another
  // thread.
  static std::atomic<bool> flag{false};
  return flag;
}

}  // namespace dbc
