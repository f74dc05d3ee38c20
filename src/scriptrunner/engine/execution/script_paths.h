#pragma once

#include <string>
#include <string_view>

namespace qvs {

// Replaces every %NAME% (NAME of letters, digits, "$" and "_") by the value of that environment
// variable, whose name is matched without regard to case; an unset one gives empty text.
std::string ExpandEnvironmentVars(std::string_view text);

// A file named by a script: an absolute name as it is, any other relative to the script's folder
// (the current folder when there is none). Backslashes become slashes and doubled slashes single.
std::string ResolveScriptPath(std::string_view name, const std::string& script_folder);

// The message for a file a script names that cannot be read through: `missing` when it is not
// there, "is not a regular file" for a FIFO, a device or a folder; empty for a regular file.
std::string UnreadableFileProblem(const std::string& path, const std::string& missing);

}  // namespace qvs
