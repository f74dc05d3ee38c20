#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scriptrunner/block/vm/variant.h"

namespace qvs {

enum class JsonKind : std::uint8_t { kNone = 0, kObject = 1, kElement = 2, kArray = 3 };
enum class JsonValueType : std::uint8_t {
  kNone = 0,
  kNull = 1,
  kString = 2,
  kInteger = 3,
  kFloat = 4,
  kTrue = 5,
  kFalse = 6,
};

struct TJsonFormatOptions {
  std::uint8_t IndentSize = 2;
  bool Compact = false;
};

// Search bits of SelectNode.
inline constexpr int kJsonSearchByName = 1;
inline constexpr int kJsonSearchByIndex = 2;
inline constexpr int kJsonIgnoreCase = 8;

// A node of a JSON tree. Names and string values are kept as they stand in JSON (escapes and all),
// so a parsed text writes back without re-escaping. A node owns its children.
class TJsonItem {
 public:
  TJsonItem() = default;
  TJsonItem(const TJsonItem&) = delete;
  TJsonItem& operator=(const TJsonItem&) = delete;

  // A new last child of this node.
  TJsonItem* CreateChild(JsonKind kind);

  TJsonItem* Parent() const { return parent_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  // The value text as in JSON: digits, a literal word or a string's escaped content.
  const std::string& Value() const { return value_; }
  JsonValueType ValueType() const { return value_type_; }
  void SetValue(std::string text, JsonValueType type);
  JsonKind Kind() const { return kind_; }
  void SetKind(JsonKind kind) { kind_ = kind; }

  void ClearChildren() { children_.clear(); }
  int ChildCount() const { return static_cast<int>(children_.size()); }
  // Null outside the range.
  TJsonItem* GetChild(int index) const;
  TJsonItem* ChildByIndex(int index) const { return GetChild(index); }
  int Level() const;

  bool IsValid() const { return !HasError(); }
  bool HasError() const { return (flags_ & kErrorFlag) != 0; }
  void SetError() { flags_ |= kErrorFlag; }
  bool GetUnescape() const { return (flags_ & kUnescapeFlag) != 0; }
  void SetUnescape(bool value);

  // The value as a block value: strings unescaped (when the switch is on), integers past 32 bits
  // as marked text, floats read with "." as separator.
  Variant GetValue() const;
  // The string value with its escapes resolved; for XML also with markup characters as entities.
  std::string GetValueText(bool for_xml) const;
  std::string ToJson(const TJsonFormatOptions& options = {}) const;
  std::string ToXml() const;

  // Builders: the name is given as plain text and stored escaped.
  TJsonItem* AddObject(std::string_view name);
  TJsonItem* AddArray(std::string_view name);
  TJsonItem* AddString(std::string_view name, std::string_view value);
  TJsonItem* AddInteger(std::string_view name, std::int64_t value);
  TJsonItem* AddBoolean(std::string_view name, bool value);
  TJsonItem* AddFloat(std::string_view name, double value);
  // By the value's kind; kinds without a JSON form (currency among them) become null.
  TJsonItem* AddValue(std::string_view name, const Variant& value);

  // A path or name (strings, or bit kJsonSearchByName) or a child index (integers, or bit
  // kJsonSearchByIndex); null when nothing matches.
  TJsonItem* SelectNode(const Variant& expression, const Variant& options);
  // Names separated by "/" or "\"; blank names are skipped.
  TJsonItem* SelectPath(std::string_view path, bool ignore_case);
  TJsonItem* FindChild(std::string_view name, bool ignore_case) const;

 private:
  static constexpr std::uint8_t kErrorFlag = 1;
  static constexpr std::uint8_t kUnescapeFlag = 2;

  TJsonItem* AddElement(std::string_view name, std::string text, JsonValueType type);
  // A member of an object is written with its name, an empty one too.
  bool IsMember() const;
  void WriteJson(std::string& out, const TJsonFormatOptions& options) const;
  void WriteXml(std::string& out) const;

  TJsonItem* parent_ = nullptr;
  std::string name_;
  std::string value_;
  JsonKind kind_ = JsonKind::kNone;
  JsonValueType value_type_ = JsonValueType::kNone;
  std::uint8_t flags_ = kUnescapeFlag;
  std::vector<std::unique_ptr<TJsonItem>> children_;
};

// Text for a JSON string's content: backslash, quote and control characters escaped.
std::string EscapeString(std::string_view text);
// Resolves the escapes of a JSON string's content; for XML, markup characters become entities.
std::string UnescapeJsonText(std::string_view text, bool for_xml);
// The names of a path: "/" and "\" separate, blank names are dropped.
std::vector<std::string> SplitPath(std::string_view path);

}  // namespace qvs
