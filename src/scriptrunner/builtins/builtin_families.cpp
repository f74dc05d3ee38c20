#include "scriptrunner/builtins/builtin_families.h"

namespace qvs {

void RegisterLibraryBuiltins(TQVSBlockFunctions& functions) {
  RegisterTextBuiltins(functions);
  RegisterNumberBuiltins(functions);
  RegisterDateBuiltins(functions);
}

}  // namespace qvs
