// The SET directives that change the session, one row each: the switches (AUTODDL, DBTRIGGERS,
// GARBAGE_COLLECT, LOGINPROMPT, STOPONERROR) and the directives with an argument (NAMES, CLIENTLIB,
// TRPARAMS, BLOBFILE, PARAMFILE, STATEFILE); then SQL DIALECT and TRANSACTION.
#include <strings.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string_view>

#include "base/text/ascii_case.h"
#include "scriptrunner/engine/execution/script_engine.h"
#include "scriptrunner/engine/execution/script_paths.h"
#include "scriptrunner/engine/execution/statement_context.h"
#include "scriptrunner/engine/execution/statement_routines.h"
#include "scriptrunner/engine/state/script_prefix_digest.h"
#include "scriptrunner/engine/state/set_transaction.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

using K = StatementKind;
constexpr auto kIcase = std::regex::ECMAScript | std::regex::icase;
constexpr const char* kDefaultClientLibrary = "libfbclient.so.2";
constexpr std::string_view kBlanks = R"([\x01-\x20])";
constexpr std::string_view kBlanksAndCommas = R"([\x01-\x20,])";

// SET words [ON | OFF]: the setting is `member`, which ON clears when `inverted` (the "no ..."
// flags). The bare form flips it when `toggles`, else it is wrong.
struct SwitchRow {
  StatementKind kind;
  std::string_view words;  // a pattern: the words after SET
  bool SessionSettings::*member;
  bool inverted;
  bool toggles;
  std::string_view name;        // as the error names the directive
  std::string_view separators;  // a pattern: what stands between the words
};

constexpr SwitchRow kSwitches[] = {
    {K::kSetAutoDDL, "AUTO(?:DDL)?", &SessionSettings::auto_ddl, false, true, "AUTO DDL", kBlanks},
    {K::kSetDBTriggers, "DBTRIGGERS", &SessionSettings::no_db_triggers, true, true, "DBTRIGGERS", kBlanks},
    {K::kSetGarbageCollect, "GARBAGE_COLLECT", &SessionSettings::no_garbage_collect, true, true,
     "GARBAGE_COLLECT", kBlanks},
    {K::kSetLoginPrompt, R"((?:LOGIN[\x01-\x20]+PROMPT|LOGINPROMPT|LOGIN))", &SessionSettings::login_prompt,
     false, false, "LOGIN PROMPT", kBlanks},
    {K::kSetStopOnError, "STOPONERROR", &SessionSettings::abort_on_error, false, true, "STOPONERROR",
     kBlanksAndCommas},
};

// ON gives true, OFF false, the bare form nullopt; no match: no value at all.
std::optional<std::optional<bool>> OnOffSwitch(const std::string& text, const SwitchRow& row) {
  const std::string blank(row.separators);
  const std::regex pattern(
      blank + "*SET" + blank + "+" + std::string(row.words) + "(?:" + blank + "+(ON|OFF))?" + blank + "*",
      kIcase);
  std::smatch match;
  if (!std::regex_match(text, match, pattern)) {
    return std::nullopt;
  }
  if (!match[1].matched) {
    return std::optional<bool>();
  }
  return std::optional<bool>(strcasecmp(match[1].str().c_str(), "ON") == 0);
}

// The text after SET + blanks + word + blanks, trimmed.
std::string SetArgument(const std::string& text, std::string_view word) {
  const std::regex pattern(R"(^[\x01-\x20]*SET[\x01-\x20]+)" + std::string(word) + R"((?:[\x01-\x20]+|$))",
                           kIcase);
  std::smatch match;
  return std::regex_search(text, match, pattern) ? base::Trim(match.suffix().str()) : std::string();
}

// A name in quotes loses its first and last character.
std::string StripQuotes(const std::string& name) {
  if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'')) {
    return name.substr(1, name.size() - 2);
  }
  return name;
}

// Reads `name` into the parameter values; the name is cleared when the file cannot be read.
void LoadParamFile(SessionSettings& settings, const std::string& name) {
  settings.param_file_name = name;
  settings.param_file_values.clear();
  std::ifstream file(name, std::ios::binary);
  if (!file) {
    settings.param_file_name.clear();
    return;
  }
  std::string line;
  while (std::getline(file, line)) {
    line = base::Trim(line);
    if (line.empty()) {
      continue;
    }
    const std::size_t eq = line.find('=');
    // A blank before "=" would keep the name from ever matching a parameter.
    const std::string key = base::AsciiUpper(base::Trim(eq == std::string::npos ? line : line.substr(0, eq)));
    settings.param_file_values.emplace_back(key,
                                            eq == std::string::npos ? std::string() : line.substr(eq + 1));
  }
}

// A failure of an argument directive reported as the error alone (no statement text), forced or
// not; the statement then ends as failed.
void FailWithoutText(StatementContext& context, const std::string& text, const std::string& message,
                     bool force) {
  TpFIBScript& engine = context.Engine();
  EScriptError error(message);
  engine.HandleError(error, force);
  context.Failed(text);
}

// Each takes the argument; false when it failed (and reported it).
using ArgumentSetter = bool (*)(StatementContext& context, const std::string& text,
                                const std::string& argument);

bool SetNames(StatementContext& context, const std::string& /*text*/, const std::string& argument) {
  TpFIBScript& engine = context.Engine();
  engine.Settings().names_charset = argument.substr(0, argument.find_first_of(" \t\r\n;"));
  return true;
}

bool SetClientLib(StatementContext& context, const std::string& text, const std::string& argument) {
  TpFIBScript& engine = context.Engine();
  const std::string name = StripQuotes(argument);
  if (name.empty()) {
    engine.SetClientLibrary(kDefaultClientLibrary);
    context.Fail(text, "Empty file name in SET CLIENTLIB directive.");
    return false;
  }
  engine.SetClientLibrary(name);
  return true;
}

bool SetTrParams(StatementContext& context, const std::string& text, const std::string& argument) {
  TpFIBScript& engine = context.Engine();
  try {
    engine.Keeper().SetTransactionParams(DequoteAny(argument));
    // The new parameters hold from the next start on; the work so far is kept.
    context.Commit(CommitNotice::kSilent);
  } catch (const std::exception& failure) {
    context.Fail(text, failure);
    return false;
  }
  return true;
}

bool SetBlobFile(StatementContext& context, const std::string& text, const std::string& argument) {
  TpFIBScript& engine = context.Engine();
  engine.Settings().blob_file_name.clear();
  engine.Run().blob_reader.reset();
  if (argument.empty()) {
    FailWithoutText(context, text, "Empty file name in SET BLOBFILE directive.", false);
    return false;
  }
  const std::string path =
      ResolveScriptPath(ExpandEnvironmentVars(StripQuotes(argument)), engine.Run().folder);
  if (const std::string problem = UnreadableFileProblem(path, "File \"" + path + "\" doesn't exist!");
      !problem.empty()) {
    FailWithoutText(context, text, problem, true);
    return false;
  }
  engine.Settings().blob_file_name = path;
  return true;
}

bool SetParamFile(StatementContext& context, const std::string& text, const std::string& argument) {
  TpFIBScript& engine = context.Engine();
  SessionSettings& settings = engine.Settings();
  if (argument.empty()) {
    settings.param_file_name.clear();
    settings.param_file_values.clear();
    FailWithoutText(context, text, "Empty file name in SET PARAMFILE directive.", false);
    return false;
  }
  const std::string path =
      ResolveScriptPath(ExpandEnvironmentVars(StripQuotes(argument)), engine.Run().folder);
  std::error_code error;
  // A device or a pipe is read to its end, if it has one, and holds no parameters.
  if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error)) {
    settings.param_file_name.clear();
    settings.param_file_values.clear();
    FailWithoutText(context, text,
                    "\"" + path +
                        (std::filesystem::is_directory(path, error) ? "\" is a folder, not a file!"
                                                                    : "\" is not a regular file!"),
                    false);
    return false;
  }
  LoadParamFile(settings, path);
  if (settings.param_file_name.empty()) {
    // Without the file every parameter would silently become NULL.
    FailWithoutText(context, text, "File \"" + path + "\" doesn't exist!", false);
    return false;
  }
  return true;
}

// SET STATEFILE names the file to write, not one to resume from (-s does that): a run that finds
// the file holding this script's committed work repeats that work, and says so.
void WarnOfUnusedProgress(TpFIBScript& engine, const std::string& name) {
  std::error_code error;
  if (engine.Run().file_name.empty() || !std::filesystem::is_regular_file(name, error) ||
      AbsoluteScriptPath(name) == AbsoluteScriptPath(engine.Keeper().StateFile().Name())) {
    return;
  }
  const TpFIBScript* top = &engine;
  while (top->Parent() != nullptr) {
    top = top->Parent();
  }
  const std::string script = AbsoluteScriptPath(top->Run().file_name);
  std::ifstream file(name, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  TScriptStateData state;
  try {
    state = ParseStateFile(text);
  } catch (const std::exception&) {
    return;  // not a state file the engine could resume from anyway
  }
  if (state.ScriptFile != script || (state.FirstUncommitedPos <= 0 && !state.Pending)) {
    return;
  }
  std::ifstream source(script, std::ios::binary);
  std::int64_t line = 1;
  std::int64_t read = 0;
  for (char c; read + 1 < state.FirstUncommitedPos && source.get(c); ++read) {
    line += c == '\n' ? 1 : 0;
  }
  engine.Warn("Warning: the state file " + name + " says that an earlier run of this script committed its " +
              "work up to offset " + std::to_string(state.FirstUncommitedPos) + " (line " +
              std::to_string(line) +
              "); this run started from the beginning and does that work again. To resume from the state "
              "file instead, run the script with -s" +
              name + ".");
}

bool SetStateFile(StatementContext& context, const std::string& text, const std::string& argument) {
  TpFIBScript& engine = context.Engine();
  const std::string name = base::Trim(DequoteAny(argument));
  WarnOfUnusedProgress(engine, name);
  engine.Keeper().StateFile().SetName(name);
  if (const std::string problem = engine.Keeper().StateFile().Lock(); !problem.empty()) {
    engine.Keeper().StateFile().SetName({});
    FailWithoutText(context, text, problem, false);
    return false;
  }
  return true;
}

// SET word argument.
struct ArgumentRow {
  StatementKind kind;
  std::string_view word;  // a pattern
  ArgumentSetter set;
};

constexpr ArgumentRow kArguments[] = {
    {K::kSetNames, "NAMES", SetNames},
    {K::kSetClientLib, "CLIENTLIB", SetClientLib},
    {K::kSetTrParams, "TRPARAMS", SetTrParams},
    {K::kSetBlobFile, "BLOBFILE?", SetBlobFile},
    {K::kSetParamFile, "PARAMFILE", SetParamFile},
    {K::kSetStateFile, "STATEFILE", SetStateFile},
};

template <typename Row, std::size_t N>
const Row& RowOf(const Row (&rows)[N], StatementKind kind) {
  for (const Row& row : rows) {
    if (row.kind == kind) {
      return row;
    }
  }
  throw std::logic_error("no SET row for statement kind " + std::to_string(static_cast<int>(kind)));
}

}  // namespace

void DoSetSwitch(StatementContext& context) {
  TpFIBScript& engine = context.Engine();
  TScriptStatement& statement = context.Statement();
  const SwitchRow& row = RowOf(kSwitches, statement.Kind);
  const std::string text = context.Text(true);
  const auto value = OnOffSwitch(text, row);
  if (!value || (!*value && !row.toggles)) {
    context.Fail(base::Trim(text), "Incorrect SET " + std::string(row.name) + " statement.");
    return;
  }
  bool& setting = engine.Settings().*row.member;
  setting = *value ? **value != row.inverted : !setting;
  context.Succeeded(base::Trim(text));
}

void DoSetArgument(StatementContext& context) {
  TScriptStatement& statement = context.Statement();
  const ArgumentRow& row = RowOf(kArguments, statement.Kind);
  const std::string text = context.Text(true);
  if (row.set(context, base::Trim(text), SetArgument(text, row.word))) {
    context.Succeeded(base::Trim(text));
  }
}

void DoSetSqlDialect(StatementContext& context) {
  TpFIBScript& engine = context.Engine();
  static const std::regex syntax(R"(SET[\x01-\x20]+SQL[\x01-\x20]+(?:DIALECT[\x01-\x20]+)?([13]))", kIcase);
  std::smatch match;
  const std::string text = base::Trim(context.Text(true));
  if (std::regex_match(text, match, syntax)) {
    engine.Settings().create_dialect = match[1].str() == "1" ? 1 : 3;
  }
  context.Succeeded(text);
}

void DoSetTransaction(StatementContext& context) {
  TpFIBScript& engine = context.Engine();
  const std::string text = context.Text(true);
  static const std::regex lead(R"(^[\x01-\x20]*SET[\x01-\x20]+TRANSACTION?[\x01-\x20]+)", kIcase);
  std::smatch match;
  const std::string clause =
      std::regex_search(text, match, lead) ? base::Trim(match.suffix().str()) : std::string();
  std::string params;
  for (const auto& word : TranslateTransactionClause(clause)) {
    params += (params.empty() ? "" : ",") + word;
  }
  try {
    engine.Keeper().SetTransactionParams(params);
    // The state file follows this commit too, so that a resumed run does not repeat its work.
    context.Commit(CommitNotice::kSilent);
    if (context.Database().Connected()) {
      context.Begin();
    }
  } catch (const std::exception& failure) {
    context.Fail(base::Trim(text), failure);
    return;
  }
  context.Succeeded(base::Trim(text));
}

}  // namespace qvs
