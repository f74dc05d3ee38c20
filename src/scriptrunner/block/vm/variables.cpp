/*
 * Keeps a variable's scalar value, its item slots and its key map in step. Assignments and appends
 * change value_ alone and set first_item_is_value_; from then on slot 0 may be out of date,
 * readers take value_ for it, and code that moves or resizes the slots calls SyncFirstItem first.
 * Keys only name slot numbers, so a lookup by key ends in one by index. SetItem converts slot 0 to
 * the declared type and leaves the other slots as given. TVars owns the variables and finds them
 * by name.
 */
#include "scriptrunner/block/vm/variables.h"

#include <algorithm>
#include <limits>

#include "base/numbers/format_settings.h"
#include "base/numbers/string_convert.h"
#include "base/text/ascii_case.h"
#include "scriptrunner/block/vm/byte_code.h"
#include "scriptrunner/block/vm/typed_value.h"
#include "scriptrunner/block/vm/variant_text.h"

namespace qvs {
namespace {

// Item lists beyond this size are refused rather than exhausting memory on a stray index.
constexpr int kMaxItems = 1 << 24;

void CheckItemIndex(int index) {
  if (index < 0) {
    throw VariantError("List index out of bounds (" + std::to_string(index) + ")");
  }
  if (index >= kMaxItems) {
    throw VariantError("List capacity out of bounds (" + std::to_string(index) + ")");
  }
}

// A text that reads as a decimal integer: an optional sign and digits within 32 bits.
std::optional<int> DecimalIndex(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i >= text.size()) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') {
      return std::nullopt;
    }
    value = value * 10 + (text[i] - '0');
    // Checked at each digit, so the 64-bit value cannot overflow. One more than the 32-bit maximum
    // passes here because "-2147483648" is valid; the test after the sign is applied refuses the
    // positive 2147483648.
    if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) {
      return std::nullopt;
    }
  }
  value = negative ? -value : value;
  if (value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

// Index of a numeric key; none for kinds that are no index.
std::optional<int> NumericIndex(const Variant& key) {
  // Int64, Decimal, Boolean and Date keys are no index. ToInt32 throws for a number beyond 32
  // bits: GetItemByIndexOrKey catches that, SetItemByIndexOrKey lets it out.
  if (key.IsIndexNumber()) {
    return key.ToInt32();
  }
  if (key.IsString()) {
    return DecimalIndex(key.StringValue());
  }
  return std::nullopt;
}

std::string Dequote(std::string_view text) {
  // The first and last characters are dropped without a look, so the text must begin with a quote.
  // "a""b" comes out as a"b.
  std::string inner(text.substr(1, text.size() >= 2 ? text.size() - 2 : 0));
  std::string out;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    out += inner[i];
    if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') {
      ++i;
    }
  }
  return out;
}

std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    out += c;
    if (c == '"') {
      out += '"';
    }
  }
  return out + "\"";
}

}  // namespace

std::string NormalizeIdentifier(std::string_view text, int dialect) {
  if (text.empty()) {
    return {};
  }
  if (dialect != 1 && text.front() == '"') {
    return Dequote(text);
  }
  return base::AsciiUpper(text);
}

void TVar::SetName(std::string_view text, int dialect) {
  const std::string_view prefix = text.substr(0, 4);
  if (prefix == "OLD." || prefix == "NEW.") {
    name_ = std::string(text);
  } else {
    name_ = NormalizeIdentifier(text, dialect);
  }
}

void TVar::MakeResultVar() {
  name_ = "(RESULT)";
  display_name = name_;
  flags |= kVarResult;
}

void TVar::MakeFirstItem() {
  // The content of slot 0 does not matter here, since both callers set first_item_is_value_ right
  // after.
  if (items_.empty()) {
    items_.emplace_back(std::in_place);
  } else if (!items_[0]) {
    items_[0].emplace();
  }
}

void TVar::SyncFirstItem() {
  // The flag is set only when slot 0 exists. Clearing it lets value and slot differ again, as when
  // SetLargeIntFlag marks the value alone.
  if (first_item_is_value_) {
    items_[0] = value_;
    first_item_is_value_ = false;
  }
}

void TVar::HoldEmptyArray() {
  // No slots together with an array value is what GetItemCount and IsArray read as an empty array.
  // SetValue would add slot 0, so the value is set directly.
  items_.clear();
  keys_.reset();
  value_ = Variant(VariantArray{});
  first_item_is_value_ = false;
}

bool TVar::AppendText(std::string_view text) {
  if (data_type != kTypeVariant && data_type != kTypeUntyped && data_type != kTypeBlob) {
    return false;
  }
  std::string* value = value_.MutableText();
  if (value == nullptr || items_.size() != 1 || !items_[0]) {
    return false;
  }
  // If slot 0 differs from the value, the flag set below would make it read as the value. The
  // comparison costs the text's length, but later appends skip it while the flag stays set.
  if (!first_item_is_value_ && (items_[0]->MutableText() == nullptr || *items_[0]->MutableText() != *value)) {
    return false;
  }
  // The first item follows the value until something reads or changes the items: one copy of the
  // text grows, not two.
  value->append(text);
  first_item_is_value_ = true;
  return true;
}

int TVar::GetItemCount() const {
  if (items_.empty() && value_.IsArray()) {
    return 0;
  }
  return std::max<int>(1, static_cast<int>(items_.size()));
}

Variant TVar::GetItemByIndex(int index) const {
  if (index == 0 && items_.empty()) {
    return value_.IsArray() ? Variant::Null() : value_;
  }
  if (index == 0 && first_item_is_value_) {
    return value_;
  }
  if (index < 0 || static_cast<std::size_t>(index) >= items_.size() ||
      !items_[static_cast<std::size_t>(index)]) {
    return Variant::Null();
  }
  return *items_[static_cast<std::size_t>(index)];
}

Variant TVar::GetItemByIndexOrKey(const Variant& key) const {
  std::optional<int> index;
  try {
    index = NumericIndex(key);
  } catch (const VariantError&) {
    return Variant::Null();  // a number beyond any index
  }
  if (index) {
    return GetItemByIndex(*index);
  }
  if (key.IsString()) {
    if (const auto slot = KeyIndex(key.StringValue())) {
      return GetItemByIndex(*slot);
    }
  }
  return Variant::Null();
}

void TVar::SetItem(int index, const Variant& value) {
  CheckItemIndex(index);
  if (index == 0) {
    // Item 0 is the variable's value, which must fit its type; the other items hold what they get.
    SetFirstItem(ValueForType(*this, value));
    return;
  }
  SyncFirstItem();
  if (items_.empty() && value_.IsArray()) {
    value_ = Variant::Null();  // an empty array gains its first member
  }
  if (static_cast<std::size_t>(index) >= items_.size()) {
    // Slots in between stay unfilled: setting slot 3 of a one-item list leaves 1 and 2 reading as
    // NULL.
    items_.resize(static_cast<std::size_t>(index) + 1);
  }
  items_[static_cast<std::size_t>(index)] = value;
}

void TVar::SetFirstItem(Variant value) {
  SyncFirstItem();
  if (items_.empty()) {
    items_.emplace_back();
  }
  items_[0] = value;
  value_ = std::move(value);
}

void TVar::SetItemByIndexOrKey(const Variant& key, const Variant& value) {
  // Text that reads as a number is an index, so "12" writes slot 12 even if a key "12" exists. A
  // key that is neither an index nor text is ignored.
  if (const auto index = NumericIndex(key)) {
    SetItem(*index, value);
    return;
  }
  if (!key.IsString()) {
    return;
  }
  if (const auto slot = KeyIndex(key.StringValue())) {
    SetItem(*slot, value);
    return;
  }
  SyncFirstItem();
  const int index = static_cast<int>(items_.size());
  CheckItemIndex(index);
  items_.emplace_back(value);  // a new member never becomes the scalar value
  AddKey(key.StringValue(), index);
}

void TVar::AddKey(std::string_view key, int index) {
  if (!keys_) {
    keys_.emplace();
  }
  // Duplicates are not checked; KeyIndex compares case-sensitively and returns the first match.
  keys_->emplace_back(std::string(key), index);
}

std::optional<int> TVar::KeyIndex(std::string_view key) const {
  if (!keys_) {
    return std::nullopt;
  }
  for (const auto& [name, index] : *keys_) {
    if (name == key) {
      return index;
    }
  }
  return std::nullopt;
}

void TVar::AddNamedItem(std::string_view key, const Variant& value) {
  // A scalar counts as one item, so the first named item of a new variable goes to slot 1; after
  // HoldEmptyArray it goes to slot 0 and becomes the value.
  const int index = GetItemCount();
  SetItem(index, value);
  AddKey(key, index);
}

void TVar::ClearItems(bool keep_value) {
  items_.clear();
  // The flag speaks of slot 0, so it goes with the slots. With keep_value no slot remains, yet
  // index 0 still reads a scalar value; without it SetValue makes one slot that reads as NULL.
  first_item_is_value_ = false;
  keys_.reset();
  if (!keep_value) {
    SetValue(Variant::Null());
  }
}

void TVar::AssignKeys(const std::vector<std::pair<std::string, int>>* keys) {
  // The copy is complete before the old map is dropped, so the variable's own Keys() may be
  // passed.
  keys_.emplace(keys != nullptr ? *keys : std::vector<std::pair<std::string, int>>{});
}

int TVar::SetLength(const Variant& n) {
  int new_length = 0;
  try {
    new_length = n.ToInt32();
  } catch (const VariantError&) {
    return static_cast<int>(items_.size());
  }
  if (new_length < 0) {
    return static_cast<int>(items_.size());
  }
  if (new_length > 0) {
    CheckItemIndex(new_length - 1);
  }
  // Length 0 removes slot 0, so the flag must be off before the resize.
  SyncFirstItem();
  items_.resize(static_cast<std::size_t>(new_length));
  if (keys_) {
    std::erase_if(*keys_, [new_length](const auto& entry) { return entry.second >= new_length; });
  }
  return new_length;
}

void TVar::ShiftItems(int n) {
  if (items_.empty() || n == 0) {
    return;
  }
  // The rotation moves slot 0, which must hold the current value by then. value_ and the keys
  // stay: a key names the same slot number, whatever lands there.
  SyncFirstItem();
  const std::size_t size = items_.size();
  // Widened to 64 bits because the lowest int has no positive counterpart. With three slots and n
  // = -4, one step is left and a, b, c becomes b, c, a.
  const std::size_t times =
      static_cast<std::size_t>(n > 0 ? static_cast<std::int64_t>(n) : -static_cast<std::int64_t>(n)) % size;
  if (n > 0) {
    std::rotate(items_.rbegin(), items_.rbegin() + static_cast<std::ptrdiff_t>(times), items_.rend());
  } else {
    std::rotate(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(times), items_.end());
  }
}

std::string TVar::ParamListOfItems() const {
  std::string out;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (i > 0) {
      out += ",";
    }
    out += ":Param_" + std::to_string(i) + "_";
  }
  return out;
}

void TVar::SetDomainName(std::string_view text) {
  // The flag remembers the quotes so that GetDomainNameText can put them back. Unlike
  // NormalizeIdentifier, this takes no account of the dialect.
  const bool quoted = !text.empty() && text.front() == '"';
  domain_name_ = quoted ? Dequote(text) : base::AsciiUpper(text);
  flags = quoted ? (flags | kVarDomainQuoted) : (flags & ~kVarDomainQuoted);
}

void TVar::SetRelationName(std::string_view text) {
  const bool quoted = !text.empty() && text.front() == '"';
  relation_name_ = quoted ? Dequote(text) : base::AsciiUpper(text);
  flags = quoted ? (flags | kVarRelationQuoted) : (flags & ~kVarRelationQuoted);
}

std::string TVar::GetDomainNameText() const {
  return (flags & kVarDomainQuoted) != 0 ? Quote(domain_name_) : domain_name_;
}

std::string TVar::GetRelationNameText() const {
  return (flags & kVarRelationQuoted) != 0 ? Quote(relation_name_) : relation_name_;
}

void TVar::InitDefaultValue(BlockHost* block) {
  if (default_code.Empty()) {
    return;
  }
  SetValue(ValueForType(*this, EvaluateByteCode(nullptr, block, default_code, nullptr, true)));
}

TVar& TVars::Add() {
  // Each variable has its own allocation, so references to it survive growth of the list; Remove
  // and Clear end them.
  vars_.push_back(std::make_unique<TVar>());
  return *vars_.back();
}

TVar* TVars::FindVar(std::string_view name, bool exact, int dialect) const {
  const std::string wanted = exact ? std::string(name) : NormalizeIdentifier(name, dialect);
  for (const auto& var : vars_) {
    if (var->Name() == wanted) {
      return var.get();
    }
  }
  return nullptr;
}

}  // namespace qvs
