/*
 * Walks libxml2 trees for the template reader and formats values as attributes for the writer. The
 * reading half turns a node into its child elements or its plain text and reports stray content
 * through ElementReader::Fail, which throws with the line and tag of the parent element. The
 * writing half funnels into Set.
 */
#include "report/template_xml_nodes.h"

#include <cstdio>
#include <cstring>

namespace report::xml {

std::vector<xmlNode*> Children(xmlNode* node) {
  std::vector<xmlNode*> out;
  for (xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) {
      out.push_back(child);
    } else if (child->type == XML_TEXT_NODE || child->type == XML_COMMENT_NODE) {
      // Whitespace between elements and comments carry nothing.
      if (child->type == XML_TEXT_NODE) {
        for (const xmlChar* c = child->content; *c != 0; ++c) {
          // strchr also finds the terminating zero, but the loop stops before it can be passed in.
          if (!std::strchr(" \t\r\n", *c)) {
            ElementReader(node).Fail("unexpected text");
          }
        }
      }
    } else {
      ElementReader(node).Fail("unexpected content");
    }
  }
  return out;
}

std::string Name(xmlNode* node) {
  return Chars(node->name);
}

std::string ElementText(xmlNode* node) {
  std::string text;
  for (xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
      text += Chars(child->content);
    } else if (child->type != XML_COMMENT_NODE) {
      ElementReader(node).Fail("only text is allowed here");
    }
  }
  return text;
}

std::string NumberText(double value) {
  // The shortest form that reads back as the same double takes at most 24 characters, so 32 leave
  // room.
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, error == std::errc() ? end : buffer);
}

std::string ColorText(std::uint32_t color) {
  char buffer[8];
  // The mask drops the top byte, so 0xFF112233 gives "#112233": seven characters and the
  // terminator fill the buffer exactly.
  std::snprintf(buffer, sizeof buffer, "#%06X", color & 0xFFFFFF);
  return buffer;
}

void Set(xmlNode* node, const char* name, const std::string& value) {
  xmlSetProp(node, XmlChars(name), XmlChars(value.c_str()));
}
void SetIf(xmlNode* node, const char* name, const std::string& value) {
  if (!value.empty()) {
    Set(node, name, value);
  }
}
void SetNumber(xmlNode* node, const char* name, double value, double fallback) {
  // An attribute left out here reads back as the reader's fallback, so both sides must use the
  // same default.
  if (value != fallback) {
    Set(node, name, NumberText(value));
  }
}
void SetFlag(xmlNode* node, const char* name, bool value, bool fallback) {
  if (value != fallback) {
    Set(node, name, value ? "true" : "false");
  }
}

}  // namespace report::xml
