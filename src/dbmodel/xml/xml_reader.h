#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "dbmodel/core/log_font.h"
#include "dbmodel/xml/xml_tree.h"

namespace dbm {

// An import that stops at a missing or malformed entry; the message begins "XMLImport error in ".
class XmlImportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Readers of the model's XML form. `where` is the importing object's type name, used in messages.
// Names of entries and attributes match in any letter case, and the last match counts.
const XmlNode* XMLFindEntry(const XmlNode& node, std::string_view name);
const XmlNode& XMLEntry(const XmlNode& node, std::string_view name, std::string_view where);
std::string XMLAttribute(const XmlNode& node, std::string_view name, std::string_view where);
std::int32_t XMLAttributeInteger(const XmlNode& node, std::string_view name, std::string_view where);
double XMLAttributeDouble(const XmlNode& node, std::string_view name, std::string_view where);
std::int32_t XMLEntryValue(const XmlNode& node, std::string_view entry, std::string_view where);
bool XMLEntryBoolean(const XmlNode& node, std::string_view entry, std::string_view where);
double XMLEntryAttributeDouble(const XmlNode& node, std::string_view entry, std::string_view attribute,
                               std::string_view where);
std::string XMLEntryText(const XmlNode& node, std::string_view entry, std::string_view where);
void XMLCheckEntryName(const XmlNode& node, std::string_view expected, std::string_view where);
TLogFont XMLReadFont(const XmlNode& node, std::string_view where);

[[noreturn]] void XMLImportFail(std::string_view where, const std::string& what);

}  // namespace dbm
