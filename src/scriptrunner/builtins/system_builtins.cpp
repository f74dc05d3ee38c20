// Built-ins that reach the process and the system: waiting, the environment, the command line,
// other processes, identifiers and downloads.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/process/child_process.h"
#include "base/text/ascii_case.h"
#include "scriptrunner/block/vm/typed_value.h"
#include "scriptrunner/builtins/builtin_args.h"
#include "scriptrunner/builtins/builtin_families.h"
#include "scriptrunner/builtins/url_download.h"
#include "scriptrunner/toolbox/system_helpers.h"
#include "scriptrunner/toolbox/version_info.h"
#include "sql/utf8_text.h"

namespace qvs {

using base::ChildOutput;
using base::ChildProcess;
using base::SplitCommandLine;
namespace {

constexpr std::string_view kNoParameters = "** No parameters expected **";

// In short steps, so that a stop of the block ends the wait.
void SleepFor(const Variant& milliseconds, const BlockHost* block) {
  using Clock = std::chrono::steady_clock;
  // The deadline is fixed once, on a clock that does not follow changes of the system time, so the
  // time lost between steps does not add up. A negative count becomes 0 and the loop below is not
  // entered.
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::max(0, IntArg(milliseconds)));
  constexpr std::chrono::milliseconds kStep{50};
  for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
    if (block != nullptr && block->StopRequested()) {
      return;
    }
    // The last step is cut to what is left: a wait of 120 ms sleeps 50, 50 and then at most 20. A
    // stop is therefore noticed about 50 ms after it is asked for, at the latest.
    std::this_thread::sleep_for(std::min<Clock::duration>(kStep, end - now));
  }
}

void Sleep(EvalStack& stack, BlockHost* block, Variant& result) {
  SleepFor(PopArg(stack), block);
  result = Variant::Null();
}

// The kernel keeps the arguments one after another, each ended by a NUL. The NULs at the end go
// first, or they would turn into trailing blanks; those between arguments become spaces. An
// argument that holds a space itself can then no longer be told from two.
void GetCmdLine(EvalStack&, BlockHost*, Variant& result) {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::stringstream raw;
  raw << in.rdbuf();
  std::string line = raw.str();
  while (!line.empty() && line.back() == '\0') {
    line.pop_back();
  }
  for (char& c : line) {
    c = c == '\0' ? ' ' : c;
  }
  result = Variant(line);
}

// A variable that is not set, one that is empty and one with nothing left after the trim all give
// Null.
void GetEnvironmentVariable(EvalStack& stack, BlockHost*, Variant& result) {
  const std::string name = PopArg(stack).ToString();
  const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
  const std::string text = value != nullptr ? base::TrimRight(value) : std::string();
  result = text.empty() ? Variant::Null() : Variant(text);
}

// Arguments come off the stack last first, so the value is popped before the name. A name that is
// empty or holds "=" gives false without a call; an existing variable is overwritten.
void SetEnvironmentVariable(EvalStack& stack, BlockHost*, Variant& result) {
  const std::string value = PopArg(stack).ToString();
  const std::string name = PopArg(stack).ToString();
  result = Variant(!name.empty() && name.find('=') == std::string::npos &&
                   ::setenv(name.c_str(), value.c_str(), 1) == 0);
}

// True means that the signal was sent, not that the process has already ended.
void KillTask(EvalStack& stack, BlockHost*, Variant& result) {
  const std::int32_t pid = IntArg(PopArg(stack));
  // Only a single process: 0 and negative ids would reach whole process groups.
  result = Variant(pid > 0 && ::kill(pid, SIGKILL) == 0);
}

// A random (version 4) identifier in registry form.
void Guid(EvalStack&, BlockHost*, Variant& result) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = "{";
  for (int i = 0; i < 32; ++i) {
    int digit = static_cast<int>(RandomBelow(16));
    // Digit 12 is the version. Digit 16 carries the variant in its two high bits and keeps two
    // random ones, so it is 8, 9, A or B: a drawn 14 gives 8 | 2 = 10, "A".
    if (i == 12) {
      digit = 4;
    } else if (i == 16) {
      digit = 8 | (digit & 3);
    }
    text += kHex[digit];
    // Hyphens after digits 8, 12, 16 and 20 make the groups 8-4-4-4-12, 38 characters with the
    // braces.
    if (i == 7 || i == 11 || i == 15 || i == 19) {
      text += '-';
    }
  }
  result = Variant(text + "}");
}

// The test for a regular file is needed because a directory can have the execute bit too and would
// pass access() alone.
bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// A program named bare is looked up on PATH, as the shell would.
bool IsProgram(const std::string& file) {
  if (file.find('/') != std::string::npos) {
    return IsExecutableFile(file);
  }
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    // An empty entry of PATH is skipped; joined with the name it would look in the root folder.
    if (!folder.empty() && IsExecutableFile(folder + "/" + file)) {
      return true;
    }
  }
  return false;
}

// The shell's verbs: a program is started with its parameters; a document is printed with lp
// or opened by the desktop's handler for its kind. Nothing goes through a command shell.
std::vector<std::string> ShellCommand(const std::string& operation, const std::string& file,
                                      const std::string& parameters) {
  const std::string verb = base::AsciiLower(base::Trim(operation));
  if (verb == "print") {
    return {"lp", file};
  }
  // "runas" starts the program just as "open" does, with no change of user. Another verb, or a
  // file that is not a program, falls through to the desktop's handler, and the parameters are
  // dropped.
  if ((verb.empty() || verb == "open" || verb == "runas") && IsProgram(file)) {
    std::vector<std::string> argv = SplitCommandLine(parameters);
    // The file is put in front after the split, so a path with spaces stays one argument: "ls"
    // with "-l /tmp" gives ls, -l, /tmp.
    argv.insert(argv.begin(), file);
    return argv;
  }
  return {"xdg-open", file};
}

void ShellExecute(EvalStack& stack, BlockHost*, Variant& result) {
  const std::int32_t show = IntArg(PopArg(stack));
  const std::string directory = EnsureUTF8(PopArg(stack).ToString());
  const std::string parameters = PopArg(stack).ToString();
  const std::string file = EnsureUTF8(PopArg(stack).ToString());
  const std::string operation = PopArg(stack).ToString();
  ChildProcess::Options options;
  options.output = show == 0 ? ChildOutput::kDiscard : ChildOutput::kInherit;  // 0: SW_HIDE
  options.directory = directory;
  options.new_session = true;
  int error = 0;
  // The outcome is not reported; the program runs on by itself.
  ChildProcess::Start(ShellCommand(operation, file, parameters), options, error);
  result = Variant();
}

// The number is the errno of the calling thread, not a Windows code. Successful calls need not
// reset it, so it tells something only right after a failure.
void WinGetLastError(EvalStack&, BlockHost*, Variant& result) {
  result = Variant(static_cast<std::int32_t>(errno));
}

void GetQvsVersion(EvalStack&, BlockHost*, Variant& result) {
  result = Variant(GetExeVersionStr());
}

void UrlDownloadToFile(EvalStack& stack, BlockHost*, Variant& result) {
  PopArg(stack);  // the options have no meaning here
  const std::string file = EnsureUTF8(PopArg(stack).ToString());
  const std::string url = PopArg(stack).ToString();
  result = Variant(DownloadToFile(url, file));
}

void UrlDownloadToVar(EvalStack& stack, BlockHost*, Variant& result) {
  PopArg(stack);
  TVar* target = PopArgVar(stack);
  const std::string url = PopArg(stack).ToString();
  std::string body;
  const bool done = DownloadToString(url, body);
  // A failed download leaves the variable as it was. The value is converted while the target still
  // has its old content, and only then is that cleared and replaced.
  if (done && target != nullptr) {
    Variant typed = ValueForType(*target, Variant(std::move(body)));
    target->ClearItems(false);
    target->SetValue(std::move(typed));
  }
  result = Variant(done);
}

// The count of each entry must equal the number of values its function pops, and the parameter
// text lists them in the order of the call, the reverse of the pops.
const BuiltinEntry kSystemBuiltins[] = {
    {"qvsc_ShellExecute", 5,
     "\"Operation : string\", \"File : string\", \"Parameters : string\", \"Directory : string\", "
     "\"ShowCmd : integer\"",
     ShellExecute},
    {"qvsc_Sleep", 1, "\"Milliseconds : integer\"", Sleep},
    {"qvsc_Pause", 1, "\"Milliseconds : integer\"", Sleep},  // a console run has no window messages
    {"qvsc_GetCmdLine", 0, kNoParameters, GetCmdLine},
    {"qvsc_GetEnvironmentVariable", 1, "\"VarName : string\"", GetEnvironmentVariable},
    {"qvsc_SetEnvironmentVariable", 2, "\"VarName : string\", \"Value : string\"", SetEnvironmentVariable},
    {"qvsc_KillTask", 1, "\"PID : integer\"", KillTask},
    {"qvsc_GUID", 0, "", Guid},
    {"qvsc_win_GetLastError", 0, "", WinGetLastError},
    {"qvsc_GetQVSVersion", 0, kNoParameters, GetQvsVersion},
    {"qvsc_url_DownloadToFile", 3, "\"URL : string\", \"FileName : string\", \"Options : variant\"",
     UrlDownloadToFile},
    {"qvsc_url_DownloadToVar", 3, "\"URL : string\", \"var V : variant\", \"Options : variant\"",
     UrlDownloadToVar},
};

}  // namespace

void RegisterSystemBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kSystemBuiltins);
}

}  // namespace qvs
