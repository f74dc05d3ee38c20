#pragma once

#include <functional>

class QDialog;

namespace warehouse {

// Runs a dialog modally; true on OK. The program passes its main window's runner, tests their own.
using TModalRunner = std::function<bool(QDialog&)>;

}  // namespace warehouse
