/*
 * Runs an FTP conversation over one libcurl handle. Each operation fills a Transfer and hands it
 * to Perform, which sets the options anew, so little more than the connection carries over between
 * calls. Plain commands go out as libcurl quote commands without a body; files and listings use a
 * data connection. Meanwhile libcurl reports the control lines to OnDebug, which keeps the log and
 * the last reply. FileSize, FileTime and Command read their answer from there once Perform has
 * returned.
 */
#include "net/ftp_session.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "base/text/ascii_case.h"

namespace net {
namespace {

// In seconds, for three separate limits in Perform: connecting, waiting for a server reply, and a
// transfer slower than one byte per second.
constexpr long kTimeoutSeconds = 300;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::size_t AppendTo(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// fwrite counts items, so the product turns its result into bytes. A short write, as on a full
// disk, returns less than libcurl offered and so fails the transfer.
std::size_t WriteToFile(char* data, std::size_t size, std::size_t count, void* file) {
  return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

std::size_t ReadFromFile(char* buffer, std::size_t size, std::size_t count, void* file) {
  return std::fread(buffer, size, count, static_cast<std::FILE*>(file)) * size;
}

struct BufferReader {
  std::string_view bytes;
};

// Hands out the next piece and moves the view past it. With 5 bytes left and room for 3, the calls
// return 3, 2 and then 0, which ends the upload.
std::size_t ReadFromBuffer(char* buffer, std::size_t size, std::size_t count, void* source) {
  auto* reader = static_cast<BufferReader*>(source);
  const std::size_t n = std::min(size * count, reader->bytes.size());
  std::memcpy(buffer, reader->bytes.data(), n);
  reader->bytes.remove_prefix(n);
  return n;
}

// A file name as a URL path: every byte but letters, digits and "-._~/" escaped, and a leading
// "/" kept as an absolute path.
std::string PathOfName(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string path;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // A "/" at index 0 is escaped because the slash that Url writes after the port is only a
    // separator: "/pub/a b" gives "%2Fpub/a%20b", while "pub/a b" gives "pub/a%20b".
    if (std::isalnum(c) || std::strchr("-._~", c) != nullptr || (c == '/' && i > 0)) {
      path += static_cast<char>(c);
    } else {
      path += '%';
      path += kHex[c >> 4];
      path += kHex[c & 15];
    }
  }
  return path;
}

// "YYYYMMDDHHMMSS[.sss]" of an MDTM reply.
std::optional<base::TDateTime> ParseMdtm(std::string_view text) {
  text = base::TrimView(text);
  // The six widths below add up to 14, so this check keeps text[at] in range. Whatever follows the
  // 14 digits is ignored.
  if (text.size() < 14) {
    return std::nullopt;
  }
  int fields[6] = {};
  const int widths[6] = {4, 2, 2, 2, 2, 2};
  std::size_t at = 0;
  for (int f = 0; f < 6; ++f) {
    for (int k = 0; k < widths[f]; ++k, ++at) {
      if (text[at] < '0' || text[at] > '9') {
        return std::nullopt;
      }
      fields[f] = fields[f] * 10 + (text[at] - '0');
    }
  }
  // "20240131120500" arrives here as 2024, 1, 31, 12, 5, 0. The time is taken as it stands, with
  // no shift between time zones.
  const auto date = base::TryEncodeDate(fields[0], fields[1], fields[2]);
  const auto time = base::TryEncodeTime(fields[3], fields[4], fields[5], 0);
  if (!date || !time) {
    return std::nullopt;
  }
  return base::ComposeDateTime(*date, *time);
}

}  // namespace

// What one Perform call is to do. The pointers are borrowed and must stay valid until it returns.
// Where both a file and a buffer are set, the file is used; with no download target the received
// bytes are dropped.
struct FtpSession::Transfer {
  std::string path;  // URL path below the login folder; empty for the folder itself
  std::vector<std::string> quote;
  bool no_body = false;
  std::string custom_request;
  std::FILE* download_file = nullptr;
  std::string* download_buffer = nullptr;
  std::FILE* upload_file = nullptr;
  BufferReader* upload_buffer = nullptr;
  // -1 tells libcurl that the size is unknown, which is how Store sends a local file.
  curl_off_t upload_size = -1;
};

FtpSession::FtpSession(FtpSettings settings) : settings_(std::move(settings)) {}

// Members are destroyed in reverse order of declaration, so log_ and last_response_ are gone
// before curl_ closes the connection. OnDebug must be detached by then, as it writes to both.
FtpSession::~FtpSession() {
  // Closing says QUIT; the log it would write to is going too.
  curl_easy_setopt(curl_.get(), CURLOPT_VERBOSE, 0L);
  curl_easy_setopt(curl_.get(), CURLOPT_DEBUGFUNCTION, nullptr);
}

std::string FtpSession::Url(std::string_view path) const {
  return std::string(settings_.full_ssl ? "ftps://" : "ftp://") + settings_.host + ":" + settings_.port +
         "/" + std::string(path);
}

CURLcode FtpSession::Perform(const Transfer& transfer) {
  CURL* c = curl_.get();
  // Drops the options but keeps the live connection. It also clears pointers left by the previous
  // call, such as its quote list, whose objects no longer exist.
  curl_easy_reset(c);
  const std::string url = Url(transfer.path);
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
  curl_easy_setopt(c, CURLOPT_USERNAME,
                   settings_.user_name.empty() ? "anonymous" : settings_.user_name.c_str());
  curl_easy_setopt(c, CURLOPT_PASSWORD, settings_.password.c_str());
  // The server's current folder is the session's: names go as they are, never through CWD.
  curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
  curl_easy_setopt(c, CURLOPT_USE_SSL,
                   static_cast<long>(settings_.auto_tls ? CURLUSESSL_TRY : CURLUSESSL_NONE));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, settings_.verify_peer ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, settings_.verify_peer ? 2L : 0L);
  if (!settings_.passive) {
    curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
  }
  curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, settings_.binary ? 0L : 1L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kTimeoutSeconds);
  curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, kTimeoutSeconds);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kTimeoutSeconds);
  if (settings_.max_bandwidth > 0) {
    curl_easy_setopt(c, CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(settings_.max_bandwidth));
    curl_easy_setopt(c, CURLOPT_MAX_SEND_SPEED_LARGE, static_cast<curl_off_t>(settings_.max_bandwidth));
  }
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, OnDebug);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, this);
  // libcurl does not copy this list, so it has to live until curl_easy_perform returns.
  CurlList quote(transfer.quote);
  if (!transfer.quote.empty()) {
    curl_easy_setopt(c, CURLOPT_QUOTE, quote.get());
  }
  if (transfer.no_body) {
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  }
  if (!transfer.custom_request.empty()) {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, transfer.custom_request.c_str());
  }
  // Takes bytes that no caller asked for; by default libcurl would write them to standard output.
  std::string ignored;
  if (transfer.download_file != nullptr) {
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteToFile);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, transfer.download_file);
  } else {
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, AppendTo);
    curl_easy_setopt(c, CURLOPT_WRITEDATA,
                     transfer.download_buffer != nullptr ? transfer.download_buffer : &ignored);
  }
  if (transfer.upload_file != nullptr || transfer.upload_buffer != nullptr) {
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    if (transfer.upload_file != nullptr) {
      curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadFromFile);
      curl_easy_setopt(c, CURLOPT_READDATA, transfer.upload_file);
    } else {
      curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadFromBuffer);
      curl_easy_setopt(c, CURLOPT_READDATA, transfer.upload_buffer);
    }
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, transfer.upload_size);
  }
  const CURLcode code = curl_easy_perform(c);
  // Other failures leave the flag as it was: a refused command, for example, fails the exchange
  // while the connection stays open.
  if (code == CURLE_OK) {
    connected_ = true;
  } else if (code == CURLE_COULDNT_CONNECT || code == CURLE_LOGIN_DENIED ||
             code == CURLE_COULDNT_RESOLVE_HOST) {
    connected_ = false;
  }
  return code;
}

// A transfer of the login folder without a body is enough to make libcurl connect and log in.
// Renew comes first, or an open connection would be reused and no login would take place.
bool FtpSession::Login() {
  curl_.Renew();
  connected_ = false;
  Transfer transfer;
  transfer.no_body = true;
  const bool logged_in = Perform(transfer) == CURLE_OK;
  if (logged_in && !settings_.start_dir.empty()) {
    ChangeDir(settings_.start_dir);
  }
  return logged_in;
}

bool FtpSession::Logout() {
  const bool was_connected = connected_;
  curl_.Renew();  // says QUIT on the way out
  connected_ = false;
  return was_connected;
}

// Checks every command before the first is sent, so a bad one throws with nothing done on the
// server.
bool FtpSession::Quote(std::vector<std::string> commands) {
  for (const std::string& command : commands) {
    // A line break would smuggle a second command in.
    if (command.find_first_of("\r\n") != std::string::npos) {
      throw std::runtime_error("An FTP command or name cannot hold a line break");
    }
  }
  Transfer transfer;
  transfer.no_body = true;
  transfer.quote = std::move(commands);
  return Perform(transfer) == CURLE_OK;
}

bool FtpSession::ChangeDir(std::string_view dir) {
  return Quote({"CWD " + std::string(dir)});
}

bool FtpSession::MakeDir(std::string_view dir) {
  return Quote({"MKD " + std::string(dir)});
}

bool FtpSession::RemoveDir(std::string_view dir) {
  return Quote({"RMD " + std::string(dir)});
}

bool FtpSession::Rename(std::string_view old_name, std::string_view new_name) {
  // When RNFR is refused, libcurl stops there and RNTO is not sent.
  return Quote({"RNFR " + std::string(old_name), "RNTO " + std::string(new_name)});
}

bool FtpSession::DeleteFile(std::string_view name) {
  return Quote({"DELE " + std::string(name)});
}

std::optional<std::int64_t> FtpSession::FileSize(std::string_view name) {
  // Servers give sizes in binary mode only.
  if (!Quote({"TYPE I", "*SIZE " + std::string(name)}) || last_response_code_ != 213) {
    return std::nullopt;
  }
  std::int64_t size = 0;
  // Code 213 implies a line of at least four characters, so substr(4) cannot throw: "213 1024"
  // leaves "1024". SIZE was the last command given, so its reply is the one kept.
  const std::string_view digits = base::TrimView(std::string_view(last_response_).substr(4));
  if (digits.empty()) {
    return std::nullopt;
  }
  for (const char c : digits) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    size = size * 10 + (c - '0');
  }
  return size;
}

std::optional<base::TDateTime> FtpSession::FileTime(std::string_view name) {
  // The "*" is an instruction to libcurl, not sent to the server: carry on after a refusal. A
  // missing file then shows as a code other than 213.
  if (!Quote({"*MDTM " + std::string(name)}) || last_response_code_ != 213) {
    return std::nullopt;
  }
  return ParseMdtm(std::string_view(last_response_).substr(4));
}

bool FtpSession::Retrieve(std::string_view name, const std::string& local_file) {
  Transfer transfer;
  transfer.path = PathOfName(name);
  FilePtr file;
  if (!local_file.empty()) {
    // Opening empties an existing file before the transfer begins, so a failed download leaves an
    // empty or partial file behind.
    file.reset(std::fopen(local_file.c_str(), "wb"));
    if (!file) {
      throw std::runtime_error("Cannot create file \"" + local_file + "\". " + std::strerror(errno));
    }
    transfer.download_file = file.get();
  } else {
    data_.clear();
    transfer.download_buffer = &data_;
  }
  const bool ok = Perform(transfer) == CURLE_OK;
  // Buffered bytes may reach the disk only at the close, so a write error can first show here.
  // release() gives up ownership beforehand, or the file would be closed twice.
  if (file && std::fclose(file.release()) != 0) {
    throw std::runtime_error("Cannot write file \"" + local_file + "\"");
  }
  return ok;
}

bool FtpSession::Store(const std::string& local_file, std::string_view buffer, std::string_view name) {
  Transfer transfer;
  transfer.path = PathOfName(name);
  FilePtr file;
  BufferReader reader{buffer};
  if (!local_file.empty()) {
    file.reset(std::fopen(local_file.c_str(), "rb"));
    if (!file) {
      throw std::runtime_error("Cannot open file \"" + local_file + "\". " + std::strerror(errno));
    }
    transfer.upload_file = file.get();
  } else {
    transfer.upload_buffer = &reader;
    transfer.upload_size = static_cast<curl_off_t>(buffer.size());
  }
  const bool ok = Perform(transfer) == CURLE_OK;
  // Cleared only now, because `buffer` may be a view of Data() itself and its bytes are read
  // during the transfer.
  data_.clear();
  return ok;
}

bool FtpSession::List(std::string_view name, bool names_only) {
  std::string command = names_only ? "NLST" : "LIST";
  if (!name.empty()) {
    command += " " + std::string(name);
  }
  return DataCommand(command);
}

// With an empty URL path libcurl treats this as a folder listing: it opens a data connection and
// sends the custom command in place of LIST.
bool FtpSession::DataCommand(std::string_view command) {
  if (command.find_first_of("\r\n") != std::string_view::npos) {
    throw std::runtime_error("An FTP command or name cannot hold a line break");
  }
  Transfer transfer;
  transfer.custom_request = std::string(command);
  data_.clear();
  transfer.download_buffer = &data_;
  return Perform(transfer) == CURLE_OK;
}

std::int32_t FtpSession::Command(std::string_view command) {
  // Cleared first, so that an exchange without any reply does not return the code of an earlier
  // command.
  last_response_code_ = 0;
  // "*": a refusal is an answer to hand back, not a failed exchange.
  Quote({"*" + std::string(command)});
  return last_response_code_;
}

// Called for each line, so the last line of a longer reply wins: "211-Features", " MDTM" and "211
// End" set the code to 211, 0 and 211.
void FtpSession::Received(std::string_view line) {
  last_response_ = std::string(line);
  last_response_code_ = FtpReplyCode(line);
  log_.push_back("< " + last_response_);
}

void FtpSession::Sent(std::string_view line) {
  std::string shown(line);
  // The mask keeps the length and ignores the case of the command: "PASS abc" is logged as "PASS
  // ***".
  if (base::AsciiUpper(line.substr(0, 5)) == "PASS ") {
    shown = shown.substr(0, 5) + std::string(line.size() - 5, '*');
  }
  log_.push_back("> " + shown);
}

// For FTP, header-in text is the server's replies and header-out text the commands sent; other
// types, such as file data, are passed over. The text is not NUL-terminated, so its size bounds
// it.
int FtpSession::OnDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* self) {
  auto* session = static_cast<FtpSession*>(self);
  if (type == CURLINFO_HEADER_IN || type == CURLINFO_HEADER_OUT) {
    for (const std::string& line : SplitLines(std::string_view(data, size))) {
      if (type == CURLINFO_HEADER_IN) {
        session->Received(line);
      } else {
        session->Sent(line);
      }
    }
  }
  return 0;
}

// "220 Ready" and "220-Ready" give 220; "2200 x" fails on its fourth character, and "213" alone is
// too short. A non-zero result therefore means at least four characters, on which FileSize and
// FileTime rely.
std::int32_t FtpReplyCode(std::string_view line) {
  const std::string_view trimmed = base::TrimView(line);
  if (trimmed.size() <= 3 || (line.size() > 3 && line[3] != ' ' && line[3] != '-')) {
    return 0;
  }
  std::int32_t code = 0;
  for (const char c : line.substr(0, 3)) {
    if (c < '0' || c > '9') {
      return 0;
    }
    code = code * 10 + (c - '0');
  }
  return code;
}

}  // namespace net
