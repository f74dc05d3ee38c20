/*
 * Turns ini files and command-line arguments into RunSettings and global variables, and the
 * finished settings into connection parameters. IniFilesToRead picks the files, LoadIniDefaults
 * applies one of them and ProcessOption applies one argument. Each step overwrites what the one
 * before it left, so the order of calls decides which source wins. IsOptionArgument separates
 * options from script names for both the file choice and the argument handling. Global variables
 * from either source end in SetGlobalVar, where the last value stays.
 */
#include "scriptrunner/driver/options.h"

#include <sched.h>
#include <strings.h>

#include <algorithm>
#include <fstream>

#include "base/files/trusted_file.h"
#include "base/numbers/string_convert.h"
#include "base/settings/ini_file.h"
#include "base/text/ascii_case.h"
#include "scriptrunner/driver/runner_output.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

// Longer option values are cut at this length without a message.
constexpr std::size_t kMaxOptionValue = 10000;
constexpr std::size_t kMaxGlobalVarValue = 1000000;
// Needed for the "/X" form alone, since "-" marks any letter as an option. A new case in
// ProcessOption must be added here too, or its slash form is taken for a script name.
constexpr std::string_view kOptionLetters = "SNVvDPURCLepdosrTEliGIAX";
constexpr std::string_view kDefaultsSection = "DefaultValues";
constexpr std::string_view kGlobalVarsSection = "GlobalVars";

// Finds the word at any place and in any case: "ProtectionPassword" matches at offset 10. The loop
// bound keeps strncasecmp inside the view, which need not end in a zero byte; a key shorter than
// the word never enters the loop.
bool ContainsPassword(std::string_view key) {
  constexpr std::string_view kWord = "password";
  for (std::size_t i = 0; i + kWord.size() <= key.size(); ++i) {
    if (strncasecmp(key.data() + i, kWord.data(), kWord.size()) == 0) {
      return true;
    }
  }
  return false;
}

void SetIdlePriority() {
  // SCHED_IDLE requires a static priority of 0, which the empty braces give.
  sched_param param{};
  sched_setscheduler(0, SCHED_IDLE, &param);  // a lower priority is a wish, not a need
}

void SetGlobalVar(const std::string& name, std::string value, TQVSGlobalVars& global_vars) {
  const int index = global_vars.IndexOf(name);
  // A negative index means that the name is new; otherwise the value is replaced, so a name is not
  // entered twice.
  if (index < 0) {
    global_vars.AddObject(name, std::move(value));
  } else {
    global_vars.SetValue(index, std::move(value));
  }
}

// A library named by a path is loaded as it stands; a bare name comes from the system's folders.
void TakeClientLibrary(std::string library, RunSettings& settings, RunnerOutput& output) {
  if (library.find('/') != std::string::npos) {
    // A path that fails the check is reported and skipped, and the library set earlier stays in
    // force.
    if (const std::string problem = base::UntrustedFileProblem(library); !problem.empty()) {
      output.WriteLogLine("Skipping ClientLib " + library + ": " + problem, true);
      return;
    }
  }
  settings.client_library = std::move(library);
}

}  // namespace

std::string UnquoteOption(std::string_view text) {
  // Trimming goes first, so that blanks around the quotes don't hide them.
  return DequoteAny(base::Trim(text));
}

bool IsOptionArgument(std::string_view argument) {
  if (argument.size() < 2) {
    return false;
  }
  if (argument[0] == '-') {
    return true;
  }
  // A leading slash may also begin an absolute path. "/home/x.sql" is no option because "h" is not
  // a listed letter.
  if (argument[0] != '/' || kOptionLetters.find(argument[1]) == std::string_view::npos) {
    return false;
  }
  std::error_code error;
  // An existing "/Data/x.sql" is a script, but if it doesn't exist the same text is option D with
  // the value "ata/x.sql". The overload with an error code doesn't throw; a failed check counts as
  // not existing.
  return !std::filesystem::exists(std::filesystem::path(argument), error);
}

std::vector<std::filesystem::path> IniFilesToRead(const std::vector<std::string>& arguments,
                                                  const std::filesystem::path& program_dir,
                                                  const std::filesystem::path& current_dir) {
  bool named = false;
  bool disabled = false;
  std::string name;
  for (const auto& argument : arguments) {
    // Repeated options are all looked at: the last name wins, but a bare -I anywhere switches ini
    // files off, even beside a named one.
    if (IsOptionArgument(argument) && argument[1] == 'I') {
      named = true;
      name = UnquoteOption(std::string_view(argument).substr(2));
      disabled = disabled || argument.size() == 2;
    }
  }
  if (disabled) {
    return {};
  }
  if (named) {
    // A named file replaces both default places.
    return {name};
  }
  // The program's folder comes first, so that the file in the current folder can override it when
  // they are read in this order.
  std::vector<std::filesystem::path> files = {program_dir / kIniFileName};
  const auto local = current_dir / kIniFileName;
  // Prevents reading one file twice when both folders are the same. The comparison is of
  // normalized text; symbolic links are not followed.
  if (local.lexically_normal().string() != files.front().lexically_normal().string()) {
    files.push_back(local);
  }
  return files;
}

void ProcessOption(std::string_view argument, RunSettings& settings, TQVSGlobalVars& global_vars,
                   RunnerOutput& output) {
  // Must precede the access to argument[1] below. A single character is ignored, even as a script
  // name.
  if (argument.size() < 2) {
    return;
  }
  if (!IsOptionArgument(argument)) {
    // Each later script name replaces the one before.
    settings.script_file = UnquoteOption(argument);
    return;
  }
  const std::string_view prefix = argument.substr(0, 2);
  // Options carry their value in the same argument, with no blank between; for a bare "-S" the
  // value is empty.
  const std::string_view value = argument.substr(2, kMaxOptionValue);
  switch (argument[1]) {
    case 'S':
      settings.silent = true;
      break;
    case 'N':
      settings.continue_after_error = true;
      break;
    case 'V':
    case 'v':
      settings.verbose = true;
      settings.log_file = UnquoteOption(value);
      // Keeps the spelling used, such as "-V" or "-v", for code that must tell them apart.
      settings.log_option = std::string(prefix);
      break;
    case 'D':
      settings.connect_string = UnquoteOption(value);
      break;
    case 'P':
      // Not trimmed or unquoted, unlike file names: blanks and quotes may belong to a password.
      // User, role and character set are taken the same way.
      settings.password = std::string(value);
      break;
    case 'U':
      settings.user_name = std::string(value);
      break;
    case 'R':
      settings.role = std::string(value);
      break;
    case 'C':
      settings.charset = std::string(value);
      break;
    case 'L':
      // Text that is not a number gives dialect 1.
      settings.sql_dialect = base::StrToIntDef(value, 1);
      break;
    case 'e':
      settings.encrypt_only = true;
      break;
    case 'p':
      settings.protection_password = std::string(value);
      break;
    case 'd':
      settings.decrypt_only = true;
      break;
    case 'o':
      settings.output_file = UnquoteOption(value);
      break;
    case 's':
      settings.state_file = UnquoteOption(value);
      break;
    case 'r':
      settings.pending_commit = UnquoteOption(value);
      break;
    case 'T':
      settings.write_timestamp = true;
      break;
    case 'E':
      settings.only_errors = true;
      // "-EP" shows user progress as well; a later plain "-E" doesn't take that back.
      settings.show_user_progress = settings.show_user_progress || value == "P";
      break;
    case 'l':
      settings.client_library = UnquoteOption(value);
      break;
    case 'i':
      SetIdlePriority();
      break;
    case 'G':
      // Cut anew from the argument, because value is already limited to 10000 characters and a
      // variable may have up to 1000000.
      SetGlobalVarFromOption(argument.substr(2, kMaxGlobalVarValue), global_vars);
      break;
    case 'I':
      break;  // taken by IniFilesToRead before the options
    case 'A':
      // A bare "-A" means one second.
      settings.progress_interval_seconds = base::StrToIntDef(value, 1);
      break;
    case 'X':
      settings.extra_params = UnquoteOption(value);
      break;
    default:
      // Just the "-" form gets here, as a slash with an unlisted letter is not an option.
      output.WriteLogLine("Unknown parameter: " + std::string(argument));
      break;
  }
}

void SetGlobalVarFromOption(std::string_view text, TQVSGlobalVars& global_vars) {
  const auto equals = text.find('=');
  if (base::Trim(text).empty() || equals == std::string_view::npos) {
    return;
  }
  // Split at the first equals sign, so "A=b=c" sets A to "b=c".
  SetGlobalVar(UnquoteOption(text.substr(0, equals)), UnquoteOption(text.substr(equals + 1)), global_vars);
}

void SetGlobalVarFromIni(std::string_view name, std::string_view value, TQVSGlobalVars& global_vars) {
  if (base::Trim(name).empty()) {
    return;
  }
  SetGlobalVar(UnquoteOption(name), UnquoteOption(value), global_vars);
}

std::string MaskIniLine(std::string_view line) {
  const auto equals = line.find('=');
  // The key alone decides. "Password=abc" becomes "Password=********", with the same number of
  // stars for any length, while an empty value is shown as it is.
  if (equals == std::string_view::npos || !ContainsPassword(line.substr(0, equals)) ||
      base::Trim(line.substr(equals + 1)).empty()) {
    return std::string(line);
  }
  return std::string(line.substr(0, equals + 1)) + "********";
}

void LoadIniDefaults(const std::filesystem::path& file_name, RunSettings& settings,
                     TQVSGlobalVars& global_vars, RunnerOutput& output) {
  std::error_code error;
  // A missing file is normal and passes without a message; a failed check is treated alike.
  if (!std::filesystem::is_regular_file(file_name, error)) {
    return;
  }
  // Whoever else can write it could name the client library this process loads.
  if (const std::string problem = base::UntrustedFileProblem(file_name); !problem.empty()) {
    output.WriteLogLine("Skipping ini-file " + file_name.string() + ": " + problem, true);
    return;
  }
  output.WriteLogLine("Processing ini-file: " + file_name.string());
  {
    // This first pass is for the log alone; the settings come from the IniFile below. The block
    // closes the stream before that.
    std::ifstream lines(file_name, std::ios::binary);
    std::string line;
    while (std::getline(lines, line)) {
      // Binary mode leaves the carriage return of a Windows line ending in place.
      if (!line.empty() && line.back() == '\r') {
        line.pop_back();
      }
      output.WriteLogLine("    " + MaskIniLine(line));
    }
  }
  const base::IniFile ini(file_name);
  const auto text = [&](std::string_view key, const std::string& current) {
    return ini.ReadString(kDefaultsSection, key, current);
  };
  const auto flag = [&](std::string_view key, bool current) {
    return ini.ReadBool(kDefaultsSection, key, current);
  };
  // A key that a file does not name keeps what an earlier file (or the default) gave it.
  settings.silent = flag("Silent", settings.silent);
  settings.verbose = flag("Verbose", settings.verbose);
  settings.log_file = text("VerboseFile", settings.log_file);
  settings.only_errors = flag("OnlyErrors", settings.only_errors);
  settings.user_name = text("UserName", settings.user_name);
  settings.password = text("Password", settings.password);
  settings.role = text("Role", settings.role);
  settings.charset = text("Charset", settings.charset);
  // Asked first, so that a value from an earlier file is neither checked nor unquoted again.
  if (ini.ValueExists(kDefaultsSection, "ClientLib")) {
    TakeClientLibrary(UnquoteOption(text("ClientLib", {})), settings, output);
  }
  if (ini.ValueExists(kDefaultsSection, "ConnectString")) {
    settings.connect_string = UnquoteOption(text("ConnectString", {}));
  }
  settings.sql_dialect = ini.ReadInteger(kDefaultsSection, "SQLDialect", settings.sql_dialect);
  settings.append_to_existing_log = flag("AppendToExistingLog", settings.append_to_existing_log);
  settings.write_timestamp = flag("WriteTimestamp", settings.write_timestamp);
  settings.encrypt_only = flag("EncryptOnly", settings.encrypt_only);
  settings.decrypt_only = flag("DecryptOnly", settings.decrypt_only);
  const auto seconds = [&](std::string_view key, int current) {
    // At least one second: 0 and negative numbers become 1.
    return std::max(1, ini.ReadInteger(kDefaultsSection, key, current));
  };
  settings.connect_timeout_seconds = seconds("ConnectTimeout", settings.connect_timeout_seconds);
  settings.stop_timeout_seconds = seconds("StopTimeout", settings.stop_timeout_seconds);
  for (const auto& key : ini.ReadSection(kGlobalVarsSection)) {
    SetGlobalVarFromIni(key, ini.ReadString(kGlobalVarsSection, key, {}), global_vars);
  }
}

std::vector<std::string> ConnectionParams(const RunSettings& settings) {
  // These three are sent even when empty; the character set is left out instead.
  std::vector<std::string> params = {"password=" + settings.password, "user_name=" + settings.user_name,
                                     "sql_role_name=" + settings.role};
  if (!settings.charset.empty()) {
    params.push_back("lc_ctype=" + settings.charset);
  }
  std::string extra = settings.extra_params;
  // Semicolon, comma and line break all separate parameters, so a value can't contain any of them.
  // "a=1; b=2,,c=3" adds a=1, b=2 and c=3, the empty piece being skipped.
  std::replace(extra.begin(), extra.end(), ';', '\n');
  std::replace(extra.begin(), extra.end(), ',', '\n');
  std::size_t start = 0;
  // Without a further separator, end is the size and start becomes size + 1, which ends the loop.
  // The "<=" lets an empty piece at the very end pass harmlessly.
  while (start <= extra.size()) {
    const std::size_t end = std::min(extra.find('\n', start), extra.size());
    std::string line = base::Trim(std::string_view(extra).substr(start, end - start));
    if (!line.empty()) {
      params.push_back(std::move(line));
    }
    start = end + 1;
  }
  return params;
}

}  // namespace qvs
