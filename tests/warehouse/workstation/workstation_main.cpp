// A second Tarvo workstation for the tests of two workstations on one server database: Tarvo's main
// window and its incoming delivery window in a process of its own, offscreen, changing the amount of a
// delivery's first line the way a clerk does.
//   tarvo_workstation FOLDER DATABASE DELIVERY_ID AMOUNT
// It reads the delivery, writes the amount it shows to FOLDER/read, waits for FOLDER/go, then types the
// new amount and prints what became of it as JSON. The password of SYSDBA comes in TORNEL_DBPASS.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "common/core/settings/start_options.h"
#include "gui/app/application.h"
#include "gui/app/mdi_area.h"
#include "gui/app/prompter.h"
#include "warehouse/documents/incoming_delivery.h"
#include "warehouse/shell/tarvo_dialogs.h"
#include "warehouse/shell/tarvo_main.h"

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

double FirstAmount(warehouse::TfrmDIDelivery& window) {
  window.fdsContents().First();
  return window.fdsContents().FieldByName("AMOUNT").AsFloat();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: tarvo_workstation FOLDER DATABASE DELIVERY_ID AMOUNT\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const std::string database = argv[2];
  const int delivery = std::stoi(argv[3]);
  const double amount = std::stod(argv[4]);
  const char* password = std::getenv("TORNEL_DBPASS");
  qputenv("QT_QPA_PLATFORM", "offscreen");
  gui::Application app(argc, argv);
  gui::SetPrompter(std::make_shared<gui::ScriptedPrompter>());
  nlohmann::json report;
  try {
    common::WriteDatabaseSettings(folder / common::kSettingsFileName, database, "SYSDBA",
                                  password != nullptr ? password : "");
    warehouse::TfrmTarvoMain main(warehouse::TfrmTarvoMain::TStartPlace{folder, {}, folder});
    main.FormCreate();
    const auto dialogs = warehouse::CreateTarvoDialogs(main);
    main.DoStuffAfterLoad();
    auto* window = new warehouse::TfrmDIDelivery;
    main.MdiArea()->AddChild(window);
    window->fdsHeaders().SetWaitEndMasterScroll(false);
    window->SetDocumentID(delivery);
    std::ofstream(folder / "read") << FirstAmount(*window);
    if (!WaitForFile(folder / "go")) {
      throw std::runtime_error("no go from the test");
    }
    data::SqlDataSet& lines = window->fdsContents();
    try {
      lines.Edit();
      lines.FieldByName("AMOUNT").SetAsFloat(amount);
      if (lines.IsEditing()) {
        lines.Post();
      }
      report["refused"] = false;
    } catch (const std::exception& refused) {
      report["refused"] = true;
      report["message"] = refused.what();
    }
    report["shown"] = FirstAmount(*window);
    report["editing"] = lines.IsEditing();
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
  std::cout << report.dump() << "\n";
  return 0;
}
