// EXECUTE QVSBLOCK name: a block whose text a variable of this block holds, run with the call's
// arguments as its inputs and its outputs copied back into the call's targets.
#include <string>

#include "base/text/ascii_case.h"
#include "scriptrunner/block/run/block_executors.h"
#include "scriptrunner/block/run/block_statement_kinds.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/syntax/parse_context.h"
#include "scriptrunner/block/vm/byte_code.h"
#include "scriptrunner/block/vm/typed_value.h"
#include "scriptrunner/block/vm/variables.h"

namespace qvs {
namespace {

// Blocks that call blocks without end would exhaust the stack; PSQL stops its recursion at the
// same depth.
constexpr int kMaxCallDepth = 1000;

// A declared sub-block's variable holds its text from the name on.
std::string CalledBlockText(const std::string& text) {
  const std::string head = base::AsciiUpper(base::Trim(text).substr(0, 8));
  return head.starts_with("EXECUTE") || head.starts_with("CREATE") ? text : "EXECUTE QVSBLOCK " + text;
}

// All items and keys of `from`, or its one value. A value the target's type refuses leaves the
// target as it was.
void CopyItems(TVar& to, const TVar& from) {
  (void)ValueForType(to, from.GetItemByIndex(0));
  to.ClearItems(false);
  for (int i = 0; i < from.GetItemCount(); ++i) {
    to.SetItem(i, from.GetItemByIndex(i));
  }
  if (from.HasKeyMap()) {
    to.AssignKeys(from.Keys());
  }
  to.changed = true;
}

TQVSBlock& CalledBlock(TQVSBlock& block, const TQVSProcStatement& statement, TVar& text_var) {
  std::unique_ptr<TQVSBlock>& called = block.Flow().called_blocks[&statement];
  if (called == nullptr) {
    called = std::make_unique<TQVSBlock>();
    called->InheritFrom(block);
    called->SetText(CalledBlockText(text_var.Value().ToString()));
    called->Prepare();
  } else if (text_var.changed) {
    called->SetText(CalledBlockText(text_var.Value().ToString()));
    called->Prepare();
  } else {
    called->Reset();
  }
  text_var.changed = false;
  return *called;
}

}  // namespace

void ExecuteCalledBlock(TQVSBlock& block, TQVSProcStatement& statement) {
  TVar* text_var = block.Context()->FindVar(statement.name, false);
  if (text_var == nullptr) {
    throw EQVSBlockError(&statement, Description(statement), "Cannot find QVSBlock: " + statement.name);
  }
  if (block.Environment().call_depth >= kMaxCallDepth) {
    throw EQVSBlockError(&statement, Description(statement),
                         "Too many nested block calls: the limit is " + std::to_string(kMaxCallDepth));
  }
  TQVSBlock& called = CalledBlock(block, statement, *text_var);
  if (!called.GetPrepared()) {
    throw EQVSBlockError(&statement, Description(statement), "Cannot execute QVSBlock: " + statement.name);
  }
  struct UnbindOnExit {
    TQVSBlockConnection* connection;
    ~UnbindOnExit() {
      if (connection != nullptr) {
        connection->Bind(nullptr, nullptr);
      }
    }
  } unbind{called.GetDefaultConnection()};
  if (const TQVSBlockConnection* own = block.GetDefaultConnection();
      own != nullptr && unbind.connection != nullptr) {
    unbind.connection->BindTo(*own);
  }
  EvalStack args;
  EvaluateByteCode(nullptr, &block, statement.main_code, &args, true);
  const std::vector<TVar*> inputs = called.GetInputVars();
  for (std::size_t k = 0; k < args.size() && k < inputs.size(); ++k) {
    const TVarItem& arg = args[k];
    // A whole array variable passes all its items; one element passes its value.
    if (arg.source != nullptr && arg.element == 0 && arg.source->GetItemCount() > 1) {
      CopyItems(*inputs[k], *arg.source);
    } else {
      inputs[k]->ClearItems(false);
      StoreTyped(*inputs[k], arg.value);
    }
  }
  called.Execute();
  const std::vector<TVar*> outputs = called.GetOutputVars();
  for (std::size_t k = 0; k < statement.target_vars.size() && k < outputs.size(); ++k) {
    if (statement.target_vars[k] != nullptr) {
      CopyItems(*statement.target_vars[k], *outputs[k]);
    }
  }
  if (called.EndedWithError() && called.LastError() != nullptr) {
    throw EQVSBlockError(&statement, Description(statement), called.LastError()->message);
  }
  block.Flow().current = NextBlockStatement(block, statement);
}

}  // namespace qvs
