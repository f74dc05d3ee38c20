// Message boxes, questions and the clipboard of block code, through the block's prompter.
#include <string>

#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/vm/typed_value.h"
#include "scriptrunner/builtins/builtin_args.h"
#include "sql/utf8_text.h"

namespace qvs {
namespace {

// Without a running block there is nobody to ask but the terminal.
template <typename Ask>
auto WithPrompter(BlockHost* host, Ask&& ask) {
  if (auto* block = dynamic_cast<TQVSBlock*>(host)) {
    return ask(block->Prompter());
  }
  TConsolePrompter console;
  return ask(console);
}

void ShowMessage(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string text = EnsureUTF8(PopArg(stack).ToString());
  WithPrompter(host, [&](TBlockPrompter& prompter) { prompter.ShowMessage(text); });
  result = Variant();
}

void MessageDlg(EvalStack& stack, BlockHost* host, Variant& result) {
  // Bits above "mbHelp" name no button.
  const std::int32_t buttons = IntArg(PopArg(stack)) & 0x7FF;
  const std::int32_t type = IntArg(PopArg(stack));
  const std::string text = EnsureUTF8(PopArg(stack).ToString());
  const int answer =
      WithPrompter(host, [&](TBlockPrompter& prompter) { return prompter.MessageDlg(text, type, buttons); });
  result = Variant(static_cast<std::int32_t>(answer));
}

void Query(EvalStack& stack, BlockHost* host, Variant& result, bool masked) {
  const TVarItem value_arg = PopArgItem(stack);
  const std::string prompt = PopArg(stack).ToString();
  const std::string caption = PopArg(stack).ToString();
  // A computed value shows an empty field and takes no answer.
  TVar* target = value_arg.element == 0 ? value_arg.source : nullptr;
  std::string value = target != nullptr ? value_arg.value.ToString() : std::string();
  const bool accepted = WithPrompter(
      host, [&](TBlockPrompter& prompter) { return prompter.InputQuery(caption, prompt, value, masked); });
  if (accepted && target != nullptr) {
    StoreTyped(*target, Variant(value));
  }
  result = Variant(accepted);
}

void InputQuery(EvalStack& stack, BlockHost* host, Variant& result) {
  Query(stack, host, result, false);
}

void PasswordQueryBuiltin(EvalStack& stack, BlockHost* host, Variant& result) {
  Query(stack, host, result, true);
}

// False for a null text and where the run has no clipboard. Block texts are UTF-8 already; with
// the ANSI encoding (0) a text that is not UTF-8 is read as ANSI.
void CopyToClipboard(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::int32_t encoding = IntArg(PopArg(stack));
  const Variant text = PopArg(stack);
  if (text.IsNull()) {
    result = Variant(false);
    return;
  }
  const std::string utf8 = encoding == 1 ? text.ToString() : EnsureUTF8(text.ToString());
  result =
      Variant(WithPrompter(host, [&](TBlockPrompter& prompter) { return prompter.CopyToClipboard(utf8); }));
}

const BuiltinEntry kDialogBuiltins[] = {
    {"qvsc_ShowMessage", 1, "\"Msg : string\"", ShowMessage},
    {"qvsc_MessageDlg", 3, "\"Msg : string\", \"DlgType : integer\", \"Buttons : integer\"", MessageDlg},
    {"qvsc_InputQuery", 3, "\"Caption : string\", \"Prompt : string\", \"var Value : string\"", InputQuery},
    {"qvsc_PasswordQuery", 3, "\"Caption : string\", \"Prompt : string\", \"var Value : string\"",
     PasswordQueryBuiltin},
    {"qvsc_CopyToClipboard", 2, "\"StringToCopy : string\", \"Encoding : integer\"", CopyToClipboard},
};

}  // namespace

void RegisterDialogBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kDialogBuiltins);
}

}  // namespace qvs
