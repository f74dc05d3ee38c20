/*
 * Collects a ticket's lines and delivers them as CP1251 text, either appended to a file in the
 * data folder or sent as an LPD job. Callers set the target with ReconfigurePrinter, start afresh
 * with PrepareCheck, add lines and then call PrintCheck, which picks the route. The two routes
 * fail differently: the file route throws, while a failed exchange with the server is put in the
 * error list and returned as kNoConnection.
 */
#include "bar/print_client.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "base/files/file_beneath.h"
#include "base/text/codepage.h"
#include "net/line_socket.h"

namespace bar {
namespace {

constexpr std::string_view kFilePrefix = "file:///";
// What a ticket's printer takes: the system's 8-bit code page.
constexpr const char* kPrinterCodePage = "CP1251";
constexpr const char* kJobUser = "dravik";
constexpr const char* kJobHost = "dravik";

// Opened for appending with writes by others shut out while it is open.
class TLockedFile {
 public:
  // LOCK_EX waits until the present holder lets go. The lock is advisory: it holds back only those
  // who also take it with flock.
  TLockedFile(const std::filesystem::path& folder, const std::filesystem::path& name)
      : fd_(base::OpenForAppendBeneath(folder, name, 0644)) {
    if (::flock(fd_, LOCK_EX) != 0) {
      // Saved first because close may overwrite errno. The descriptor is closed by hand, as the
      // destructor does not run when a constructor throws.
      const int error = errno;
      ::close(fd_);
      throw std::runtime_error("Cannot lock the virtual printer file " + (folder / name).string() + ": " +
                               std::strerror(error));
    }
  }
  ~TLockedFile() { ::close(fd_); }
  // A copy would close the same descriptor a second time.
  TLockedFile(const TLockedFile&) = delete;
  TLockedFile& operator=(const TLockedFile&) = delete;

  void Write(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      // One write may take only part of the bytes, so the loop continues from done. An interrupted
      // call is repeated; a result of 0 counts as failure, which keeps the loop from spinning.
      const ssize_t written = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (written < 0 && errno == EINTR) {
        continue;
      }
      if (written <= 0) {
        throw std::runtime_error(std::string("Cannot write the virtual printer file: ") +
                                 std::strerror(errno));
      }
      done += static_cast<std::size_t>(written);
    }
  }

 private:
  int fd_;
};

// One LPD reply: a single zero byte accepts, anything else refuses.
void ExpectAck(net::LineSocket& socket, const std::string& step) {
  const std::string reply = socket.ReadBytes(1);
  if (reply.size() != 1 || reply[0] != '\0') {
    throw std::runtime_error("The print server refused " + step);
  }
}

}  // namespace

void TdtmPrintClient::PrepareCheck() {
  print_lines_.clear();
}

void TdtmPrintClient::AddCheckLine(std::string line) {
  print_lines_.push_back(std::move(line));
}

void TdtmPrintClient::ReconfigurePrinter(const std::string& host, int port) {
  if (host.compare(0, kFilePrefix.size(), kFilePrefix) == 0) {
    using_virtual_printer_ = true;
    virtual_printer_file_ = host.substr(kFilePrefix.size());
    return;
  }
  using_virtual_printer_ = false;
  const auto slash = host.find('/');
  host_ = host.substr(0, slash);
  // "kitchen/hot" names the queue "hot"; "kitchen" and "kitchen/" both get "lp".
  queue_ = slash == std::string::npos || slash + 1 == host.size() ? "lp" : host.substr(slash + 1);
  port_ = port > 0 ? port : kDefaultPort;
}

std::string TdtmPrintClient::Ticket() const {
  std::string text;
  for (const std::string& line : print_lines_) {
    text += line + "\r\n";
  }
  return base::FromUtf8(text, kPrinterCodePage);
}

int TdtmPrintClient::PrintCheck() {
  if (using_virtual_printer_) {
    PrintToFile();
    return kPrinted;
  }
  // A call made while a job is running stops here, before PrintToServer would clear that job's
  // lists.
  if (connected_to_printer_) {
    return kBusy;
  }
  connected_to_printer_ = true;
  const int result = PrintToServer();
  connected_to_printer_ = false;
  return result;
}

std::filesystem::path TdtmPrintClient::PrinterFileInDataFolder() const {
  if (virtual_printer_file_.empty()) {
    throw std::runtime_error("No virtual printer file is named");
  }
  if (data_folder_.empty()) {
    throw std::runtime_error("No data folder for the virtual printer file " + virtual_printer_file_);
  }
  // A whole path that lies in the data folder is taken as it is; any other name is one inside it.
  const std::filesystem::path whole = ("/" + virtual_printer_file_);
  // With the data folder /srv/bar, "srv/bar/out/a.txt" becomes "out/a.txt". Plain "out/a.txt"
  // gives "../../out/a.txt", which starts with "..", so the name is used as written.
  const std::filesystem::path inside =
      whole.lexically_normal().lexically_relative(data_folder_.lexically_normal());
  if (!inside.empty() && *inside.begin() != "..") {
    return inside;
  }
  return virtual_printer_file_;
}

void TdtmPrintClient::PrintToFile() {
  // The lock lasts until the function returns, so the whole ticket is written under it.
  TLockedFile file(data_folder_, PrinterFileInDataFolder());
  file.Write(Ticket());
}

int TdtmPrintClient::PrintToServer() {
  // Cleared so that both lists speak of this job only.
  error_list_.clear();
  responce_list_.clear();
  if (host_.empty()) {
    error_list_.push_back("No print server is named");
    return kNoConnection;
  }
  // Job numbers have three digits.
  job_number_ = (job_number_ + 1) % 1000;
  // Large enough for any 32-bit int, though the value stays within 0 to 999. A new client's first
  // job is "001", and "000" follows "999".
  char number[12];
  std::snprintf(number, sizeof number, "%03d", job_number_);
  const std::string file_name = std::string("fA") + number + kJobHost;
  const std::string data = Ticket();
  // The "d" in "ld" and "Ud" is the start of the data file's name, which has to match the name
  // announced with the ticket below.
  const std::string control = std::string("H") + kJobHost + "\nP" + kJobUser + "\nJ" + file_name + "\nld" +
                              file_name + "\nUd" + file_name + "\nN" + file_name + "\n";
  try {
    net::LineSocket socket;
    // Connect takes whole seconds: 1500 ms is rounded up to 2, and anything below a second becomes
    // 1.
    socket.Connect(
        host_, std::to_string(port_),
        static_cast<int>(std::max<long long>(1, std::chrono::ceil<std::chrono::seconds>(timeout_).count())));
    socket.Write("\x02" + queue_ + "\n");
    ExpectAck(socket, "the queue " + queue_);
    // The same byte 2 that opened the job now announces the control file. Each step waits for its
    // reply before the next is sent.
    socket.Write("\x02" + std::to_string(control.size()) + " c" + file_name + "\n");
    ExpectAck(socket, "the control file");
    // The closing zero byte is not part of the size announced before it.
    socket.Write(control + std::string(1, '\0'));
    ExpectAck(socket, "the control file's contents");
    socket.Write("\x03" + std::to_string(data.size()) + " d" + file_name + "\n");
    ExpectAck(socket, "the ticket");
    socket.Write(data + std::string(1, '\0'));
    ExpectAck(socket, "the ticket's contents");
    responce_list_.push_back("Job " + std::string(number) + " printed on " + queue_ + "@" + host_);
  } catch (const std::exception& error) {
    error_list_.push_back(error.what());
    return kNoConnection;
  }
  return kPrinted;
}

}  // namespace bar
