// Input variables of a block from a JSON document, for hosts that hand a block its arguments.
#include "base/text/utf8.h"
#include "scriptrunner/block/run/block_executors.h"
#include "scriptrunner/block/run/block_statement_kinds.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/builtins/json/json_parser.h"

namespace qvs {
namespace {

// Member names of the input document match without regard to case.
const TJsonItem* Member(const TJsonItem* node, std::string_view name) {
  // A null node gives null, so lookups can be chained: without "input", the search for "items"
  // simply finds nothing.
  return node == nullptr ? nullptr : node->FindChild(name, true);
}

bool IsContainer(const TJsonItem& node) {
  return node.Kind() == JsonKind::kObject || node.Kind() == JsonKind::kArray;
}

// The old content goes first, so an object leaves the variable cleared. Array elements keep their
// positions and nested containers are skipped: [1, {"a": 2}, 3] sets items 0 and 2 and leaves 1
// unset.
void SetFromJson(TVar& var, const TJsonItem* value) {
  var.ClearItems(false);
  if (value == nullptr || value->Kind() == JsonKind::kObject) {
    return;
  }
  if (value->Kind() == JsonKind::kArray) {
    for (int i = 0; i < value->ChildCount(); ++i) {
      if (const TJsonItem* element = value->GetChild(i); !IsContainer(*element)) {
        var.SetItem(i, element->GetValue());
      }
    }
    return;
  }
  var.SetValue(value->GetValue());
}

}  // namespace

void SetInputFromJson(TQVSBlock& block, std::string_view json) {
  const std::unique_ptr<TJsonItem> root = ParseJson(json);
  // A document that does not parse, or has no "items" array, leaves the variables as they were.
  if (root->HasError()) {
    return;
  }
  const TJsonItem* input = Member(root.get(), "input");
  const TJsonItem* items = Member(input, "items");
  if (items == nullptr || items->Kind() != JsonKind::kArray) {
    return;
  }
  const TJsonItem* by_name = Member(input, "byname");
  const std::vector<TVar*> vars = block.GetInputVars();
  // Only the JSON literal true selects matching by name; the string "true" or the number 1 means
  // matching by position.
  if (by_name != nullptr && by_name->ValueType() == JsonValueType::kTrue) {
    for (int i = 0; i < items->ChildCount(); ++i) {
      const TJsonItem* name = Member(items->GetChild(i), "name");
      const TJsonItem* value = Member(items->GetChild(i), "value");
      if (name == nullptr || value == nullptr || items->GetChild(i)->Kind() != JsonKind::kObject) {
        continue;
      }
      // The first variable of that name takes the value. If a name occurs twice in the items, the
      // later one replaces the earlier.
      const std::string wanted = base::Utf8UpperCase(name->GetValueText(false));
      for (TVar* var : vars) {
        if (base::Utf8UpperCase(var->Name()) == wanted) {
          SetFromJson(*var, value);
          break;
        }
      }
    }
    return;
  }
  // Stops at the shorter of the two lists. An item without a "value" still uses up its position,
  // and its variable stays untouched.
  for (std::size_t i = 0; i < vars.size() && i < static_cast<std::size_t>(items->ChildCount()); ++i) {
    const TJsonItem* item = items->GetChild(static_cast<int>(i));
    if (item->Kind() == JsonKind::kObject) {
      if (const TJsonItem* value = Member(item, "value")) {
        SetFromJson(*vars[i], value);
      }
    }
  }
}

}  // namespace qvs
