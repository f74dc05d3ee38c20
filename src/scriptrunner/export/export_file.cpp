#include "scriptrunner/export/export_file.h"

#include <stdexcept>

namespace qvs {

ExportFile::ExportFile(std::string path)
    : path_(std::move(path)), out_(path_, std::ios::binary | std::ios::trunc) {
  if (!out_) {
    throw std::runtime_error("Cannot create file " + path_);
  }
}

void ExportFile::Close() {
  out_.close();
  if (!out_) {
    throw std::runtime_error("Cannot write file " + path_);
  }
}

}  // namespace qvs
