#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scriptrunner/block/vm/variant.h"

namespace qvs {

class TQVSBlock;

// A block that a service runs once per event it reports (a verbose line, an output line): made
// from block text, with the progress handler and global variables of the block that called the
// service, and run with the event's text as its first input.
class TCallbackBlock {
 public:
  // Raises the syntax error of a text that does not parse, so that the service fails before it
  // starts rather than dropping every event.
  TCallbackBlock(TQVSBlock& caller, const std::string& text);
  ~TCallbackBlock();
  TCallbackBlock(const TCallbackBlock&) = delete;
  TCallbackBlock& operator=(const TCallbackBlock&) = delete;

  // Resets the block, gives it `value` as its first input (when it has one) and runs it. Errors
  // of the run stay inside the block.
  void Run(const Variant& value);
  // Resets the block, adds the named items to its first input (when it has one) and runs it.
  // With `caller_values` its other inputs take the values of the caller's variables of their names.
  void RunWithItems(const std::vector<std::pair<std::string, Variant>>& items, bool caller_values = false);

  TQVSBlock& Block() { return *block_; }

 private:
  TQVSBlock& caller_;
  std::unique_ptr<TQVSBlock> block_;
};

// True when a callback-block argument names a block: neither null nor blank.
bool HasCallbackText(const Variant& text);

}  // namespace qvs
