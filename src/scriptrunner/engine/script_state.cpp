// The script state file: the connection and the position after the last commit, rewritten after
// every commit so that a broken run can be resumed.
#include <strings.h>

#include <charconv>
#include <filesystem>
#include <fstream>

#include "base/ini_file.h"
#include "scriptrunner/engine/transaction_keeper.h"
#include "scriptrunner/toolbox/sql_text.h"

namespace qvs {
namespace {

// The connection takes the password as password or password_enc, either with the isc_dpb_ prefix.
bool IsPasswordLine(const std::string& line) {
  // A line without "=" is taken whole as the name, since find then gives npos.
  std::string name = Trim(line.substr(0, line.find('=')));
  // The prefix is cut in any letter case, so "ISC_DPB_password_enc=x" is compared as
  // "password_enc".
  if (strncasecmp(name.c_str(), "isc_dpb_", 8) == 0) {
    name.erase(0, 8);
  }
  return strcasecmp(name.c_str(), "password") == 0 || strcasecmp(name.c_str(), "password_enc") == 0;
}

// Replaces the file whole, so that a crash while writing leaves the previous state.
void ReplaceFile(const std::string& name, const std::string& text) {
  // The temporary file lies beside the target, so the rename stays within one directory.
  const std::string temporary = name + ".tmp";
  {
    // The inner block closes the stream before the rename.
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << text;
    // Flushing first brings a failed write of buffered text to light in the check below, while the
    // old state file is still untouched.
    file.flush();
    if (!file) {
      throw std::runtime_error("Cannot write state file: " + name);
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, name, error);
  if (error) {
    // Reusing error drops the outcome of the removal; the exception reports the failed rename
    // either way.
    std::filesystem::remove(temporary, error);
    throw std::runtime_error("Cannot write state file: " + name);
  }
}

}  // namespace

std::string FormatStateFile(const TScriptStateData& state) {
  std::string params;
  for (const auto& line : state.Params) {
    // Passwords never reach the file, so a state read back from it has none among its Params.
    if (!IsPasswordLine(line)) {
      params += line + "\r\n";
    }
  }
  // Trimming takes off the last line break; it is added back once below, and without parameters no
  // blank line is left in the section.
  params = Trim(params);
  std::string text =
      "[Connection]\r\nDatabaseName=" + state.DatabaseName + "\r\nClientLib=" + state.ClientLib + "\r\n";
  if (!params.empty()) {
    text += params + "\r\n";
  }
  text += "\r\n[ScriptState]\r\nFirstUncommitedPos=" + std::to_string(state.FirstUncommitedPos) + "\r\n";
  return text;
}

TScriptStateData ParseStateFile(const std::string& text) {
  const base::IniFile ini = base::IniFile::FromText(text);
  TScriptStateData state;
  for (const auto& key : ini.ReadSection("Connection")) {
    const std::string value = ini.ReadString("Connection", key, "");
    if (strcasecmp(key.c_str(), "DatabaseName") == 0) {
      state.DatabaseName = value;
    } else if (strcasecmp(key.c_str(), "ClientLib") == 0) {
      state.ClientLib = value;
    } else {
      // Every other key is a connection parameter, the counterpart of the lines FormatStateFile
      // writes after ClientLib.
      state.Params.push_back(key + "=" + value);
    }
  }
  const std::string position = Trim(ini.ReadString("ScriptState", "FirstUncommitedPos", ""));
  std::int64_t value = -1;
  const auto [end, error] = std::from_chars(position.data(), position.data() + position.size(), value);
  // The number must fill the whole trimmed value: "120" gives 120, while "120x", an empty value or
  // an overflow gives -1, meaning no position.
  state.FirstUncommitedPos = error == std::errc() && end == position.data() + position.size() ? value : -1;
  return state;
}

StateFileLoad TransactionKeeper::LoadStateFile() {
  // Cleared first, so that a failed load cannot leave an earlier one to be resumed.
  state_loaded_ = false;
  if (Trim(state_file_name_).empty()) {
    return StateFileLoad::kNoName;
  }
  std::error_code error;
  if (std::filesystem::exists(state_file_name_, error)) {
    std::ifstream file(state_file_name_, std::ios::binary);
    if (!file) {
      return StateFileLoad::kCannotRead;
    }
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) {
      return StateFileLoad::kCannotRead;
    }
    try {
      // Assigned only once parsing has succeeded; an exception keeps the previous state_data_.
      state_data_ = ParseStateFile(text);
    } catch (const std::exception&) {
      return StateFileLoad::kCannotRead;
    }
    state_loaded_ = true;
    return StateFileLoad::kLoaded;
  }
  // Creating the empty file shows before the run whether the name is writable; state_loaded_ stays
  // false, so there is nothing to resume.
  std::ofstream file(state_file_name_, std::ios::binary);
  return file ? StateFileLoad::kCreated : StateFileLoad::kCannotCreate;
}

std::int64_t TransactionKeeper::TakeResumePosition() {
  const std::int64_t position = state_loaded_ ? state_data_.FirstUncommitedPos : -1;
  // A loaded position is handed out once; the next call returns -1 until another load succeeds.
  state_loaded_ = false;
  return position;
}

void TransactionKeeper::WriteStateFile(const TScriptStatement* statement) {
  state_data_.DatabaseName = database_->DatabaseName();
  state_data_.ClientLib = database_->ClientLibrary().empty() ? client_library_ : database_->ClientLibrary();
  state_data_.Params = database_->Params();
  if (statement != nullptr) {
    // A statement ending at 119 stores 120, the first position after the committed work. With a
    // null statement the earlier position stays.
    state_data_.FirstUncommitedPos = statement->EndPos + 1;
  }
  // Without a file name the state is still kept up to date in memory.
  if (state_file_name_.empty()) {
    return;
  }
  ReplaceFile(state_file_name_, FormatStateFile(state_data_));
}

}  // namespace qvs
