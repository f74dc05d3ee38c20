/*
 * Runs one named step against the real program and turns its outcome into output and an exit code.
 * RunStep parses the command line, creates the application and then the TStep, whose prompter and
 * dialog script answer for the worker while the step function drives the windows. The helpers
 * queue a dialog's handler before the program opens it, and send input only when the program is
 * ready for it. A helper that cannot go on throws; RunStep makes that a fault, or the dialog
 * script does when it happens inside a handler.
 */
#include "workstation_step.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "common/ui/host/main_host.h"
#include "common/ui/shell/main_window_base.h"
#include "common/ui/windows/login_dialog.h"
#include "common/ui/windows/option_choice_dialog.h"
#include "gui/app/application.h"
#include "gui/app/busy_sign.h"

namespace shop_day {

// The member order matters: prompter_ is created first, then installed by the initialiser of
// previous_prompter_, which keeps hold of the prompter it replaced.
TStep::TStep(std::filesystem::path folder, std::vector<std::string> program_arguments,
             std::map<std::string, std::string> options, std::set<QString> passive_dialogs)
    : folder_(std::move(folder)),
      program_arguments_(std::move(program_arguments)),
      options_(std::move(options)),
      prompter_(std::make_shared<TStepPrompter>()),
      previous_prompter_(gui::SetPrompter(prompter_)),
      dialogs_(std::move(passive_dialogs)) {}

const std::string& TStep::Option(const std::string& name) const {
  const auto it = options_.find(name);
  if (it == options_.end()) {
    throw std::invalid_argument("the step needs --" + name);
  }
  return it->second;
}

// Returns a copy, because the fallback may be a temporary. An option given without a value is
// stored as empty text and still wins over the fallback.
std::string TStep::Option(const std::string& name, const std::string& fallback) const {
  const auto it = options_.find(name);
  return it == options_.end() ? fallback : it->second;
}

std::vector<std::string> TStep::Faults() const {
  std::vector<std::string> faults = faults_;
  for (const auto& source : {prompter_->Faults(), dialogs_.Faults()}) {
    faults.insert(faults.end(), source.begin(), source.end());
  }
  return faults;
}

void ExpectLoginDialog(TStep& step, const std::string& login, const std::string& password) {
  // The texts are captured by value: the handler runs long after this function has returned.
  step.dialogs().Expect<common::TdlgLogin>("dlgLogin", [login, password](common::TdlgLogin& dialog) {
    dialog.edtUsername()->setText(QString::fromStdString(login));
    dialog.edtPassword()->setText(QString::fromStdString(password));
    // If the click leaves the dialog open, TDialogScript records that as a fault and rejects it.
    dialog.btnOK()->click();
  });
}

void ExpectOptionChoice(TStep& step, int index) {
  step.dialogs().Expect<common::TdlgSelOptions>("dlgSelOptions", [index](common::TdlgSelOptions& options) {
    options.SetSelectedOption(index);
    options.btnOK()->click();
  });
}

void Follow(QWidget& window, data::SqlDataSet& detail) {
  // The limit only keeps a reopen that never comes from hanging the step; a loaded machine waits.
  gui::ProcessEventsWhile([&] { return detail.ReopenPending(); }, 120000, QPointer<QObject>(&window));
  // The wait can also end at its limit, so the condition is tested again to tell success from a
  // timeout.
  if (detail.ReopenPending()) {
    throw std::runtime_error("the rows of " + detail.name() + " never followed their head");
  }
}

void SendInput(QWidget* widget, QEvent& input) {
  // Running events may destroy the widget; the guard then turns null and nothing is sent to it.
  const QPointer<QObject> guard(widget);
  const common::TMainHost* host = common::CurrentMainHost();
  // Without a host or a sign there is nothing to wait for, and the input goes out at once.
  const gui::BusySign* sign = host != nullptr ? host->BusySign() : nullptr;
  const auto waiting = [sign] { return sign != nullptr && (sign->Working() || !sign->TakesInput()); };
  // Lets work queued by the previous input start first, so that a busy sign it raises is seen by
  // the check below.
  QCoreApplication::processEvents();
  // The limit only keeps a program that never comes back to its events from hanging the step.
  gui::ProcessEventsWhile(waiting, 120000, guard);
  if (guard.isNull() || waiting()) {
    throw std::runtime_error("the program took no input from the worker");
  }
  // Delivery is synchronous and the caller keeps the event, so it can live on the caller's stack.
  QCoreApplication::sendEvent(widget, &input);
}

void TypeText(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      // The character travels only as the event's text, so a widget that acts on key codes will
      // not recognise it.
      QKeyEvent key(type, Qt::Key_unknown, Qt::NoModifier, QString(c));
      SendInput(widget, key);
    }
  }
}

void DoubleClick(QWidget* widget) {
  const QPointF inside = QRectF(widget->rect()).center();
  // Qt sends the double-click event in place of the second press, hence four events with a single
  // plain press.
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    // Qt reports the buttons still held after the event, so a release names the left button as its
    // cause but holds none.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent click(type, inside, widget->mapToGlobal(inside), Qt::LeftButton, held, Qt::NoModifier);
    SendInput(widget, click);
  }
}

void StartProgram(common::TfrmParentMain& main, const std::function<void()>& create_dialogs) {
  if (const std::optional<int> ended = common::StartMainWindow(main, create_dialogs)) {
    throw std::runtime_error("the program ended at its start with " + std::to_string(*ended));
  }
}

void CloseProgram(common::TfrmParentMain& main) {
  main.close();
  QCoreApplication::processEvents();
}

int RunStep(int argc, char** argv, const std::map<std::string, TStepFunction>& steps,
            std::set<QString> passive_dialogs) {
  // The count is tested first, so argv[2] is read only when it exists. Exit code 2 keeps a wrong
  // call apart from a failed step.
  if (argc < 3 || !steps.count(argv[2])) {
    std::fprintf(stderr, "usage: %s FOLDER STEP [--name=value ...] [program arguments ...]\n", argv[0]);
    return 2;
  }
  std::map<std::string, std::string> options;
  std::vector<std::string> program_arguments;
  for (int i = 3; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.starts_with("--")) {
      const auto eq = argument.find('=');
      // "--login=a:b" stores "a:b" under "login". Only the first '=' splits, so a value may
      // contain more; without one, the huge count makes substr take the whole rest as the name. A
      // repeated option keeps its last value.
      options[argument.substr(2, eq - 2)] = eq == std::string::npos ? "" : argument.substr(eq + 1);
    } else {
      program_arguments.push_back(argument);
    }
  }
  // Must come before the TStep, whose dialog script installs its filter on the application object.
  gui::Application app(argc, argv);
  // Declared outside the block below, because the step is destroyed there, ahead of the
  // application, and its faults and figures are still needed.
  std::vector<std::string> faults;
  nlohmann::json result;
  {
    TStep step(argv[1], program_arguments, options, std::move(passive_dialogs));
    try {
      steps.at(argv[2])(step);
    } catch (const std::exception& error) {
      step.Fault(std::string("the step stopped: ") + error.what());
    }
    faults = step.Faults();
    result = step.result();
  }
  // The figures are printed for a failed step too; one that stopped before setting them gives an
  // empty object.
  std::printf("%s\n", result.dump().c_str());
  for (const std::string& fault : faults) {
    std::fprintf(stderr, "%s: %s\n", argv[2], fault.c_str());
  }
  return faults.empty() ? 0 : 1;
}

}  // namespace shop_day
