// Built-ins that reach the process and the system: waiting, the environment, the command line,
// other processes, identifiers and downloads.
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/ascii_case.h"
#include "scriptrunner/builtins/builtin_args.h"
#include "scriptrunner/builtins/builtin_families.h"
#include "scriptrunner/builtins/url_download.h"
#include "scriptrunner/toolbox/system_helpers.h"
#include "scriptrunner/toolbox/utf8_text.h"
#include "scriptrunner/toolbox/version_info.h"

namespace qvs {
namespace {

constexpr std::string_view kNoParameters = "** No parameters expected **";

void SleepFor(const Variant& milliseconds) {
  const std::int32_t wait = IntArg(milliseconds);
  if (wait > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(wait));
  }
}

void Sleep(EvalStack& stack, BlockHost*, Variant& result) {
  SleepFor(PopArg(stack));
  result = Variant::Null();
}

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

void GetEnvironmentVariable(EvalStack& stack, BlockHost*, Variant& result) {
  const std::string name = PopArg(stack).ToString();
  const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
  const std::string text = value != nullptr ? base::TrimRight(value) : std::string();
  result = text.empty() ? Variant::Null() : Variant(text);
}

void SetEnvironmentVariable(EvalStack& stack, BlockHost*, Variant& result) {
  const std::string value = PopArg(stack).ToString();
  const std::string name = PopArg(stack).ToString();
  result = Variant(!name.empty() && name.find('=') == std::string::npos &&
                   ::setenv(name.c_str(), value.c_str(), 1) == 0);
}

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
    if (i == 12) {
      digit = 4;
    } else if (i == 16) {
      digit = 8 | (digit & 3);
    }
    text += kHex[digit];
    if (i == 7 || i == 11 || i == 15 || i == 19) {
      text += '-';
    }
  }
  result = Variant(text + "}");
}

void WinGetLastError(EvalStack&, BlockHost*, Variant& result) {
  result = Variant(static_cast<std::int32_t>(errno));
}

void CopyToClipboardBuiltin(EvalStack& stack, BlockHost*, Variant& result) {
  const std::int32_t encoding = IntArg(PopArg(stack));
  const Variant text = PopArg(stack);
  result = Variant(!text.IsNull() && CopyToClipboard(text.ToString(), encoding == 1));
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
  if (done && target != nullptr) {
    target->ClearItems(false);
    target->SetValue(Variant(body));
  }
  result = Variant(done);
}

const BuiltinEntry kSystemBuiltins[] = {
    {"qvsc_Sleep", 1, "\"Milliseconds : integer\"", Sleep},
    {"qvsc_Pause", 1, "\"Milliseconds : integer\"", Sleep},  // a console run has no window messages
    {"qvsc_GetCmdLine", 0, kNoParameters, GetCmdLine},
    {"qvsc_GetEnvironmentVariable", 1, "\"VarName : string\"", GetEnvironmentVariable},
    {"qvsc_SetEnvironmentVariable", 2, "\"VarName : string\", \"Value : string\"", SetEnvironmentVariable},
    {"qvsc_KillTask", 1, "\"PID : integer\"", KillTask},
    {"qvsc_GUID", 0, "", Guid},
    {"qvsc_win_GetLastError", 0, "", WinGetLastError},
    {"qvsc_CopyToClipboard", 2, "\"StringToCopy : string\", \"Encoding : integer\"", CopyToClipboardBuiltin},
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
