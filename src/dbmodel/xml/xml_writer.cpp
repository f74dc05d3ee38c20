/*
 * Builds the model's XML form as strings, one tag or entry at a time. An element with attributes
 * starts as an unfinished tag, takes its collected name='value' pieces and is then ended. The
 * format flags travel through the calls and decide both the indentation and whether lines are
 * broken. Names of elements and attributes are written as given; only values and text are escaped.
 */
#include "dbmodel/xml/xml_writer.h"

#include <algorithm>
#include <charconv>

#include "base/text/xml_text.h"
#include "sql/utf8_text.h"

namespace dbm {
namespace {

constexpr int kMaxIndentSpaces = 77;
constexpr int kMaxIndentTabs = 40;

// Spaces win when both indent bits are set, and a negative level counts as 0. Two spaces go to a
// level up to the cap: level 3 gives 6, level 38 gives 76, and level 39 and deeper give 77.
std::string Indent(int level, int flags) {
  if ((flags & kXmlIndentSpaces) != 0) {
    return std::string(static_cast<std::size_t>(std::min(2 * std::max(level, 0), kMaxIndentSpaces)), ' ');
  }
  if ((flags & kXmlIndentTabs) != 0) {
    return std::string(static_cast<std::size_t>(std::min(std::max(level, 0), kMaxIndentTabs)), '\t');
  }
  return {};
}

// Without an indent flag there are no breaks either, so the whole form runs on as one line.
std::string LineBreak(int flags) {
  return (flags & (kXmlIndentSpaces | kXmlIndentTabs)) != 0 ? "\r\n" : "";
}

// "]]>" cannot stand inside a CDATA section: it is split over two sections. A carriage return goes
// between sections as a character reference, since parsers turn a raw one into a line feed.
std::string CDataSections(std::string_view text) {
  // For example, a]]>b becomes one section holding a]] and a second holding >b, so the terminator
  // appears in neither. ElementText joins the sections again on reading.
  std::string out = "<![CDATA[";
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += "]]>&#13;<![CDATA[";
    } else if (text.substr(i, 3) == "]]>") {
      out += "]]]]><![CDATA[>";
      // The loop's own increment steps over the third character.
      i += 2;
    } else {
      out += text[i];
    }
  }
  out += "]]>";
  return out;
}

// Attribute values keep their line breaks and tabs, which parsers would turn into blanks.
std::string AttributeText(std::string_view value) {
  // Escaping comes first, so it does not touch the ampersands of the references put in here.
  std::string out;
  for (const char c : base::XmlEscape(value)) {
    switch (c) {
      case '\r':
        out += "&#13;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\t':
        out += "&#9;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

// std::to_chars ignores the locale, so a decimal comma cannot appear. Digits after the fourth
// decimal are rounded away: 2.34567 becomes 2.3457.
std::string XMLFormatDouble(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
  return {buffer, result.ptr};
}

// With `close` false the tag stays unfinished and has no line break, so that attributes can
// follow; XMLEndTag then has to complete it.
std::string XMLOpenTag(std::string_view name, int level, int flags, bool close) {
  std::string line = Indent(level, flags);
  line += '<';
  line += name;
  if (close) {
    line += '>';
    line += LineBreak(flags);
  }
  return line;
}

std::string XMLEndTag(std::string_view text, int flags, bool self_closing) {
  return std::string(text) + (self_closing ? "/>" : ">") + LineBreak(flags);
}

std::string XMLCloseTag(std::string_view name, int level, int flags) {
  std::string line = Indent(level, flags);
  line += "</";
  line += name;
  line += '>';
  return line + LineBreak(flags);
}

// The indentation and line breaks put around the value stay outside the CDATA sections, and
// ElementText leaves them out when the entry is read back.
std::string XMLTextEntry(std::string_view name, int level, int flags, std::string_view value) {
  return XMLOpenTag(name, level, flags, true) + Indent(level + 1, flags) + CDataSections(value) +
         LineBreak(flags) + XMLCloseTag(name, level, flags);
}

std::string XMLValueEntry(std::string_view name, int level, int flags, std::int64_t value) {
  XmlAttributes attributes;
  XMLAddInt(attributes, "value", value);
  return XMLEmptyElement(name, level, flags, attributes);
}

std::string XMLBooleanEntry(std::string_view name, int level, int flags, bool value) {
  XmlAttributes attributes;
  XMLAddBool(attributes, "value", value);
  return XMLEmptyElement(name, level, flags, attributes);
}

std::string XMLFontEntry(std::string_view name, int level, int flags, const TLogFont& font) {
  XmlAttributes attributes;
  XMLAddText(attributes, "name", qvs::EnsureUTF8(font.FaceName()));  // stored as ANSI
  XMLAddInt(attributes, "charset", font.CharSet());
  XMLAddInt(attributes, "size", font.PointSize());
  // The style is a sum of bits: 1 for a weight of 700 or more, 2 for italic, 4 for underline, 8
  // for strikeout. An underlined font of weight 800 gives 1 + 4 = 5, and the exact weight is not
  // written.
  const int style = (font.Weight() >= 700 ? 1 : 0) | (font.Italic() ? 2 : 0) | (font.Underline() ? 4 : 0) |
                    (font.StrikeOut() ? 8 : 0);
  XMLAddInt(attributes, "style", style);
  return XMLEmptyElement(name, level, flags, attributes);
}

void XMLAddInt(XmlAttributes& attributes, std::string_view name, std::int64_t value) {
  attributes.push_back(std::string(name) + "='" + std::to_string(value) + "'");
}

void XMLAddText(XmlAttributes& attributes, std::string_view name, std::string_view value) {
  attributes.push_back(std::string(name) + "='" + AttributeText(value) + "'");
}

void XMLAddBool(XmlAttributes& attributes, std::string_view name, bool value) {
  attributes.push_back(std::string(name) + "='" + (value ? "true" : "false") + "'");
}

void XMLAddDouble(XmlAttributes& attributes, std::string_view name, double value) {
  attributes.push_back(std::string(name) + "='" + XMLFormatDouble(value) + "'");
}

// Each attribute brings its own leading space, so `tag` must not end in one; with no attributes it
// comes back unchanged.
std::string XMLJoinAttributes(std::string_view tag, const XmlAttributes& attributes) {
  std::string out(tag);
  for (const std::string& attribute : attributes) {
    out += " " + attribute;
  }
  return out;
}

std::string XMLEmptyElement(std::string_view name, int level, int flags, const XmlAttributes& attributes) {
  return XMLEndTag(XMLJoinAttributes(XMLOpenTag(name, level, flags, false), attributes), flags, true);
}

}  // namespace dbm
