/*
 * Implements reading, editing, comparing and copying on a YAML tree through handles that do not
 * own their nodes. Lookups go through ChildByKey and give a nil handle when nothing fits, which
 * the conversions turn into the caller's default. Edits check the node's kind first and throw
 * before touching the tree; keyed writes then go through Put, while sequence writes append.
 * Replacing or removing a value destroys its subtree, so handles into it must be dropped.
 */
#include "common/core/settings/settings_node.h"

#include <charconv>
#include <limits>

#include "common/core/text/string_utils.h"

namespace common {

namespace {

// Searches linearly and compares case-sensitively. With duplicate keys the first pair wins, and
// keys that are not scalars are never matched.
YamlNode* ChildByKey(const YamlNode* node, std::string_view key) {
  if (!node || node->kind != YamlKind::kMapping)
    return nullptr;
  for (const auto& pair : node->pairs) {
    if (pair.key->kind == YamlKind::kScalar && pair.key->text == key)
      return pair.value.get();
  }
  return nullptr;
}

// Applies the same matching rule as ChildByKey, so a write lands on the pair that a read would
// find. The pointer is good only until the list of pairs changes.
YamlPair* PairByKey(YamlNode& mapping, std::string_view key) {
  for (auto& pair : mapping.pairs) {
    if (pair.key->kind == YamlKind::kScalar && pair.key->text == key)
      return &pair;
  }
  return nullptr;
}

// Puts `value` under `key`, replacing whatever was there (the key node itself is kept).
YamlNode* Put(YamlNode& mapping, std::string_view key, std::unique_ptr<YamlNode> value) {
  // The address is taken before the move, which leaves the unique_ptr empty; the node itself stays
  // where it is.
  YamlNode* const raw = value.get();
  if (YamlPair* pair = PairByKey(mapping, key)) {
    // The assignment frees the old value with all its children, and handles to them dangle from
    // here on.
    pair->value = std::move(value);
  } else {
    mapping.pairs.push_back(YamlPair{YamlNode::Scalar(std::string(key)), std::move(value)});
  }
  return raw;
}

// Compares recursively, and order counts for mappings too: {a: 1, b: 2} differs from {b: 2, a: 1}.
// Two null nodes are equal through the pointer test, while one null node never equals a real one.
bool SameNodes(const YamlNode* a, const YamlNode* b, bool strict) {
  if (a == b)
    return true;
  if (!a || !b || a->kind != b->kind)
    return false;
  switch (a->kind) {
    case YamlKind::kScalar:
      return a->text == b->text && (!strict || (a->tag == b->tag && a->anchor == b->anchor));
    case YamlKind::kSequence:
      if (a->items.size() != b->items.size())
        return false;
      for (std::size_t i = 0; i < a->items.size(); ++i) {
        if (!SameNodes(a->items[i].get(), b->items[i].get(), strict))
          return false;
      }
      return true;
    case YamlKind::kMapping:
      if (a->pairs.size() != b->pairs.size())
        return false;
      for (std::size_t i = 0; i < a->pairs.size(); ++i) {
        if (!SameNodes(a->pairs[i].key.get(), b->pairs[i].key.get(), strict) ||
            !SameNodes(a->pairs[i].value.get(), b->pairs[i].value.get(), strict)) {
          return false;
        }
      }
      return true;
  }
  return false;
}

// Folds only the ASCII letters A to Z, independent of the locale; other bytes must match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i]))
      return false;
  }
  return true;
}

}  // namespace

// The default stands in for a missing key or a value that is not a scalar. A scalar with empty
// text is returned as "", not as the default.
std::string TSettingsNode::GetStr(std::string_view key, const std::string& default_value) const {
  return Node(key).ToString(default_value);
}

int TSettingsNode::GetInt(std::string_view key, int default_value) const {
  return Node(key).ReadInt(default_value);
}

bool TSettingsNode::GetBool(std::string_view key, bool default_value) const {
  return Node(key).ReadBool(default_value);
}

std::string TSettingsNode::GetStrByPath(std::string_view path, const std::string& default_value) const {
  return NodeByPath(path).ToString(default_value);
}

int TSettingsNode::GetIntByPath(std::string_view path, int default_value) const {
  return NodeByPath(path).ReadInt(default_value);
}

bool TSettingsNode::GetBoolByPath(std::string_view path, bool default_value) const {
  return NodeByPath(path).ReadBool(default_value);
}

TSettingsNode TSettingsNode::Node(std::string_view key) const {
  return TSettingsNode(ChildByKey(node_, key));
}

TSettingsNode TSettingsNode::NodeByPath(std::string_view path) const {
  // An empty path means this node itself. Otherwise "a.b" looks up a and then b inside it, so a
  // key that itself contains a dot cannot be reached this way.
  if (path.empty())
    return *this;
  TSettingsNode node = *this;
  for (const std::string& key : SplitString('.', path)) {
    node = node.Node(key);
    if (node.IsNil())
      break;
  }
  return node;
}

// Gate for the keyed operations: it throws for nil, scalars and sequences alike, and puts the
// operation's name into the message.
YamlNode& TSettingsNode::RequireMapping(const char* operation) const {
  if (!IsMapping())
    throw EInvalidOperation(std::string(operation) + " can only be used for YAML Mappings");
  return *node_;
}

// Whatever the key held before is replaced, even a whole mapping or sequence.
void TSettingsNode::SetValue(std::string_view key, std::string_view value) const {
  Put(RequireMapping("AddOrSetValue"), key, YamlNode::Scalar(std::string(value)));
}

void TSettingsNode::SetValue(std::string_view key, int value) const {
  SetValue(key, std::to_string(value));
}

void TSettingsNode::SetValue(std::string_view key, bool value) const {
  SetValue(key, std::string_view(value ? "true" : "false"));
}

// Starts with an empty mapping each time, so existing content under the key is lost. A caller that
// wants to keep it checks with Contains first.
TSettingsNode TSettingsNode::AddOrSetMapping(std::string_view key) const {
  return TSettingsNode(Put(RequireMapping("AddOrSetMapping"), key, YamlNode::Mapping()));
}

TSettingsNode TSettingsNode::AddOrSetSequence(std::string_view key) const {
  return TSettingsNode(Put(RequireMapping("AddOrSetSequence"), key, YamlNode::Sequence()));
}

TSettingsNode TSettingsNode::AddMapping() const {
  if (!IsSequence())
    throw EInvalidOperation("AddMapping can only be used for YAML Sequences");
  node_->items.push_back(YamlNode::Mapping());
  // The list holds owning pointers, so this handle stays valid when later additions make the list
  // grow.
  return TSettingsNode(node_->items.back().get());
}

TSettingsNode TSettingsNode::AddSequence() const {
  if (!IsSequence())
    throw EInvalidOperation("AddSequence can only be used for YAML Sequences");
  node_->items.push_back(YamlNode::Sequence());
  return TSettingsNode(node_->items.back().get());
}

void TSettingsNode::AddToSequence(std::string_view value) const {
  if (!IsSequence())
    throw EInvalidOperation("Add can only be used for YAML Sequences");
  node_->items.push_back(YamlNode::Scalar(std::string(value)));
}

void TSettingsNode::Clear() const {
  if (!IsSequence() && !IsMapping()) {
    throw EInvalidOperation("Clear can only be used for YAML Sequences and Mappings");
  }
  node_->items.clear();
  node_->pairs.clear();
}

// Erases each pair with this key. Taking out only the first would let a duplicate behind it show
// up in the next lookup.
void TSettingsNode::Remove(std::string_view key) const {
  std::erase_if(RequireMapping("Remove").pairs, [key](const YamlPair& pair) {
    return pair.key->kind == YamlKind::kScalar && pair.key->text == key;
  });
}

// Nil and scalar nodes count as 0, so index loops over them simply do not run.
int TSettingsNode::Count() const {
  if (IsSequence())
    return static_cast<int>(node_->items.size());
  if (IsMapping())
    return static_cast<int>(node_->pairs.size());
  return 0;
}

// An index out of range gives "", and so does a key that is not a scalar; the result alone does
// not tell these from an empty key.
std::string TSettingsNode::KeyAt(int index) const {
  if (!IsMapping() || index < 0 || index >= Count())
    return "";
  return TSettingsNode(node_->pairs[index].key.get()).ToString();
}

TSettingsNode TSettingsNode::ValueAt(int index) const {
  if (!IsMapping() || index < 0 || index >= Count())
    return {};
  return TSettingsNode(node_->pairs[index].value.get());
}

TSettingsNode TSettingsNode::NodeAt(int index) const {
  if (!IsSequence() || index < 0 || index >= Count())
    return {};
  return TSettingsNode(node_->items[index].get());
}

// Unlike the plain lookups this throws on a node that is not a mapping, nil included, so the kind
// has to be known beforehand.
bool TSettingsNode::Contains(std::string_view key) const {
  return ChildByKey(&RequireMapping("Contains"), key) != nullptr;
}

bool TSettingsNode::Equals(const TSettingsNode& other) const {
  return SameNodes(node_, other.node_, false);
}

bool TSettingsNode::StrictEquals(const TSettingsNode& other) const {
  return SameNodes(node_, other.node_, true);
}

std::string TSettingsNode::ToString(const std::string& default_value) const {
  return IsScalar() ? node_->text : default_value;
}

// Accepts an optional sign followed by digits and nothing else. The sign is taken off by hand
// because from_chars refuses a plus, and the digit check is needed because from_chars alone would
// accept the 12 of "12px".
int TSettingsNode::ReadInt(int default_value) const {
  if (!IsScalar())
    return default_value;
  std::string_view digits = node_->text;
  const bool negative = !digits.empty() && digits.front() == '-';
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
    digits.remove_prefix(1);
  if (digits.empty() || !IsDigitsOnly(digits))
    return default_value;
  // Parsing into a wider type lets the range be tested after the sign is applied: "-2147483648" is
  // read as 2147483648, negated and accepted, while "2147483648" gives the default. Text too long
  // even for long long fails in from_chars.
  long long value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc())
    return default_value;
  if (negative)
    value = -value;
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    return default_value;
  return static_cast<int>(value);
}

// Only the words true and false count, in any letter case; "1" or "yes" give the default.
bool TSettingsNode::ReadBool(bool default_value) const {
  if (!IsScalar())
    return default_value;
  if (EqualsIgnoringCase(node_->text, "true"))
    return true;
  if (EqualsIgnoringCase(node_->text, "false"))
    return false;
  return default_value;
}

namespace {

// Merges at the top level only: pairs of the target that the source lacks stay, but a nested
// mapping is replaced whole. Copying {a: {y: 3}} into {a: {x: 1}, b: 2} gives {a: {y: 3}, b: 2}.
// Sequence elements are appended, so a caller that wants a replacement passes an empty sequence.
void CopyFrom(const TSettingsNode& source, const TSettingsNode& target) {
  if (source.IsMapping()) {
    for (int i = 0; i < source.Count(); ++i) {
      const std::string key = source.KeyAt(i);
      const TSettingsNode value = source.ValueAt(i);
      if (value.IsScalar()) {
        target.SetValue(key, value.ToString());
      } else if (value.IsMapping()) {
        CopyFrom(value, target.AddOrSetMapping(key));
      } else if (value.IsSequence()) {
        CopyFrom(value, target.AddOrSetSequence(key));
      }
    }
  } else if (source.IsSequence()) {
    for (int i = 0; i < source.Count(); ++i) {
      const TSettingsNode item = source.NodeAt(i);
      if (item.IsScalar()) {
        target.AddToSequence(item.ToString());
      } else if (item.IsMapping()) {
        CopyFrom(item, target.AddMapping());
      } else if (item.IsSequence()) {
        CopyFrom(item, target.AddSequence());
      }
    }
  }
}

}  // namespace

// A nil or scalar source leaves the target as it is. If the kinds of source and target do not
// match, the first write throws; an empty source writes nothing and therefore does not throw.
void CopyNodeInto(const TSettingsNode& source, const TSettingsNode& target) {
  if (source.IsNil())
    return;
  // Copying from a snapshot keeps the source intact when the target lies inside it.
  const std::unique_ptr<YamlNode> snapshot = source.Handle()->Clone();
  CopyFrom(TSettingsNode(snapshot.get()), target);
}

}  // namespace common
