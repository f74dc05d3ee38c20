#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dbmodel/core/log_font.h"

namespace dbm {

// Bits of the XML form's format flags.
inline constexpr int kXmlCurvePoints = 1;  // links also write their sampled curve
inline constexpr int kXmlIndentSpaces = 2;
inline constexpr int kXmlIndentTabs = 4;

// The lines of the model's XML form. Attribute values and text are escaped, so any text reads back
// as it was written.
std::string XMLOpenTag(std::string_view name, int level, int flags, bool close);
std::string XMLEndTag(std::string_view text, int flags, bool self_closing);
std::string XMLCloseTag(std::string_view name, int level, int flags);
std::string XMLTextEntry(std::string_view name, int level, int flags, std::string_view value);
std::string XMLValueEntry(std::string_view name, int level, int flags, std::int64_t value);
std::string XMLBooleanEntry(std::string_view name, int level, int flags, bool value);
std::string XMLFontEntry(std::string_view name, int level, int flags, const TLogFont& font);

// name='value' pieces of one tag.
using XmlAttributes = std::vector<std::string>;
void XMLAddInt(XmlAttributes& attributes, std::string_view name, std::int64_t value);
void XMLAddText(XmlAttributes& attributes, std::string_view name, std::string_view value);
void XMLAddBool(XmlAttributes& attributes, std::string_view name, bool value);
// Fixed notation with four decimals and a full stop: 1.5 is 1.5000.
void XMLAddDouble(XmlAttributes& attributes, std::string_view name, double value);
std::string XMLJoinAttributes(std::string_view tag, const XmlAttributes& attributes);
// An empty element with attributes, as one line.
std::string XMLEmptyElement(std::string_view name, int level, int flags, const XmlAttributes& attributes);

std::string XMLFormatDouble(double value);

}  // namespace dbm
