#pragma once

#include <string>

namespace qvs {

// What the ini files and the command line set for one run.
struct RunSettings {
  std::string script_file;
  bool silent = false;
  bool verbose = false;
  std::string log_file;
  std::string log_option;  // "-V", "/V", "-v" or "/v": the option that named the log
  bool only_errors = false;
  bool show_user_progress = false;
  bool write_timestamp = false;
  std::string connect_string;
  std::string user_name = "SYSDBA";
  std::string password;  // the default comes from the shipped ini file, never from the program
  std::string role;
  std::string charset;
  std::string client_library;
  int sql_dialect = 1;
  std::string extra_params;
  bool encrypt_only = false;
  bool decrypt_only = false;
  std::string protection_password;
  std::string output_file;
  std::string state_file;
  std::string pending_commit;  // "before" or "after": how to resume from a commit left uncertain
  int progress_interval_seconds = 0;
  bool continue_after_error = false;
  bool append_to_existing_log = false;  // read from the ini file; nothing depends on it
  // How long a CONNECT waits for the server to answer, and a stopped run for the server to let it
  // go (seconds): a server that hangs or is cut off answers nothing.
  int connect_timeout_seconds = 180;
  int stop_timeout_seconds = 5;
};

}  // namespace qvs
