#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "scriptrunner/block/run/global_vars.h"
#include "scriptrunner/driver/run_settings.h"

namespace qvs {

class RunnerOutput;

inline constexpr std::string_view kIniFileName = "QVSScript.ini";

// Trims the text and, when it then starts with a double or single quote, takes what stands between
// that quote and its closing one (doubled quotes made single).
std::string UnquoteOption(std::string_view text);

// True when the argument is an option ("-x..." or "/x..."). A "/..." argument that names an
// existing path, or whose letter is no option, is a file name: absolute paths start with "/" too.
bool IsOptionArgument(std::string_view argument);

// The ini files to read, in order: the one named by the last "-I<file>", none after a bare "-I",
// else QVSScript.ini in the program folder and then the one in the current folder.
std::vector<std::filesystem::path> IniFilesToRead(const std::vector<std::string>& arguments,
                                                  const std::filesystem::path& program_dir,
                                                  const std::filesystem::path& current_dir);

// Applies one command-line argument. Unknown options are reported on the console and ignored.
void ProcessOption(std::string_view argument, RunSettings& settings, TQVSGlobalVars& global_vars,
                   RunnerOutput& output);

// Reads one ini file (when it exists): echoes it with passwords masked, then takes the section
// DefaultValues over the current settings and the section GlobalVars into the global variables. A
// file, or a ClientLib it names, that another user owns or others can write to is skipped with a
// warning.
void LoadIniDefaults(const std::filesystem::path& file_name, RunSettings& settings,
                     TQVSGlobalVars& global_vars, RunnerOutput& output);

// "name=value" from the -G option; ignored without "=".
void SetGlobalVarFromOption(std::string_view text, TQVSGlobalVars& global_vars);
void SetGlobalVarFromIni(std::string_view name, std::string_view value, TQVSGlobalVars& global_vars);

// The connection's parameter lines: password, user name, role, character set and the "-X" extras.
std::vector<std::string> ConnectionParams(const RunSettings& settings);

// An ini line with the value of any key naming a password replaced by asterisks.
std::string MaskIniLine(std::string_view line);

}  // namespace qvs
