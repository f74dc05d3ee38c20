#pragma once

#include "scriptrunner/block/vm/block_functions.h"

namespace qvs {

// The function families of the block language, each from its own file.
void RegisterTextBuiltins(TQVSBlockFunctions& functions);
void RegisterNumberBuiltins(TQVSBlockFunctions& functions);
void RegisterDateBuiltins(TQVSBlockFunctions& functions);
void RegisterFileStreamBuiltins(TQVSBlockFunctions& functions);
void RegisterFileBuiltins(TQVSBlockFunctions& functions);
void RegisterSettingsBuiltins(TQVSBlockFunctions& functions);
void RegisterRegexBuiltins(TQVSBlockFunctions& functions);
void RegisterSystemBuiltins(TQVSBlockFunctions& functions);
void RegisterXmlBuiltins(TQVSBlockFunctions& functions);
void RegisterJsonBuiltins(TQVSBlockFunctions& functions);

// Every family above.
void RegisterLibraryBuiltins(TQVSBlockFunctions& functions);

}  // namespace qvs
