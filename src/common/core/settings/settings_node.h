#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "common/core/settings/yaml_document.h"

namespace common {

// A write on a node of the wrong kind; the tree is left unchanged.
class EInvalidOperation : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Handle to one node of a settings document, or the nil node. It owns nothing and is valid only
// while its document lives. Reads never raise: a missing or mistyped node reads as the default,
// so lookups chain without checks.
class TSettingsNode {
 public:
  TSettingsNode() = default;
  explicit TSettingsNode(YamlNode* node) : node_(node) {}

  YamlNode* Handle() const { return node_; }

  std::string GetStr(std::string_view key, const std::string& default_value = "") const;
  int GetInt(std::string_view key, int default_value = 0) const;
  bool GetBool(std::string_view key, bool default_value = false) const;
  std::string GetStrByPath(std::string_view path, const std::string& default_value = "") const;
  int GetIntByPath(std::string_view path, int default_value = 0) const;
  bool GetBoolByPath(std::string_view path, bool default_value = false) const;

  TSettingsNode Node(std::string_view key) const;
  TSettingsNode NodeByPath(std::string_view path) const;

  void SetValue(std::string_view key, std::string_view value) const;
  void SetValue(std::string_view key, const char* value) const { SetValue(key, std::string_view(value)); }
  void SetValue(std::string_view key, int value) const;
  void SetValue(std::string_view key, bool value) const;
  TSettingsNode AddOrSetMapping(std::string_view key) const;
  TSettingsNode AddOrSetSequence(std::string_view key) const;
  TSettingsNode AddMapping() const;
  TSettingsNode AddSequence() const;
  void AddToSequence(std::string_view value) const;
  void Clear() const;
  // Takes the key and its value out of a mapping; nothing happens when it has no such key.
  void Remove(std::string_view key) const;

  int Count() const;
  std::string KeyAt(int index) const;
  TSettingsNode ValueAt(int index) const;
  TSettingsNode NodeAt(int index) const;

  bool IsNil() const { return node_ == nullptr; }
  bool IsScalar() const { return node_ && node_->kind == YamlKind::kScalar; }
  bool IsMapping() const { return node_ && node_->kind == YamlKind::kMapping; }
  bool IsSequence() const { return node_ && node_->kind == YamlKind::kSequence; }
  bool Contains(std::string_view key) const;

  // Deep equality: same kind, scalars by text, sequences in order, mappings pair by pair. The
  // strict form also compares tags and anchors of scalars.
  bool Equals(const TSettingsNode& other) const;
  bool StrictEquals(const TSettingsNode& other) const;

  std::string ToString(const std::string& default_value = "") const;
  bool AsBool() const { return ReadBool(false); }
  int AsInt() const { return ReadInt(0); }

  operator std::string() const { return ToString(); }
  operator int() const { return AsInt(); }
  operator bool() const { return AsBool(); }

 private:
  int ReadInt(int default_value) const;
  bool ReadBool(bool default_value) const;
  YamlNode& RequireMapping(const char* operation) const;

  YamlNode* node_ = nullptr;
};

// Copies the subtree of `source` into `target`: the pairs of a mapping into a mapping, the
// elements of a sequence onto a sequence. Scalars are copied by their text only.
void CopyNodeInto(const TSettingsNode& source, const TSettingsNode& target);

}  // namespace common
