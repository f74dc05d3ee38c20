#pragma once

#include <functional>

namespace qvs {

class TpFIBScript;

// The whole qvsscript program on its command line: signals, options, one run, the client library's
// shutdown; returns the exit code. `setup_engine`, when given, prepares the engine before the run.
int RunQvsscriptProgram(int argc, char** argv, std::function<void(TpFIBScript&)> setup_engine = {});

}  // namespace qvs
