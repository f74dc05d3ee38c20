// Regular-expression built-ins: objects held by handle, and one-shot match and replace.
#include "scriptrunner/builtins/builtin_args.h"
#include "scriptrunner/builtins/builtin_families.h"
#include "scriptrunner/builtins/builtin_handles.h"
#include "scriptrunner/builtins/regular_expression.h"

namespace qvs {
namespace {

// Keeps the expression and the state of the last match between calls, which is what lets a script
// call Exec first and ExecNext or Match later.
class TRegExpObject : public TBuiltinObject {
 public:
  TRegExpr regexp;
};

// Pops the handle, which is the first argument of each caller, so the caller must have popped its
// other arguments before. The pointer belongs to the object in the handle table; null means no
// such object was found.
TRegExpr* PopRegExp(EvalStack& stack, BlockHost* host) {
  const Variant handle = PopArg(stack);
  TBuiltinHandles* handles = host != nullptr ? host->BuiltinHandles() : nullptr;
  TRegExpObject* object = handles != nullptr ? handles->Find<TRegExpObject>(handle) : nullptr;
  return object != nullptr ? &object->regexp : nullptr;
}

// The argument is popped before the handle table is checked, so the stack is left the same on both
// paths.
void Create(EvalStack& stack, BlockHost* host, Variant& result) {
  const Variant expression = PopArg(stack);
  TBuiltinHandles* handles = host != nullptr ? host->BuiltinHandles() : nullptr;
  if (handles == nullptr) {
    result = Variant::Null();
    return;
  }
  auto object = std::make_unique<TRegExpObject>();
  // Without an expression the object is still created, and the script can give it one later
  // through SetExpression.
  if (!IsNullOrEmpty(expression) && !expression.ToString().empty()) {
    object->regexp.SetExpression(expression.ToString());
  }
  result = Variant(handles->Register(std::move(object)));
}

// Only a handle that leads to a regular expression is freed, so passing the handle of another kind
// of object does nothing.
void Free(EvalStack& stack, BlockHost* host, Variant& result) {
  const Variant handle = PopArg(stack);
  if (TBuiltinHandles* handles = host != nullptr ? host->BuiltinHandles() : nullptr;
      handles != nullptr && handles->Find<TRegExpObject>(handle) != nullptr) {
    handles->Free(handle);
  }
  result = Variant();
}

void SetExpression(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string expression = PopArg(stack).ToString();
  if (TRegExpr* regexp = PopRegExp(stack, host)) {
    regexp->SetExpression(expression);
  }
  result = Variant::Null();
}

// False means either no match or a handle that finds no object; the script cannot tell the two
// apart.
void Exec(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string input = PopArg(stack).ToString();
  TRegExpr* regexp = PopRegExp(stack, host);
  result = Variant(regexp != nullptr && regexp->Exec(input));
}

// Goes on from the match that an earlier Exec or ExecNext left in the object, so Exec has to come
// first.
void ExecNext(EvalStack& stack, BlockHost* host, Variant& result) {
  TRegExpr* regexp = PopRegExp(stack, host);
  result = Variant(regexp != nullptr && regexp->ExecNext());
}

// Reads from the last match held by the object; group 0 is the whole match. A handle that finds no
// object gives an empty string and not null.
void Match(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::int32_t group = IntArg(PopArg(stack));
  TRegExpr* regexp = PopRegExp(stack, host);
  result = regexp != nullptr ? Variant(regexp->Match(group)) : Variant("");
}

void ReplaceWith(TRegExpr* regexp, const std::string& input, const std::string& replacement, bool substitute,
                 Variant& result) {
  result = regexp != nullptr ? Variant(regexp->Replace(input, replacement, substitute)) : Variant("");
}

// PopRegExp sits in the argument list, yet the order stays certain: the two strings are already
// popped, and no other argument there touches the stack.
void Replace(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string replacement = PopArg(stack).ToString();
  const std::string input = PopArg(stack).ToString();
  ReplaceWith(PopRegExp(stack, host), input, replacement, false, result);
}

// A null or empty Substitute counts as false, which makes the call the same as Replace.
void Replace2(EvalStack& stack, BlockHost* host, Variant& result) {
  const Variant substitute = PopArg(stack);
  const std::string replacement = PopArg(stack).ToString();
  const std::string input = PopArg(stack).ToString();
  ReplaceWith(PopRegExp(stack, host), input, replacement,
              !IsNullOrEmpty(substitute) && substitute.ToBoolean(), result);
}

// The number of arguments lies on top of the stack, above the arguments themselves, so it is
// popped first and decides how many more to take. With a count of 5 the loop drops two values,
// then come Matches, Subject and Pattern.
void PregMatch(EvalStack& stack, BlockHost*, Variant& result) {
  const std::int32_t count = PopArg(stack).ToInt32();
  TVar* matches = nullptr;
  for (std::int32_t i = count; i > 3; --i) {
    PopArg(stack);  // the parser allows more; only three have a meaning
  }
  if (count >= 3) {
    matches = PopArgVar(stack);
    if (matches != nullptr) {
      // Cleared before the search, so that items of an earlier call do not remain when nothing
      // matches.
      matches->ClearItems(false);
    }
  }
  const std::string subject = PopArg(stack).ToString();
  TRegExpr regexp;
  regexp.SetExpression(PopArg(stack).ToString());
  bool found = regexp.Exec(subject);
  // Set before the loop, because `found` is false by the time the loop ends.
  result = Variant(found);
  // Collects the whole text of each match and no groups: the pattern [0-9]+ on "a1b22" stores "1"
  // at index 0 and "22" at index 1. Without a variable to fill, the first search is enough.
  for (int index = 0; found && matches != nullptr; ++index) {
    matches->SetItem(index, Variant(regexp.Match(0)));
    found = regexp.ExecNext();
  }
}

// Here the subject is the last argument and is popped first, unlike in Replace, where the
// replacement comes last.
void PregReplace(EvalStack& stack, BlockHost*, Variant& result) {
  const std::string subject = PopArg(stack).ToString();
  const std::string replacement = PopArg(stack).ToString();
  TRegExpr regexp;
  regexp.SetExpression(PopArg(stack).ToString());
  result = Variant(regexp.Replace(subject, replacement, false));
}

// The counts must match what the callbacks pop. qvsc_preg_Match has a negative count because its
// third argument is optional and it reads the real number from the stack.
const BuiltinEntry kRegexBuiltins[] = {
    {"qvsc_re_Create", 1, "\"Expression : string\"", Create},
    {"qvsc_re_Free", 1, "\"RegExp : variant\"", Free},
    {"qvsc_re_SetExpression", 2, "\"RegExp : variant\", \"Expression : string\"", SetExpression},
    {"qvsc_re_Exec", 2, "\"RegExp : variant\", \"InputString : string\"", Exec},
    {"qvsc_re_ExecNext", 1, "\"RegExp : variant\"", ExecNext},
    {"qvsc_re_Match", 2, "\"RegExp : variant\", \"Index : integer\"", Match},
    {"qvsc_re_Replace", 3, "\"RegExp : variant\", \"InputStr : string\", \"ReplaceStr : string\"", Replace},
    {"qvsc_re_Replace2", 4,
     "\"RegExp : variant\", \"InputStr : string\", \"ReplaceStr : string\", \"Substitute : boolean\"",
     Replace2},
    {"qvsc_preg_Match", -2, "\"Pattern : string\", \"Subject : string\", \"[Matches : array of variant]\"",
     PregMatch},
    {"qvsc_preg_Replace", 3, "\"Pattern : string\", \"Replacement : string\", \"Subject : string\"",
     PregReplace},
};

}  // namespace

void RegisterRegexBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kRegexBuiltins);
}

}  // namespace qvs
