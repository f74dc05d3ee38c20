#pragma once

#include <string>

#include "scriptrunner/block/vm/variant.h"

namespace qvs {

class TQVSBlock;

// Starts the program of `command_line` (split into arguments, no shell) with the options
// "ReturnPID", "NoWait", "HideWindow", "ShowWindow", "ConvertToANSI" and "OutFile=name". Unless
// "NoWait", waits for it and hands each line of its output to `callback_text` (a block run with
// the line as its first input) and to the output file. The exit code, the process id with
// "ReturnPID", the system's error code when the program cannot start, or the message of a
// failed output file or callback block.
Variant ExecProgram(TQVSBlock& block, std::string command_line, const Variant& options_text,
                    const Variant& callback_text);

}  // namespace qvs
