// XML document built-ins: documents and their nodes held by handle, XPath selection, XSLT, and
// JSON turned into XML.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "scriptrunner/builtins/builtin_args.h"
#include "scriptrunner/builtins/builtin_families.h"
#include "scriptrunner/builtins/builtin_handles.h"
#include "scriptrunner/builtins/json/json_parser.h"
#include "scriptrunner/builtins/xml_document.h"
#include "scriptrunner/toolbox/option_lists.h"
#include "sql/utf8_text.h"

namespace qvs {
namespace {

// Lives in the host's handle table; a script holds only the handle.
class TXmlDocumentObject : public TBuiltinObject {
 public:
  XmlDocument document;
};

// A node keeps the tree it was taken from alive, also when the document loads another one.
class TXmlNodeObject : public TBuiltinObject {
 public:
  explicit TXmlNodeObject(XmlNodeRef node) : ref(std::move(node)) {}
  XmlNodeRef ref;
};

// Without a host there is no table, and the lookups below then find nothing.
TBuiltinHandles* HandlesOf(BlockHost* host) {
  return host != nullptr ? host->BuiltinHandles() : nullptr;
}

// The pointer leads into the object behind the handle, so it must not be used after that handle is
// freed.
XmlDocument* FindDocument(BlockHost* host, const Variant& handle) {
  TBuiltinHandles* handles = HandlesOf(host);
  TXmlDocumentObject* object = handles != nullptr ? handles->Find<TXmlDocumentObject>(handle) : nullptr;
  return object != nullptr ? &object->document : nullptr;
}

// A document stands for its document node wherever a node is asked for.
std::optional<XmlNodeRef> FindNode(BlockHost* host, const Variant& handle) {
  if (const XmlDocument* document = FindDocument(host, handle)) {
    return document->Root();
  }
  TBuiltinHandles* handles = HandlesOf(host);
  const TXmlNodeObject* object = handles != nullptr ? handles->Find<TXmlNodeObject>(handle) : nullptr;
  // The reference is copied together with its share in the tree, so it does not depend on the
  // handle staying registered.
  return object != nullptr ? std::optional(object->ref) : std::nullopt;
}

// The table is used without a null check: callers must have found a node through the same host
// first. Each call registers a new handle, even for a node that already has one, and the handle
// shares ownership of the tree.
Variant NodeHandle(BlockHost* host, const XmlTree& tree, xmlNodePtr node) {
  return Variant(HandlesOf(host)->Register(std::make_unique<TXmlNodeObject>(XmlNodeRef{tree, node})));
}

void Create(EvalStack&, BlockHost* host, Variant& result) {
  TBuiltinHandles* handles = HandlesOf(host);
  result = handles != nullptr ? Variant(handles->Register(std::make_unique<TXmlDocumentObject>()))
                              : Variant::Null();
}

// Releases the handle; nodes taken from a document keep their tree.
void Free(EvalStack& stack, BlockHost* host, Variant& result) {
  const Variant handle = PopArg(stack);
  // Serves documents and nodes alike, since FindNode accepts both. A handle that stands for
  // neither is ignored.
  if (FindNode(host, handle)) {
    HandlesOf(host)->Free(handle);
  }
  result = Variant::Null();
}

void Load(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string source = EnsureUTF8(PopArg(stack).ToString());
  XmlDocument* document = FindDocument(host, PopArg(stack));
  // False stands for an unknown handle as well as for a failed load; only the failed load leaves
  // an error for GetError.
  result = Variant(document != nullptr && document->Load(source));
}

void LoadXml(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string text = EnsureUTF8(PopArg(stack).ToString());
  XmlDocument* document = FindDocument(host, PopArg(stack));
  // Takes the markup itself, where Load takes a file name or URL; the result follows the same
  // rule.
  result = Variant(document != nullptr && document->LoadXml(text));
}

void Save(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string file_name = EnsureUTF8(PopArg(stack).ToString());
  // An unknown handle is passed over silently, whereas a file that cannot be written raises an
  // error.
  if (const XmlDocument* document = FindDocument(host, PopArg(stack))) {
    document->Save(file_name);
  }
  result = Variant::Null();
}

void SelectNodes(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string expression = PopArg(stack).ToString();
  const std::optional<XmlNodeRef> context = FindNode(host, PopArg(stack));
  // Null means that the handle is unknown. An expression that matches nothing gives an empty array
  // instead, and an invalid one raises an error.
  if (!context) {
    result = Variant::Null();
    return;
  }
  VariantArray nodes;
  for (const xmlNodePtr node : SelectXmlNodes(*context, expression)) {
    // Each node gets a handle of its own, which the script has to free separately from the
    // document's.
    nodes.elements.push_back(NodeHandle(host, context->tree, node));
  }
  result = Variant(std::move(nodes));
}

void SelectSingleNode(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string expression = PopArg(stack).ToString();
  const std::optional<XmlNodeRef> context = FindNode(host, PopArg(stack));
  const std::vector<xmlNodePtr> nodes =
      context ? SelectXmlNodes(*context, expression) : std::vector<xmlNodePtr>();
  // Null covers both an unknown handle and no match. `context` can be dereferenced here because
  // the list has entries only if the context was found.
  result = nodes.empty() ? Variant::Null() : NodeHandle(host, context->tree, nodes.front());
}

// Node text for block code. Block text is UTF-8, so both encodings ("seANSI" 0, "seUTF8" 1) give
// the same bytes; any other value is refused.
template <typename Read>
void NodeTextIn(EvalStack& stack, BlockHost* host, Variant& result, Read&& read) {
  // The arguments stand in the order of the call: the node first, then the optional encoding,
  // which defaults to 0.
  const std::vector<Variant> args = PopVariableArgs(stack);
  const std::int32_t encoding = args.size() >= 2 ? IntArg(args[1]) : 0;
  // Checked before the node is looked up, so a wrong encoding raises an error even with an unknown
  // handle.
  if (encoding != 0 && encoding != 1) {
    throw std::invalid_argument("Unknown encoding value: " + std::to_string(encoding));
  }
  const std::optional<XmlNodeRef> node = args.empty() ? std::nullopt : FindNode(host, args[0]);
  result = node ? Variant(read(*node)) : Variant::Null();
}

void GetText(EvalStack& stack, BlockHost* host, Variant& result) {
  // The shared routine does the argument handling, and the function passed decides between text
  // and markup.
  NodeTextIn(stack, host, result, XmlNodeText);
}

void GetXml(EvalStack& stack, BlockHost* host, Variant& result) {
  NodeTextIn(stack, host, result, XmlNodeMarkup);
}

void GetTextUtf8(EvalStack& stack, BlockHost* host, Variant& result) {
  // Takes exactly one argument and so pops it directly, without the encoding check of GetText.
  const std::optional<XmlNodeRef> node = FindNode(host, PopArg(stack));
  result = node ? Variant(XmlNodeText(*node)) : Variant::Null();
}

void GetAttribute(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string name = PopArg(stack).ToString();
  const std::optional<XmlNodeRef> node = FindNode(host, PopArg(stack));
  // An attribute that exists but is empty gives an empty string; a missing one, or an unknown
  // handle, gives null.
  const std::optional<std::string> value = node ? XmlAttribute(*node, name) : std::nullopt;
  result = value ? Variant(*value) : Variant::Null();
}

void TransformNode(EvalStack& stack, BlockHost* host, Variant& result) {
  // The stylesheet is the last parameter and comes off first. Either argument may be a document or
  // a node, as FindNode accepts both.
  const std::optional<XmlNodeRef> stylesheet = FindNode(host, PopArg(stack));
  const std::optional<XmlNodeRef> node = FindNode(host, PopArg(stack));
  result = node && stylesheet ? Variant(TransformXmlNode(*node, *stylesheet)) : Variant::Null();
}

// The error code of the last load, or with the option RETURN=Message its reason; null after a
// load that succeeded.
void GetError(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string options = PopArg(stack).ToString();
  const XmlDocument* document = FindDocument(host, PopArg(stack));
  // Tested before the options are read, so an unknown handle and a load without error both give
  // null, whatever was asked for.
  if (document == nullptr || document->ErrorCode() == 0) {
    result = Variant::Null();
    return;
  }
  TQVSStringList list;
  list.SetCommaList(options);
  // The value is compared exactly, including case: RETURN=Message gives the reason, and another
  // value or no option gives the numeric code.
  result = list.Values("RETURN") == "Message" ? Variant(document->ErrorReason())
                                              : Variant(static_cast<std::int32_t>(document->ErrorCode()));
}

void JsonToXml(EvalStack& stack, BlockHost*, Variant& result) {
  // The pop itself is needed, because the JSON text lies beneath the options on the stack.
  PopArg(stack);  // the options change nothing in the conversion
  const Variant json = PopArg(stack);
  result = json.IsNull() || json.IsEmpty() ? Variant::Null() : Variant(ConvertJsonToXml(json.ToString()));
}

// The two entries with -1 have an optional last parameter, which NodeTextIn fills in. For the
// others the count must equal the number of pops.
const BuiltinEntry kXmlBuiltins[] = {
    {"qvsc_msxml_Create", 0, "", Create},
    {"qvsc_msxml_Free", 1, "\"DOMDocument : variant\"", Free},
    {"qvsc_msxml_Load", 2, "\"DOMDocument : variant\", \"XMLSource : string\"", Load},
    {"qvsc_msxml_LoadXML", 2, "\"DOMDocument : variant\", \"XMLSourceStr : string\"", LoadXml},
    {"qvsc_msxml_Save", 2, "\"DOMDocument : variant\", \"FileName : string\"", Save},
    {"qvsc_msxml_SelectNodes", 2, "\"XMLNode : variant\", \"Expression : string\"", SelectNodes},
    {"qvsc_msxml_SelectSingleNode", 2, "\"XMLNode : variant\", \"Expression : string\"", SelectSingleNode},
    {"qvsc_msxml_GetText", -1, "\"XMLNode : variant\", \"[Encoding : integer = __seANSI]\"", GetText},
    {"qvsc_msxml_GetXML", -1, "\"XMLNode : variant\", \"[Encoding : integer = __seANSI]\"", GetXml},
    {"qvsc_msxml_GetTextUTF8", 1, "\"XMLNode : variant\"", GetTextUtf8},
    {"qvsc_msxml_GetAttribute", 2, "\"XMLNode : variant\", \"Attribute : string\"", GetAttribute},
    {"qvsc_msxml_TransformNode", 2, "\"XMLNode : variant\", \"Stylesheet : variant\"", TransformNode},
    {"qvsc_msxml_GetError", 2, "\"DOMDocument : variant\", \"Options : string\"", GetError},
    {"qvsc_JsonToXML", 2, "\"JsonData : string\", \"Options : variant\"", JsonToXml},
};

}  // namespace

void RegisterXmlBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kXmlBuiltins);
}

}  // namespace qvs
