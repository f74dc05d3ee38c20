// qvsc_BuildCube: the rows of a query on the active connection summed up into a pivot cube by the
// dimension and measure texts, and saved to a file.
#include <stdexcept>
#include <string>
#include <vector>

#include "base/text/ascii_case.h"
#include "fb/statement.h"
#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/run/value_binding.h"
#include "scriptrunner/builtins/builtin_args.h"
#include "scriptrunner/cube/cube_file.h"
#include "scriptrunner/cube/pivot_cube.h"

namespace qvs {
namespace {

// The texts of an argument: each element of an array variable, or the one value.
std::vector<std::string> Texts(const TVarItem& item) {
  std::vector<std::string> texts;
  if (item.source != nullptr && item.element == 0 && item.source->IsArray()) {
    for (int i = 0; i < item.source->GetItemCount(); ++i) {
      texts.push_back(item.source->GetItemByIndex(i).ToString());
    }
  } else if (!item.value.IsNull() && !item.value.IsEmpty()) {
    texts.push_back(item.value.ToString());
  }
  return texts;
}

// Element `index` of the Params argument: of an array variable, of a computed array, or the one value.
Variant ParamElement(const TVarItem& params, int index) {
  if (params.source != nullptr && params.element == 0) {
    return params.source->GetItemByIndex(index);
  }
  if (params.value.IsArray()) {
    const auto& elements = params.value.ArrayValue().elements;
    return static_cast<std::size_t>(index) < elements.size() ? elements[static_cast<std::size_t>(index)]
                                                             : Variant::Null();
  }
  return index == 0 ? params.value : Variant::Null();
}

// The column's name as the query gives it; "Field not found: " when it has none of that name.
std::string ColumnName(const fb::Statement& query, const std::string& field, std::size_t& index) {
  const auto found = query.FindColumn(field);
  if (!found) {
    throw std::runtime_error("Field not found: " + field);
  }
  index = *found;
  const fb::ColumnInfo& column = query.Columns()[index];
  return column.alias.empty() ? column.name : column.alias;
}

void BuildAndSave(fb::Statement& query, const std::vector<std::string>& dimension_texts,
                  const std::vector<std::string>& measure_texts, const std::string& file_name) {
  std::vector<cube::Dimension> dimensions;
  std::vector<std::size_t> dimension_columns;
  for (const std::string& text : dimension_texts) {
    cube::Dimension dimension;
    dimension.definition = cube::ParseDimension(text);
    dimension.field = ColumnName(query, dimension.definition.field, dimension_columns.emplace_back());
    dimensions.push_back(std::move(dimension));
  }
  std::vector<cube::Measure> measures;
  std::vector<std::size_t> measure_columns;
  for (const std::string& text : measure_texts) {
    cube::Measure measure;
    measure.definition = cube::ParseMeasure(text);
    measure.field = ColumnName(query, measure.definition.field, measure_columns.emplace_back());
    measures.push_back(std::move(measure));
  }
  cube::PivotCube pivot(std::move(dimensions), std::move(measures));
  std::vector<fb::Value> dimension_values(dimension_columns.size());
  std::vector<fb::Value> measure_values(measure_columns.size());
  while (query.Fetch()) {
    for (std::size_t i = 0; i < dimension_columns.size(); ++i) {
      dimension_values[i] = query.Get(dimension_columns[i]);
    }
    for (std::size_t i = 0; i < measure_columns.size(); ++i) {
      measure_values[i] = query.Get(measure_columns[i]);
    }
    pivot.AddRow(dimension_values, measure_values);
  }
  pivot.Build();
  const std::filesystem::path file(file_name);
  if (base::AsciiUpper(file.extension().string()) != ".XML") {
    cube::SaveCube(pivot, file);
    return;
  }
  try {
    cube::SaveCube(pivot, file);
  } catch (const std::exception&) {
    throw std::runtime_error(" Could not write to file " + file_name);
  }
}

void BuildCube(EvalStack& stack, BlockHost* host, Variant& result) {
  const TVarItem params = PopArgItem(stack);
  const TVarItem measures = PopArgItem(stack);
  const TVarItem dimensions = PopArgItem(stack);
  const std::string select = PopArg(stack).ToString();
  const std::string file_name = PopArg(stack).ToString();
  result = Variant(std::int32_t{-1});
  auto* block = dynamic_cast<TQVSBlock*>(host);
  TQVSBlockConnection* connection = block != nullptr ? block->GetActiveConnection() : nullptr;
  if (connection == nullptr || !connection->Connected()) {
    return;
  }
  // A query that does not prepare fails the statement as any SQL error does.
  fb::Statement query(connection->Transaction(), select);
  try {
    for (std::size_t i = 0; i < query.ParamCount(); ++i) {
      query.SetParam(i, ToParameter(ParamElement(params, static_cast<int>(i))));
    }
    query.Execute();
    BuildAndSave(query, Texts(dimensions), Texts(measures), file_name);
  } catch (const std::exception& error) {
    block->FailAfterStatement(error);
  }
}

const BuiltinEntry kCubeBuiltins[] = {
    {"qvsc_BuildCube", 5,
     "\"FileName : string\", \"SelectSQL : string\", \"Dimensions : array of variants\", "
     "\"Measures : array of variants\", \"Params : array of variants\"",
     BuildCube},
};

}  // namespace

void RegisterCubeBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kCubeBuiltins);
}

}  // namespace qvs
