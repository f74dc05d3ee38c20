#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace qvs {

// One planned column of a table.
struct TBaseElem {
  std::string name;  // in the table's code page, at most 10 bytes
  char type = 'C';   // C, N, D, L or M
  int length = 0;
  int decimals = 0;
};

// The field descriptor as stored: type letter, offset in the record, length and decimals.
struct TDescriptor {
  std::string name;
  char type = 'C';
  int offset = 0;
  int length = 0;
  int decimals = 0;
};

// Writer of a dBASE III table: a .DBF file of fixed-width records and, when the table has memo
// columns, a .dbt file of 512-byte blocks. The file is created (replacing any old one) with its
// header and descriptors; records are appended; Close writes the record count and the memo
// file's next free block back.
class TDBF {
 public:
  static constexpr int kMemoBlock = 512;

  // language_driver: the code page byte of the header (0 for none).
  TDBF(const std::string& file_name, const std::vector<TBaseElem>& structure, std::uint8_t language_driver);
  ~TDBF();
  TDBF(const TDBF&) = delete;
  TDBF& operator=(const TDBF&) = delete;

  const std::vector<TDescriptor>& Descriptors() const { return descriptors_; }
  int RecordLength() const { return record_length_; }
  int HeaderLength() const { return 33 + 32 * static_cast<int>(descriptors_.size()); }

  // Appends one record; `values` holds one text per column in the table's code page. Texts are
  // cut or blank-padded to the column length (the export prepares them); memo texts go to the
  // memo file.
  void AppendRecord(const std::vector<std::string>& values);
  void Close();

  // The plain error of a status code, with the texts users of the format know.
  [[noreturn]] static void RaiseError(int code);

 private:
  void WriteHeader(std::uint8_t language_driver);
  std::string WriteMemo(const std::string& text);
  void Check(std::ios& stream, int code) const;

  std::string file_name_;
  std::vector<TDescriptor> descriptors_;
  int record_length_ = 1;
  std::uint32_t record_count_ = 0;
  bool has_memo_ = false;
  std::uint32_t next_memo_block_ = 1;
  std::fstream table_;
  std::fstream memo_;
};

}  // namespace qvs
