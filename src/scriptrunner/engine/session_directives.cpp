// The SET directives that change the session: AUTODDL, DBTRIGGERS, GARBAGE_COLLECT, LOGINPROMPT,
// STOPONERROR, NAMES, CLIENTLIB, TRPARAMS, TRANSACTION, BLOBFILE, PARAMFILE and STATEFILE.
#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "base/ascii_case.h"
#include "scriptrunner/engine/script_engine.h"
#include "scriptrunner/engine/script_paths.h"
#include "scriptrunner/engine/set_transaction.h"
#include "scriptrunner/toolbox/connect_string.h"
#include "scriptrunner/toolbox/sql_text.h"

namespace qvs {
namespace {

constexpr auto kIcase = std::regex::ECMAScript | std::regex::icase;
constexpr const char* kDefaultClientLibrary = "libfbclient.so.2";

// ON gives 1, OFF 0, nothing -1; no match: nullopt.
std::optional<int> OnOffSwitch(const std::string& text, const std::string& words) {
  // The whole text has to match, so anything but blanks after the switch gives nullopt. The words
  // are pasted in as regex source and must hold no capturing group of their own: match[1] has to
  // stay the ON or OFF, which is why callers write (?:...).
  const std::regex pattern(
      R"([\x01-\x20]*SET[\x01-\x20]+)" + words + R"((?:[\x01-\x20]+(ON|OFF))?[\x01-\x20]*)", kIcase);
  std::smatch match;
  if (!std::regex_match(text, match, pattern)) {
    return std::nullopt;
  }
  if (!match[1].matched) {
    return -1;
  }
  return strcasecmp(match[1].str().c_str(), "ON") == 0 ? 1 : 0;
}

// The text after SET + blanks + word + blanks, trimmed.
std::string SetArgument(const std::string& text, const char* word) {
  // The word is regex source here too, so a caller can pass an optional letter, as in BLOBFILE?. A
  // blank or the end of the text must follow it: SET NAMESX UTF8 does not match NAMES and gives an
  // empty string, just as a bare SET NAMES does, and callers cannot tell the two apart.
  const std::regex pattern(std::string(R"(^[\x01-\x20]*SET[\x01-\x20]+)") + word + R"((?:[\x01-\x20]+|$))",
                           kIcase);
  std::smatch match;
  return std::regex_search(text, match, pattern) ? Trim(match.suffix().str()) : std::string();
}

// A name in quotes loses its first and last character.
std::string StripQuotes(const std::string& name) {
  if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'')) {
    return name.substr(1, name.size() - 2);
  }
  return name;
}

}  // namespace

void TpFIBScript::DoSetAutoDDL(TScriptStatement& statement) {
  const std::string text = GetStatementText(true);
  const auto value = OnOffSwitch(text, "AUTO(?:DDL)?");
  if (!value) {
    Fail(statement, Trim(text), "Incorrect SET AUTO DDL statement.");
    return;
  }
  // A bare SET AUTODDL flips the current setting, while ON and OFF set it outright. Text that did
  // not match has already gone to Fail with the flag unchanged.
  auto_ddl_ = *value < 0 ? !auto_ddl_ : *value == 1;
  AfterExecute(statement, Trim(text), true);
}

void TpFIBScript::DoSetDBTriggers(TScriptStatement& statement) {
  const std::string text = GetStatementText(true);
  const auto value = OnOffSwitch(text, "DBTRIGGERS");
  if (!value) {
    Fail(statement, Trim(text), "Incorrect SET DBTRIGGERS statement.");
    return;
  }
  // The member holds the negation: ON gives 1, so it becomes false, and OFF gives 0, so it becomes
  // true. It is only recorded here; UpdateDBParams turns it into a connection parameter.
  no_db_triggers_ = *value < 0 ? !no_db_triggers_ : *value == 0;
  AfterExecute(statement, Trim(text), true);
}

void TpFIBScript::DoSetGarbageCollect(TScriptStatement& statement) {
  const std::string text = GetStatementText(true);
  const auto value = OnOffSwitch(text, "GARBAGE_COLLECT");
  if (!value) {
    Fail(statement, Trim(text), "Incorrect SET GARBAGE_COLLECT statement.");
    return;
  }
  // Inverted like the trigger switch: SET GARBAGE_COLLECT OFF sets the flag, and UpdateDBParams
  // then adds the matching parameter.
  no_garbage_collect_ = *value < 0 ? !no_garbage_collect_ : *value == 0;
  AfterExecute(statement, Trim(text), true);
}

void TpFIBScript::DoSetLoginPrompt(TScriptStatement& statement) {
  const std::string text = GetStatementText(true);
  // The outer group keeps the alternatives together; without it each | would split the whole
  // pattern that OnOffSwitch builds around them.
  const auto value = OnOffSwitch(text, R"((?:LOGIN[\x01-\x20]+PROMPT|LOGINPROMPT|LOGIN))");
  // This switch has no toggle form: -1, the bare directive, is refused as well.
  if (!value || *value < 0) {
    Fail(statement, Trim(text), "Incorrect SET LOGIN PROMPT statement.");
    return;
  }
  login_prompt_ = *value == 1;
  AfterExecute(statement, Trim(text), true);
}

void TpFIBScript::DoSetStopOnError(TScriptStatement& statement) {
  const std::string text = GetStatementText(true);
  std::vector<std::string> words;
  std::size_t at = 0;
  // Splits on blanks and commas, and runs of separators yield no empty words. SET STOPONERROR ON
  // gives three words; min turns npos into the text's length when the last word runs to the end.
  while ((at = text.find_first_not_of(" \t\r\n,", at)) != std::string::npos) {
    const std::size_t end = std::min(text.find_first_of(" \t\r\n,", at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  // Two words mean toggle, three need ON or OFF in the last place. The size tests come first so
  // that words[2] is read only when it exists.
  const bool valid = (words.size() == 2 || words.size() == 3) &&
                     (words.size() == 2 || strcasecmp(words[2].c_str(), "ON") == 0 ||
                      strcasecmp(words[2].c_str(), "OFF") == 0);
  if (!valid) {
    Fail(statement, Trim(text), "Incorrect SET STOPONERROR statement.");
    return;
  }
  abort_on_error_ = words.size() == 2 ? !abort_on_error_ : strcasecmp(words[2].c_str(), "ON") == 0;
  AfterExecute(statement, Trim(text), true);
}

void TpFIBScript::DoSetNames(TScriptStatement& statement) {
  const std::string text = GetStatementText(true);
  const std::string argument = SetArgument(text, "NAMES");
  // Only the first word of the argument counts. With no argument the charset becomes empty, and
  // UpdateDBParams then adds no lc_ctype line.
  names_charset_ = argument.substr(0, argument.find_first_of(" \t\r\n;"));
  AfterExecute(statement, Trim(text), true);
}

void TpFIBScript::DoSetClientLib(TScriptStatement& statement) {
  const std::string text = GetStatementText(true);
  const std::string name = StripQuotes(SetArgument(text, "CLIENTLIB"));
  if (name.empty()) {
    // The statement fails, yet the library still changes: an empty name selects the default
    // instead of keeping the one set before.
    SetClientLibrary(kDefaultClientLibrary);
    Fail(statement, Trim(text), "Empty file name in SET CLIENTLIB directive.");
    return;
  }
  SetClientLibrary(name);
  AfterExecute(statement, Trim(text), true);
}

void TpFIBScript::DoSetTrParams(TScriptStatement& statement) {
  const std::string text = GetStatementText(true);
  try {
    SetTransactionParams(DequoteAny(SetArgument(text, "TRPARAMS")));
    // The new parameters hold from the next start on; the work so far is kept.
    keeper_.CommitWork(statement, CommitNotice::kSilent);
  } catch (const std::exception& failure) {
    Fail(statement, Trim(text), failure);
    return;
  }
  AfterExecute(statement, Trim(text), true);
}

void TpFIBScript::DoSetTransaction(TScriptStatement& statement) {
  const std::string text = GetStatementText(true);
  // A blank must follow the keyword, so a bare SET TRANSACTION finds no match and hands an empty
  // clause to TranslateTransactionClause.
  static const std::regex lead(R"(^[\x01-\x20]*SET[\x01-\x20]+TRANSACTION?[\x01-\x20]+)", kIcase);
  std::smatch match;
  const std::string clause =
      std::regex_search(text, match, lead) ? Trim(match.suffix().str()) : std::string();
  std::string params;
  for (const auto& word : TranslateTransactionClause(clause)) {
    params += (params.empty() ? "" : ",") + word;
  }
  try {
    SetTransactionParams(params);
    // The state file follows this commit too, so that a resumed run does not repeat its work.
    keeper_.CommitWork(statement, CommitNotice::kSilent);
    // Without a connection the parameters are only stored for later.
    if (Database().Connected()) {
      StartTransactionIfNeeded();
    }
  } catch (const std::exception& failure) {
    Fail(statement, Trim(text), failure);
    return;
  }
  AfterExecute(statement, Trim(text), true);
}

void TpFIBScript::DoSetBlobFile(TScriptStatement& statement) {
  const std::string text = GetStatementText(true);
  const std::string name = SetArgument(text, "BLOBFILE?");
  // The old file is dropped before the new name is checked, so after a failed SET BLOBFILE no blob
  // file is in effect, not the earlier one.
  blob_file_name_.clear();
  blob_reader_.reset();
  if (name.empty()) {
    EScriptError error("Empty file name in SET BLOBFILE directive.");
    HandleError(error, false);
    AfterExecute(statement, Trim(text), false);
    return;
  }
  const std::string path = ResolveScriptPath(ExpandEnvironmentVars(StripQuotes(name)), script_folder_);
  // With the error_code overload, a path that cannot be examined counts as no regular file instead
  // of throwing.
  std::error_code exists_error;
  if (!std::filesystem::is_regular_file(path, exists_error)) {
    EScriptError error("File \"" + path + "\" doesn't exist!");
    HandleError(error, true);
    AfterExecute(statement, Trim(text), false);
    return;
  }
  blob_file_name_ = path;
  AfterExecute(statement, Trim(text), true);
}

void TpFIBScript::DoSetParamFile(TScriptStatement& statement) {
  const std::string text = GetStatementText(true);
  const std::string name = SetArgument(text, "PARAMFILE");
  if (name.empty()) {
    param_file_name_.clear();
    param_file_values_.clear();
    EScriptError error("Empty file name in SET PARAMFILE directive.");
    HandleError(error, false);
    AfterExecute(statement, Trim(text), false);
    return;
  }
  const std::string path = ResolveScriptPath(ExpandEnvironmentVars(StripQuotes(name)), script_folder_);
  LoadParamFile(path);
  // LoadParamFile returns nothing; it reports a file it could not open by leaving param_file_name_
  // empty.
  if (param_file_name_.empty()) {
    // Without the file every parameter would silently become NULL.
    EScriptError error("File \"" + path + "\" doesn't exist!");
    HandleError(error, false);
    AfterExecute(statement, Trim(text), false);
    return;
  }
  AfterExecute(statement, Trim(text), true);
}

void TpFIBScript::LoadParamFile(const std::string& name) {
  param_file_name_ = name;
  param_file_values_.clear();
  std::ifstream file(name, std::ios::binary);
  if (!file) {
    param_file_name_.clear();
    return;
  }
  std::string line;
  while (std::getline(file, line)) {
    line = Trim(line);
    if (line.empty()) {
      continue;
    }
    // Only the first "=" splits: the line "p = a=b" gives the key P and the value " a=b", its
    // leading blank kept. A line without "=" is a name with an empty value. A repeated name is
    // appended as another entry, not merged.
    const std::size_t eq = line.find('=');
    // A blank before "=" would keep the name from ever matching a parameter.
    const std::string key = base::AsciiUpper(Trim(eq == std::string::npos ? line : line.substr(0, eq)));
    param_file_values_.emplace_back(key, eq == std::string::npos ? std::string() : line.substr(eq + 1));
  }
}

void TpFIBScript::DoSetStateFile(TScriptStatement& statement) {
  const std::string text = GetStatementText(true);
  // Trimmed again after the quotes come off, so blanks just inside them go too.
  SetStateFileName(Trim(DequoteAny(SetArgument(text, "STATEFILE"))));
  AfterExecute(statement, Trim(text), true);
}

// Rebuilds the connection parameters from the session's flags. The lines it manages are removed
// first, so repeated calls pile up no duplicates and a switch turned back leaves no stale line;
// other parameters stay.
void TpFIBScript::UpdateDBParams() {
  auto& params = Database().Params();
  std::erase_if(params, [](const std::string& line) {
    // Prefix comparisons: 9, 26 and 22 are the lengths of the literals, so a line with a value
    // after the name goes as well. A changed literal needs its count changed with it.
    return strncasecmp(line.c_str(), "lc_ctype=", 9) == 0 ||
           strncasecmp(line.c_str(), "isc_dpb_no_garbage_collect", 26) == 0 ||
           strncasecmp(line.c_str(), "isc_dpb_no_db_triggers", 22) == 0;
  });
  if (!names_charset_.empty()) {
    params.push_back(MakeCharsetParam(names_charset_));
  }
  if (no_garbage_collect_) {
    params.emplace_back("isc_dpb_no_garbage_collect");
  }
  if (no_db_triggers_) {
    params.emplace_back("isc_dpb_no_db_triggers");
  }
}

}  // namespace qvs
