#pragma once

#include "scriptrunner/block/vm/block_functions.h"

namespace qvs {

// The one symbol a module of built-in functions exports: it adds the module's functions to the
// registry it is given. Everything else the module calls it binds to in the program that loads it.
inline constexpr char kBlockModuleEntry[] = "tornel_block_module";
using BlockModuleEntry = void (*)(TQVSBlockFunctions& functions);

}  // namespace qvs

#define TORNEL_BLOCK_MODULE(functions)                                        \
  extern "C" __attribute__((visibility("default"))) void tornel_block_module( \
      qvs::TQVSBlockFunctions& functions)
