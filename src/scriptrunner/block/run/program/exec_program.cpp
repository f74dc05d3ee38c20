// qvsc_Exec: a program started from a command line without a shell, waited for unless told not
// to, its output handed line by line to a callback block or written to a file.
#include "scriptrunner/block/run/program/exec_program.h"

#include <cstring>
#include <fstream>
#include <optional>

#include "base/process/child_process.h"
#include "base/text/codepage.h"
#include "scriptrunner/block/run/callback_block.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/builtins/builtin_args.h"
#include "scriptrunner/toolbox/option_lists.h"
#include "sql/utf8_text.h"

namespace qvs {

using base::ChildOutput;
using base::ChildProcess;
using base::SplitCommandLine;
namespace {

struct ExecOptions {
  bool return_pid = false;
  bool no_wait = false;
  bool show_window = false;
  bool convert_to_ansi = false;
  std::string out_file;
};

ExecOptions ReadOptions(const std::string& text) {
  ExecOptions options;
  TQVSStringList list;
  list.SetOptionsText(text);
  options.return_pid = list.HasOption("ReturnPID");
  options.no_wait = list.HasOption("NoWait");
  // A program that is not waited for shows its window unless hidden; one that is waited for is
  // hidden unless shown, and "HideWindow" wins over "ShowWindow".
  options.show_window = options.no_wait ? !list.HasOption("HideWindow")
                                        : list.HasOption("ShowWindow") && !list.HasOption("HideWindow");
  options.convert_to_ansi = list.HasOption("ConvertToANSI");
  options.out_file = list.GetStrValue("OutFile", "", true);
  return options;
}

// Cuts output into lines at CR, LF or CR LF; a rest without a line end waits for more.
class OutputLines {
 public:
  template <typename Emit>
  void Feed(std::string_view chunk, Emit&& emit) {
    for (const char c : chunk) {
      if (c == '\n' && after_cr_) {
        after_cr_ = false;
        continue;
      }
      after_cr_ = c == '\r';
      if (c == '\r' || c == '\n') {
        emit(pending_);
        pending_.clear();
      } else {
        pending_ += c;
      }
    }
  }
  template <typename Emit>
  void Finish(Emit&& emit) {
    emit(pending_);
    pending_.clear();
  }

 private:
  std::string pending_;
  bool after_cr_ = false;
};

// Where the lines of one run go: the callback block gets each as its first input, the file each
// followed by CR LF. Empty lines go nowhere.
class LineTarget {
 public:
  LineTarget(std::unique_ptr<TCallbackBlock> callback, std::unique_ptr<std::ofstream> file, bool convert)
      : callback_(std::move(callback)), file_(std::move(file)), convert_(convert) {}

  void operator()(const std::string& raw) {
    if (raw.empty()) {
      return;
    }
    // Output of console programs in the OEM code page becomes block text.
    const std::string line = convert_ && !IsUTF8Str(raw) ? ToBlockText(raw) : raw;
    if (callback_ != nullptr) {
      callback_->Run(Variant(line));
    }
    if (file_ != nullptr) {
      *file_ << line << "\r\n";
    }
  }

 private:
  static std::string ToBlockText(const std::string& raw) {
    try {
      return base::ToUtf8(raw, "CP866");
    } catch (const base::CodePageError&) {
      return raw;
    }
  }

  std::unique_ptr<TCallbackBlock> callback_;
  std::unique_ptr<std::ofstream> file_;
  bool convert_;
};

}  // namespace

Variant ExecProgram(TQVSBlock& block, std::string command_line, const Variant& options_text,
                    const Variant& callback_text) {
  const ExecOptions options =
      IsNullOrEmpty(options_text) ? ExecOptions{} : ReadOptions(options_text.ToString());
  for (char& c : command_line) {
    c = c == '\r' || c == '\n' ? ' ' : c;
  }
  const bool wait = !options.no_wait;
  const bool has_callback = wait && HasCallbackText(callback_text);
  const bool has_file = wait && !options.out_file.empty();
  ChildProcess::Options start;
  // A hidden program's output is seen by nobody; a shown one writes to our terminal.
  start.output = has_callback || has_file ? ChildOutput::kCapture
                 : options.show_window    ? ChildOutput::kInherit
                                          : ChildOutput::kDiscard;
  start.new_session = !wait;
  int error = 0;
  std::unique_ptr<ChildProcess> child = ChildProcess::Start(SplitCommandLine(command_line), start, error);
  if (child == nullptr) {
    return options.return_pid ? Variant::Null() : Variant(static_cast<std::int32_t>(error));
  }
  Variant result = options.return_pid ? Variant(static_cast<std::int32_t>(child->Pid())) : Variant::Null();
  if (!wait) {
    return result;
  }
  std::unique_ptr<std::ofstream> file;
  if (has_file) {
    file = std::make_unique<std::ofstream>(options.out_file, std::ios::binary | std::ios::trunc);
    if (!*file) {
      return Variant("Cannot create file " + options.out_file + ". " + std::strerror(errno));
    }
  }
  std::unique_ptr<TCallbackBlock> callback;
  if (has_callback) {
    try {
      callback = std::make_unique<TCallbackBlock>(block, callback_text.ToString());
    } catch (const std::exception& syntax_error) {
      return options.return_pid ? result : Variant(std::string(syntax_error.what()));
    }
  }
  if (has_callback || has_file) {
    LineTarget target(std::move(callback), std::move(file), options.convert_to_ansi);
    OutputLines lines;
    try {
      child->ReadOutput([&](std::string_view chunk) { lines.Feed(chunk, target); });
      lines.Finish(target);
    } catch (const std::exception&) {
      // A failing line target ends the capture silently; the rest is read and dropped so that the
      // program cannot block on a full pipe while we wait for it.
      child->ReadOutput([](std::string_view) {});
    }
  }
  const int exit_code = child->Wait();
  return options.return_pid ? result : Variant(static_cast<std::int32_t>(exit_code));
}

}  // namespace qvs
