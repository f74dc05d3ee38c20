// The PSQL object built-ins (qvsc_psql_): a procedure, trigger, function or EXECUTE BLOCK text
// parsed and kept behind a handle, its errors and used objects read, its body commented out or
// back in, the text formatted and its statements analysed against a database.
#include <algorithm>
#include <map>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>

#include "base/text/ascii_case.h"
#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/syntax/fb_analysis_database.h"
#include "scriptrunner/block/syntax/keywords.h"
#include "scriptrunner/block/syntax/parse_analysis.h"
#include "scriptrunner/block/syntax/parse_entry.h"
#include "scriptrunner/builtins/builtin_args.h"
#include "scriptrunner/toolbox/option_lists.h"
#include "sql/format/code_formatter.h"

namespace qvs {
namespace {

// Owns one parse result for as long as its handle lives: Parse registers it, the other built-ins
// borrow the context through ContextOf, and Free drops both together.
class TPsqlObject : public TBuiltinObject {
 public:
  explicit TPsqlObject(std::unique_ptr<TParseContext> context) : context_(std::move(context)) {}
  TParseContext& Context() { return *context_; }

 private:
  std::unique_ptr<TParseContext> context_;
};

// Throws when there is no host or the host keeps no handles. That is a different case from a wrong
// handle, which ContextOf answers with null.
TBuiltinHandles& HandlesOf(BlockHost* host) {
  TBuiltinHandles* handles = host != nullptr ? host->BuiltinHandles() : nullptr;
  if (handles == nullptr) {
    throw std::runtime_error("PSQL objects need a running block");
  }
  return *handles;
}

// Gives null for an unknown handle and for a handle of another kind of object; the built-ins below
// turn that into a Null result instead of an error. The context still belongs to the handle, so
// the pointer must not be kept past the call.
TParseContext* ContextOf(BlockHost* host, const Variant& handle) {
  auto* object = HandlesOf(host).Find<TPsqlObject>(handle);
  return object != nullptr ? &object->Context() : nullptr;
}

// Chooses the parser by the start of the text, then stores the result behind a new handle. Syntax
// errors are kept in the context, to be counted through qvsc_psql_ErrorCount.
void Parse(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [data, dialect, server] = PopArgs<3>(stack);
  // Any run of control characters or spaces counts as blank space, and case is ignored, so
  // "execute", a line break and "block (" match. With a comment before it on the same line,
  // EXECUTE BLOCK does not match and the text goes to ParsePSQLObject.
  static const std::regex kExecuteBlock("^[\\x01-\\x20]*EXECUTE[\\x01-\\x20]+BLOCK[\\x01-\\x20]+",
                                        std::regex::icase);
  const std::string text = data.ToString();
  const int sql_dialect = IntArg(dialect);
  const auto server_code = static_cast<ServerCode>(IntArg(server));
  std::unique_ptr<TParseContext> context = std::regex_search(text, kExecuteBlock)
                                               ? ParseExecuteBlock(text, sql_dialect, server_code)
                                               : ParsePSQLObject(text, sql_dialect, server_code);
  result = Variant(HandlesOf(host).Register(std::make_unique<TPsqlObject>(std::move(context))));
}

// Handles are shared with other built-in objects such as cursors, so only one that holds a
// TPsqlObject is freed. Anything else is ignored and the result is Null either way. The caller's
// variable is not cleared.
void Free(EvalStack& stack, BlockHost* host, Variant& result) {
  const Variant handle = PopArg(stack);
  if (HandlesOf(host).Find<TPsqlObject>(handle) != nullptr) {
    HandlesOf(host).Free(handle);
  }
  result = Variant::Null();
}

// Tells a parse without errors, which gives 0, from a handle that holds no PSQL object, which
// gives Null.
void ErrorCount(EvalStack& stack, BlockHost* host, Variant& result) {
  const TParseContext* context = ContextOf(host, PopArg(stack));
  result =
      context != nullptr ? Variant(static_cast<std::int32_t>(context->errors.ErrorCount())) : Variant::Null();
}

using UsedObject = std::pair<std::string, int>;

// The objects of the parse result: tables, views, routines, generators, exceptions, domains and
// packages the text names, and the routines it calls inside packages.
void CollectUsedObjects(const TParseContext& context, std::vector<UsedObject>& used) {
  // Appends in a fixed order: the context's own references, then those of each statement, then the
  // nested contexts by recursion. Duplicates are kept here. The order matters, because UsedObjects
  // keeps the type that comes first for a name.
  used.insert(used.end(), context.referenced_objects.begin(), context.referenced_objects.end());
  for (std::size_t i = 0; i < context.statements.Count(); ++i) {
    for (const auto& [key, object] : context.statements.GetItem(static_cast<int>(i))->used_objects) {
      used.emplace_back(object.name, object.type);
    }
  }
  for (const auto& sub : context.sub_contexts) {
    CollectUsedObjects(*sub, used);
  }
}

// Each used object once, sorted by name without regard to case; the first type met stays.
void UsedObjects(EvalStack& stack, BlockHost* host, Variant& result) {
  // The three arguments are popped, last one first, before any is tested. If the handle or one of
  // the variables is unusable the result is Null and both arrays stay untouched.
  TVar* types = PopArgVar(stack);
  TVar* objects = PopArgVar(stack);
  TParseContext* context = ContextOf(host, PopArg(stack));
  result = Variant::Null();
  if (context == nullptr || objects == nullptr || types == nullptr) {
    return;
  }
  std::vector<UsedObject> used;
  CollectUsedObjects(*context, used);
  // The sort must be stable: names equal but for case keep the order in which they were collected,
  // and so the first type met comes first. Entries B/1, a/5, A/0 become a/5, A/0, B/1; the arrays
  // then receive a with 5 and B with 1, and the result is 2.
  std::ranges::stable_sort(used, [](const UsedObject& a, const UsedObject& b) {
    return base::AsciiUpper(a.first) < base::AsciiUpper(b.first);
  });
  objects->ClearItems(false);
  types->ClearItems(false);
  int index = 0;
  for (std::size_t i = 0; i < used.size(); ++i) {
    // Equal names are neighbours after the sort, so comparing with the entry just before is enough
    // to drop repeats.
    if (i > 0 && base::AsciiSameText(used[i].first, used[i - 1].first)) {
      continue;
    }
    // Both arrays are written at the same index, which keeps each name paired with its type; index
    // runs behind i once a repeat has been skipped.
    objects->SetItem(index, Variant(used[i].first));
    types->SetItem(index, Variant(static_cast<std::int32_t>(used[i].second)));
    ++index;
  }
  result = Variant(static_cast<std::int32_t>(index));
}

// The analysis parts named by word or letter; all of them without options.
std::uint16_t AnalysisParts(const std::string& options) {
  constexpr std::uint16_t kAll = kAnalysisSelects | kAnalysisInserts | kAnalysisUpdates | kAnalysisDeletes |
                                 kAnalysisPlans | kAnalysisTypes | kAnalysisWarnings;
  // Options made up of blanks count as no options. A text that does hold something but names none
  // of the parts gives 0, not all of them.
  if (base::Trim(options).empty()) {
    return kAll;
  }
  TQVSStringList list;
  list.SetOptionsText(options);
  static constexpr struct {
    std::string_view word;
    std::string_view letter;
    std::uint16_t part;
  } kParts[] = {{"SELECT", "S", kAnalysisSelects},  {"INSERT", "I", kAnalysisInserts},
                {"UPDATE", "U", kAnalysisUpdates},  {"DELETE", "D", kAnalysisDeletes},
                {"PLAN", "P", kAnalysisPlans},      {"TYPE", "T", kAnalysisTypes},
                {"WARNING", "W", kAnalysisWarnings}};
  std::uint16_t parts = 0;
  for (const auto& [word, letter, part] : kParts) {
    // Either the word or its letter switches a part on, and the parts found are combined as bits.
    if (list.HasAnyOption(word, letter)) {
      parts |= part;
    }
  }
  return parts;
}

// The plans come from the connection's database, so a stray handle is refused rather than
// analysed without one.
void Analyze(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [handle, connection_handle, options] = PopArgs<3>(stack);
  result = Variant::Null();
  // The object is tested before the connection: a wrong PSQL handle gives Null even if the
  // connection is wrong too, while a wrong connection with a good object throws.
  TParseContext* context = ContextOf(host, handle);
  if (context == nullptr) {
    return;
  }
  // Connections belong to TQVSBlock, whereas the handles are reached through any BlockHost. A host
  // of another kind therefore leaves connection null and ends in the error.
  auto* block = dynamic_cast<TQVSBlock*>(host);
  TQVSBlockConnection* connection =
      block != nullptr ? block->Connections().FindByHandle(connection_handle) : nullptr;
  if (connection == nullptr || !connection->Connected()) {
    throw std::runtime_error("Invalid connection.");
  }
  // The server code is the one given to the parse, not one asked of the connection. The object
  // lives on the stack and is lent to BuildAnalysisJson for this call.
  FbAnalysisDatabase database(connection->Database(), context->server_code);
  const std::string json =
      BuildAnalysisJson(*context, &database, AnalysisParts(IsNullOrEmpty(options) ? "" : options.ToString()));
  // An empty analysis leaves the Null set at the top.
  if (!json.empty()) {
    result = Variant(json);
  }
}

// Decides which pair of body functions CommentBody uses; a text that does not match is handled as
// a procedure.
bool IsTriggerText(const std::string& text) {
  static const std::regex kTrigger("^[\\x01-\\x20]*(CREATE|ALTER)[\\x01-\\x20]+TRIGGER[\\x01-\\x20]+",
                                   std::regex::icase);
  return std::regex_search(text, kTrigger);
}

// One function for both directions, chosen at compile time; the table registers each under its own
// name. It works on the text kept from the parse and returns a new text. The object is not
// changed, so the new text has to be parsed again before the other built-ins can see it.
template <bool comment>
void CommentBody(EvalStack& stack, BlockHost* host, Variant& result) {
  const TParseContext* context = ContextOf(host, PopArg(stack));
  if (context == nullptr) {
    result = Variant::Null();
    return;
  }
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
  // The formatter gets the keywords of the server and dialect the text was parsed for, so both
  // agree on which words are keywords. Only the words are passed on, not their codes.
  KeywordList keywords;
  FillKeywordList(context->server_code, context->dialect, keywords);
  std::vector<std::string> words;
  for (const auto& [word, code] : keywords.Entries()) {
    words.push_back(word);
  }
  // As the parse of an EXECUTE BLOCK had it: the formatter lays out EXECUTE BLOCK by its keyword.
  if (context->execute_block) {
    words.emplace_back("BLOCK");
  }
  TQVSCodeFormatter formatter;
  formatter.SetKeywords(words);
  // Null or empty options are loaded as an empty text. Keywords, options and text must all be set
  // before FormatCode runs.
  formatter.Options.LoadFromText(IsNullOrEmpty(options) ? std::string() : options.ToString());
  formatter.Text = context->source_text;
  result = Variant(formatter.FormatCode());
}

// Each number must match what its function pops from the stack. The two body entries are the two
// instances of CommentBody.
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
    {"qvsc_psql_Analyze", 3, "\"PSQLObject : variant\", \"Connection : variant\", \"Options : string\"",
     Analyze},
};

}  // namespace

void RegisterPsqlBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kPsqlBuiltins);
}

}  // namespace qvs
