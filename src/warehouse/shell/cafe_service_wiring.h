#pragma once

#include "warehouse/cafe/cafe_services.h"

namespace warehouse {

class TfrmTarvoMain;
struct TTarvoDialogs;

// The café windows' services on the program's dialogs: the goods picker, the login, the price
// history, the group list, the cash hand-over and the list of underpriced checks.
TCafeServices CafeServicesOf(TfrmTarvoMain& main, TTarvoDialogs& dialogs);

}  // namespace warehouse
