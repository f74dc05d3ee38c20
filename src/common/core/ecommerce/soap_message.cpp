/*
 * Writes SOAP requests as text and reads replies and service descriptions with libxml2. TSoapValue
 * is the tree for both directions: the small builder functions make it for BuildRequest, and
 * ParseResponse fills it from the reply's elements. Both readers first pass through ReadDocument,
 * which raises TSoapError for input it refuses. Results are copied out of the libxml2 document,
 * which is freed when the reader returns, and nothing is kept between calls.
 */
#include "common/core/ecommerce/soap_message.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <limits>
#include <memory>

#include "base/text/xml_text.h"

namespace common::soap {
namespace {

// Requests are written in the first of these namespaces, while replies are accepted in either.
constexpr std::string_view kEnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr std::string_view kEnvelope12Namespace = "http://www.w3.org/2003/05/soap-envelope";

// Lets DocPtr release the document on every way out, including the exceptions thrown while it is
// being read.
struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// The view points into the node and is valid only as long as its document. libxml2 keeps a
// declared prefix apart from the name, so "ns1:item" compares as "item".
std::string_view LocalName(const xmlNode* node) {
  return reinterpret_cast<const char*>(node->name);
}

// Checks the namespace as well as the name, so an element called Fault from another vocabulary is
// not taken for a SOAP fault. A null node is simply no match.
bool IsEnvelopeElement(const xmlNode* node, std::string_view name) {
  if (node == nullptr || node->type != XML_ELEMENT_NODE || LocalName(node) != name || node->ns == nullptr) {
    return false;
  }
  const std::string_view ns = reinterpret_cast<const char*>(node->ns->href);
  return ns == kEnvelopeNamespace || ns == kEnvelope12Namespace;
}

// Skips the blanks and comments that may stand before the first element. It accepts null because
// ParseResponse passes its body pointer unchecked.
const xmlNode* FirstElement(const xmlNode* node) {
  for (const xmlNode* child = node != nullptr ? node->children : nullptr; child != nullptr;
       child = child->next) {
    if (child->type == XML_ELEMENT_NODE) {
      return child;
    }
  }
  return nullptr;
}

// Joins the node's own text pieces, since a parser may split them: "a" followed by a CDATA section
// "b" gives "ab". Text inside child elements is not included.
std::string TextOf(const xmlNode* node) {
  std::string text;
  for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
      text += reinterpret_cast<const char*>(child->content);
    }
  }
  return text;
}

// Compares without the prefix, so `type` finds xsi:type too. A missing attribute and an empty one
// both give an empty string.
std::string AttributeOf(const xmlNode* node, std::string_view local_name) {
  for (const xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
    if (reinterpret_cast<const char*>(attribute->name) == local_name && attribute->children != nullptr &&
        attribute->children->content != nullptr) {
      return reinterpret_cast<const char*>(attribute->children->content);
    }
  }
  return {};
}

TSoapValue ValueOf(const xmlNode* node) {
  TSoapValue value;
  value.name = std::string(LocalName(node));
  value.type = AttributeOf(node, "type");
  value.item_type = AttributeOf(node, "arrayType");
  for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) {
      value.children.push_back(ValueOf(child));
    }
  }
  // Text is kept only for elements without element children; the line breaks and indentation
  // between the parts of a structure are thus dropped.
  if (value.children.empty()) {
    value.text = TextOf(node);
  }
  return value;
}

// The text of the first element of that local name anywhere below the node.
std::string FindText(const xmlNode* node, std::string_view name) {
  for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) {
      continue;
    }
    if (LocalName(child) == name) {
      // All the text inside: SOAP 1.2 wraps its code and reason in elements of their own.
      xmlChar* content = xmlNodeGetContent(child);
      std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
      // xmlNodeGetContent hands over an allocated copy, which is freed only after its characters
      // are in `text`.
      xmlFree(content);
      return text;
    }
    // An empty find deeper down does not end the search; the next siblings are still tried.
    if (std::string found = FindText(child, name); !found.empty()) {
      return found;
    }
  }
  return {};
}

// Tries the SOAP 1.1 element names first and the 1.2 names when those give nothing. Parts that the
// fault does not carry stay empty strings.
[[noreturn]] void ThrowFault(const xmlNode* fault) {
  std::string code = FindText(fault, "faultcode");
  if (code.empty()) {
    code = FindText(fault, "Code");
  }
  std::string reason = FindText(fault, "faultstring");
  if (reason.empty()) {
    reason = FindText(fault, "Reason");
  }
  std::string detail = FindText(fault, "detail");
  if (detail.empty()) {
    detail = FindText(fault, "Detail");
  }
  throw TSoapFault(code, detail, FindText(fault, "faultactor"), reason, FindText(fault, "Node"),
                   FindText(fault, "Role"));
}

DocPtr ReadDocument(std::string_view xml) {
  // xmlReadMemory takes its length as an int, so a longer text would be cut or turned negative by
  // the cast below.
  if (xml.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw TSoapError("the reply is too large");
  }
  // No network, no entity substitution (the default), and no document type at all.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  DocPtr doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "reply.xml", nullptr, options));
  if (!doc) {
    throw TSoapError("the reply is not XML");
  }
  if (doc->intSubset != nullptr || doc->extSubset != nullptr) {
    throw TSoapError("the reply carries a document type");
  }
  return doc;
}

// Text and types are escaped but the element name is written as it stands, so it must already be a
// valid XML name. A value with children has its own text ignored.
void WriteValue(std::string& out, const TSoapValue& value) {
  out += '<' + value.name;
  if (!value.type.empty()) {
    out += " xsi:type=\"" + base::XmlEscape(value.type) + '"';
  }
  // The array's length is taken from the items actually written: three items of "xsd:string" give
  // "xsd:string[3]", and an empty array gives "[0]".
  if (!value.item_type.empty()) {
    out += " SOAP-ENC:arrayType=\"" + base::XmlEscape(value.item_type) + '[' +
           std::to_string(value.children.size()) + "]\"";
  }
  out += '>';
  if (value.children.empty()) {
    out += base::XmlEscape(value.text);
  }
  for (const TSoapValue& child : value.children) {
    WriteValue(out, child);
  }
  out += "</" + value.name + '>';
}

}  // namespace

// The pointer leads into `children` and goes stale when that vector changes or this value is
// destroyed.
const TSoapValue* TSoapValue::Child(std::string_view child_name) const {
  for (const TSoapValue& child : children) {
    if (child.name == child_name) {
      return &child;
    }
  }
  return nullptr;
}

std::string TSoapValue::ChildText(std::string_view child_name) const {
  const TSoapValue* child = Child(child_name);
  return child != nullptr ? child->text : std::string();
}

TSoapValue Text(std::string name, std::string value) {
  return {std::move(name), "xsd:string", std::move(value), {}, {}};
}

TSoapValue Int(std::string name, long long value) {
  return {std::move(name), "xsd:int", std::to_string(value), {}, {}};
}

TSoapValue Struct(std::string name, std::string type, std::vector<TSoapValue> members) {
  return {std::move(name), std::move(type), {}, std::move(members), {}};
}

// The initializer follows the order of the struct's members, so item_type comes last there
// although it is the third parameter.
TSoapValue Array(std::string name, std::string type, std::string item_type, std::vector<TSoapValue> items) {
  return {std::move(name), std::move(type), {}, std::move(items), std::move(item_type)};
}

// The base class is built before the members, so the message still reads reason_ and code_ before
// they are moved from. Without a reason the message falls back to the code.
TSoapFault::TSoapFault(std::string code_, std::string detail_, std::string actor_, std::string reason_,
                       std::string node_, std::string role_)
    : std::runtime_error(reason_.empty() ? "SOAP fault " + code_ : reason_),
      code(std::move(code_)),
      detail(std::move(detail_)),
      actor(std::move(actor_)),
      reason(std::move(reason_)),
      node(std::move(node_)),
      role(std::move(role_)) {}

// The target namespace is bound to the prefix ns1, which the types handed in, such as
// "ns1:associativeEntity", rely on. The operation is written unescaped and must be a valid element
// name.
std::string BuildRequest(std::string_view target_namespace, std::string_view operation,
                         const std::vector<TSoapValue>& params) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:ns1=\"" +
      base::XmlEscape(target_namespace) +
      "\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
      "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body><ns1:";
  out += operation;
  out += '>';
  for (const TSoapValue& param : params) {
    WriteValue(out, param);
  }
  out += "</ns1:";
  out += operation;
  out += "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
  return out;
}

TSoapValue ParseResponse(std::string_view xml) {
  const DocPtr doc = ReadDocument(xml);
  const xmlNode* envelope = xmlDocGetRootElement(doc.get());
  if (!IsEnvelopeElement(envelope, "Envelope")) {
    throw TSoapError("the reply is not a SOAP envelope");
  }
  const xmlNode* body = nullptr;
  // Goes through all children because a Header may precede the Body; if there were several bodies,
  // the last would count.
  for (const xmlNode* child = envelope->children; child != nullptr; child = child->next) {
    if (IsEnvelopeElement(child, "Body")) {
      body = child;
    }
  }
  const xmlNode* response = FirstElement(body);
  if (response == nullptr) {
    throw TSoapError("the SOAP reply has no body");
  }
  // Has to come before ValueOf, or a fault would be returned to the caller as an ordinary result.
  if (IsEnvelopeElement(response, "Fault")) {
    ThrowFault(response);
  }
  return ValueOf(response);
}

std::string ServiceLocation(std::string_view wsdl) {
  const DocPtr doc = ReadDocument(wsdl);
  // The first soap:address (or soap12:address) of the description.
  std::vector<const xmlNode*> pending{xmlDocGetRootElement(doc.get())};
  // Walks the tree with its own stack instead of recursion, so deep nesting costs no call stack
  // here. The null test below covers a document without a root element.
  while (!pending.empty()) {
    const xmlNode* node = pending.back();
    pending.pop_back();
    if (node == nullptr) {
      continue;
    }
    if (node->type == XML_ELEMENT_NODE && LocalName(node) == "address") {
      // An address element without a location is passed over and the search goes on.
      if (std::string location = AttributeOf(node, "location"); !location.empty()) {
        return location;
      }
    }
    // Children are pushed from last to first so that the first is popped next, which keeps the
    // walk in document order and makes "first address" true.
    for (const xmlNode* child = node->last; child != nullptr; child = child->prev) {
      pending.push_back(child);
    }
  }
  throw TSoapError("the service description names no address");
}

}  // namespace common::soap
