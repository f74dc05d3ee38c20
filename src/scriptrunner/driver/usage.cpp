/*
 * Holds the fixed texts the command-line runner shows about itself: a banner built around a
 * version string and the list of usage lines. Both are plain data for the caller to print, and
 * nothing here writes output or parses options, so a changed option must be changed in this text
 * by hand too.
 */
#include "scriptrunner/driver/usage.h"

namespace qvs {

// The version goes in exactly as passed, and the result has no line break at its end.
std::string BannerLine(const std::string& version) {
  return "QVSScript Version " + version + " (c) Ostrel-Software. All rights reserved.";
}

// The reference stays valid until the program's statics are destroyed, so callers need not copy
// the list.
const std::vector<std::string>& UsageLines() {
  // Built once, on the first call. Each entry is one output line without a line break, an empty
  // string is a blank line, and an option's continuation lines are separate entries that carry
  // their own indentation. Letter case matters in these texts, as -V overwrites the file while -v
  // appends to it.
  static const std::vector<std::string> kLines = {
      "Syntax: qvsscript script_filename [options]",
      "",
      "  -S = silent mode",
      "  -V<verbose_file> = verbose output file.",
      "    If <verbose_file> exists QVSScript will overwrite it",
      "  -v<verbose_file> = verbose output file.",
      "    If <verbose_file> exists QVSScript will append messages to this file",
      "  -E = display only error messages",
      "     -EP = display only error and user progress (qvsc_progress) messages",
      "  -N = continue after error",
      "  -T = write timestamp into log",
      "  -D = connection string (use it if your script doesn't contain CONNECT",
      "       or CREATE DATABASE statements)",
      "  -P = connection password (use only with -D option)",
      "  -U = connection user name (use only with -D option)",
      "  -R = connection role (use only with -D option)",
      "  -C = charset (use only with -D option)",
      "  -l = client library file (libfbclient.so.2 if not specified)",
      "  -L<1|2|3> = SQL Dialect (use only with -D option; 1 if not specified)",
      "  -X<params> = additional connection parameters (use only with -D option)",
      "  -i = idle priority",
      "  -G<variable>=<value> = sets value of global variable (QVSBlock)",
      "  -I<ini-filename> = name of ini-file with default values.",
      "       If only -I specified, without a file name, no ini-file will be used.",
      "       By default (without -I) QVSScript processes QVSScript.ini files in following order:",
      "         1. QVSScript.ini in qvsscript directory, if exists",
      "         2. QVSScript.ini in the current directory, if exists",
      "  -A<seconds> = display advanced progress information every <seconds> second(s) (default 1)",
      "  -s<state_file> = script state file: rewritten after every commit; a second run with the same",
      "       file resumes after the last commit",
      "  -r<before|after> = resume from a state file whose last commit is uncertain (the run ended",
      "       between the commit and the state file write): run the uncertain statements again,",
      "       or take them as committed",
      "  ---------------------------------------------------------------------",
      "  -e = protect a script file (no execution will be performed)",
      "  -d = restore a protected script file (no execution will be performed)",
      "  -p<password> = password of a protected script",
      "  -o<file_name> = output file for protected and restored scripts",
      "",
      "WARNING: All options are case-sensitive!",
      "",
      "Example 1: qvsscript \"/home/me/My Scripts/CreateDB.sql\"",
      "Example 2: qvsscript /home/me/scripts/CreateDB.sql -S -VScriptLog.txt",
  };
  return kLines;
}

}  // namespace qvs
