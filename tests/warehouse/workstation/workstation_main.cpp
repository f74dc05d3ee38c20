// A second Tarvo workstation for the tests of two workstations on one server database: Tarvo's main
// window and one stock document window in a process of its own, offscreen, doing what a clerk does.
//   tarvo_workstation FOLDER DATABASE WINDOW_CLASS DOCUMENT_ID ACTION...
// It opens the document, writes the first line's amount it shows to FOLDER/read and waits for FOLDER/go;
// then it does the actions in turn: "amount N" types N into the first line's amount, "post" posts the
// document. Each question (Yes/No) it is asked is written to FOLDER/asked-K (K from 1) and waits for
// FOLDER/answer-K ("yes" or "no"); other messages are noted and closed. At the end it prints as JSON what
// it was asked, what it was told and what its window shows. The login comes in TORNEL_DBUSER and
// TORNEL_DBPASS.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/files/replacing_file.h"
#include "common/core/settings/start_options.h"
#include "common/ui/documents/document_window.h"
#include "gui/app/application.h"
#include "gui/app/mdi_area.h"
#include "gui/app/prompter.h"
#include "warehouse/documents/incoming_delivery.h"
#include "warehouse/shell/tarvo_dialogs.h"
#include "warehouse/shell/tarvo_main.h"
#include "warehouse/shell/tarvo_window_factories.h"

namespace {

bool WaitForFile(const std::filesystem::path& file) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!std::filesystem::exists(file)) {
    if (std::chrono::steady_clock::now() > give_up) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::string FileText(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Questions wait for the test's answer; messages are noted and closed at once.
class TestPrompter : public gui::Prompter {
 public:
  explicit TestPrompter(std::filesystem::path folder) : folder_(std::move(folder)) {}
  gui::Answer Ask(const gui::Question& question) override {
    const std::string text = question.text.toStdString();
    if (question.buttons != gui::Buttons::kYesNo && question.buttons != gui::Buttons::kYesNoCancel) {
      messages.push_back(text);
      return question.buttons == gui::Buttons::kOkCancel ? gui::Answer::kCancel : gui::Answer::kOk;
    }
    questions.push_back(text);
    const std::string number = std::to_string(questions.size());
    base::WriteFileWhole(folder_ / ("asked-" + number), text);
    if (!WaitForFile(folder_ / ("answer-" + number))) {
      throw std::runtime_error("no answer from the test");
    }
    return FileText(folder_ / ("answer-" + number)).starts_with("yes") ? gui::Answer::kYes : gui::Answer::kNo;
  }
  std::optional<QString> Input(const QString&, const QString&, const QString&) override {
    return std::nullopt;
  }
  std::optional<QString> OpenFile(const gui::FileQuestion&) override { return std::nullopt; }
  std::optional<QString> SaveFile(const gui::FileQuestion&) override { return std::nullopt; }
  std::optional<QColor> ChooseColor(const QColor&) override { return std::nullopt; }

  std::vector<std::string> questions;
  std::vector<std::string> messages;

 private:
  std::filesystem::path folder_;
};

double FirstAmount(common::TfrmParentDoc& window) {
  window.fdsContents().First();
  const data::Field& amount = window.fdsContents().FieldByName("AMOUNT");
  return amount.Value().IsNull() ? 0 : amount.AsFloat();
}

// "amount N", or a post.
struct Action {
  std::optional<double> amount;
};

common::TfrmParentDoc* OpenWindow(std::string_view window_class) {
  if (window_class == "TfrmDIDelivery") {
    return new warehouse::TfrmDIDelivery;
  }
  return static_cast<common::TfrmParentDoc*>(warehouse::CreateStockDocWindow(window_class));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::cerr << "usage: tarvo_workstation FOLDER DATABASE WINDOW_CLASS DOCUMENT_ID ACTION...\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const std::string database = argv[2];
  const std::string window_class = argv[3];
  const int document = std::stoi(argv[4]);
  std::vector<Action> actions;
  for (int i = 5; i < argc; ++i) {
    const std::string action = argv[i];
    if (action == "amount" && i + 1 < argc) {
      actions.push_back({std::stod(argv[++i])});
    } else if (action == "post") {
      actions.push_back({});
    } else {
      std::cerr << "unknown action " << action << "\n";
      return 2;
    }
  }
  const char* user = std::getenv("TORNEL_DBUSER");
  const char* password = std::getenv("TORNEL_DBPASS");
  qputenv("QT_QPA_PLATFORM", "offscreen");
  gui::Application app(argc, argv);
  const auto prompter = std::make_shared<TestPrompter>(folder);
  gui::SetPrompter(prompter);
  nlohmann::json report;
  try {
    common::WriteDatabaseSettings(folder / common::kSettingsFileName, database, user != nullptr ? user : "",
                                  password != nullptr ? password : "");
    warehouse::TfrmTarvoMain main(warehouse::TfrmTarvoMain::TStartPlace{folder, {}, folder});
    main.FormCreate();
    const auto dialogs = warehouse::CreateTarvoDialogs(main);
    main.DoStuffAfterLoad();
    common::TfrmParentDoc* window = OpenWindow(window_class);
    main.MdiArea()->AddChild(window);
    window->fdsHeaders().SetWaitEndMasterScroll(false);
    window->SetDocumentID(document);
    // Whole or not at all: the test reads it as soon as it is there.
    std::ostringstream read;
    read << FirstAmount(*window);
    base::WriteFileWhole(folder / "read", read.str());
    if (!WaitForFile(folder / "go")) {
      throw std::runtime_error("no go from the test");
    }
    bool refused = false;
    for (const Action& action : actions) {
      try {
        if (action.amount) {
          data::SqlDataSet& lines = window->fdsContents();
          lines.First();
          lines.Edit();
          lines.FieldByName("AMOUNT").SetAsFloat(*action.amount);
          if (lines.IsEditing()) {
            lines.Post();
          }
        } else {
          window->CommitCurrentDocument();
        }
      } catch (...) {
        // As the program's event loop would have it: said to the clerk, and the work goes on.
        refused = true;
        main.HandleException(std::current_exception());
      }
    }
    report["refused"] = refused;
    report["message"] = prompter->messages.empty() ? std::string() : prompter->messages.back();
    report["messages"] = prompter->messages;
    report["questions"] = prompter->questions;
    report["shown"] = FirstAmount(*window);
    report["editing"] = window->fdsContents().IsEditing();
    const data::Field* posted = window->fdsHeaders().FindField("COMMITED");
    report["posted"] = posted != nullptr && !posted->Value().IsNull() && posted->AsBoolean();
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
  std::cout << report.dump() << "\n";
  return 0;
}
