#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "scriptrunner/toolbox/server_code.h"

namespace qvs {

// What goes with the shared connection and files: a nested INPUT script hands it back to its
// parent when it ends.
struct SharedSessionSettings {
  std::string names_charset;        // SET NAMES: lc_ctype of the next connection
  bool no_garbage_collect = false;  // SET GARBAGE_COLLECT OFF, for the next connection
  bool no_db_triggers = false;      // SET DBTRIGGERS OFF, for the next connection
  std::string blob_file_name;       // SET BLOBFILE: where :h<offset>_<length> parameters read
  // The connection's server, detected once per connection (generation) unless fixed from outside.
  ServerCode server_code = ServerCode::kNone;
  std::uint32_t server_features = 0;
  std::uint64_t detected_generation = 0;
  std::vector<std::string> keywords;  // reserved words of the server version and dialect, sorted
};

// The settings of a script session: what the host and the SET directives set. A nested INPUT
// script starts from a copy of its parent's and hands back the shared part.
struct SessionSettings : SharedSessionSettings {
  SharedSessionSettings& Shared() { return *this; }
  const SharedSessionSettings& Shared() const { return *this; }

  // An error stops the run (SET STOPONERROR); the stop rolls back; the connection stays open at the
  // end of the run.
  bool abort_on_error = false;
  bool rollback_on_abort = false;
  bool use_current_connect = false;
  bool auto_ddl = true;    // SET AUTODDL: commit after every DDL statement
  int create_dialect = 1;  // SET SQL DIALECT: the dialect CREATE DATABASE creates in
  bool login_prompt = true;
  std::string client_library = "libfbclient.so.2";  // SET CLIENTLIB
  std::string param_file_name;                      // SET PARAMFILE
  // Values of named statement parameters: upper-case name and value; the first of a name counts.
  std::vector<std::pair<std::string, std::string>> param_file_values;
  bool server_version_fixed = false;
  bool console_mode = false;
  bool parse_only = false;
  std::size_t chunk_size = 256000;  // characters read at a time
  std::string password;             // of protected scripts
  std::string host_charset;         // the host's character set (-C): read scripts in it before SET NAMES
  std::string program_version;      // what {$IFQVSVER} compares with
  int connect_timeout_seconds = 0;  // how long CONNECT waits for a server's answer; 0: the library's own
};

}  // namespace qvs
