// The PSQL object built-ins (qvsc_psql_): a procedure, trigger, function or EXECUTE BLOCK text
// parsed and kept behind a handle, its errors and used objects read, its body commented out or
// back in, and the text formatted.
#include <map>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>

#include "base/ascii_case.h"
#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/syntax/keywords.h"
#include "scriptrunner/block/syntax/parse_entry.h"
#include "scriptrunner/builtins/builtin_args.h"
#include "scriptrunner/extract/code_formatter.h"

namespace qvs {
namespace {

// Owns one parse for as long as its handle lives. The base class lets the run's handle table hold
// it beside objects of other kinds, and Find with this type picks it out again.
class TPsqlObject : public TBuiltinObject {
 public:
  explicit TPsqlObject(std::unique_ptr<TParseContext> context) : context_(std::move(context)) {}
  TParseContext& Context() { return *context_; }

 private:
  std::unique_ptr<TParseContext> context_;
};

// Throws both without a host and for a host that keeps no handle table, so callers can use the
// reference unchecked.
TBuiltinHandles& HandlesOf(BlockHost* host) {
  TBuiltinHandles* handles = host != nullptr ? host->BuiltinHandles() : nullptr;
  if (handles == nullptr) {
    throw std::runtime_error("PSQL objects need a running block");
  }
  return *handles;
}

// Null when the handle leads to no PSQL object; the callers answer NULL to the block then. The
// pointer belongs to the object behind the handle and must not be used after that handle is freed.
TParseContext* ContextOf(BlockHost* host, const Variant& handle) {
  auto* object = HandlesOf(host).Find<TPsqlObject>(handle);
  return object != nullptr ? &object->Context() : nullptr;
}

void Parse(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [data, dialect, server] = PopArgs<3>(stack);
  // Any run of bytes from 1 to 32 counts as space, in front and between the words, and case is
  // ignored. So "  execute block (" goes to ParseExecuteBlock, while a text starting with CREATE
  // goes to ParsePSQLObject.
  static const std::regex kExecuteBlock("^[\\x01-\\x20]*EXECUTE[\\x01-\\x20]+BLOCK[\\x01-\\x20]+",
                                        std::regex::icase);
  const std::string text = data.ToString();
  const int sql_dialect = IntArg(dialect);
  const auto server_code = static_cast<ServerCode>(IntArg(server));
  std::unique_ptr<TParseContext> context = std::regex_search(text, kExecuteBlock)
                                               ? ParseExecuteBlock(text, sql_dialect, server_code)
                                               : ParsePSQLObject(text, sql_dialect, server_code);
  // The parse is registered whatever errors it holds, so that qvsc_psql_ErrorCount can be asked
  // about a faulty text.
  result = Variant(HandlesOf(host).Register(std::make_unique<TPsqlObject>(std::move(context))));
}

void Free(EvalStack& stack, BlockHost* host, Variant& result) {
  const Variant handle = PopArg(stack);
  // The typed lookup comes first so that a handle which is not a PSQL object is left alone. The
  // block gets NULL in either case.
  if (HandlesOf(host).Find<TPsqlObject>(handle) != nullptr) {
    HandlesOf(host).Free(handle);
  }
  result = Variant::Null();
}

void ErrorCount(EvalStack& stack, BlockHost* host, Variant& result) {
  const TParseContext* context = ContextOf(host, PopArg(stack));
  // Zero means a parse without errors; NULL means that there was no object to ask.
  result =
      context != nullptr ? Variant(static_cast<std::int32_t>(context->errors.ErrorCount())) : Variant::Null();
}

// Walks the statements of a context first and then its nested contexts, all into the one map. If
// the outer body uses "Orders" and a nested one "ORDERS", try_emplace keeps the single entry with
// the outer spelling and type.
void CollectUsedObjects(const TParseContext& context,
                        std::map<std::string, std::pair<std::string, int>>& unique) {
  for (std::size_t i = 0; i < context.statements.Count(); ++i) {
    for (const auto& [key, used] : context.statements.GetItem(static_cast<int>(i))->used_objects) {
      unique.try_emplace(base::AsciiUpper(used.name), used.name, used.type);
    }
  }
  for (const auto& sub : context.sub_contexts) {
    CollectUsedObjects(*sub, unique);
  }
}

// Each used object once, by name without regard to case; the first type met stays.
void UsedObjects(EvalStack& stack, BlockHost* host, Variant& result) {
  // The two arrays are the last parameters and so come off the stack first, the types before the
  // names.
  TVar* types = PopArgVar(stack);
  TVar* objects = PopArgVar(stack);
  TParseContext* context = ContextOf(host, PopArg(stack));
  result = Variant::Null();
  // Leaving here keeps both arrays as they were; they are cleared only once there is a result to
  // put in.
  if (context == nullptr || objects == nullptr || types == nullptr) {
    return;
  }
  std::map<std::string, std::pair<std::string, int>> unique;  // keyed upper-cased
  CollectUsedObjects(*context, unique);
  objects->ClearItems(false);
  types->ClearItems(false);
  int index = 0;
  // Both arrays are filled under one index, so a name and its type share a position. The map
  // orders them by upper-cased name: "b" and "A" come out as A at 0 and b at 1.
  for (const auto& [key, entry] : unique) {
    objects->SetItem(index, Variant(entry.first));
    types->SetItem(index, Variant(static_cast<std::int32_t>(entry.second)));
    ++index;
  }
  result = Variant(static_cast<std::int32_t>(index));
}

bool IsTriggerText(const std::string& text) {
  static const std::regex kTrigger("^[\\x01-\\x20]*(CREATE|ALTER)[\\x01-\\x20]+TRIGGER[\\x01-\\x20]+",
                                   std::regex::icase);
  return std::regex_search(text, kTrigger);
}

// The flag is fixed at compile time, which gives the table two plain handlers from one body.
template <bool comment>
void CommentBody(EvalStack& stack, BlockHost* host, Variant& result) {
  const TParseContext* context = ContextOf(host, PopArg(stack));
  if (context == nullptr) {
    result = Variant::Null();
    return;
  }
  // The parsed text is only read. The changed text is the result, and the handle still stands for
  // the old one until the block parses the new text itself.
  const std::string& text = context->source_text;
  if constexpr (comment) {
    result = Variant(IsTriggerText(text) ? CommentTriggerBody(text) : CommentProcedureBody(text));
  } else {
    result = Variant(IsTriggerText(text) ? UnCommentTriggerBody(text) : UnCommentProcedureBody(text));
  }
}

void Format(EvalStack& stack, BlockHost* host, Variant& result) {
  const Variant options = PopArg(stack);
  const TParseContext* context = ContextOf(host, PopArg(stack));
  if (context == nullptr) {
    result = Variant::Null();
    return;
  }
  KeywordList keywords;
  // The words are those of the server version and dialect given to qvsc_psql_Parse, so the same
  // text can be formatted differently when parsed for another server.
  FillKeywordList(context->server_code, context->dialect, keywords);
  std::vector<std::string> words;
  for (const auto& [word, code] : keywords.Entries()) {
    words.push_back(word);
  }
  TQVSCodeFormatter formatter;
  formatter.SetKeywords(words);
  // NULL options are loaded as an empty text, the same as options that are empty.
  formatter.Options.LoadFromText(IsNullOrEmpty(options) ? std::string() : options.ToString());
  formatter.Text = context->source_text;
  result = Variant(formatter.FormatCode());
}

const BuiltinEntry kPsqlBuiltins[] = {
    {"qvsc_psql_Parse", 3, "\"Data : string\", \"SQLDialect : integer\", \"ServerVersion : integer\"", Parse},
    {"qvsc_psql_Free", 1, "\"PSQLObject : variant\"", Free},
    {"qvsc_psql_ErrorCount", 1, "\"PSQLObject : variant\"", ErrorCount},
    {"qvsc_psql_UsedObjects", 3,
     "\"PSQLObject : variant\", \"Objects : array of variant\", \"ObjectTypes : array of variants\"",
     UsedObjects},
    {"qvsc_psql_CommentBody", 1, "\"PSQLObject : variant\"", CommentBody<true>},
    {"qvsc_psql_UnCommentBody", 1, "\"PSQLObject : variant\"", CommentBody<false>},
    {"qvsc_psql_Format", 2, "\"PSQLObject : variant\", \"FormatOptions : string\"", Format},
};

}  // namespace

void RegisterPsqlBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kPsqlBuiltins);
}

}  // namespace qvs
