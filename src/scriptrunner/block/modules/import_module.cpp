// The module of the data import: the readers of workbooks, compound documents and Paradox tables.
#include "scriptrunner/block/modules/module_entry.h"
#include "scriptrunner/block/run/builtin_registry.h"

TORNEL_BLOCK_MODULE(functions) {
  qvs::RegisterImportDataBuiltins(functions);
}
