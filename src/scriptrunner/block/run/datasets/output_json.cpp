// The output variables of a block as a JSON document, for hosts that read a block's answer.
#include <charconv>
#include <cmath>

#include "scriptrunner/block/run/block_executors.h"
#include "scriptrunner/block/run/block_statement_kinds.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/vm/json_writer.h"

namespace qvs {
namespace {

// The shortest text that reads back to the same number; JSON has no NaN or infinity.
std::string NumberText(double value) {
  if (!std::isfinite(value)) {
    return "null";
  }
  // The shortest form of a double needs at most 24 characters, as in -2.2250738585072014e-308. No
  // terminator is written, so result.ptr gives the end.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

void WriteValue(JsonWriter& json, const Variant& value) {
  // The text of a marked value goes out as it stands, without quotes or escapes. This must come
  // before the switch, which would quote a string.
  if (value.IsMarked()) {
    json.Raw(value.StringValue());
    return;
  }
  switch (value.Type()) {
    case VarType::kSmallInt:
    case VarType::kInteger:
      json.Integer(value.ToInt32());
      return;
    case VarType::kSingle:
    case VarType::kDouble:
    // A date leaves as its plain number, not as formatted text.
    case VarType::kDate:
      json.Raw(NumberText(value.ToDouble()));
      return;
    case VarType::kBoolean:
      json.Boolean(value.ToBoolean());
      return;
    case VarType::kString:
      json.String(value.StringValue());
      return;
    default:
      json.Raw("null");
      return;
  }
}

}  // namespace

// One variable A holding 5 gives {"output":{"count":1,"items":[{"name":"A","value":5}]}}.
std::string GetOutputAsJson(const TQVSBlock& block) {
  const std::vector<TVar*> vars = block.GetOutputVars();
  JsonWriter json;
  json.BeginObject();
  json.Key("output");
  json.BeginObject();
  json.Key("count");
  // Counts variables, not values: an array adds one, however many items it has.
  json.Integer(static_cast<std::int64_t>(vars.size()));
  json.Key("items");
  json.BeginArray();
  for (const TVar* var : vars) {
    json.BeginObject();
    json.Key("name");
    json.String(var->Name());
    json.Key("value");
    if (var->IsArray()) {
      json.BeginArray();
      // Elements pass through the same conversion as single values, so one array may mix numbers,
      // strings and nulls.
      for (int i = 0; i < var->GetItemCount(); ++i) {
        WriteValue(json, var->GetItemByIndex(i));
      }
      json.EndArray();
    } else {
      WriteValue(json, var->Value());
    }
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  json.EndObject();
  return json.Text();
}

}  // namespace qvs
