/*
 * Parses XML text with libxml2 and copies the document into XmlNode objects with strings of their
 * own, so that the tree stays valid after the parser's document is freed. The copy starts at the
 * root and descends through the child elements in document order, gathering text and attributes at
 * every level. Text the parser rejects comes out as XmlSyntaxError.
 */
#include "dbmodel/xml/xml_tree.h"

#include <climits>

#include <libxml/parser.h>
#include <libxml/tree.h>

namespace dbm {
namespace {

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

std::string Text(const xmlChar* text) {
  return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// With CDATA sections present, the text runs from the first section to the last and includes text
// nodes between them, such as a carriage return written as a reference. Comments and other node
// kinds add nothing.
std::string ElementText(const xmlNode* element) {
  const xmlNode* first_cdata = nullptr;
  const xmlNode* last_cdata = nullptr;
  for (const xmlNode* child = element->children; child != nullptr; child = child->next) {
    if (child->type == XML_CDATA_SECTION_NODE) {
      first_cdata = first_cdata != nullptr ? first_cdata : child;
      last_cdata = child;
    }
  }
  // Around CDATA sections only the layout's line breaks and indentation stand.
  const xmlNode* begin = first_cdata != nullptr ? first_cdata : element->children;
  // The end is exclusive; null means up to the last child.
  const xmlNode* end = last_cdata != nullptr ? last_cdata->next : nullptr;
  std::string text;
  for (const xmlNode* child = begin; child != end; child = child->next) {
    if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
      text += Text(child->content);
    }
  }
  return text;
}

std::unique_ptr<XmlNode> Convert(const xmlNode* element) {
  auto node = std::make_unique<XmlNode>();
  node->name = Text(element->name);
  node->text = ElementText(element);
  for (const xmlAttr* attribute = element->properties; attribute != nullptr; attribute = attribute->next) {
    // libxml2 joins the value's nodes into a newly allocated string, which has to be released with
    // xmlFree. A null result becomes an empty value.
    xmlChar* value = xmlNodeListGetString(element->doc, attribute->children, 1);
    node->attributes.emplace_back(Text(attribute->name), Text(value));
    xmlFree(value);
  }
  for (const xmlNode* child = element->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) {
      node->children.push_back(Convert(child));
    }
  }
  return node;
}

}  // namespace

std::unique_ptr<XmlNode> ParseXmlTree(std::string_view text) {
  // The parser takes the length as an int, so a larger size must be refused before the cast below.
  if (text.size() > static_cast<std::size_t>(INT_MAX)) {
    throw XmlSyntaxError("The XML text cannot be read: it is too large");
  }
  // ElementText depends on CDATA sections staying separate nodes, so XML_PARSE_NOCDATA must not be
  // added here.
  constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  const std::unique_ptr<xmlDoc, DocFree> doc(
      xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", kOptions));
  if (doc == nullptr) {
    const xmlError* error = xmlGetLastError();
    std::string message = error != nullptr && error->message != nullptr ? error->message : "not well-formed";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
      message.pop_back();
    }
    throw XmlSyntaxError("The XML text cannot be read: " + message);
  }
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (root == nullptr) {
    throw XmlSyntaxError("The XML text cannot be read: it has no root element");
  }
  return Convert(root);
}

}  // namespace dbm
