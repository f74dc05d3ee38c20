/*
 * Builds, searches and prints a JSON tree in which names and string values stay in their escaped
 * form. The builders escape what they are given, while SetValue stores its text unchanged and
 * expects it escaped already. JSON output copies the stored text, whereas GetValue and the XML
 * output resolve the escapes on the way out, for values only if the node's unescape flag is on.
 * Both writers recurse through the children and take the indentation from Level, so a node printed
 * on its own keeps the indent of its place in the tree.
 */
#include "scriptrunner/builtins/json/json_item.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/numbers/format_float.h"
#include "base/numbers/format_settings.h"
#include "base/numbers/string_convert.h"
#include "base/text/ascii_case.h"
#include "base/text/utf8.h"
#include "base/text/xml_text.h"

namespace qvs {
namespace {

constexpr std::string_view kCrLf = "\r\n";

// Four hex digits at text[i..i+3], or none.
std::optional<char32_t> HexQuad(std::string_view text, std::size_t i) {
  if (i + 4 > text.size()) {
    return std::nullopt;
  }
  char32_t code = 0;
  for (std::size_t k = i; k < i + 4; ++k) {
    const int digit = base::HexDigitValue(text[k]);
    if (digit < 0) {
      return std::nullopt;
    }
    // Each digit moves the earlier ones up by four bits: "00e9" gives 14 * 16 + 9 = 233.
    code = code * 16 + static_cast<char32_t>(digit);
  }
  return code;
}

// A code point past FFFF is written as two escapes, a high half followed by a low half; only in
// that order are they combined.
bool IsHighSurrogate(char32_t code) {
  return code >= 0xD800 && code <= 0xDBFF;
}
bool IsLowSurrogate(char32_t code) {
  return code >= 0xDC00 && code <= 0xDFFF;
}

// A control character as XML 1.0 allows it: only tab, line feed and carriage return exist there.
void AppendXmlControl(std::string& out, char32_t code) {
  // Written as a reference, a tab for example as "&#9;", because an XML reader would turn a raw
  // carriage return into a line feed. Other control characters are dropped.
  if (code == '\t' || code == '\n' || code == '\r') {
    out += "&#" + std::to_string(code) + ";";
  }
}

// Quotes stay as they are, since this serves element content only; attributes go through
// XmlEscape.
void AppendXmlChar(std::string& out, char c) {
  switch (c) {
    case '<':
      out += "&lt;";
      return;
    case '>':
      out += "&gt;";
      return;
    case '&':
      out += "&amp;";
      return;
    default:
      out += c;
  }
}

// The code point of a \u escape at text[i] (the backslash), combining a surrogate pair; `used`
// receives the bytes consumed. None when no four hex digits follow.
std::optional<char32_t> ReadUnicodeEscape(std::string_view text, std::size_t i, std::size_t& used) {
  const std::optional<char32_t> first = HexQuad(text, i + 2);
  // Set even if the digits turn out to be invalid, so the caller steps over the whole malformed
  // escape.
  used = 6;
  if (!first) {
    return std::nullopt;
  }
  if (IsHighSurrogate(*first) && i + 7 < text.size() && text[i + 6] == '\\' &&
      (text[i + 7] == 'u' || text[i + 7] == 'U')) {
    if (const std::optional<char32_t> second = HexQuad(text, i + 8); second && IsLowSurrogate(*second)) {
      used = 12;
      return 0x10000 + ((*first - 0xD800) << 10) + (*second - 0xDC00);
    }
  }
  // A half without its partner comes back alone with 6 bytes used, so an escape behind it is read
  // on its own.
  return first;
}

// The control character of a one-letter escape, or 0.
char SimpleEscape(char letter) {
  // Capital letters count too: \N reads like \n. None of the results is 0, which leaves 0 free to
  // mean "no such escape".
  switch (base::AsciiLowerChar(letter)) {
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    default:
      return 0;
  }
}

void AppendCode(std::string& out, char32_t code, bool for_xml) {
  if (code == 0) {
    return;
  }
  // The order matters: control characters first, then ASCII, which holds all the markup
  // characters. From 128 on UTF-8 is written for XML too, as no entity is needed there.
  if (for_xml && code < 32) {
    AppendXmlControl(out, code);
  } else if (for_xml && code < 128) {
    AppendXmlChar(out, static_cast<char>(code));
  } else {
    base::AppendUtf8(out, code);
  }
}

// Names are written as stored in JSON, but as plain text in an XML attribute.
std::string XmlAttribute(std::string_view json_text) {
  // Unescaped as plain text because XmlEscape follows; entities made here already would be escaped
  // a second time.
  return base::XmlEscape(UnescapeJsonText(json_text, false));
}

std::string_view KindTag(JsonKind kind) {
  switch (kind) {
    case JsonKind::kObject:
      return "object";
    case JsonKind::kArray:
      return "array";
    default:
      return "element";
  }
}

std::string_view TypeName(JsonValueType type) {
  switch (type) {
    case JsonValueType::kNull:
      return "null";
    case JsonValueType::kString:
      return "string";
    case JsonValueType::kInteger:
      return "integer";
    case JsonValueType::kFloat:
      return "float";
    case JsonValueType::kTrue:
    case JsonValueType::kFalse:
      return "boolean";
    // An empty name makes WriteXml leave out the type attribute.
    default:
      return {};
  }
}

Variant IntegerValue(std::string_view text) {
  // Text that does not convert gives 0 instead of an error. 2147483647 still fits the 32-bit
  // variant; 2147483648 becomes a LargeInt.
  const std::int64_t n = base::TryStrToInt64(text).value_or(0);
  if (n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max()) {
    return Variant(static_cast<std::int32_t>(n));
  }
  return Variant::LargeInt(n);
}

// As far as the text reads as a number; JSON numbers never use a decimal comma.
Variant FloatValue(std::string_view text) {
  double value = 0;
  // The result code is ignored: when nothing can be read, the value keeps its initial 0.
  // from_chars does not depend on the locale.
  std::from_chars(text.data(), text.data() + text.size(), value);
  return Variant(value);
}

}  // namespace

std::string EscapeString(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (static_cast<unsigned char>(c) < 32) {
          // Raw control characters are not allowed inside a JSON string.
          static constexpr char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out += kHex[(c >> 4) & 0xF];
          out += kHex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string UnescapeJsonText(std::string_view text, bool for_xml) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // A backslash as the very last character has nothing to escape and is kept like any other.
    if (c != '\\' || i + 1 >= text.size()) {
      for_xml ? AppendXmlChar(out, c) : void(out += c);
      ++i;
      continue;
    }
    const char next = text[i + 1];
    if (next == '"' || next == '/' || next == '\\') {
      out += next;
      i += 2;
    } else if (const char control = SimpleEscape(next); control != 0) {
      // Goes through AppendCode so that XML gets a reference for tab and line ends and loses \b
      // and \f, which it cannot hold.
      AppendCode(out, static_cast<unsigned char>(control), for_xml);
      i += 2;
    } else if ((next == 'u' || next == 'U') && i + 6 <= text.size()) {
      std::size_t used = 0;
      AppendCode(out, ReadUnicodeEscape(text, i, used).value_or(0), for_xml);
      i += used;
    } else {
      out += '\\';  // an unknown escape keeps its backslash; the next character reads normally
      ++i;
    }
  }
  return out;
}

std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // Runs one step past the end, so that the last name is taken without a separator behind it.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    // Line breaks separate names as well. "/a//b" gives "a" and "b".
    if (i < path.size() && path[i] != '/' && path[i] != '\\' && path[i] != '\n' && path[i] != '\r') {
      continue;
    }
    const std::string_view name = path.substr(start, i - start);
    // Trimming only decides whether a name is blank; a name that is kept keeps its outer spaces.
    if (!base::TrimView(name).empty()) {
      names.emplace_back(name);
    }
    start = i + 1;
  }
  return names;
}

// Children are held by pointer, so the returned address stays valid while more children are added,
// until ClearChildren or the end of this node.
TJsonItem* TJsonItem::CreateChild(JsonKind kind) {
  auto child = std::make_unique<TJsonItem>();
  child->parent_ = this;
  child->kind_ = kind;
  children_.push_back(std::move(child));
  return children_.back().get();
}

// The text is not checked against the type, and a string must come without its outer quotes, which
// WriteJson adds.
void TJsonItem::SetValue(std::string text, JsonValueType type) {
  value_ = std::move(text);
  value_type_ = type;
}

TJsonItem* TJsonItem::GetChild(int index) const {
  if (index < 0 || index >= ChildCount()) {
    return nullptr;
  }
  return children_[static_cast<std::size_t>(index)].get();
}

// The root has level 0. The count is taken anew from the parent chain on each call.
int TJsonItem::Level() const {
  int level = 0;
  for (const TJsonItem* node = parent_; node != nullptr; node = node->parent_) {
    ++level;
  }
  return level;
}

void TJsonItem::SetUnescape(bool value) {
  flags_ = value ? (flags_ | kUnescapeFlag) : (flags_ & ~kUnescapeFlag);
}

Variant TJsonItem::GetValue() const {
  switch (value_type_) {
    case JsonValueType::kString:
      return Variant(GetValueText(false));
    case JsonValueType::kInteger:
      return IntegerValue(value_);
    case JsonValueType::kFloat:
      return FloatValue(value_);
    case JsonValueType::kTrue:
      return Variant(true);
    case JsonValueType::kFalse:
      return Variant(false);
    // JSON null and nodes that hold no value, such as objects and arrays from the builders.
    default:
      return Variant::Null();
  }
}

std::string TJsonItem::GetValueText(bool for_xml) const {
  // With the flag off the stored text comes back even for XML, without entities, which is why
  // WriteXml escapes that case itself.
  if (value_type_ != JsonValueType::kString || value_.empty() || !GetUnescape()) {
    return value_;
  }
  return UnescapeJsonText(value_, for_xml);
}

std::string TJsonItem::ToJson(const TJsonFormatOptions& options) const {
  std::string out;
  WriteJson(out, options);
  return out;
}

bool TJsonItem::IsMember() const {
  return parent_ != nullptr && parent_->kind_ == JsonKind::kObject;
}

void TJsonItem::WriteJson(std::string& out, const TJsonFormatOptions& options) const {
  // The name is stored escaped and only needs its quotes. One outside an object is written too, so
  // items of an array must have an empty name for the output to be valid JSON.
  if (IsMember() || !name_.empty()) {
    out += '"' + name_ + "\":";
    if (!options.Compact) {
      out += ' ';
    }
  }
  if (kind_ != JsonKind::kObject && kind_ != JsonKind::kArray) {
    out += value_type_ == JsonValueType::kString ? '"' + value_ + '"' : value_;
    return;
  }
  const std::size_t depth = static_cast<std::size_t>(Level());
  const std::size_t unit = options.IndentSize;
  out += kind_ == JsonKind::kObject ? '{' : '[';
  if (!options.Compact) {
    out += kCrLf;
  }
  // The separator goes before each child but the first. With an indent of 2, children of the root
  // start at column 2 and its closing bracket at column 0.
  for (std::size_t i = 0; i < children_.size(); ++i) {
    if (i > 0) {
      out += ',';
      if (!options.Compact) {
        out += kCrLf;
      }
    }
    if (!options.Compact) {
      out.append((depth + 1) * unit, ' ');
    }
    children_[i]->WriteJson(out, options);
  }
  if (!options.Compact) {
    out += kCrLf;
    out.append(depth * unit, ' ');
  }
  out += kind_ == JsonKind::kObject ? '}' : ']';
}

std::string TJsonItem::ToXml() const {
  std::string out;
  WriteXml(out);
  return out;
}

void TJsonItem::WriteXml(std::string& out) const {
  const std::size_t depth = static_cast<std::size_t>(Level());
  const std::string_view tag = KindTag(kind_);
  out.append(depth, '\t');
  out += '<';
  out += tag;
  if (IsMember() || !name_.empty()) {
    out += " name=\"" + XmlAttribute(name_) + '"';
  }
  const bool element = kind_ != JsonKind::kObject && kind_ != JsonKind::kArray;
  if (element && !TypeName(value_type_).empty()) {
    out += " type=\"" + std::string(TypeName(value_type_)) + '"';
  }
  out += '>';
  if (element) {
    // String content follows the tag directly, since padding would become part of the value.
    if (value_type_ == JsonValueType::kString) {
      out += GetUnescape() ? GetValueText(true) : base::XmlEscape(value_);
    } else {
      out += value_;
    }
  } else {
    // Each child starts on a new line and indents itself by its own level; the closing tag returns
    // to the depth of this node.
    for (const auto& child : children_) {
      out += kCrLf;
      child->WriteXml(out);
    }
    out += kCrLf;
    out.append(depth, '\t');
  }
  out += "</";
  out += tag;
  out += '>';
}

TJsonItem* TJsonItem::AddObject(std::string_view name) {
  TJsonItem* child = CreateChild(JsonKind::kObject);
  child->name_ = EscapeString(name);
  return child;
}

TJsonItem* TJsonItem::AddArray(std::string_view name) {
  TJsonItem* child = CreateChild(JsonKind::kArray);
  child->name_ = EscapeString(name);
  return child;
}

// The name is escaped here but the text is not: it must be ready to stand in JSON, as AddString
// makes it.
TJsonItem* TJsonItem::AddElement(std::string_view name, std::string text, JsonValueType type) {
  TJsonItem* child = CreateChild(JsonKind::kElement);
  child->name_ = EscapeString(name);
  child->SetValue(std::move(text), type);
  return child;
}

TJsonItem* TJsonItem::AddString(std::string_view name, std::string_view value) {
  return AddElement(name, EscapeString(value), JsonValueType::kString);
}

TJsonItem* TJsonItem::AddInteger(std::string_view name, std::int64_t value) {
  return AddElement(name, std::to_string(value), JsonValueType::kInteger);
}

TJsonItem* TJsonItem::AddBoolean(std::string_view name, bool value) {
  return value ? AddElement(name, "true", JsonValueType::kTrue)
               : AddElement(name, "false", JsonValueType::kFalse);
}

TJsonItem* TJsonItem::AddFloat(std::string_view name, double value) {
  if (!std::isfinite(value)) {
    return AddElement(name, "null", JsonValueType::kNull);  // JSON has no infinity or NaN
  }
  // The invariant settings keep a decimal comma out, which JSON would read as a separator.
  return AddElement(name, base::FloatToStr(value, base::InvariantFormatSettings()), JsonValueType::kFloat);
}

TJsonItem* TJsonItem::AddValue(std::string_view name, const Variant& value) {
  switch (value.Type()) {
    case VarType::kSmallInt:
    case VarType::kInteger:
      return AddInteger(name, value.ToInt32());
    case VarType::kSingle:
    case VarType::kDouble:
    case VarType::kDate:
      return AddFloat(name, value.ToDouble());
    case VarType::kBoolean:
      return AddBoolean(name, value.ToBoolean());
    case VarType::kString:
      // A marked string carries a 64-bit integer and is written as a number without quotes. If it
      // does not convert, it falls through to the plain string.
      if (value.IsMarked()) {
        if (const auto n = base::TryStrToInt64(value.StringValue())) {
          return AddInteger(name, *n);
        }
      }
      return AddString(name, value.StringValue());
    default:
      return AddElement(name, "null", JsonValueType::kNull);
  }
}

TJsonItem* TJsonItem::SelectNode(const Variant& expression, const Variant& options) {
  const int bits = (options.IsNull() || options.IsEmpty()) ? 0 : options.ToInt32();
  // The name is tried first: a string is taken as a path even when kJsonSearchByIndex is set, and
  // with both bits set the name wins.
  if ((bits & kJsonSearchByName) != 0 || expression.IsString()) {
    return SelectPath(expression.ToString(), (bits & kJsonIgnoreCase) != 0);
  }
  const VarType type = expression.Type();
  if ((bits & kJsonSearchByIndex) != 0 || type == VarType::kSmallInt || type == VarType::kInteger) {
    return ChildByIndex(expression.ToInt32());
  }
  return nullptr;
}

TJsonItem* TJsonItem::SelectPath(std::string_view path, bool ignore_case) {
  const std::vector<std::string> names = SplitPath(path);
  // A path of nothing but separators and blanks selects nothing, not this node.
  if (names.empty()) {
    return nullptr;
  }
  TJsonItem* node = this;
  // Each name is looked up among the direct children of the node found before. There is no way
  // back: if the first "a" has no "b", "a/b" fails even when a second "a" has one.
  for (const std::string& name : names) {
    node = node->FindChild(name, ignore_case);
    if (node == nullptr) {
      return nullptr;
    }
  }
  return node;
}

// Compares with the names as stored, that is escaped. Of several children with the same name the
// first one wins.
TJsonItem* TJsonItem::FindChild(std::string_view name, bool ignore_case) const {
  const std::string upper = ignore_case ? base::Utf8UpperCase(name) : std::string();
  for (const auto& child : children_) {
    if (ignore_case ? base::Utf8UpperCase(child->name_) == upper : child->name_ == name) {
      return child.get();
    }
  }
  return nullptr;
}

}  // namespace qvs
