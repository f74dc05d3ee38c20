#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace bar {

// Prints the text lines of a ticket (an order for the kitchen or the bar, a check) either into a
// virtual printer file or on a line-print server: an LPD queue (RFC 1179) on a host of the shop's
// network. One job at a time.
class TdtmPrintClient {
 public:
  static constexpr int kPrinted = 0;
  static constexpr int kBusy = 1;
  static constexpr int kNoConnection = 2;
  static constexpr int kDefaultPort = 515;

  explicit TdtmPrintClient(std::filesystem::path data_folder = {}) : data_folder_(std::move(data_folder)) {}

  void PrepareCheck();
  void AddCheckLine(std::string line);
  // "file:///name" prints into that file of the data folder (the setting comes from the database:
  // it reaches no other file, and no link is followed); anything else names the print server's
  // host, optionally followed by "/queue" (the queue "lp" without). A port of 0 or less is the
  // protocol's 515.
  void ReconfigurePrinter(const std::string& host, int port);
  // kPrinted, kBusy while a print is running, kNoConnection when the server cannot be reached or
  // refuses the job (the reason is in ErrorList). A virtual printer file that cannot be opened
  // raises the error.
  int PrintCheck();

  const std::vector<std::string>& PrintLines() const { return print_lines_; }
  const std::vector<std::string>& ErrorList() const { return error_list_; }
  const std::vector<std::string>& ResponceList() const { return responce_list_; }
  bool UsingVirtualPrinter() const { return using_virtual_printer_; }
  const std::string& VirtualPrinterFile() const { return virtual_printer_file_; }
  // How long one step of the conversation with the server may take.
  void SetTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

 private:
  void PrintToFile();
  // The printer file as a path inside the data folder.
  std::filesystem::path PrinterFileInDataFolder() const;
  int PrintToServer();
  // The ticket as the printer takes it: the lines in the 8-bit code page, each ended by CR LF.
  std::string Ticket() const;

  std::vector<std::string> print_lines_;
  std::vector<std::string> error_list_;
  std::vector<std::string> responce_list_;
  std::filesystem::path data_folder_;
  std::string virtual_printer_file_;
  bool using_virtual_printer_ = false;
  bool connected_to_printer_ = false;
  std::string host_;
  std::string queue_ = "lp";
  int port_ = kDefaultPort;
  int job_number_ = 0;
  std::chrono::milliseconds timeout_{3000};
};

}  // namespace bar
