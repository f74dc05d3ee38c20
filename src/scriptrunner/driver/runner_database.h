#pragma once

#include "scriptrunner/driver/runner.h"

namespace qvs {

// The runner's services backed by the engine's own database: "-D" opens it before the script.
RunnerServices DatabaseServices();

// Opens the engine's database with the runner's connection settings.
void ConnectEngine(const ConnectionSettings& settings, TpFIBScript& engine);

}  // namespace qvs
