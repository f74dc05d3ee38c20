#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/time/date_serial.h"
#include "net/curl_easy.h"

namespace net {

struct FtpSettings {
  std::string host;
  std::string port = "21";
  std::string user_name;
  std::string password;
  std::string start_dir;           // changed to after every successful login
  std::int64_t max_bandwidth = 0;  // bytes per second of the data connection; 0: no limit
  bool full_ssl = false;           // TLS from the first byte (FTPS)
  bool auto_tls = false;           // AUTH TLS when the server offers it
  bool binary = true;
  bool passive = true;
  bool verify_peer = true;
};

// An FTP conversation: log in, work in the server's current folder, move files between the server
// and a local file or memory, and keep a log of every line sent and received (passwords masked).
// The connection stays open between calls.
class FtpSession {
 public:
  explicit FtpSession(FtpSettings settings);
  ~FtpSession();
  FtpSession(const FtpSession&) = delete;
  FtpSession& operator=(const FtpSession&) = delete;

  FtpSettings& Settings() { return settings_; }
  const FtpSettings& Settings() const { return settings_; }

  // Connects anew and logs in; then changes to the start folder (its outcome does not count).
  bool Login();
  // QUIT and close; false when no connection was open.
  bool Logout();

  bool ChangeDir(std::string_view dir);
  bool MakeDir(std::string_view dir);
  bool RemoveDir(std::string_view dir);
  bool Rename(std::string_view old_name, std::string_view new_name);
  bool DeleteFile(std::string_view name);
  std::optional<std::int64_t> FileSize(std::string_view name);
  std::optional<base::TDateTime> FileTime(std::string_view name);

  // Downloads into `local_file`, or into Data() when it is empty. Raises when the local file
  // cannot be created.
  bool Retrieve(std::string_view name, const std::string& local_file);
  // Uploads `local_file`, or `buffer` when the file name is empty; Data() is empty afterwards.
  // Raises when the local file cannot be read.
  bool Store(const std::string& local_file, std::string_view buffer, std::string_view name);
  // LIST (or NLST for names only) of `name`, or of the current folder, into Data().
  bool List(std::string_view name, bool names_only);
  // A command as it stands; the reply code (0 when none came).
  std::int32_t Command(std::string_view command);
  // A command whose answer comes over a data connection, into Data(); true when it arrived.
  bool DataCommand(std::string_view command);

  const std::string& Data() const { return data_; }
  const std::string& LastResponse() const { return last_response_; }
  std::int32_t LastResponseCode() const { return last_response_code_; }
  const std::vector<std::string>& SessionLog() const { return log_; }

 private:
  struct Transfer;
  // One exchange on the session's connection: the commands of `quote`, then the transfer.
  CURLcode Perform(const Transfer& transfer);
  std::string Url(std::string_view path) const;
  bool Quote(std::vector<std::string> commands);
  void Received(std::string_view line);
  void Sent(std::string_view line);

  static int OnDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* self);

  FtpSettings settings_;
  CurlEasy curl_;
  bool connected_ = false;
  std::string data_;
  std::string last_response_;
  std::int32_t last_response_code_ = 0;
  std::vector<std::string> log_;
};

// The three-digit code that begins a reply line (followed by a blank or "-"); 0 when it has none.
std::int32_t FtpReplyCode(std::string_view line);

}  // namespace net
