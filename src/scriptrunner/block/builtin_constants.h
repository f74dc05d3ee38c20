#pragma once

#include "scriptrunner/parser/block_functions.h"

namespace qvs {

// Adds the block language's named integer constants.
void RegisterBlockConstants(TQVSBlockConstants& constants);

}  // namespace qvs
