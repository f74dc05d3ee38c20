/*
 * Runs a piece of block text as a callback of another block: it is prepared once, then reset,
 * given its inputs and executed on each run. The caller is held by reference and must outlive the
 * callback.
 */
#include "scriptrunner/block/run/callback_block.h"

#include <stdexcept>

#include "base/text/ascii_case.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/vm/byte_code.h"
#include "scriptrunner/block/vm/typed_value.h"
#include "scriptrunner/block/vm/variables.h"

namespace qvs {

TCallbackBlock::TCallbackBlock(TQVSBlock& caller, const std::string& text)
    : caller_(caller), block_(std::make_unique<TQVSBlock>()) {
  block_->InheritFrom(caller);
  block_->SetText(text);
  block_->Prepare();
  // Preparation reports a syntax error through this flag, which becomes an exception here, so a
  // constructed callback is always runnable.
  if (!block_->GetPrepared()) {
    throw std::runtime_error(block_->SyntaxErrorMessage());
  }
}

TCallbackBlock::~TCallbackBlock() = default;

void TCallbackBlock::Run(const Variant& value) {
  block_->Reset();
  // A callback without inputs still runs; the value is dropped.
  if (const std::vector<TVar*> inputs = block_->GetInputVars(); !inputs.empty()) {
    StoreTyped(*inputs.front(), value);
  }
  block_->Execute();
}

void TCallbackBlock::RunWithItems(const std::vector<std::pair<std::string, Variant>>& items,
                                  bool caller_values) {
  block_->Reset();
  const std::vector<TVar*> inputs = block_->GetInputVars();
  if (!inputs.empty()) {
    for (const auto& [name, value] : items) {
      inputs.front()->AddNamedItem(name, value);
    }
  }
  // Starts at 1 because the first input holds the items; the others take the value of the caller's
  // variable of the same name, if there is one.
  for (std::size_t i = 1; caller_values && i < inputs.size() && caller_.Context() != nullptr; ++i) {
    if (const TVar* same = caller_.Context()->FindVar(inputs[i]->Name(), false)) {
      StoreTyped(*inputs[i], same->Value());
    }
  }
  block_->Execute();
}

bool HasCallbackText(const Variant& text) {
  return !text.IsNull() && !text.IsEmpty() && !base::Trim(text.ToString()).empty();
}

}  // namespace qvs
