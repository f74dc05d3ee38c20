#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/ui/shell/main_window_base.h"
#include "data/sql_dataset.h"
#include "dialog_script.h"
#include "step_prompter.h"

namespace shop_day {

// One step of a workstation's day, run in a process of its own: the program's start place (the
// workstation's folder, the program's arguments), the step's options, the prompter and the dialog
// script that stand for the worker at the desk, and the figures the step reports.
class TStep {
 public:
  TStep(std::filesystem::path folder, std::vector<std::string> program_arguments,
        std::map<std::string, std::string> options, std::set<QString> passive_dialogs);

  common::TfrmParentMain::TStartPlace Place() const { return {folder_, program_arguments_, folder_}; }
  const std::filesystem::path& folder() const { return folder_; }
  // An option given as --name=value; raises when it is missing.
  const std::string& Option(const std::string& name) const;
  std::string Option(const std::string& name, const std::string& fallback) const;

  TStepPrompter& prompter() { return *prompter_; }
  TDialogScript& dialogs() { return dialogs_; }
  nlohmann::json& result() { return result_; }
  // A fault found by the step itself: the step goes on and fails at its end.
  void Fault(std::string text) { faults_.push_back(std::move(text)); }
  // Every fault of the step: its own, the prompter's and the dialog script's.
  std::vector<std::string> Faults() const;

 private:
  std::filesystem::path folder_;
  std::vector<std::string> program_arguments_;
  std::map<std::string, std::string> options_;
  std::shared_ptr<TStepPrompter> prompter_;
  std::shared_ptr<gui::Prompter> previous_prompter_;
  TDialogScript dialogs_;
  nlohmann::json result_ = nlohmann::json::object();
  std::vector<std::string> faults_;
};

using TStepFunction = std::function<void(TStep&)>;

// The login dialog comes next: the worker types the login and the password and presses OK.
void ExpectLoginDialog(TStep& step, const std::string& login, const std::string& password);
// A choice among options (dlgSelOptions) comes next: the worker picks the option of that index.
void ExpectOptionChoice(TStep& step, int index);

// A detail's rows follow their master once its cursor rests, as they do before the worker's eyes.
void Follow(QWidget& window, data::SqlDataSet& detail);

// A key or a click of the worker: in a turn of the event loop of its own, and only once the program
// takes input again. What is typed while its busy sign shows, or just after a long wait for the
// database, the program drops as stale, so the worker waits for it.
void SendInput(QWidget* widget, QEvent& input);
// Types the text into the widget key by key, as the keyboard does (any language).
void TypeText(QWidget* widget, const QString& text);
// A double click with the left button in the middle of the widget, as the mouse makes it.
void DoubleClick(QWidget* widget);

// The program's start as its own main runs it, for a step; raises when the program ended there.
void StartProgram(common::TfrmParentMain& main, const std::function<void()>& create_dialogs);
// Closes the main window as the worker does at the end of the step, and lets its events run.
void CloseProgram(common::TfrmParentMain& main);

// A driver's main: `DRIVER FOLDER STEP [--name=value ...] [program arguments ...]`. Runs the step
// on the offscreen platform, prints its figures as one JSON object on stdout and exits with 0; a
// failed step prints every fault on stderr and exits with 1.
int RunStep(int argc, char** argv, const std::map<std::string, TStepFunction>& steps,
            std::set<QString> passive_dialogs = {});

}  // namespace shop_day
