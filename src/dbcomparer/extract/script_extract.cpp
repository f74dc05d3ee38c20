/*
 * Builds a database structure from DDL script files. SetScriptFileName expands the given names
 * into a file list at once, so files created later are not seen. ExtractDatabase then clears the
 * structure, obtains one parser through the virtual CreateParser and PrepareParser, feeds it each
 * file in turn and links the dependencies at the end if nothing failed. The structure has to be
 * assigned before that call.
 */
#include "dbcomparer/extract/script_extract.h"

#include <glob.h>

#include <fstream>
#include <sstream>

#include "dbcomparer/parser/body_parser.h"

namespace dbc {
namespace {

// Every existing entry the pattern matches, sorted; a name without wildcards yields itself when it
// exists.
void AddMatchingFiles(const std::string& pattern, std::vector<std::string>& files) {
  glob_t found{};
  // GLOB_PERIOD lets wildcards match names with a leading dot. A pattern without a match makes
  // glob return non-zero and adds nothing.
  if (glob(pattern.c_str(), GLOB_PERIOD, nullptr, &found) == 0) {
    for (std::size_t i = 0; i < found.gl_pathc; ++i) {
      files.emplace_back(found.gl_pathv[i]);
    }
  }
  globfree(&found);
}

}  // namespace

std::vector<std::string> SplitScriptFileNames(const std::string& text) {
  std::vector<std::string> names;
  // The list form needs a leading quote and a space somewhere. "a.sql" "b.sql" is a list, while
  // "a.sql" alone, or my file.sql without quotes, is a single name for the branch below.
  if (!text.empty() && text.front() == '"' && text.find(' ') != std::string::npos) {
    // For "a" "b" the quotes are found at 0 and 2, then at 4 and 6, which gives a and b. An empty
    // pair of quotes is passed over.
    for (std::size_t open = text.find('"'); open != std::string::npos; open = text.find('"', open)) {
      const std::size_t close = text.find('"', open + 1);
      if (close == std::string::npos) {
        break;  // an unterminated last name is dropped
      }
      if (close > open + 1) {
        names.push_back(text.substr(open + 1, close - open - 1));
      }
      open = close + 1;
    }
  } else if (!text.empty()) {
    std::string name = text;
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
      name = name.substr(1, name.size() - 2);
    }
    names.push_back(name);
  }
  std::vector<std::string> files;
  // A file matched by two patterns is listed twice.
  for (const std::string& name : names) {
    AddMatchingFiles(name, files);
  }
  return files;
}

TCustomScriptExtract::TCustomScriptExtract() {
  ProgressMax = 20;
}

TCustomScriptExtract::~TCustomScriptExtract() = default;

void TCustomScriptExtract::SetScriptFileName(const std::string& text) {
  script_file_name_ = text;
  script_files_ = SplitScriptFileNames(text);
}

std::unique_ptr<TIbParser> TCustomScriptExtract::CreateParser() {
  return std::make_unique<TIbParser>();
}

void TCustomScriptExtract::PrepareParser(TIbParser&) {}

bool TCustomScriptExtract::LoadScript(const std::string& file_name, std::string& text) {
  // A handler replaces the file system completely: when it answers false, the file itself is not
  // tried.
  if (OnLoadScript) {
    if (!OnLoadScript(file_name, text)) {
      DoErrorMessage("Script not load: " + file_name);
      return false;
    }
    return true;
  }
  std::ifstream file(file_name, std::ios::binary);
  if (!file) {
    DoErrorMessage("File not found: " + file_name);
    return false;
  }
  std::ostringstream content;
  content << file.rdbuf();
  if (file.bad()) {
    DoErrorMessage("Cannot read " + file_name);
    return false;
  }
  text = content.str();
  return true;
}

bool TCustomScriptExtract::ExtractDatabase() {
  TCustomExtract::ExtractDatabase();
  if (DBStructure() == nullptr) {
    DoErrorMessage("DBStructure not assigned. (" + ClassName() + ")");
    return false;
  }
  // Cleared before the file list is checked, so a call without files leaves the structure empty.
  DBStructure()->Clear();
  DBStructure()->SetDatabaseType(DatabaseType);
  if (script_files_.empty()) {
    DoErrorMessage("ScriptFileName(s) is empty. (" + ClassName() + ")");
    return false;
  }
  std::unique_ptr<TIbParser> parser = CreateParser();
  parser->OnErrorMessage = [this](const std::string& text) {
    if (OnErrorMessage) {
      OnErrorMessage(text);
    } else {
      ShowErrorDialog(text);
    }
  };
  parser->OnLogNextLine = OnLogNextLine;
  parser->OnDebugMessage = OnDebugMessage;
  parser->OnProgressUpdate = OnProgressUpdate;
  PrepareParser(*parser);
  bool ok = true;
  std::string text;
  // One parser takes all the files into the same container. A file that cannot be loaded fails the
  // result, but the rest are still parsed so that their errors are reported too.
  for (const std::string& file_name : script_files_) {
    if (!LoadScript(file_name, text)) {
      ok = false;
      continue;
    }
    parser->ScriptName = file_name;
    parser->ParseScript(text, &DBStructure()->Container());
  }
  // The parser's errors carry their file and line; callers see them beside the extractor's own.
  GetMsgManager()->AddMessagesFrom(&parser->Messages);
  if (parser->Messages.HasErrors()) {
    ok = false;
  }
  // Linking waits for the last file, since an object may refer to one defined in a later script.
  if (ok) {
    parser->LinkDependencies();
  }
  return ok;
}

TIBScriptExtract::TIBScriptExtract() {
  DatabaseType = TDatabaseType::dbInterBase;
}

std::unique_ptr<TIbParser> TIBScriptExtract::CreateParser() {
  return std::make_unique<TIbExParser>();
}

// Uses DBStructure() without a test of its own; ExtractDatabase has checked it before calling
// here.
void TIBScriptExtract::PrepareParser(TIbParser& parser) {
  parser.ServerOptions = DBStructure()->Container().ServerOptions;
}

}  // namespace dbc
