/*
 * Typed access to a parsed XML tree: callers name an entry or attribute and get back a string,
 * integer, double, boolean or font. Lookups that require a value go through the two finders, and
 * text is then converted by the parse helpers, which report failure as a bool. A missing item or
 * malformed number ends in XMLImportFail, so a returned number has been parsed in full. The
 * `where` argument only labels the error message with the caller's context.
 */
#include "dbmodel/xml/xml_reader.h"

#include <charconv>
#include <limits>

#include "base/text/ascii_case.h"
#include "base/text/codepage.h"

namespace dbm {
namespace {

// Runs through the whole list without stopping, so of several names equal but for ASCII case the
// last one wins. The pointer refers into the node and is null when nothing matches.
const std::string* FindAttribute(const XmlNode& node, std::string_view name) {
  const std::string* found = nullptr;
  for (const auto& [attribute, value] : node.attributes) {
    if (base::AsciiSameText(attribute, name)) {
      found = &value;
    }
  }
  return found;
}

bool ParseInteger(std::string_view text, std::int32_t& value) {
  text = base::TrimView(text);
  // std::from_chars rejects a leading plus, so it is dropped here: "+12" gives 12.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must use up the trimmed text and fit 32 bits. "12px" returns false although value
  // already holds 12, so callers must test the result first.
  return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool ParseDouble(std::string_view text, double& value) {
  text = base::TrimView(text);
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Face names are stored in the ANSI code page; one it cannot hold stays as it is.
std::string AnsiFaceName(const std::string& utf8) {
  try {
    return base::FromUtf8(utf8, base::kAnsiCodePage);
  } catch (const base::CodePageError&) {
    // An unconvertible name must not abort the import, so the error ends here.
    return utf8;
  }
}

}  // namespace

// Must never return: callers dereference a null pointer right after it otherwise.
void XMLImportFail(std::string_view where, const std::string& what) {
  throw XmlImportError("XMLImport error in " + std::string(where) + ": " + what);
}

// Looks at direct children only; the last match wins. The node stays owned by its parent, and null
// means no match.
const XmlNode* XMLFindEntry(const XmlNode& node, std::string_view name) {
  const XmlNode* found = nullptr;
  for (const auto& child : node.children) {
    if (base::AsciiSameText(child->name, name)) {
      found = child.get();
    }
  }
  return found;
}

const XmlNode& XMLEntry(const XmlNode& node, std::string_view name, std::string_view where) {
  const XmlNode* entry = XMLFindEntry(node, name);
  if (entry == nullptr) {
    XMLImportFail(where, "entry '" + std::string(name) + "' not found.");
  }
  return *entry;
}

std::string XMLAttribute(const XmlNode& node, std::string_view name, std::string_view where) {
  const std::string* value = FindAttribute(node, name);
  if (value == nullptr) {
    XMLImportFail(where, "attribute '" + std::string(name) + "' not found.");
  }
  return *value;
}

std::int32_t XMLAttributeInteger(const XmlNode& node, std::string_view name, std::string_view where) {
  std::int32_t value = 0;
  if (!ParseInteger(XMLAttribute(node, name, where), value)) {
    XMLImportFail(where, "attribute's '" + std::string(name) + "' value is not an Integer.");
  }
  return value;
}

double XMLAttributeDouble(const XmlNode& node, std::string_view name, std::string_view where) {
  double value = 0;
  if (!ParseDouble(XMLAttribute(node, name, where), value)) {
    XMLImportFail(where, "attribute's '" + std::string(name) + "' value is not a Double.");
  }
  return value;
}

std::int32_t XMLEntryValue(const XmlNode& node, std::string_view entry, std::string_view where) {
  std::int32_t value = 0;
  if (!ParseInteger(XMLAttribute(XMLEntry(node, entry, where), "value", where), value)) {
    XMLImportFail(where, "entry's '" + std::string(entry) + "' attribute 'value' value is not an Integer.");
  }
  return value;
}

bool XMLEntryBoolean(const XmlNode& node, std::string_view entry, std::string_view where) {
  // Only the exact lowercase "true" counts; "True" or "1" reads as false, while a missing entry or
  // attribute still raises.
  return XMLAttribute(XMLEntry(node, entry, where), "value", where) == "true";
}

double XMLEntryAttributeDouble(const XmlNode& node, std::string_view entry, std::string_view attribute,
                               std::string_view where) {
  double value = 0;
  if (!ParseDouble(XMLAttribute(XMLEntry(node, entry, where), attribute, where), value)) {
    XMLImportFail(where, "entry's '" + std::string(entry) + "' attribute '" + std::string(attribute) +
                             "' value is not a Double.");
  }
  return value;
}

std::string XMLEntryText(const XmlNode& node, std::string_view entry, std::string_view where) {
  return XMLEntry(node, entry, where).text;
}

void XMLCheckEntryName(const XmlNode& node, std::string_view expected, std::string_view where) {
  // Unlike the lookups, this comparison is case-sensitive.
  if (node.name != expected) {
    XMLImportFail(where, "entry '" + std::string(expected) + "' expected.");
  }
}

TLogFont XMLReadFont(const XmlNode& node, std::string_view where) {
  TLogFont font;
  font.SetFaceName(AnsiFaceName(XMLAttribute(node, "name", where)));
  // The cast keeps the low eight bits, so 256 would become 0.
  font.SetCharSet(static_cast<std::uint8_t>(XMLAttributeInteger(node, "charset", where)));
  font.SetPointSize(XMLAttributeInteger(node, "size", where));
  // Style is a bit set: 5 (1 + 4) gives weight 700 and sets only the second SetStyle flag.
  const std::int32_t style = XMLAttributeInteger(node, "style", where);
  font.SetWeight((style & 1) != 0 ? 700 : 400);
  font.SetStyle((style & 2) != 0, (style & 4) != 0, (style & 8) != 0);
  return font;
}

}  // namespace dbm
