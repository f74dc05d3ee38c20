/*
 * Fills one function table with the ten built-in families by calling each family's own
 * registration in turn, so the caller needs only one call.
 */
#include "scriptrunner/builtins/builtin_families.h"

namespace qvs {

void RegisterLibraryBuiltins(TQVSBlockFunctions& functions) {
  RegisterTextBuiltins(functions);
  RegisterNumberBuiltins(functions);
  RegisterDateBuiltins(functions);
  RegisterFileStreamBuiltins(functions);
  RegisterFileBuiltins(functions);
  RegisterSettingsBuiltins(functions);
  RegisterRegexBuiltins(functions);
  RegisterSystemBuiltins(functions);
  RegisterXmlBuiltins(functions);
  RegisterJsonBuiltins(functions);
}

}  // namespace qvs
