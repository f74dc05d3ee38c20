#pragma once

#include <libxml/tree.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvs {

// A parsed tree, alive while the document or any node taken from it holds it.
using XmlTree = std::shared_ptr<xmlDoc>;

// A node and the tree it lives in.
struct XmlNodeRef {
  XmlTree tree;
  xmlNodePtr node = nullptr;
};

// An XML document for block code. Loading never fetches anything from the network on its own and
// never expands external entities: a document that declares one is refused.
class XmlDocument {
 public:
  XmlDocument();  // empty

  // False when the text is no well-formed document (or declares external entities); the error
  // code and reason tell why, and the document is then empty.
  bool LoadXml(std::string_view text);
  // A file, or the body fetched from an http(s) URL with certificate checks.
  bool Load(const std::string& source);
  // Raises when the file cannot be written.
  void Save(const std::string& file_name) const;

  XmlNodeRef Root() const { return {tree_, reinterpret_cast<xmlNodePtr>(tree_.get())}; }
  int ErrorCode() const { return error_code_; }
  const std::string& ErrorReason() const { return error_reason_; }

 private:
  bool Parse(std::string_view bytes, const char* encoding, const std::string& url);
  void Fail(int code, std::string reason);

  XmlTree tree_;
  int error_code_ = 0;
  std::string error_reason_;
};

// The nodes an XPath expression selects from `context`, in document order; raises for an
// expression that does not compile.
std::vector<xmlNodePtr> SelectXmlNodes(const XmlNodeRef& context, const std::string& expression);
// The text content: the node's and its descendants' text, in document order.
std::string XmlNodeText(const XmlNodeRef& node);
// The node's markup; a document's includes its declaration, an empty document gives empty text.
std::string XmlNodeMarkup(const XmlNodeRef& node);
// The attribute's value; none for an absent attribute or a node that is no element.
std::optional<std::string> XmlAttribute(const XmlNodeRef& node, const std::string& name);
// The output of the XSLT stylesheet (a document or its root element) applied to the node. The
// stylesheet may not read or write files or reach the network. Raises when it does not compile
// or fails.
std::string TransformXmlNode(const XmlNodeRef& node, const XmlNodeRef& stylesheet);

}  // namespace qvs
