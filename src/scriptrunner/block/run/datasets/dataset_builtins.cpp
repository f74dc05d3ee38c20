// The built-ins over a block's named datasets: navigation, fields, editing, sort, locate, export,
// and keeping a dataset in a file.
#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/numbers/string_convert.h"
#include "base/text/ascii_case.h"
#include "data/field.h"
#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/block/run/datasets/dataset_file.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/run/value_binding.h"
#include "scriptrunner/block/vm/variables.h"
#include "scriptrunner/builtins/builtin_args.h"
#include "scriptrunner/export/dataset_export.h"

namespace qvs {
namespace {

// Empty parts are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty part.
// Callers that do not want them must drop them.
std::vector<std::string> SplitAt(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::string_view::npos;
       at = text.find(separator, start)) {
    parts.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.emplace_back(text.substr(start));
  return parts;
}

// A null host fails the cast too, so it raises the same error as a host of another kind.
TQVSBlock& BlockOf(BlockHost* host) {
  auto* block = dynamic_cast<TQVSBlock*>(host);
  if (block == nullptr) {
    throw std::runtime_error("Datasets need a running block");
  }
  return *block;
}

// The name a dataset argument stands for: the variable's own name, or the text of a computed value.
std::string DatasetName(const TVarItem& item) {
  return item.source != nullptr ? item.source->Name() : item.value.ToString();
}

// The dataset bound to the argument's variable, of its handle or named by its text; null for "no
// dataset".
TQVSBlockDataset* FindDataset(BlockHost* host, const TVarItem& item) {
  // The lookups go from the most to the least specific: the variable's name, then the handle in
  // the value, then the value's text. A variable named like a dataset therefore wins over whatever
  // the variable holds.
  TQVSBlock& block = BlockOf(host);
  TQVSBlockDataset* dataset = item.source != nullptr ? block.Datasets().Find(item.source->Name()) : nullptr;
  if (dataset == nullptr) {
    dataset = block.Datasets().FindByHandle(item.value);
  }
  if (dataset == nullptr && item.value.IsString()) {
    dataset = block.Datasets().Find(item.value.StringValue());
  }
  return dataset;
}

// The strict form of FindDataset, for functions that cannot give a useful result without a
// dataset, such as export, sort and locate.
TQVSBlockDataset& DatasetOf(BlockHost* host, const TVarItem& item) {
  TQVSBlockDataset* dataset = FindDataset(host, item);
  if (dataset == nullptr) {
    throw std::runtime_error("There is no dataset " + DatasetName(item));
  }
  return *dataset;
}

// Pops the dataset argument itself. It is declared first and so lies deepest: callers must pop
// their other arguments before calling this.
data::MemTable* TableOf(BlockHost* host, EvalStack& stack) {
  TQVSBlockDataset* dataset = FindDataset(host, PopArgItem(stack));
  return dataset != nullptr ? &dataset->Table() : nullptr;
}

// 1-based, 0 on an empty dataset.
Variant RecordNumber(const data::DataSet& table) {
  // RecNo counts from 0, so the third record, at 2, is reported as 3.
  return Variant(static_cast<std::int32_t>(table.RecNo() + 1));
}

// The move is a template parameter, so that each instance is a plain function that fits the
// built-in table while First, Last, Next and Prior share one body.
template <void (data::DataSet::*move)()>
void Move(EvalStack& stack, BlockHost* host, Variant& result) {
  data::MemTable* table = TableOf(host, stack);
  if (table == nullptr) {
    // -1 tells a missing dataset from an empty one, which gives 0.
    result = Variant(std::int32_t{-1});
    return;
  }
  (table->*move)();
  result = RecordNumber(*table);
}

// The result is a boolean for an existing dataset but the number -1 for a missing one, so a script
// can tell the three cases apart.
template <bool (data::DataSet::*edge)() const>
void Edge(EvalStack& stack, BlockHost* host, Variant& result) {
  const data::MemTable* table = TableOf(host, stack);
  result = table == nullptr ? Variant(std::int32_t{-1}) : Variant((table->*edge)());
}

// Shared by the calls that change records. It returns the table's state after the operation as a
// number, or null when there is no dataset.
template <void (data::DataSet::*operation)()>
void Edit(EvalStack& stack, BlockHost* host, Variant& result) {
  data::MemTable* table = TableOf(host, stack);
  if (table == nullptr) {
    result = Variant::Null();
    return;
  }
  (table->*operation)();
  result = Variant(static_cast<std::int32_t>(table->State()));
}

void RecordCount(EvalStack& stack, BlockHost* host, Variant& result) {
  const data::MemTable* table = TableOf(host, stack);
  // Null means that there is no dataset; 0 means one without records.
  result = table == nullptr ? Variant::Null() : Variant(static_cast<std::int32_t>(table->RecordCount()));
}

void FieldCount(EvalStack& stack, BlockHost* host, Variant& result) {
  const data::MemTable* table = TableOf(host, stack);
  result = table == nullptr ? Variant::Null() : Variant(static_cast<std::int32_t>(table->FieldCount()));
}

// A field by 0-based index, or by name when the argument is text; null for a name of no field.
data::Field* FieldOf(const data::MemTable& table, const Variant& index_or_name) {
  // Text is taken as a name even when it looks like a number: "2" looks for a field named 2, not
  // for the third field.
  if (index_or_name.IsString()) {
    return table.FindField(index_or_name.StringValue());
  }
  const std::int32_t index = index_or_name.ToInt32();
  // Valid indexes run from 0 to one below the field count: with 3 fields, 3 raises the error. A
  // bad index raises, while an unknown name only gives null.
  if (index < 0 || index >= table.FieldCount()) {
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  }
  return &table.GetField(index);
}

Variant FieldValue(const data::Field& field) {
  const fb::Value& value = field.Value();
  if (value.IsNull()) {
    return Variant::Null();
  }
  // Large integers are marked as such, so that the script gets the full 64-bit value; the other
  // kinds take the general conversion.
  if (field.kind() == data::FieldKind::kLargeInt) {
    return Variant::LargeInt(value.AsInt64());
  }
  return FromColumn(value);
}

void GetField(EvalStack& stack, BlockHost* host, Variant& result) {
  // The field argument is popped first because TableOf takes the dataset lying below it.
  const Variant index_or_name = PopArg(stack);
  const data::MemTable* table = TableOf(host, stack);
  result = Variant::Null();
  if (table == nullptr) {
    return;
  }
  // Two kinds of nothing are kept apart: null for a missing dataset, an empty Variant for a field
  // name that is not found.
  result = Variant();
  if (const data::Field* field = FieldOf(*table, index_or_name)) {
    result = FieldValue(*field);
  }
}

void SetField(EvalStack& stack, BlockHost* host, Variant& result) {
  // Popped in the reverse of the declared order: value, field, then the dataset inside TableOf.
  const Variant value = PopArg(stack);
  const Variant index_or_name = PopArg(stack);
  const data::MemTable* table = TableOf(host, stack);
  result = Variant::Null();
  if (table == nullptr) {
    return;
  }
  result = Variant();
  data::Field* field = FieldOf(*table, index_or_name);
  if (field == nullptr) {
    return;
  }
  // Null and empty values both clear the field, so no conversion is tried on them.
  if (value.IsNull() || value.IsEmpty()) {
    field->Clear();
  } else if (field->kind() == data::FieldKind::kLargeInt) {
    field->SetAsString(value.ToString());  // text keeps all 64 bits
  } else {
    field->SetValue(ToParameter(value));
  }
  // The value is read back from the field, so the script sees what the field holds after any
  // conversion, not what it passed in.
  result = FieldValue(*field);
}

void FieldName(EvalStack& stack, BlockHost* host, Variant& result) {
  const Variant index = PopArg(stack);
  const data::MemTable* table = TableOf(host, stack);
  // ToInt32 forces the lookup by index, so here the text "1" means the second field, unlike in
  // GetField. The result is the display label, whereas SortKeysOf works with the field's name.
  const data::Field* field = table != nullptr ? FieldOf(*table, Variant(index.ToInt32())) : nullptr;
  result = field != nullptr ? Variant(field->display_label()) : Variant::Null();
}

// The codes block code compares field types with.
std::int32_t FieldTypeCode(data::FieldKind kind) {
  // Scripts compare against these numbers, so an existing code must not change. They are written
  // out here so that they do not depend on the order of the FieldKind values.
  switch (kind) {
    case data::FieldKind::kString:
      return 1;
    case data::FieldKind::kSmallInt:
      return 2;
    case data::FieldKind::kInteger:
      return 3;
    case data::FieldKind::kBoolean:
      return 5;
    case data::FieldKind::kFloat:
      return 6;
    case data::FieldKind::kBcd:
      return 8;
    case data::FieldKind::kDate:
      return 9;
    case data::FieldKind::kTime:
      return 10;
    case data::FieldKind::kTimestamp:
      return 11;
    case data::FieldKind::kBlob:
      return 15;
    case data::FieldKind::kMemo:
      return 16;
    case data::FieldKind::kGraphic:
      return 17;
    case data::FieldKind::kLargeInt:
      return 25;
  }
  // Reached only for a kind without a case above.
  return 0;
}

void FieldType(EvalStack& stack, BlockHost* host, Variant& result) {
  const Variant index = PopArg(stack);
  const data::MemTable* table = TableOf(host, stack);
  // The index is checked as in FieldName: out of range raises an error, while a missing dataset
  // gives null.
  const data::Field* field = table != nullptr ? FieldOf(*table, Variant(index.ToInt32())) : nullptr;
  result = field != nullptr ? Variant(FieldTypeCode(field->kind())) : Variant::Null();
}

void FieldTypeN(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::int32_t index = PopArg(stack).ToInt32();
  // The dataset itself is needed here instead of TableOf, because the type texts are kept beside
  // the table, not in it.
  TQVSBlockDataset* dataset = FindDataset(host, PopArgItem(stack));
  result = Variant::Null();
  if (dataset == nullptr) {
    return;
  }
  FieldOf(dataset->Table(), Variant(index));  // the same index check as the other field functions
  const auto& texts = dataset->TypeTexts();
  // The list of texts may be shorter than the list of fields; a field without a text gives an
  // empty string.
  result = Variant(static_cast<std::size_t>(index) < texts.size() ? texts[static_cast<std::size_t>(index)]
                                                                  : std::string());
}

void DatasetExport(EvalStack& stack, BlockHost* host, Variant& result) {
  // The export type is an index into this list, so the order must stay: 1 is TXT, 9 is JSON.
  static constexpr std::array<const char*, 11> kFormats = {"XLS", "TXT", "CSV",      "DIF",  "SYLK", "HTML",
                                                           "XML", "DBF", "XMLTable", "JSON", "XLSX"};
  // Options, file name and type come off the stack before the dataset, the reverse of the declared
  // order.
  const std::string options = PopArg(stack).ToString();
  const std::string file_name = PopArg(stack).ToString();
  const std::int32_t type = PopArg(stack).ToInt32();
  TQVSBlockDataset& dataset = DatasetOf(host, PopArgItem(stack));
  // An unknown type number exports as XLS rather than failing.
  const char* format =
      type >= 0 && type < static_cast<std::int32_t>(kFormats.size()) ? kFormats[type] : "XLS";
  ExportDatasetToFile(dataset.Table(), file_name, format, false, options);
  result = Variant(std::int32_t{0});
}

// Removes by name alone, the variable's name or the value's text, without the lookup by handle
// that FindDataset makes. The result tells whether Remove reported a removal.
void DatasetClose(EvalStack& stack, BlockHost* host, Variant& result) {
  const TVarItem item = PopArgItem(stack);
  result = Variant(BlockOf(host).Datasets().Remove(DatasetName(item)));
}

// "NAME [ASC|DESC], 2 DESC": fields by name or 0-based index, each with its order.
std::vector<data::SortKey> SortKeysOf(const data::MemTable& table, const std::string& text) {
  // Commas become semicolons, so both separate fields. "NAME, 2 DESC" splits into "NAME" and " 2
  // DESC", giving the words NAME and then 2 and DESC: one key on NAME in the default order and one
  // on the field at index 2, descending.
  std::string items = text;
  std::replace(items.begin(), items.end(), ',', ';');
  std::vector<data::SortKey> keys;
  for (const std::string& item : SplitAt(items, ';')) {
    std::vector<std::string> words;
    for (const std::string& word : SplitAt(base::Trim(item), ' ')) {
      // Several blanks in a row produce empty words, which must not be taken for the sort order.
      if (!word.empty()) {
        words.push_back(word);
      }
    }
    // An empty item, as after a trailing comma, is skipped.
    if (words.empty()) {
      continue;
    }
    data::SortKey key;
    key.field = words[0];
    // A number within the field range is an index and is replaced by that field's name. Anything
    // else stays as a name, so with 3 fields "7" is looked up as a field named 7.
    if (const int index = base::StrToIntDef(words[0], -1); index >= 0 && index < table.FieldCount()) {
      key.field = table.GetField(index).name();
    }
    table.FieldByName(key.field);  // an unknown field fails here, not in the middle of the sort
    // Only the second word is read as the order; further words are ignored.
    const std::string order = words.size() > 1 ? base::AsciiUpper(words[1]) : std::string();
    if (order == "DESC" || order == "DESCENDING") {
      key.ascending = false;
    } else if (!order.empty() && order != "ASC" && order != "ASCENDING") {
      throw std::runtime_error("Unknown sort order: " + words[1] + ".");
    }
    keys.push_back(std::move(key));
  }
  return keys;
}

void DatasetSort(EvalStack& stack, BlockHost* host, Variant& result) {
  const Variant fields = PopArg(stack);
  TQVSBlockDataset& dataset = DatasetOf(host, PopArgItem(stack));
  result = Variant::Null();
  // Without sort fields the present order and the current record stay as they are.
  if (IsNullOrEmpty(fields) || fields.ToString().empty()) {
    return;
  }
  // The keys are complete before SetSort is called, so an unknown field or order word raises its
  // error while the table still has its old order. First then puts the script on the top record of
  // the new order.
  dataset.Table().SetSort(SortKeysOf(dataset.Table(), fields.ToString()));
  dataset.Table().First();
}

// The key values: the leading items of an array variable (one per key field), an array value, or
// the value itself for a single field.
std::vector<fb::Value> LocateKey(const TVarItem& values, std::size_t field_count) {
  std::vector<fb::Value> key;
  // Element 0 of an array variable means the whole variable was passed; a single element falls
  // through to its own value.
  if (values.source != nullptr && values.element == 0 && values.source->IsArray()) {
    // Surplus items are ignored: three items for two key fields give two values.
    const std::size_t count = std::min(field_count, static_cast<std::size_t>(values.source->GetItemCount()));
    for (std::size_t i = 0; i < count; ++i) {
      key.push_back(ToParameter(values.source->GetItemByIndex(static_cast<int>(i))));
    }
  } else if (values.value.IsArray()) {
    const auto& elements = values.value.ArrayValue().elements;
    for (std::size_t i = 0; i < std::min(field_count, elements.size()); ++i) {
      key.push_back(ToParameter(elements[i]));
    }
  } else {
    // One value is returned however many key fields there are; DatasetLocate then shortens the
    // field list to match.
    key.push_back(ToParameter(values.value));
  }
  return key;
}

void DatasetLocate(EvalStack& stack, BlockHost* host, Variant& result) {
  // Popped from the last declared argument to the first. The key values keep their whole stack
  // item, because LocateKey needs the source variable to reach the items of an array.
  const std::int32_t options = IntArg(PopArg(stack));
  const TVarItem values = PopArgItem(stack);
  const Variant key_fields = PopArg(stack);
  TQVSBlockDataset& dataset = DatasetOf(host, PopArgItem(stack));
  result = Variant(false);
  // Without key fields nothing is searched and the result stays false.
  if (IsNullOrEmpty(key_fields)) {
    return;
  }
  std::vector<std::string> fields;
  // Only commas separate the names here, while the sort fields also accept semicolons.
  for (const std::string& name : SplitAt(key_fields.ToString(), ',')) {
    fields.push_back(base::Trim(name));
  }
  std::vector<fb::Value> key = LocateKey(values, fields.size());
  // Fields and values must pair up, so fields without a value are dropped: "A,B,C" with two values
  // searches on A and B.
  fields.resize(std::min(fields.size(), key.size()));
  data::LocateOptions locate;
  // Bit 1 asks to ignore case and bit 2 to match part of the key. Ignoring case wins when both are
  // set: options 2 gives a partial match, 3 gives only the case-insensitive one.
  locate.case_insensitive = (options & 1) != 0;
  locate.partial_key = !locate.case_insensitive && (options & 2) != 0;
  result = Variant(dataset.Table().Locate(fields, key, locate));
}

// The type texts are saved along with the table, so that qvsc_ds_FieldTypeN still has them after
// the file is loaded again.
void DatasetSaveToFile(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string file_name = PopArg(stack).ToString();
  TQVSBlockDataset& dataset = DatasetOf(host, PopArgItem(stack));
  dataset.Table().CheckBrowseMode();
  SaveDatasetToFile(dataset.Table(), dataset.TypeTexts(), file_name);
  result = Variant::Null();
}

// A variable without a dataset gets one under its name, so that a saved dataset can be read into
// a fresh block.
void DatasetLoadFromFile(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string file_name = PopArg(stack).ToString();
  const TVarItem item = PopArgItem(stack);
  // The file is read before any dataset is looked up or created, so a file that cannot be read
  // leaves the block's datasets as they were.
  DatasetFileContents contents = LoadDatasetFromFile(file_name);
  TQVSBlockDataset* dataset = FindDataset(host, item);
  if (dataset == nullptr) {
    // The new dataset is named after the variable, or after the text of a computed value, which is
    // how FindDataset will find it in later calls.
    dataset = &BlockOf(host).Datasets().Prepare(DatasetName(item));
  }
  // Table and type texts are replaced together, since the texts are matched to the fields by
  // index.
  dataset->Replace(std::move(contents.table), std::move(contents.type_texts));
  result = Variant::Null();
}

// Parameter descriptions shared by the entries that take only a dataset, or a dataset and a field
// index.
constexpr std::string_view kDataset = "\"Dataset : variant\"";
constexpr std::string_view kDatasetField = "\"Dataset : variant\", \"FieldIndex : integer\"";

// Each entry holds the script name, the argument count, the parameter descriptions and the
// function. The count must equal the number of arguments the function pops, including the one
// popped inside TableOf, and the descriptions must list them in the order in which the script
// passes them.
const BuiltinEntry kDatasetBuiltins[] = {
    {"qvsc_ds_RecordCount", 1, kDataset, RecordCount},
    {"qvsc_ds_First", 1, kDataset, Move<&data::DataSet::First>},
    {"qvsc_ds_Last", 1, kDataset, Move<&data::DataSet::Last>},
    {"qvsc_ds_Next", 1, kDataset, Move<&data::DataSet::Next>},
    {"qvsc_ds_Prior", 1, kDataset, Move<&data::DataSet::Prior>},
    {"qvsc_ds_Eof", 1, kDataset, Edge<&data::DataSet::Eof>},
    {"qvsc_ds_Bof", 1, kDataset, Edge<&data::DataSet::Bof>},
    {"qvsc_ds_FieldCount", 1, kDataset, FieldCount},
    {"qvsc_ds_GetField", 2, "\"Dataset : variant\", \"FieldIndexOrName : variant\"", GetField},
    {"qvsc_ds_SetField", 3, "\"Dataset : variant\", \"FieldIndexOrName : variant\", \"Value : variant\"",
     SetField},
    {"qvsc_ds_FieldName", 2, kDatasetField, FieldName},
    {"qvsc_ds_FieldType", 2, kDatasetField, FieldType},
    {"qvsc_ds_FieldTypeN", 2, kDatasetField, FieldTypeN},
    {"qvsc_ds_Insert", 1, kDataset, Edit<&data::DataSet::Insert>},
    {"qvsc_ds_Append", 1, kDataset, Edit<&data::DataSet::Append>},
    {"qvsc_ds_Edit", 1, kDataset, Edit<&data::DataSet::Edit>},
    {"qvsc_ds_Post", 1, kDataset, Edit<&data::DataSet::Post>},
    {"qvsc_ds_Cancel", 1, kDataset, Edit<&data::DataSet::Cancel>},
    {"qvsc_ds_Delete", 1, kDataset, Edit<&data::DataSet::Delete>},
    {"qvsc_ds_Close", 1, kDataset, DatasetClose},
    {"qvsc_ds_Export", 4,
     "\"Dataset : variant\", \"ExportType : integer\", \"FileName : string\", \"Options : string\"",
     DatasetExport},
    {"qvsc_ds_Sort", 2, "\"Dataset : variant\", \"SortFields : string\"", DatasetSort},
    {"qvsc_ds_Locate", 4,
     "\"Dataset : variant\", \"KeyFields : string\", \"KeyValues : array of variant\", \"Options : integer\"",
     DatasetLocate},
    {"qvsc_ds_SaveToFile", 2, "\"Dataset : variant\", \"FileName : string\"", DatasetSaveToFile},
    {"qvsc_ds_LoadFromFile", 2, "\"Dataset : variant\", \"FileName : string\"", DatasetLoadFromFile},
};

}  // namespace

// Registration runs over the table, so a new built-in needs only its function and a row there.
void RegisterDatasetBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kDatasetBuiltins);
}

}  // namespace qvs
