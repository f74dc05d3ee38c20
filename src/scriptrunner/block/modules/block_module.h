#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "scriptrunner/block/vm/block_functions.h"

namespace qvs {

// A module of built-in functions in the program's folder, loaded on the first call of one of its
// functions and kept until the program ends: its libraries may have started threads or installed
// handlers, which no unloading could take back.
class BlockModule {
 public:
  explicit BlockModule(std::string file_name);
  BlockModule(const BlockModule&) = delete;
  BlockModule& operator=(const BlockModule&) = delete;

  // The module's function of that name, the module loaded first. Raises when the module cannot be
  // loaded or lacks the function (a module of another build).
  const TBlockFunc& Function(std::string_view name);

 private:
  void Load();

  const std::string file_name_;
  std::once_flag loaded_;
  TQVSBlockFunctions functions_;
};

}  // namespace qvs
