/*
 * Builds the table file and its memo file byte by byte. The constructor turns the planned columns
 * into descriptors, which fix the offsets, the record length and the memo flag, and then writes
 * the header from them. AppendRecord adds records at the end and sends memo texts through
 * WriteMemo, which hands back the block number to store. Two counters, for records and for memo
 * blocks, grow in memory and reach the files in Close, so a table is complete only after that
 * call.
 */
#include "scriptrunner/export/dbf_file.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "base/text/ascii_case.h"

namespace qvs {
namespace {

constexpr std::uint8_t kVersionPlain = 0x03;
constexpr std::uint8_t kVersionWithMemo = 0x83;

// Overwrites bytes that already exist, lowest first, so the buffer must reach at least to at +
// bytes. The value 300 in two bytes becomes 0x2C, 0x01.
void PutLittleEndian(std::string& buffer, std::size_t at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    buffer[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

// The rules of the format: C as given (at most 254), D 8, L 1, M 10, N at most 20 with fewer
// decimals than its length.
TDescriptor DescriptorOf(const TBaseElem& column, int offset) {
  // Ten bytes at most leave the eleventh byte of the name slot zero, which ends the name.
  TDescriptor d{column.name.substr(0, 10), static_cast<char>(base::AsciiUpperChar(column.type)), offset, 0,
                0};
  switch (d.type) {
    case 'D':
      d.length = 8;
      break;
    case 'L':
      d.length = 1;
      break;
    case 'M':
      d.length = 10;
      break;
    case 'N':
      // The lower bound of 1 also keeps the next clamp valid, since its upper limit is the length
      // minus 1. A request for length 25 with 30 decimals becomes 20 with 19.
      d.length = std::clamp(column.length, 1, 20);
      d.decimals = std::clamp(column.decimals, 0, d.length - 1);
      break;
    default:
      // An unknown type letter is stored as text.
      d.type = 'C';
      d.length = std::clamp(column.length, 1, 254);
      break;
  }
  return d;
}

std::string MemoFileName(const std::string& table) {
  return std::filesystem::path(table).replace_extension(".dbt").string();
}

}  // namespace

TDBF::TDBF(const std::string& file_name, const std::vector<TBaseElem>& structure,
           std::uint8_t language_driver)
    : file_name_(file_name) {
  if (base::Trim(std::filesystem::path(file_name).filename().string()).empty()) {
    RaiseError(101);
  }
  for (const TBaseElem& column : structure) {
    // The record length before the addition is the offset of this column. It starts at 1 because
    // the first byte of a record is the deletion mark: a D column followed by an N of 15 gets
    // offsets 1 and 9, and the record is 24 bytes long.
    descriptors_.push_back(DescriptorOf(column, record_length_));
    record_length_ += descriptors_.back().length;
    has_memo_ = has_memo_ || descriptors_.back().type == 'M';
  }
  table_.open(file_name, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
  if (!table_) {
    RaiseError(103);
  }
  // Needs the finished descriptors: the header holds its own length, the record length and a
  // version byte that tells whether there is a memo file.
  WriteHeader(language_driver);
  if (!has_memo_) {
    std::error_code ignored;  // the memo file of the table replaced, if it had one
    std::filesystem::remove(MemoFileName(file_name), ignored);
  } else {
    memo_.open(MemoFileName(file_name), std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
    std::string header(kMemoBlock, '\0');
    // Block 0 is the memo file's own header and starts with the number of the next free block.
    // Texts therefore begin at block 1.
    PutLittleEndian(header, 0, next_memo_block_, 4);
    memo_.write(header.data(), kMemoBlock);
    if (!memo_) {
      throw std::runtime_error("Error creating memo file!");
    }
  }
}

// Closes a table that was left open, for instance by an exception during the export. After an
// explicit Close this does nothing. An exception must not leave a destructor, so errors end here.
TDBF::~TDBF() {
  try {
    Close();
  } catch (const std::exception&) {
    // Only reached on an error path, where the first error is the one reported.
  }
}

void TDBF::WriteHeader(std::uint8_t language_driver) {
  std::string header(32, '\0');
  const std::chrono::year_month_day today{
      std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
  header[0] = static_cast<char>(has_memo_ ? kVersionWithMemo : kVersionPlain);
  // The year is stored as an offset from 1900, so 2024 becomes 124. The date is the UTC one, as
  // the system clock is read without a time zone.
  header[1] = static_cast<char>(static_cast<int>(today.year()) - 1900);
  header[2] = static_cast<char>(static_cast<unsigned>(today.month()));
  header[3] = static_cast<char>(static_cast<unsigned>(today.day()));
  // The count is zero for now; Close overwrites these four bytes.
  PutLittleEndian(header, 4, 0, 4);
  PutLittleEndian(header, 8, static_cast<std::uint32_t>(HeaderLength()), 2);
  PutLittleEndian(header, 10, static_cast<std::uint32_t>(record_length_), 2);
  header[29] = static_cast<char>(language_driver);
  for (const TDescriptor& d : descriptors_) {
    std::string field(32, '\0');
    std::copy(d.name.begin(), d.name.end(), field.begin());
    field[11] = d.type;
    PutLittleEndian(field, 12, static_cast<std::uint32_t>(d.offset), 4);
    // Lengths go up to 254 and so fit this single byte.
    field[16] = static_cast<char>(d.length);
    field[17] = static_cast<char>(d.decimals);
    header += field;
  }
  // The terminator is the extra byte in HeaderLength: three columns give 32 + 96 + 1 = 129.
  header += '\x0D';
  table_.write(header.data(), static_cast<std::streamsize>(header.size()));
  Check(table_, 107);
}

std::string TDBF::WriteMemo(const std::string& text) {
  const std::uint32_t first = next_memo_block_;
  std::string block = text + "\x1A\x1A";
  // Rounds up to whole blocks, the two end marks included. A text of 510 bytes fills one block
  // exactly; 511 bytes need two.
  block.resize((block.size() + kMemoBlock - 1) / kMemoBlock * kMemoBlock, '\0');
  memo_.seekp(static_cast<std::streamoff>(first) * kMemoBlock);
  memo_.write(block.data(), static_cast<std::streamsize>(block.size()));
  Check(memo_, 107);
  next_memo_block_ += static_cast<std::uint32_t>(block.size() / kMemoBlock);
  const std::string number = std::to_string(first);
  // The number is right-aligned in the ten characters of an M column. The largest 32-bit value has
  // ten digits, so the blank count cannot go below zero.
  return std::string(10 - number.size(), ' ') + number;
}

void TDBF::AppendRecord(const std::vector<std::string>& values) {
  // Checked before anything is written, so a wrong count leaves no partial record and no stray
  // memo block.
  if (values.size() != descriptors_.size()) {
    throw std::runtime_error("Invalid Field Number!");
  }
  std::string record = " ";  // not deleted
  for (std::size_t i = 0; i < values.size(); ++i) {
    const TDescriptor& d = descriptors_[i];
    // An empty memo takes no block: its field stays blank.
    std::string value =
        d.type == 'M' ? (values[i].empty() ? std::string() : WriteMemo(values[i])) : values[i];
    // Brings every value to the exact column width. Records are found by position alone, so one
    // byte more or less would shift all that follows.
    value.resize(static_cast<std::size_t>(d.length), ' ');
    record += value;
  }
  // Records follow one another; the count in the header is written at Close.
  table_.write(record.data(), static_cast<std::streamsize>(record.size()));
  ++record_count_;
  Check(table_, 107);
}

void TDBF::Close() {
  // The open tests make a second call harmless. The memo file goes first; if its check throws, the
  // table is still open and the destructor can finish it.
  if (memo_.is_open()) {
    std::string next(4, '\0');
    PutLittleEndian(next, 0, next_memo_block_, 4);
    memo_.seekp(0);
    memo_.write(next.data(), 4);
    memo_.close();
    Check(memo_, 107);
  }
  if (table_.is_open()) {
    std::string count(4, '\0');
    PutLittleEndian(count, 0, record_count_, 4);
    table_.seekp(4);
    table_.write(count.data(), 4);
    table_.close();
    // Checked after closing, because closing flushes the buffer and a full disk may show only
    // then.
    Check(table_, 107);
  }
}

void TDBF::Check(std::ios& stream, int code) const {
  // A stream keeps its failed state, so one check covers the writes before it.
  if (!stream) {
    RaiseError(code);
  }
}

void TDBF::RaiseError(int code) {
  static constexpr std::array<const char*, 12> kTexts = {
      "Файл пуст",                            // 100 file is empty
      "Не указано имя файла",                 // 101 no file name
      "Файл не найден",                       // 102 file not found
      "Ошибка создания файла",                // 103 cannot create
      "Ошибка открытия файла",                // 104 cannot open
      "Ошибка позиционирования файла",        // 105 cannot seek
      "Ошибка чтения файла",                  // 106 cannot read
      "Ошибка записи в файл",                 // 107 cannot write
      "Недостаточно памяти",                  // 108 out of memory
      "Структура базы разрушена",             // 109 damaged header
      "Ошибка создания списка дескрипторов",  // 110 descriptor list
      "Выход за пределы индекса",             // 111 index out of range
  };
  // A code is its position in the table plus 100, so the order of the texts matters. Codes outside
  // 100 to 111 get the general text.
  const bool known = code >= 100 && code < 100 + static_cast<int>(kTexts.size());
  throw std::runtime_error(known ? kTexts[static_cast<std::size_t>(code - 100)] : "Неизвестная ошибка");
}

}  // namespace qvs
