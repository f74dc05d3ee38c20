#pragma once

#include <string_view>

class QWidget;

namespace warehouse {

class TfrmTarvoMain;
struct TTarvoDialogs;

// Registers every window of the window table with the main window, each made on the dialogs it
// shows.
void RegisterTarvoWindows(TfrmTarvoMain& main, TTarvoDialogs& dialogs);

// Makes the stock document window of a class name; null for another class.
QWidget* CreateStockDocWindow(std::string_view class_name);

}  // namespace warehouse
