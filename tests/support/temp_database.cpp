/*
 * Makes throwaway embedded databases for tests, runs setup SQL in them, reads query results back
 * as text and finds the loopback server through a server.env file. A TempDatabase first gets its
 * folder, then a path in it, then the attachment that creates the database there; its destructor
 * drops the database before the folder is removed. QueryRows connects separately, so it sees what
 * others have committed, not their open work.
 */
#include "temp_database.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>

#include "fb/embedded_engine.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "test_run.h"

namespace testsupport {
namespace fs = std::filesystem;

TempDir::TempDir() {
  std::random_device random;
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        base / ("tornel-test-" + std::to_string(getpid()) + "-" + std::to_string(random()));
    // False means that the name is already taken, so another random number is tried. Other
    // failures, such as a missing base folder, throw here at once.
    if (fs::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing; a folder that cannot be removed is
  // left behind.
  fs::remove_all(path_, ignored);
}

fb::ConnectionParams TempDatabase::Params(std::string_view charset) {
  fb::ConnectionParams params;
  params.SetUserName("SYSDBA").SetCharset(std::string(charset));
  return params;
}

namespace {

fb::Attachment CreateDatabase(const std::string& path, std::string_view charset) {
  fb::PrepareEmbeddedEngine();
  fb::ConnectionParams params = TempDatabase::Params(charset);
  params.Set("set_db_charset", std::string(charset));
  params.SetPageSize(8192);
  return fb::Attachment::Create(path, params);
}

}  // namespace

// The members are initialized in the order of their declaration, and this list depends on it: dir_
// before path_, path_ before attachment_.
TempDatabase::TempDatabase(std::string_view charset)
    : path_((dir_.path() / "test.fdb").string()), attachment_(CreateDatabase(path_, charset)) {}

TempDatabase::~TempDatabase() {
  try {
    if (attachment_.IsConnected()) {
      attachment_.Drop();
    }
  } catch (const std::exception&) {
    // Another attachment may still be open; the folder goes anyway.
    attachment_.Close();
  }
}

fb::Attachment TempDatabase::Attach(std::string_view charset) const {
  return fb::Attachment::Attach(path_, Params(charset));
}

void TempDatabase::Execute(std::initializer_list<std::string_view> statements) {
  for (const std::string_view sql : statements) {
    // Committing after each statement lets the next one use a table that this one created. If a
    // statement throws, the ones before it stay committed.
    fb::Transaction transaction(attachment_);
    transaction.ExecuteImmediate(sql);
    transaction.Commit();
  }
}

std::string ServerInfo::Address() const {
  return Address(database);
}

std::string ServerInfo::Address(const std::string& path) const {
  return host + "/" + std::to_string(port) + ":" + path;
}

std::optional<ServerInfo> ReadServerInfo(const fs::path& dir) {
  std::ifstream in(dir / "server.env");
  if (!in) {
    return std::nullopt;
  }
  std::map<std::string, std::string> values;
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) {
      // Splits at the first '=', so a value may hold more of them: A=b=c gives b=c for A. A
      // repeated key keeps its last value.
      values[line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  ServerInfo info;
  info.host = values["FBSERVER_HOST"];
  // A missing or non-numeric port becomes 0, which the check below turns into nullopt.
  info.port = std::atoi(values["FBSERVER_PORT"].c_str());
  info.user = values["FBSERVER_USER"];
  info.password = values["FBSERVER_PASSWORD"];
  info.sysdba_password = values["FBSERVER_SYSDBA_PASSWORD"];
  info.database = values["FBSERVER_DATABASE"];
  if (info.host.empty() || info.port == 0) {
    return std::nullopt;
  }
  return info;
}

std::optional<ServerInfo> LoopbackServer() {
  const char* own = std::getenv("TORNEL_FBSERVER_DIR");
  return ReadServerInfo(own != nullptr ? fs::path(own) : FixtureFolder("fbserver"));
}

std::vector<std::string> QueryRows(const std::string& path, const std::string& sql) {
  fb::Attachment attachment = fb::Attachment::Attach(path, TempDatabase::Params("UTF8"));
  fb::Transaction transaction(attachment);
  fb::Statement statement(transaction, sql);
  statement.Execute();
  std::vector<std::string> rows;
  while (statement.Fetch()) {
    std::string row;
    for (std::size_t i = 0; i < statement.ColumnCount(); ++i) {
      row += (i ? "|" : "") + (statement.IsNull(i) ? std::string("<null>") : statement.Get(i).AsString());
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace testsupport
