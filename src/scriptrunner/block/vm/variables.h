#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fb/field_type_codes.h"
#include "scriptrunner/block/vm/byte_code_stream.h"
#include "scriptrunner/block/vm/variant.h"

namespace qvs {

class BlockHost;

// Data type codes of variables: the server's column type numbers and the block language's own
// (untyped, variant, enum).
enum VarDataType : int {
  kTypeUntyped = 1,
  kTypeSmallInt = fb::CatalogNumber(fb::FieldTypeCode::kSmallint),
  kTypeInteger = fb::CatalogNumber(fb::FieldTypeCode::kInteger),
  kTypeFloat = fb::CatalogNumber(fb::FieldTypeCode::kFloat),
  kTypeDate = fb::CatalogNumber(fb::FieldTypeCode::kDate),
  kTypeTime = fb::CatalogNumber(fb::FieldTypeCode::kTime),
  kTypeChar = fb::CatalogNumber(fb::FieldTypeCode::kChar),
  kTypeBigInt = fb::CatalogNumber(fb::FieldTypeCode::kBigint),
  kTypeBooleanOld = fb::CatalogNumber(fb::FieldTypeCode::kBooleanOld),
  kTypeBoolean = fb::CatalogNumber(fb::FieldTypeCode::kBoolean),
  kTypeDecFloat16 = fb::CatalogNumber(fb::FieldTypeCode::kDecFloat16),
  kTypeDecFloat34 = fb::CatalogNumber(fb::FieldTypeCode::kDecFloat34),
  kTypeInt128 = fb::CatalogNumber(fb::FieldTypeCode::kInt128),
  kTypeDouble = fb::CatalogNumber(fb::FieldTypeCode::kDouble),
  kTypeTimeTz = fb::CatalogNumber(fb::FieldTypeCode::kTimeTz),
  kTypeTimestampTz = fb::CatalogNumber(fb::FieldTypeCode::kTimestampTz),
  kTypeTimestamp = fb::CatalogNumber(fb::FieldTypeCode::kTimestamp),
  kTypeVarChar = fb::CatalogNumber(fb::FieldTypeCode::kVarchar),
  kTypeBlob = fb::CatalogNumber(fb::FieldTypeCode::kBlob),
  kTypeVariant = 1000,
  kTypeEnum = 1002,
};

// Usage flags of a variable.
enum VarFlag : std::uint16_t {
  kVarWritten = 8,
  kVarRead = 16,
  kVarDomainTyped = 32,
  kVarTypeOf = 64,
  kVarNotNull = 128,
  kVarTypeOfColumn = 256,
  kVarQualified = 512,
  kVarWithTimeZone = 1024,
  kVarDomainQuoted = 2048,
  kVarRelationQuoted = 4096,
  kVarResult = 8192,
};

enum VarDirection : int { kDirLocal = 0, kDirInput = 1, kDirOutput = 2 };

// Identifier as stored: dialect 1 upper-cases as written; otherwise a double-quoted name loses its
// quotes (doubled quotes become one) and keeps its case, and any other name is upper-cased.
std::string NormalizeIdentifier(std::string_view text, int dialect);

// What the declaration of a variable says: its type, where it stands in the text and its default.
// The grammar actions fill it.
struct TVarDeclaration {
  std::string display_name;
  int direction = kDirLocal;
  int data_type = 0;
  int scale = 0;
  int length = 0;
  std::string charset;
  int sub_type = 0;
  int precision = 0;
  std::string record_part;  // qualified names: record.column
  std::string column_part;
  int declaration_position = 0;
  int declaration_length = 0;
  bool referenced = false;
  bool changed = true;  // set by every assignment
  std::uint16_t flags = 0;
  std::string collation;
  std::string sub_type_name;  // a BLOB sub-type given by name
  std::string comment;
  std::string default_text;
  int default_start = 0;
  int default_end = 0;
  TByteCodeStream default_code;
};

// A variable or parameter of a block or PSQL object: its declaration, a scalar value plus item
// slots (item 0 mirrors the scalar), an optional map from key texts to item indexes and
// enumeration names.
class TVar : public TVarDeclaration {
 public:
  TVar() = default;
  TVar(const TVar&) = delete;
  TVar& operator=(const TVar&) = delete;

  const std::string& Name() const { return name_; }
  // "OLD." and "NEW." names are kept as written; others are normalised.
  void SetName(std::string_view text, int dialect);
  void MakeResultVar();

  const Variant& Value() const { return value_; }
  // Inline: a loop stores its row and its sums through here on every pass.
  void SetValue(Variant value) {
    // While item 0 stands for the value it is there already: a loop's stores leave the items alone.
    if (!first_item_is_value_) {
      MakeFirstItem();
    }
    value_ = std::move(value);
    // The first item follows the value until something reads or changes the items: a loop's
    // assignments copy nothing.
    first_item_is_value_ = true;
  }
  // The value to overwrite with a scalar in place (Variant::SetInt32 and the like), stored as
  // SetValue stores it: a loop's integer sums without a value in between.
  Variant& ValueToOverwrite() {
    if (!first_item_is_value_) {
      MakeFirstItem();
    }
    first_item_is_value_ = true;
    return value_;
  }
  // Appends to the text a VARIANT, untyped or BLOB variable holds, in place, so that a loop of
  // appends runs in linear time; false (and nothing changed) for any other variable or value.
  bool AppendText(std::string_view text);
  // Sets or clears the large-integer mark of the scalar value only.
  void SetLargeIntFlag(bool marked) {
    SyncFirstItem();
    value_.SetMarked(marked);
  }

  int GetItemCount() const;
  // More than one item, or an empty array.
  bool IsArray() const { return items_.size() > 1 || (items_.empty() && value_.IsArray()); }
  Variant GetItemByIndex(int index) const;
  // Numbers and numeric text index; other text goes through the key map; other kinds give NULL.
  Variant GetItemByIndexOrKey(const Variant& key) const;
  Variant GetItemByKey(std::string_view key) const { return GetItemByIndexOrKey(Variant(key)); }
  void SetItem(int index, const Variant& value);
  void SetItemByIndexOrKey(const Variant& key, const Variant& value);
  void AddKey(std::string_view key, int index);
  void AddNamedItem(std::string_view key, const Variant& value);
  void SetItemLargeInt(int index, std::int64_t n) { SetItem(index, Variant::LargeInt(n)); }
  void AddNamedLargeInt(std::string_view key, std::int64_t n) { AddNamedItem(key, Variant::LargeInt(n)); }
  void ClearItems(bool keep_value);
  // Holds an array without members: no item, and a value that is not NULL.
  void HoldEmptyArray();
  // Replaces the key map with a copy (an empty map when none is given).
  void AssignKeys(const std::vector<std::pair<std::string, int>>* keys);
  bool HasKeyMap() const { return keys_.has_value(); }
  // The key map, or null when there is none.
  const std::vector<std::pair<std::string, int>>* Keys() const { return keys_ ? &*keys_ : nullptr; }
  // The slot index of a key, or none.
  std::optional<int> KeyIndex(std::string_view key) const;
  // Grows with empty slots or drops slots (and their keys) from the end; returns the slot count.
  int SetLength(const Variant& n);
  // Rotates the slots |n| times: the last one to the front for n > 0, the first to the end for n < 0.
  void ShiftItems(int n);
  std::string ParamListOfItems() const;

  bool HasSQLType() const { return data_type >= 7 && data_type <= 261; }

  // A double-quoted text is dequoted and marked quoted; any other is upper-cased.
  void SetDomainName(std::string_view text);
  void SetRelationName(std::string_view text);
  const std::string& DomainName() const { return domain_name_; }
  const std::string& RelationName() const { return relation_name_; }
  std::string GetDomainNameText() const;
  std::string GetRelationNameText() const;

  void AddEnumName(std::string_view name) { enum_names_.emplace_back(name); }
  const std::vector<std::string>& EnumNames() const { return enum_names_; }

  // Evaluates the default byte code into the value, converted by the data type.
  void InitDefaultValue(BlockHost* block);

 private:
  std::string name_;
  std::string domain_name_;
  std::string relation_name_;
  Variant value_ = Variant::Null();
  // Brings the first item up to the value where appends changed the value alone.
  void SyncFirstItem();
  // Makes room for item 0, which then stands for the value.
  void MakeFirstItem();
  void SetFirstItem(Variant value);

  std::vector<std::optional<Variant>> items_;
  bool first_item_is_value_ = false;  // items_[0] stands for value_ (after assignments and appends)
  std::optional<std::vector<std::pair<std::string, int>>> keys_;
  std::vector<std::string> enum_names_;
};

// The variables of one parse context in declaration order; owns them.
class TVars {
 public:
  TVar& Add();
  std::size_t Count() const { return vars_.size(); }
  TVar& operator[](std::size_t index) const { return *vars_[index]; }
  // The first variable whose name equals `name` as given (`exact`) or normalised.
  TVar* FindVar(std::string_view name, bool exact, int dialect) const;
  void Remove(std::size_t index) { vars_.erase(vars_.begin() + static_cast<std::ptrdiff_t>(index)); }
  void Clear() { vars_.clear(); }

 private:
  std::vector<std::unique_ptr<TVar>> vars_;
};

}  // namespace qvs
