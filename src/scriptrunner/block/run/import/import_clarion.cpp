// Clarion data files (the .DAT tables of Clarion 2 and later): a fixed header, one descriptor per
// field, the descriptors of keys, pictures and arrays, then the records from the offset the header
// gives, each of a fixed length behind a status byte and a pointer. Values are decoded from their
// bytes: LONG and SHORT signed, DECIMAL packed with its sign nibble first, REAL to the last bit.
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/text/ascii_case.h"
#include "base/text/codepage.h"
#include "scriptrunner/block/run/import/import_reader_kinds.h"

namespace qvs {
namespace {

constexpr std::size_t kHeaderSize = 85;
constexpr std::size_t kFieldSize = 27;
constexpr std::size_t kRecordHead = 5;  // status byte and pointer

constexpr std::uint16_t kSignature = 0x3343;
// Attribute bits of the header.
constexpr std::uint16_t kEncrypted = 0x0004;
constexpr std::uint16_t kHasMemo = 0x0008;
constexpr std::uint16_t kCompressed = 0x0010;
// Status bit of a record.
constexpr std::uint8_t kDeleted = 0x10;

enum ClarionType : std::uint8_t {
  kLong = 1,
  kReal = 2,
  kString = 3,
  kPicture = 4,
  kByte = 5,
  kShort = 6,
  kGroup = 7,
  kDecimal = 8,
};

struct ClarionField {
  std::uint8_t type = 0;
  std::size_t offset = 0;
  std::size_t length = 0;
  int decimals = 0;
};

class ClarionReader : public ImportReader {
 public:
  ClarionReader(const std::string& file_name, const ImportReadOptions& options)
      : file_name_(file_name), in_(file_name, std::ios::binary) {
    if (!in_) {
      CannotOpenImportFile(file_name);
    }
    std::array<unsigned char, kHeaderSize> header{};
    if (!in_.read(reinterpret_cast<char*>(header.data()), header.size()) ||
        LittleEndian(&header[0], 2) != kSignature) {
      throw std::runtime_error("Not a Clarion data file: " + file_name);
    }
    const std::uint16_t attributes = static_cast<std::uint16_t>(LittleEndian(&header[2], 2));
    if ((attributes & kEncrypted) != 0) {
      Refuse("is encrypted");
    }
    if ((attributes & kCompressed) != 0) {
      Refuse("is compressed");
    }
    // The memo file's layout is not known here: its entries would be lost without a word.
    if ((attributes & kHasMemo) != 0 || LittleEndian(&header[67], 2) != 0) {
      Refuse("has memo entries, which cannot be read here");
    }
    record_count_ = LittleEndian(&header[5], 4);
    const std::size_t field_count = LittleEndian(&header[13], 2);
    if (LittleEndian(&header[17], 2) != 0) {
      Refuse("has array fields, which cannot be read here");
    }
    record_length_ = LittleEndian(&header[19], 2);
    data_offset_ = LittleEndian(&header[21], 4);
    code_page_ = options.code_page.empty() ? std::string(base::kAnsiCodePage) : options.code_page;
    if (record_length_ < kRecordHead) {
      Refuse("is cut short or damaged");
    }
    ReadFields(field_count);
    const std::uintmax_t size = std::filesystem::file_size(file_name);
    if (data_offset_ < kHeaderSize + field_count * kFieldSize ||
        size < data_offset_ + std::uintmax_t{record_count_} * record_length_) {
      Refuse("is cut short or damaged");
    }
    in_.seekg(static_cast<std::streamoff>(data_offset_));
    first_ = options.row_first > 0 ? static_cast<std::uint32_t>(options.row_first) : 1;
    last_ = options.row_last > 0 ? static_cast<std::uint32_t>(options.row_last) : record_count_;
  }

  bool Next(std::vector<fb::Value>& row) override {
    std::string record(record_length_, '\0');
    while (record_ < std::min(record_count_, last_)) {
      if (!in_.read(record.data(), static_cast<std::streamsize>(record.size()))) {
        throw std::runtime_error("The table ends before its record " + std::to_string(record_ + 1));
      }
      ++record_;
      if ((static_cast<std::uint8_t>(record[0]) & kDeleted) != 0 || record_ < first_) {
        continue;
      }
      const auto* data = reinterpret_cast<const unsigned char*>(record.data()) + kRecordHead;
      row.clear();
      for (const ClarionField& field : fields_) {
        row.push_back(Value(field, data + field.offset));
      }
      return true;
    }
    return false;
  }

  std::string Position() const override { return "record " + std::to_string(record_); }

 private:
  [[noreturn]] void Refuse(const std::string& why) const {
    throw std::runtime_error("The Clarion table " + file_name_ + " " + why);
  }

  // Groups only name a span of the fields after them, which are read each on its own.
  void ReadFields(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      std::array<unsigned char, kFieldSize> descriptor{};
      if (!in_.read(reinterpret_cast<char*>(descriptor.data()), descriptor.size())) {
        Refuse("is cut short or damaged");
      }
      ClarionField field{descriptor[0], LittleEndian(&descriptor[17], 2), LittleEndian(&descriptor[19], 2),
                         descriptor[22]};
      if (field.type == kGroup) {
        continue;
      }
      if (field.type < kLong || field.type > kDecimal || LittleEndian(&descriptor[23], 2) != 0) {
        Refuse("has a field of a kind that cannot be read here");
      }
      if (field.offset + field.length > record_length_ - kRecordHead ||
          field.length < MinimumLength(field.type)) {
        Refuse("is cut short or damaged");
      }
      columns_.push_back({base::ToUtf8(FieldName(descriptor), code_page_), KindOf(field.type)});
      fields_.push_back(field);
    }
    NameImportColumns(columns_);
  }

  // Without the "PRE:" prefix of the file and the blanks that fill the name out.
  static std::string FieldName(const std::array<unsigned char, kFieldSize>& descriptor) {
    std::string name(reinterpret_cast<const char*>(&descriptor[1]), 16);
    name = name.substr(0, name.find('\0'));
    if (const std::size_t colon = name.find(':'); colon != std::string::npos) {
      name.erase(0, colon + 1);
    }
    return std::string(base::Trim(name));
  }

  static std::size_t MinimumLength(std::uint8_t type) {
    switch (type) {
      case kLong:
        return 4;
      case kReal:
        return 8;
      case kShort:
        return 2;
      default:
        return 1;
    }
  }

  static ImportColumnKind KindOf(std::uint8_t type) {
    switch (type) {
      case kLong:
      case kByte:
      case kShort:
        return ImportColumnKind::kInteger;
      case kReal:
        return ImportColumnKind::kFloat;
      default:
        return ImportColumnKind::kText;
    }
  }

  fb::Value Value(const ClarionField& field, const unsigned char* bytes) const {
    switch (field.type) {
      case kLong:
        return fb::Value(static_cast<std::int64_t>(static_cast<std::int32_t>(LittleEndian(bytes, 4))));
      case kShort:
        return fb::Value(static_cast<std::int64_t>(static_cast<std::int16_t>(LittleEndian(bytes, 2))));
      case kByte:
        return fb::Value(static_cast<std::int64_t>(bytes[0]));
      case kReal: {
        double value = 0;
        std::memcpy(&value, bytes, sizeof value);  // little-endian IEEE, as the machines it comes from
        return fb::Value(value);
      }
      case kDecimal:
        return fb::Value(DecimalText(field, bytes));
      default: {
        // Filled out with blanks; a zero byte ends the text.
        std::string text(reinterpret_cast<const char*>(bytes), field.length);
        text = text.substr(0, text.find('\0'));
        text.erase(text.find_last_not_of(' ') + 1);
        return fb::Value(base::ToUtf8(text, code_page_));
      }
    }
  }

  // Packed decimal: the first nibble is the sign (0 for plus), every further nibble a digit, the
  // last `decimals` of them after the point. The exact text, so that no digit is lost.
  static std::string DecimalText(const ClarionField& field, const unsigned char* bytes) {
    std::string digits;
    for (std::size_t nibble = 1; nibble < field.length * 2; ++nibble) {
      const int digit = (bytes[nibble / 2] >> (nibble % 2 == 0 ? 4 : 0)) & 0x0F;
      digits += static_cast<char>('0' + (digit <= 9 ? digit : 0));
    }
    const auto point =
        digits.size() - std::min<std::size_t>(static_cast<std::size_t>(field.decimals), digits.size());
    std::string whole = digits.substr(0, point);
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    std::string text =
        (whole.empty() ? "0" : whole) + (point < digits.size() ? "." + digits.substr(point) : "");
    const bool negative = (bytes[0] >> 4) != 0 && text.find_first_not_of("0.") != std::string::npos;
    return negative ? "-" + text : text;
  }

  std::string file_name_;
  std::ifstream in_;
  std::string code_page_;
  std::vector<ClarionField> fields_;
  std::uint32_t record_count_ = 0;
  std::size_t record_length_ = 0;
  std::size_t data_offset_ = 0;
  std::uint32_t record_ = 0;
  std::uint32_t first_ = 1;
  std::uint32_t last_ = 0;
};

}  // namespace

std::unique_ptr<ImportReader> OpenClarionReader(const std::string& file_name,
                                                const ImportReadOptions& options) {
  return std::make_unique<ClarionReader>(file_name, options);
}

}  // namespace qvs
