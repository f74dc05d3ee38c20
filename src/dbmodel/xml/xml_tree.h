#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dbm {

// A parsed XML element as the model's importers read it: a name, a text content, the attributes and
// the child elements in order.
class XmlNode {
 public:
  std::string name;
  // The element's own text: its CDATA sections with what lies between them, or its plain text when
  // it has no CDATA section.
  std::string text;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<std::unique_ptr<XmlNode>> children;

  int ChildCount() const { return static_cast<int>(children.size()); }
  const XmlNode* Child(int index) const {
    return index >= 0 && index < ChildCount() ? children[static_cast<std::size_t>(index)].get() : nullptr;
  }
};

class XmlSyntaxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The root element of an XML text; no network access and no entity expansion. Text that is not
// well-formed XML raises XmlSyntaxError with the parser's message.
std::unique_ptr<XmlNode> ParseXmlTree(std::string_view text);

}  // namespace dbm
