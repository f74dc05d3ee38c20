/*
 * Loads XML from text, files and web addresses into libxml2 trees, and runs XPath queries,
 * serialisation and XSLT on their nodes. Both ways of loading end in one parse step, which
 * installs a new tree only once the text has proved well-formed and declares no external entity; a
 * failed load stores a code and a reason and leaves an empty tree. Trees have shared owners, and a
 * node reference carries its tree along with the raw node pointer. The transformation relies on
 * libxslt settings made once for the process and on a message store kept per thread.
 */
#include "scriptrunner/builtins/xml_document.h"

#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "base/text/ascii_case.h"
#include "scriptrunner/builtins/url_download.h"

namespace qvs {
namespace {

// Whitespace-only text between elements is dropped, as a DOM that does not preserve white space
// does; the network is never reached and entities are not substituted.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// The last owner frees the tree. A null document is allowed, since xmlFreeDoc ignores null, and
// the transformation makes use of that.
XmlTree MakeTree(xmlDocPtr doc) {
  return XmlTree(doc, [](xmlDocPtr d) { xmlFreeDoc(d); });
}

// A document without a root element. New and failed documents hold one, so the other methods need
// no check for a missing tree.
XmlTree EmptyTree() {
  return MakeTree(xmlNewDoc(BAD_CAST "1.0"));
}

std::string FromXmlChars(const xmlChar* text) {
  return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// Takes over a string libxml2 allocated.
std::string TakeXmlChars(xmlChar* text) {
  // The copy has to be made before the buffer is released. Null gives an empty string.
  std::string result = FromXmlChars(text);
  xmlFree(text);
  return result;
}

// The name of the first entity the document type declares with an outside source.
std::optional<std::string> ExternalEntity(xmlDocPtr doc) {
  // Looks through the internal and the external subset; either may be null.
  for (const xmlDtdPtr dtd : {doc->intSubset, doc->extSubset}) {
    for (xmlNodePtr item = dtd != nullptr ? dtd->children : nullptr; item != nullptr; item = item->next) {
      if (item->type != XML_ENTITY_DECL) {
        continue;
      }
      const auto* entity = reinterpret_cast<xmlEntityPtr>(item);
      // What remains after the three internal kinds are the external general, parameter and
      // unparsed entities.
      if (entity->etype != XML_INTERNAL_GENERAL_ENTITY && entity->etype != XML_INTERNAL_PARAMETER_ENTITY &&
          entity->etype != XML_INTERNAL_PREDEFINED_ENTITY) {
        return FromXmlChars(entity->name);
      }
    }
  }
  return std::nullopt;
}

bool IsUrl(const std::string& source) {
  const std::string lower = base::AsciiLower(source.substr(0, 8));
  return lower.starts_with("http://") || lower.starts_with("https://");
}

// The first message libxslt reports during one stylesheet call of this thread, without the lines
// that only tell where it happened.
std::string& XsltMessage() {
  thread_local std::string message;
  return message;
}

void CollectXsltMessage(void*, const char* format, ...) {
  // Later messages are dropped until TransformXmlNode clears the store.
  if (!XsltMessage().empty()) {
    return;
  }
  char text[512];
  va_list args;
  va_start(args, format);
  // A message longer than the buffer is cut off, and vsnprintf still terminates it.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  const std::string message = base::Trim(text);
  // A line that tells only the place leaves the store empty, so the next message, with the real
  // reason, is the one kept.
  if (!message.starts_with("runtime error:") && !message.starts_with("compilation error:")) {
    XsltMessage() = message;
  }
}

std::string XsltFailure(const std::string& what) {
  const std::string message = XsltMessage();
  return message.empty() ? what : what + ": " + message;
}

// Stylesheets may read files (their imports) but neither write nor reach the network.
xsltSecurityPrefsPtr StylesheetSecurity() {
  // Runs once per process, on the first transformation, and the preferences are kept for good.
  static const xsltSecurityPrefsPtr prefs = [] {
    const xsltSecurityPrefsPtr made = xsltNewSecurityPrefs();
    for (const xsltSecurityOption option : {XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
                                            XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK}) {
      xsltSetSecurityPrefs(made, option, xsltSecurityForbid);
    }
    // Imports are read while the stylesheet compiles, before any transformation exists.
    xsltSetDefaultSecurityPrefs(made);
    // Messages become the text of the error raised, not output of their own.
    xsltSetGenericErrorFunc(nullptr, CollectXsltMessage);
    return made;
  }();
  return prefs;
}

// A document of its own holding a copy of the node (of the whole tree for a document).
xmlDocPtr CopyAsDocument(const XmlNodeRef& node) {
  if (node.node->type == XML_DOCUMENT_NODE) {
    return xmlCopyDoc(node.tree.get(), 1);
  }
  xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
  // The copy includes all descendants and belongs to the new document, so freeing that document
  // leaves the original tree alone.
  xmlDocSetRootElement(doc, xmlDocCopyNode(node.node, doc, 1));
  return doc;
}

}  // namespace

XmlDocument::XmlDocument() : tree_(EmptyTree()) {}

// Also drops the tree of an earlier successful load, so old content cannot be mistaken for the
// new.
void XmlDocument::Fail(int code, std::string reason) {
  error_code_ = code;
  error_reason_ = base::Trim(reason);
  tree_ = EmptyTree();
}

bool XmlDocument::Parse(std::string_view bytes, const char* encoding, const std::string& url) {
  error_code_ = 0;
  error_reason_.clear();
  const std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> context(xmlNewParserCtxt(),
                                                                           xmlFreeParserCtxt);
  if (context == nullptr) {
    throw std::bad_alloc();
  }
  // The first error tells what went wrong; later ones follow from it.
  struct FirstError {
    int code = 0;
    std::string message;
  } first;
  context->_private = &first;
  // Warnings are passed over; only errors and fatal errors are recorded.
  context->sax->serror = [](void* data, xmlErrorPtr error) {
    auto& found = *static_cast<FirstError*>(static_cast<xmlParserCtxtPtr>(data)->_private);
    if (found.code == 0 && error->level >= XML_ERR_ERROR) {
      found.code = error->code;
      found.message = error->message != nullptr ? error->message : "";
    }
  };
  xmlDocPtr doc = xmlCtxtReadMemory(context.get(), bytes.data(), static_cast<int>(bytes.size()),
                                    url.empty() ? nullptr : url.c_str(), encoding, kParseOptions);
  // Both tests are needed, because the parser can hand back a tree although the text was not
  // well-formed.
  if (doc == nullptr || !context->wellFormed) {
    if (doc != nullptr) {
      xmlFreeDoc(doc);
    }
    const xmlError& last = context->lastError;
    // Falls back on the parser's own record when the handler above has stored nothing.
    if (first.code == 0 && last.code != 0) {
      first = {last.code, last.message != nullptr ? last.message : ""};
    }
    // With no error recorded at all, the input is reported as empty.
    Fail(first.code != 0 ? first.code : XML_ERR_DOCUMENT_EMPTY,
         first.code != 0 ? first.message : "The document is empty");
    return false;
  }
  // Ownership is taken before the entity check, so the return below frees the document.
  XmlTree tree = MakeTree(doc);
  if (const std::optional<std::string> entity = ExternalEntity(doc)) {
    Fail(XML_ERR_ENTITY_IS_EXTERNAL, "External entities are not allowed: " + *entity);
    return false;
  }
  tree_ = std::move(tree);
  return true;
}

bool XmlDocument::LoadXml(std::string_view text) {
  // Block text is UTF-8 whatever the declaration says.
  return Parse(text, "UTF-8", {});
}

bool XmlDocument::Load(const std::string& source) {
  std::string bytes;
  if (IsUrl(source)) {
    if (!DownloadToString(source, bytes)) {
      Fail(XML_IO_LOAD_ERROR, "Cannot load " + source);
      return false;
    }
  } else {
    std::error_code error;
    // A missing file passes this test and is reported by the failed open below. The overloads with
    // an error code do not throw.
    if (std::filesystem::exists(source, error) && !std::filesystem::is_regular_file(source, error)) {
      Fail(XML_IO_LOAD_ERROR, "\"" + source + "\" is not a regular file");  // a FIFO would never end
      return false;
    }
    std::ifstream in(source, std::ios::binary);
    if (!in) {
      Fail(XML_IO_LOAD_ERROR, "Cannot open file " + source);
      return false;
    }
    std::stringstream content;
    content << in.rdbuf();
    bytes = content.str();
  }
  // Without a given encoding the parser goes by the byte order mark or the XML declaration. The
  // source is passed on as the document's address.
  return Parse(bytes, nullptr, source);
}

void XmlDocument::Save(const std::string& file_name) const {
  // The last argument turns indentation off. A negative result means that writing failed.
  if (xmlSaveFormatFileEnc(file_name.c_str(), tree_.get(), "UTF-8", 0) < 0) {
    throw std::runtime_error("Cannot create file " + file_name);
  }
}

std::vector<xmlNodePtr> SelectXmlNodes(const XmlNodeRef& context, const std::string& expression) {
  const std::unique_ptr<xmlXPathContext, void (*)(xmlXPathContextPtr)> xpath(
      xmlXPathNewContext(context.tree.get()), xmlXPathFreeContext);
  std::string error;
  // Relative expressions start at this node, while one that begins with a slash still starts at
  // the top of the whole document.
  xpath->node = context.node;
  xpath->userData = &error;
  xpath->error = [](void* data, xmlErrorPtr failure) {
    std::string& text = *static_cast<std::string*>(data);
    if (text.empty() && failure->message != nullptr) {
      text = base::Trim(failure->message);
    }
  };
  const std::unique_ptr<xmlXPathObject, void (*)(xmlXPathObjectPtr)> found(
      xmlXPathEvalExpression(BAD_CAST expression.c_str(), xpath.get()), xmlXPathFreeObject);
  if (found == nullptr) {
    throw std::runtime_error("Invalid XPath expression \"" + expression + "\"" +
                             (error.empty() ? std::string() : ": " + error));
  }
  std::vector<xmlNodePtr> nodes;
  // An expression that yields a number, string or boolean, such as count(//a), gives an empty
  // list. The pointers collected belong to the context's tree and are valid only as long as it
  // lives.
  if (found->type == XPATH_NODESET && found->nodesetval != nullptr) {
    for (int i = 0; i < found->nodesetval->nodeNr; ++i) {
      nodes.push_back(found->nodesetval->nodeTab[i]);
    }
  }
  return nodes;
}

std::string XmlNodeText(const XmlNodeRef& node) {
  // Joins the text of all descendants: for <a>x<b>y</b></a> the result is "xy".
  return TakeXmlChars(xmlNodeGetContent(node.node));
}

std::string XmlNodeMarkup(const XmlNodeRef& node) {
  if (node.node->type == XML_DOCUMENT_NODE) {
    // A document without a root gives an empty string instead of a bare XML declaration.
    if (xmlDocGetRootElement(node.tree.get()) == nullptr) {
      return {};
    }
    xmlChar* text = nullptr;
    int length = 0;
    xmlDocDumpMemoryEnc(node.tree.get(), &text, &length, "UTF-8");
    return TakeXmlChars(text);
  }
  const std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> buffer(xmlBufferCreate(), xmlBufferFree);
  // Written without indentation and, unlike a whole document, without an XML declaration.
  xmlNodeDump(buffer.get(), node.tree.get(), node.node, 0, 0);
  return FromXmlChars(xmlBufferContent(buffer.get()));
}

std::optional<std::string> XmlAttribute(const XmlNodeRef& node, const std::string& name) {
  // The separate test is what tells a missing attribute from one with an empty value.
  if (node.node->type != XML_ELEMENT_NODE || !xmlHasProp(node.node, BAD_CAST name.c_str())) {
    return std::nullopt;
  }
  return TakeXmlChars(xmlGetProp(node.node, BAD_CAST name.c_str()));
}

std::string TransformXmlNode(const XmlNodeRef& node, const XmlNodeRef& stylesheet) {
  // Must run before the stylesheet is parsed, because its imports are already read then.
  const xsltSecurityPrefsPtr security = StylesheetSecurity();
  // Otherwise the message of an earlier call on this thread would appear in this call's error.
  XsltMessage().clear();
  // The stylesheet takes over the document it is made from, so it gets a copy.
  xmlDocPtr style_doc = CopyAsDocument(stylesheet);
  const std::unique_ptr<xsltStylesheet, void (*)(xsltStylesheetPtr)> style(xsltParseStylesheetDoc(style_doc),
                                                                           xsltFreeStylesheet);
  // A failed parse does not take the copy over, so it is freed here; after success
  // xsltFreeStylesheet frees it.
  if (style == nullptr) {
    xmlFreeDoc(style_doc);
    throw std::runtime_error(XsltFailure("The stylesheet is not a valid XSLT stylesheet"));
  }
  // A document is used as it is; a single node is copied into its own document, where it is the
  // root element the templates see.
  const XmlTree source = node.node->type == XML_DOCUMENT_NODE ? node.tree : MakeTree(CopyAsDocument(node));
  // Declared after the stylesheet and the source, so it is destroyed before both.
  const std::unique_ptr<xsltTransformContext, void (*)(xsltTransformContextPtr)> context(
      xsltNewTransformContext(style.get(), source.get()), xsltFreeTransformContext);
  xsltSetCtxtSecurityPrefs(security, context.get());
  xsltSetTransformErrorFunc(context.get(), nullptr, CollectXsltMessage);
  const XmlTree result =
      MakeTree(xsltApplyStylesheetUser(style.get(), source.get(), nullptr, nullptr, nullptr, context.get()));
  // A result tree may exist although the run stopped with an error, so the state is checked as
  // well.
  if (result == nullptr || context->state != XSLT_STATE_OK) {
    throw std::runtime_error(XsltFailure("The stylesheet could not be applied"));
  }
  xmlChar* text = nullptr;
  int length = 0;
  // Follows the stylesheet's xsl:output settings, such as method and encoding. An empty result can
  // leave `text` null, which becomes an empty string.
  xsltSaveResultToString(&text, &length, result.get(), style.get());
  return TakeXmlChars(text);
}

}  // namespace qvs
