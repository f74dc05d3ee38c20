#pragma once

namespace warehouse {

class TfrmTarvoMain;
struct TTarvoDialogs;

// Registers the café's windows (recipes, production, structure, menu, containers, check orders,
// repair works and the café's reports) with the main window, on the dialogs they show.
void RegisterCafeWindows(TfrmTarvoMain& main, TTarvoDialogs& dialogs);

}  // namespace warehouse
