#pragma once

#include <fstream>
#include <string>
#include <string_view>

namespace qvs {

// The output file of one export: created or emptied on construction, closed by Close (which
// reports a failed write) or by the destructor on an error path.
class ExportFile {
 public:
  explicit ExportFile(std::string path);

  void Write(std::string_view text) { out_.write(text.data(), static_cast<std::streamsize>(text.size())); }
  // The text and CR LF.
  void Line(std::string_view text) {
    Write(text);
    Write("\r\n");
  }
  // Appends the whole content of the file at `path`.
  void AppendFile(const std::string& path);
  void Close();

 private:
  std::string path_;
  std::ofstream out_;
};

}  // namespace qvs
