// The module of report functions: the report engine and the Qt it draws with.
#include "scriptrunner/block/modules/module_entry.h"
#include "scriptrunner/block/run/builtin_registry.h"

TORNEL_BLOCK_MODULE(functions) {
  qvs::RegisterReportBuiltins(functions);
}
