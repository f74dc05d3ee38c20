#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace dbc {

class TDbObj;

inline constexpr std::uint8_t kMsgWarning = 1;
inline constexpr std::uint8_t kMsgError = 2;

struct TMsgData {
  std::string Text;
  std::uint8_t MsgType = kMsgError;
  std::string FileName;
  int Column = 0;
  int Line = 0;
  const TDbObj* Obj = nullptr;  // not owned
};

// The errors and warnings of one run, in the order they were reported.
class TMsgManager {
 public:
  void Clear() { messages_.clear(); }
  void AddObjectMessage(std::string text, std::uint8_t type, const TDbObj* obj);
  void AddFileMessage(std::string text, std::string file_name, int column, int line, std::uint8_t type);
  void AddObjectMessageAt(std::string text, const TDbObj* obj, int column, int line, std::uint8_t type);
  bool HasMessageOfType(std::uint8_t type) const;
  bool HasErrors() const { return HasMessageOfType(kMsgError); }
  void AddMessagesFrom(const TMsgManager* other);
  const std::vector<TMsgData>& Messages() const { return messages_; }

 private:
  std::vector<TMsgData> messages_;
};

// Without an error handler a console process has no dialog to show: the text goes to stderr.
void ShowErrorDialog(const std::string& text);

// Set by a host that offers cancellation; the executor, parsers and extractors stop when they see it.
std::atomic<bool>& CancelFlag();

}  // namespace dbc
