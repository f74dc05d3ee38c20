// Prepares and runs arbitrary block texts without a connection. Statements that need the server
// fail as block errors; the step limit ends endless loops. A run must end with the block idle.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scriptrunner/block/run/qvs_block.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvs::TQVSBlock block;
  block.Flow().step_limit = 10000;
  block.SetText(std::string(reinterpret_cast<const char*>(data), size));
  try {
    block.Prepare();
  } catch (const qvs::ParserOverflowError&) {
    return 0;
  }
  if (!block.GetPrepared()) {
    (void)block.SyntaxErrorMessage();
    return 0;
  }
  block.Execute();
  if (block.Executing()) {
    std::abort();
  }
  return 0;
}
