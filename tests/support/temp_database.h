#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fb/attachment.h"
#include "fb/connection_params.h"
#include "fb/embedded_engine.h"

namespace testsupport {

// A new folder under the system temporary folder, removed with its content.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A fresh embedded database in its own temporary folder, dropped when it goes.
class TempDatabase {
 public:
  // charset: the connection character set of attachment() and the database default.
  explicit TempDatabase(std::string_view charset = "UTF8");
  ~TempDatabase();
  TempDatabase(const TempDatabase&) = delete;
  TempDatabase& operator=(const TempDatabase&) = delete;

  const std::string& path() const { return path_; }
  fb::Attachment& attachment() { return attachment_; }
  // Parameters for another attachment (embedded engine, SYSDBA) with the given charset.
  static fb::ConnectionParams Params(std::string_view charset);
  fb::Attachment Attach(std::string_view charset = "UTF8") const;
  // Runs statements, each in its own committed transaction.
  void Execute(std::initializer_list<std::string_view> statements);

 private:
  TempDir dir_;
  std::string path_;
  fb::Attachment attachment_;
};

// The loopback server that the fbserver CTest fixture starts; nullopt when it is not running.
struct ServerInfo {
  std::string host;
  int port = 0;
  std::string user;
  std::string password;
  std::string sysdba_password;
  std::string database;
  // "127.0.0.1/port:path" of `database`, or of another database of the server.
  std::string Address() const;
  std::string Address(const std::string& path) const;
};
std::optional<ServerInfo> LoopbackServer();
// The server whose scripts/fbserver folder that is; nullopt when it is not running.
std::optional<ServerInfo> ReadServerInfo(const std::filesystem::path& fbserver_dir);

// Rows of a query on the database at path, read through an attachment of its own (UTF8), columns
// joined by "|" and NULL shown as "<null>".
std::vector<std::string> QueryRows(const std::string& path, const std::string& sql);

}  // namespace testsupport
