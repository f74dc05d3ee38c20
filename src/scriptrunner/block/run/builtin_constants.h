#pragma once

#include "scriptrunner/block/vm/block_functions.h"

namespace qvs {

// Adds the block language's named integer constants.
void RegisterBlockConstants(TQVSBlockConstants& constants);

}  // namespace qvs
