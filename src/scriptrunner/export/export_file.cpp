/*
 * Wraps the binary output stream of an export and turns failures to open, read or write into
 * exceptions that name the path.
 */
#include "scriptrunner/export/export_file.h"

#include <stdexcept>

namespace qvs {

// The stream opens path_, not the moved-from parameter, so path_ has to stay declared before out_.
ExportFile::ExportFile(std::string path)
    : path_(std::move(path)), out_(path_, std::ios::binary | std::ios::trunc) {
  if (!out_) {
    throw std::runtime_error("Cannot create file " + path_);
  }
}

void ExportFile::AppendFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("Cannot read file " + path);
  }
  // Inserting an empty buffer would set the failure state of out_, and Close would then report a
  // write error.
  if (in.peek() != std::ifstream::traits_type::eof()) {
    out_ << in.rdbuf();  // which fails on an empty file
  }
}

// Stream errors are sticky, so this one check after closing also catches a Write that failed
// earlier.
void ExportFile::Close() {
  out_.close();
  if (!out_) {
    throw std::runtime_error("Cannot write file " + path_);
  }
}

}  // namespace qvs
