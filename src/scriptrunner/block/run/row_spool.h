#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fb/value.h"

namespace qvs {

// Rows written once and read back once in order, in memory and past a megabyte in a temporary
// file: a loop can hold the rows its query had when it opened, however many, in bounded memory.
class RowSpool {
 public:
  void Add(const std::vector<fb::Value>& row);
  // Starts reading from the first row.
  void Rewind();
  // The next row into `row`; false past the last.
  bool Next(std::vector<fb::Value>& row);
  std::size_t Count() const { return count_; }

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  void Write(const void* data, std::size_t size);
  // Moves the buffered rows to the file, made at the first spill.
  void Spill();
  void Read(void* data, std::size_t size);

  std::unique_ptr<std::FILE, FileCloser> file_;
  std::string buffer_;  // rows not written out yet; once reading, the part of the file read last
  std::size_t at_ = 0;  // where reading is in buffer_
  std::size_t count_ = 0;
  std::size_t read_ = 0;
};

}  // namespace qvs
