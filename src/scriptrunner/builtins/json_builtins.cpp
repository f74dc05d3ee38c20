// JSON trees held by handle: parse a text, select nodes, read their names and values.
#include <memory>
#include <string>

#include "scriptrunner/builtins/builtin_args.h"
#include "scriptrunner/builtins/builtin_families.h"
#include "scriptrunner/builtins/builtin_handles.h"
#include "scriptrunner/builtins/json/json_parser.h"

namespace qvs {
namespace {

// A node keeps its tree alive, so that no handle outlives what it points into; freeing a node
// that is not a root only lets go of the handle.
class TJsonNodeObject : public TBuiltinObject {
 public:
  // `at` must point into the tree that `whole` owns, because the node pointer relies on that
  // ownership and takes none of its own.
  TJsonNodeObject(std::shared_ptr<TJsonItem> whole, TJsonItem* at) : tree(std::move(whole)), node(at) {}
  std::shared_ptr<TJsonItem> tree;
  // Not owned; it is valid only while `tree` holds the root.
  TJsonItem* node;
};

// Null when there is no host, no handle table, or no JSON node under this handle, so callers need
// a single null test before they touch the node.
TJsonNodeObject* FindNode(BlockHost* host, const Variant& handle) {
  TBuiltinHandles* handles = host != nullptr ? host->BuiltinHandles() : nullptr;
  return handles != nullptr ? handles->Find<TJsonNodeObject>(handle) : nullptr;
}

// The tree is taken by value: Parse moves in its only reference, while SelectNode passes a copy so
// that the old and the new handle share the tree.
Variant NodeHandle(BlockHost* host, std::shared_ptr<TJsonItem> tree, TJsonItem* node) {
  TBuiltinHandles* handles = host != nullptr ? host->BuiltinHandles() : nullptr;
  if (handles == nullptr) {
    return Variant::Null();
  }
  return Variant(handles->Register(std::make_unique<TJsonNodeObject>(std::move(tree), node)));
}

// The node's unescape switch set for one reading and put back afterwards.
template <typename Read>
Variant ReadWithUnescape(TJsonItem& node, const Variant& unescape, Read read) {
  // Several handles can point at the same node, so the switch one reading needs must not stay
  // behind for the next.
  const bool saved = node.GetUnescape();
  // Null and empty are ruled out before ToBoolean is asked, so both count as false.
  node.SetUnescape(!unescape.IsNull() && !unescape.IsEmpty() && unescape.ToBoolean());
  Variant value = read(node);
  node.SetUnescape(saved);
  return value;
}

// A syntax error is not reported here: the script still gets a handle, to the tree as far as it
// was read.
void Parse(EvalStack& stack, BlockHost* host, Variant& result) {
  const Variant data = PopArg(stack);
  std::unique_ptr<TJsonItem> root;
  if (!IsNullOrEmpty(data) && !data.ToString().empty()) {
    root = ParseJson(data.ToString());
  }
  // Null, empty or zero-length data gives an empty object, so the script holds a usable handle
  // with no children instead of null.
  if (!root) {
    root = std::make_unique<TJsonItem>();
    root->SetKind(JsonKind::kObject);
  }
  std::shared_ptr<TJsonItem> tree(std::move(root));
  // The raw pointer has to be taken before the next line moves `tree` away.
  TJsonItem* node = tree.get();
  result = NodeHandle(host, std::move(tree), node);
}

// The lookup comes first so that a handle of another kind, or one already freed, is left alone; a
// node found also proves that host and handle table exist.
void Free(EvalStack& stack, BlockHost* host, Variant& result) {
  const Variant handle = PopArg(stack);
  if (FindNode(host, handle) != nullptr) {
    host->BuiltinHandles()->Free(handle);
  }
  result = Variant::Null();
}

// Arguments come off the stack last one first, so Options is popped before Expression and the node
// handle last. The other built-ins here keep the same order.
void SelectNode(EvalStack& stack, BlockHost* host, Variant& result) {
  const Variant options = PopArg(stack);
  const Variant expression = PopArg(stack);
  const TJsonNodeObject* object = FindNode(host, PopArg(stack));
  TJsonItem* found = object != nullptr ? object->node->SelectNode(expression, options) : nullptr;
  // A match gets a handle of its own, which the script frees separately. It stays usable after the
  // handle it was selected from is freed, since both hold the tree.
  result = found != nullptr ? NodeHandle(host, object->tree, found) : Variant::Null();
}

void GetNodeValue(EvalStack& stack, BlockHost* host, Variant& result) {
  const Variant unescape = PopArg(stack);
  const TJsonNodeObject* object = FindNode(host, PopArg(stack));
  result = object != nullptr ? ReadWithUnescape(*object->node, unescape,
                                                [](const TJsonItem& node) { return node.GetValue(); })
                             : Variant::Null();
}

// Works as GetNodeValue does, but wraps the name in a Variant so that both readings fit the same
// helper.
void GetNodeName(EvalStack& stack, BlockHost* host, Variant& result) {
  const Variant unescape = PopArg(stack);
  const TJsonNodeObject* object = FindNode(host, PopArg(stack));
  result = object != nullptr ? ReadWithUnescape(*object->node, unescape,
                                                [](const TJsonItem& node) { return Variant(node.Name()); })
                             : Variant::Null();
}

// Null means the handle led to no node, which a script can tell from 0, a node without children.
void ChildCount(EvalStack& stack, BlockHost* host, Variant& result) {
  const TJsonNodeObject* object = FindNode(host, PopArg(stack));
  result =
      object != nullptr ? Variant(static_cast<std::int32_t>(object->node->ChildCount())) : Variant::Null();
}

// The numbers block code compares with TYPE_OBJECT, TYPE_ARRAY and TYPE_ELEMENT.
std::int32_t NodeTypeCode(JsonKind kind) {
  switch (kind) {
    case JsonKind::kObject:
      return 1;
    case JsonKind::kArray:
      return 2;
    case JsonKind::kElement:
      return 3;
    // Listed in place of a default label, so a compiler can warn when a new kind is added without
    // a code here.
    case JsonKind::kNone:
      break;
  }
  return 0;
}

// An array node gives 2 and a node without a kind gives 0, while a handle that finds nothing gives
// null.
void NodeType(EvalStack& stack, BlockHost* host, Variant& result) {
  const TJsonNodeObject* object = FindNode(host, PopArg(stack));
  result = object != nullptr ? Variant(NodeTypeCode(object->node->Kind())) : Variant::Null();
}

// One row feeds both registrations, so `name` carries no prefix.
struct JsonFunction {
  std::string_view name;
  std::int32_t param_count;
  std::string_view description;
  TBlockFuncCallback callback;
};

// Each param_count must equal the number of PopArg calls in its callback, such as 3 for
// SelectNode; a mismatch would leave the stack out of step for the code that runs next.
const JsonFunction kJsonFunctions[] = {
    {"Parse", 1, "\"Data : string\"", Parse},
    {"Free", 1, "\"JsonObject : variant\"", Free},
    {"SelectNode", 3, "\"JsonNode : variant\", \"Expression : variant\", \"Options : integer\"", SelectNode},
    {"GetNodeValue", 2, "\"JsonNode : variant\", \"Unescape : boolean\"", GetNodeValue},
    {"GetNodeName", 2, "\"JsonNode : variant\", \"Unescape : boolean\"", GetNodeName},
    {"ChildCount", 1, "\"JsonNode : variant\"", ChildCount},
    {"NodeType", 1, "\"JsonNode : variant\"", NodeType},
};

}  // namespace

// Every function is reachable under two names with the same callback: "Parse" is added as
// qvsc_json_Parse and as Parse in the namespace Json. The two calls take the parameter count at
// different positions.
void RegisterJsonBuiltins(TQVSBlockFunctions& functions) {
  for (const JsonFunction& f : kJsonFunctions) {
    functions.AddFunction("qvsc_json_" + std::string(f.name), f.param_count, 0, 1, f.description, f.callback);
    functions.AddNamespaceFunction("Json", f.name, 0, 1, f.description, f.callback, f.param_count);
  }
}

}  // namespace qvs
