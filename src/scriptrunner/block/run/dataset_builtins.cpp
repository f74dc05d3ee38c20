// The built-ins over a block's named datasets.
#include <array>
#include <stdexcept>
#include <string>

#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/vm/variables.h"
#include "scriptrunner/export/dataset_export.h"

namespace qvs {
namespace {

// The dataset a variable of its name stands for, or the one its text names.
TQVSBlockDataset& DatasetOf(BlockHost* host, const TVarItem& item) {
  // The cast gives null for a null host as well as for a host that is not a TQVSBlock, so both end
  // in the same error.
  auto* block = dynamic_cast<TQVSBlock*>(host);
  if (block == nullptr) {
    throw std::runtime_error("Datasets need a running block");
  }
  // The variable's own name is tried before its value; the text is looked up only when no dataset
  // has that name.
  TQVSBlockDataset* dataset = item.source != nullptr ? block->Datasets().Find(item.source->Name()) : nullptr;
  if (dataset == nullptr && item.value.IsString()) {
    dataset = block->Datasets().Find(item.value.StringValue());
  }
  if (dataset == nullptr) {
    throw std::runtime_error("There is no dataset " +
                             (item.source != nullptr ? item.source->Name() : item.value.ToString()));
  }
  return *dataset;
}

void DatasetExport(EvalStack& stack, BlockHost* host, Variant& result) {
  // The script's export type is the index into this list: 0 is XLS, 2 is CSV, 10 is XLSX. The
  // order is therefore part of what scripts rely on.
  static constexpr std::array<const char*, 11> kFormats = {"XLS", "TXT", "CSV",      "DIF",  "SYLK", "HTML",
                                                           "XML", "DBF", "XMLTable", "JSON", "XLSX"};
  // The last argument lies on top of the stack, so arguments are popped in the reverse of their
  // declared order.
  const std::string options = PopArg(stack).ToString();
  const std::string file_name = PopArg(stack).ToString();
  const std::int32_t type = PopArg(stack).ToInt32();
  TQVSBlockDataset& dataset = DatasetOf(host, PopArgItem(stack));
  // A type below 0 or above 10 falls back to XLS instead of failing.
  const char* format =
      type >= 0 && type < static_cast<std::int32_t>(kFormats.size()) ? kFormats[type] : "XLS";
  ExportDatasetToFile(dataset.Table(), file_name, format, false, options);
  result = Variant(std::int32_t{0});
}

// Returns whether Remove reported a removal. A host that is no block gives false here, where
// DatasetOf would raise an error.
void DatasetClose(EvalStack& stack, BlockHost* host, Variant& result) {
  const TVarItem item = PopArgItem(stack);
  auto* block = dynamic_cast<TQVSBlock*>(host);
  const std::string name = item.source != nullptr ? item.source->Name() : item.value.ToString();
  result = Variant(block != nullptr && block->Datasets().Remove(name));
}

}  // namespace

// The first number is the argument count and must match what the function pops: four for the
// export, one for closing.
void RegisterDatasetBuiltins(TQVSBlockFunctions& functions) {
  functions.AddFunction("qvsc_ds_Export", 4, 1, 1,
                        "\"Dataset : variant\", \"ExportType : integer\", \"FileName : string\", "
                        "\"Options : string\"",
                        DatasetExport);
  functions.AddFunction("qvsc_ds_Close", 1, 1, 1, "\"Dataset : variant\"", DatasetClose);
}

}  // namespace qvs
