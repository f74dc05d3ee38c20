/*
 * Cuts a socket's byte stream into lines and turns each line into a typed message.
 * TEventLineBuffer keeps the unfinished rest between reads; ParseEventMessage then decodes a
 * complete line, parses it as JSON and picks the kind from "type".
 */
#include "common/core/program/event_messages.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <optional>

#include "base/text/codepage.h"
#include "common/core/text/string_utils.h"

namespace common {
namespace {

using nlohmann::json;

std::string LowerAscii(std::string text) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The socket speaks the ANSI code page; a byte that has no character there makes the line unreadable.
std::optional<json> ParseLine(const std::string& line) {
  std::string text;
  try {
    text = base::ToUtf8(line, "CP1251");
  } catch (const base::CodePageError&) {
    return std::nullopt;
  }
  // With exceptions turned off, bad JSON yields a discarded value, which is no object and so fails
  // the next test too.
  json message = json::parse(text, nullptr, false);
  if (!message.is_object()) {
    return std::nullopt;
  }
  return message;
}

// A missing member and one of another type both read as empty, so a numeric "type" ends as kOther.
std::string StringMember(const json& message, const char* name) {
  const auto member = message.find(name);
  return member != message.end() && member->is_string() ? member->get<std::string>() : std::string();
}

}  // namespace

TEventMessage ParseEventMessage(const std::string& line) {
  const std::optional<json> message = ParseLine(line);
  if (!message) {
    return {TEventMessage::Kind::kNotJson, StripNonPrintable(line)};
  }
  const std::string type = LowerAscii(StringMember(*message, "type"));
  if (type == "status") {
    return {TEventMessage::Kind::kStatus, message->dump()};
  }
  if (type == "ping") {
    return {TEventMessage::Kind::kPing, {}};
  }
  if (type == "shutdown") {
    return {TEventMessage::Kind::kShutdown, {}};
  }
  if (type == "scan") {
    return {TEventMessage::Kind::kScan, StripNonPrintable(StringMember(*message, "data"))};
  }
  return {TEventMessage::Kind::kOther, {}};
}

// Take("ab\r\ncd\r") returns "ab" and keeps "cd\r"; a following "\n" then completes "cd".
std::vector<std::string> TEventLineBuffer::Take(const std::string& data, std::size_t& dropped) {
  dropped = 0;
  pending_ += data;
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = pending_.find("\r\n", from)) != std::string::npos; from = end + 2) {
    lines.push_back(pending_.substr(from, end - from));
  }
  pending_.erase(0, from);
  // Measured after the complete lines are taken out, so only the unfinished rest counts against
  // the limit.
  if (pending_.size() > kMaxLineBytes) {
    dropped = pending_.size();
    pending_.clear();
  }
  return lines;
}

}  // namespace common
