/*
 * Prints what the script engine reports through its events. A statement's line is built before it
 * runs and ended by its outcome, with pending_line_ holding what is still to be written and
 * line_open_ telling that the log stands in the middle of a line. Normally the description is
 * written at once and the outcome follows it; with only_errors the whole line is held back and
 * appears just if the statement fails. Progress and warning messages first end an open line. Error
 * and statement counts run across nested scripts that report to the same object.
 */
#include "scriptrunner/driver/engine_event_printer.h"

#include <cstdio>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

#include "scriptrunner/driver/text_excerpt.h"
#include "scriptrunner/driver/time_text.h"
#include "scriptrunner/engine/execution/mask_passwords.h"
#include "scriptrunner/engine/execution/statement_routine_table.h"
#include "scriptrunner/toolbox/ib_dates.h"

namespace qvs {
namespace {

// A generated INSERT of a few megabytes is shown by its start.
constexpr std::size_t kStatementEchoLimit = 4096;

// Date and time of now in the user's short local format.
std::string NowText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::ostringstream text;
  try {
    // The empty name selects the locale of the environment, which decides how %x and %X look.
    text.imbue(std::locale(""));
  } catch (const std::runtime_error&) {
    // an unknown locale name in the environment: the classic format serves
  }
  text << std::put_time(&local, "%x %X");
  return text.str();
}

}  // namespace

// The handlers capture this object, so it must live as long as the engine can raise events.
void THackClass::Attach(TpFIBScript& engine) {
  top_engine_ = &engine;
  auto& events = engine.Events();
  events.OnBeforeExecuteStatement = [this](TpFIBScript& sender, TScriptStatement& statement) {
    BeforeExecuteStatement(sender, statement);
  };
  events.OnAfterExecuteStatement = [this](TpFIBScript& sender, const TScriptStatement& statement,
                                          const std::string&, bool succeeded) {
    AfterExecuteStatement(sender, statement, succeeded);
  };
  events.OnError = [this](TpFIBScript& sender, EScriptError& error) { ScriptError(sender, error); };
  events.OnProgress = [this](TpFIBScript&, const std::string& message) { ScriptProgress(message); };
  events.OnWarning = [this](TpFIBScript&, const std::string& message) { ScriptWarning(message); };
}

void THackClass::EndOpenLine() {
  if (line_open_) {
    // Clearing the flag makes a second call do nothing, so callers needn't test it.
    line_open_ = false;
    output_.WriteLogLine("");
  }
}

void THackClass::BeforeExecuteStatement(TpFIBScript&, TScriptStatement& statement) {
  EndOpenLine();
  // Must come before the early returns, or the outcome of this statement would be attached to the
  // text of an earlier one.
  pending_line_.clear();
  // Silent mode still builds the lines when a log is open, as they go there.
  if (settings_.silent && !output_.LogOpen()) {
    return;
  }
  std::string description = GetStatementDescription(statement);
  if (description.empty()) {
    return;
  }
  if (settings_.write_timestamp) {
    description = "[" + NowText() + "] " + description;
  }
  // The printed number is one less than Line: 13 is shown as 12.
  pending_line_ = "(Line: " + std::to_string(statement.Line - 1) + ") : " + description;
  // The script that is read in writes lines of its own, so the outcome must not be expected on
  // this one.
  if (statement.Kind == StatementKind::kInput) {
    pending_line_ += "\r\n";
  }
  if (!settings_.only_errors) {
    output_.WriteLogText(pending_line_);
    // The description is out; the blank that remains separates it from "Successful" or "FAILED!"
    // and keeps the line from counting as empty.
    pending_line_ = " ";
    line_open_ = true;
  }
  if (statement.Kind == StatementKind::kExecuteQvsBlock) {
    // An empty pending line keeps the later handlers from adding an outcome word to this
    // statement.
    pending_line_.clear();
    output_.WriteLogLine("");
    line_open_ = false;
  }
}

void THackClass::AfterExecuteStatement(TpFIBScript&, const TScriptStatement& statement, bool succeeded) {
  ++statement_count_;
  // An empty pending line means that no description was shown or that the outcome has been dealt
  // with.
  if ((!settings_.silent || output_.LogOpen()) && !pending_line_.empty() && succeeded &&
      !settings_.only_errors) {
    output_.WriteLogText(pending_line_ + "Successful");
    output_.WriteLogLine("");
    line_open_ = false;
  }
  pending_line_.clear();
  const int interval = settings_.progress_interval_seconds;
  const auto now = std::chrono::steady_clock::now();
  // Checked just when a statement ends, so one long statement delays the progress line beyond the
  // interval. An interval of 0 or less turns it off.
  if (interval > 0 && now - last_progress_ > std::chrono::seconds(interval)) {
    last_progress_ = now;
    // Percent and time left are those of the script that owns the statement, which may be a nested
    // one; the elapsed time is the top engine's.
    const TpFIBScript& owner = statement.Owner ? *statement.Owner : *top_engine_;
    const auto progress = owner.Progress();
    WriteAdvancedProgress(top_engine_ ? *top_engine_ : owner, statement_count_, progress.estimated_ms_left,
                          progress.percent_complete);
  }
}

void THackClass::ScriptError(TpFIBScript&, const EScriptError& error) {
  ++error_count_;
  // An error without statement text, such as one outside any statement, prints just the ERROR
  // part.
  if (!error.StatementText.empty()) {
    // With only_errors this is the first time the description appears; otherwise just " FAILED!"
    // is added to the line already written.
    if (!pending_line_.empty()) {
      output_.WriteLogText(pending_line_ + "FAILED!");
    }
    output_.WriteLogLine("");
    output_.WriteLogLine("");
    const TScriptStatement* statement = error.Statement;
    // The owner knows the file actually being run; the name in the error serves when there is no
    // statement or owner.
    const std::string script_file =
        statement && statement->Owner ? statement->Owner->Run().file_name : error.ScriptFile;
    if (!script_file.empty()) {
      output_.WriteLogLine("Error in script: " + script_file);
    }
    std::string heading = "Error occurred while executing following statement";
    if (statement) {
      // Where the statement starts: the line to look at in the script.
      heading += " (line " +
                 std::to_string((statement->StartLine > 0 ? statement->StartLine : statement->Line - 1) +
                                error.LineOffset) +
                 ")";
    }
    output_.WriteLogLine(heading + ":");
    output_.WriteLogLine("--------  STATEMENT ----------");
    // Masking comes before the cut, so that it works on the complete statement.
    output_.WriteLogLine(Excerpt(MaskPasswords(error.StatementText), kStatementEchoLimit));
  }
  pending_line_.clear();
  output_.WriteLogLine("");
  line_open_ = false;
  output_.WriteLogLine("--------  ERROR ----------");
  // The message may quote parts of the statement, so it is masked with the statement's text at
  // hand.
  output_.WriteLogLine(MaskStatementSecrets(error.what(), error.StatementText));
  output_.WriteLogLine("");
}

void THackClass::ScriptProgress(const std::string& message) {
  EndOpenLine();
  // show_user_progress lets these messages through although only_errors is set.
  if (!settings_.only_errors || settings_.show_user_progress) {
    output_.WriteLogLine(message);
  }
}

// Shown under -E and -S too: a warning tells of work done twice or lost.
void THackClass::ScriptWarning(const std::string& message) {
  EndOpenLine();
  output_.WriteLogLine(message, true);
}

void THackClass::WriteAdvancedProgress(const TpFIBScript& top_engine, int statements,
                                       std::int64_t estimated_left_ms, double percent) {
  char percent_text[32];
  // Two decimals: 45 becomes "45.00".
  std::snprintf(percent_text, sizeof percent_text, "%.2f", percent);
  std::string line = " SC: " + std::to_string(statements) + "; POC: " + percent_text +
                     "%; TS: " + MsecToTimeStr(false, top_engine.Progress().elapsed_ms) +
                     "; ETL: " + MsecToTimeStr(false, estimated_left_ms);
  const TpFIBScript* input = top_engine.RunningInput();
  // With A reading B and B reading C, the walk starts at B and stops at C, whose file is named.
  // Without a running input nothing is added.
  while (input != nullptr && input->RunningInput() != nullptr) {
    input = input->RunningInput();  // the innermost script is the one being read
  }
  if (input != nullptr) {
    line += " (INPUT: " + input->Run().file_name + ")";
  }
  output_.WriteConsoleLine(line);
}

}  // namespace qvs
