/*
 * Saves an in-memory table to one binary file and reads it back. SaveDatasetToFile has Writer
 * build the whole image in memory before it touches the disk; LoadDatasetFromFile hands the whole
 * file to Reader, which walks it with a single position. The layout is the magic text, a version,
 * the field definitions, a row count and then the values row by row. Nothing separates the pieces
 * except their own widths and length prefixes, so both sides must make the same calls in the same
 * order and with the same widths.
 */
#include "scriptrunner/block/run/datasets/dataset_file.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <variant>

#include "base/files/regular_file.h"
#include "data/field.h"
#include "scriptrunner/block/vm/variant_text.h"

namespace qvs {
namespace {

constexpr std::string_view kMagic = "QVSDATASET\n";
// Loading accepts this number alone, so raising it shuts out files saved earlier unless the check
// there learns the older layout too.
constexpr std::uint32_t kVersion = 1;

// Value tags: the index of the kind in fb::Value's storage, so that a value comes back as the
// same kind. A blob id never reaches a memory table.
class Writer {
 public:
  void Bytes(std::string_view bytes) { out_.append(bytes); }
  // Numbers are stored little-endian whatever the machine, so files can move between platforms:
  // the 32-bit value 1 becomes the bytes 01 00 00 00. The type of the argument sets the width in
  // the file, which is why callers cast before they call.
  template <typename T>
  void Number(T value) {
    static_assert(std::is_arithmetic_v<T>);
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) {
      std::reverse(std::begin(raw), std::end(raw));
    }
    out_.append(raw, sizeof(T));
  }
  void Text(std::string_view text) {
    // A 32-bit byte count goes before the characters, so text may hold zero bytes or line breaks;
    // empty text is just four zero bytes.
    Number(static_cast<std::uint32_t>(text.size()));
    out_.append(text);
  }
  void Value(const fb::Value& value) {
    // The tag byte comes first because Reader picks the payload's width from it. Reordering the
    // alternatives of the storage would change the meaning of tags in files already saved.
    Number(static_cast<std::uint8_t>(value.storage().index()));
    std::visit([this](const auto& v) { Payload(v); }, value.storage());
  }
  const std::string& Result() const { return out_; }

 private:
  void Payload(std::monostate) {}
  // Only the tag is kept for a blob id; there is no payload to read back.
  void Payload(const fb::BlobId&) {}
  template <typename T>
  requires std::is_arithmetic_v<T>
  void Payload(T v) { Number(v); }
  void Payload(const fb::Numeric& v) {
    Number(v.value);
    Number(static_cast<std::int32_t>(v.scale));
  }
  void Payload(const std::string& v) { Text(v); }
  void Payload(const fb::Bytes& v) { Text(v.data); }
  void Payload(const fb::Date& v) {
    Number(static_cast<std::int32_t>(v.year));
    Number(static_cast<std::int32_t>(v.month));
    Number(static_cast<std::int32_t>(v.day));
  }
  void Payload(const fb::Time& v) {
    Number(static_cast<std::int32_t>(v.hour));
    Number(static_cast<std::int32_t>(v.minute));
    Number(static_cast<std::int32_t>(v.second));
    Number(static_cast<std::int32_t>(v.fraction));
  }
  // Date before time, as Reader expects. With its tag a timestamp takes 1 + 12 + 16 = 29 bytes.
  void Payload(const fb::Timestamp& v) {
    Payload(v.date);
    Payload(v.time);
  }

  std::string out_;
};

class Reader {
 public:
  Reader(std::string data, std::string file_name)
      : data_(std::move(data)), file_name_(std::move(file_name)) {}

  std::string_view Bytes(std::size_t count) {
    // The position never passes the end, so the subtraction cannot wrap; adding count to the
    // position instead could overflow on a damaged length.
    if (count > data_.size() - pos_) {
      Fail();
    }
    // The view points into the reader's own data and is good only while the reader lives; Text
    // copies it.
    const std::string_view bytes = std::string_view(data_).substr(pos_, count);
    pos_ += count;
    return bytes;
  }
  template <typename T>
  T Number() {
    char raw[sizeof(T)];
    // Copied through a buffer because the position may not be aligned for T.
    std::memcpy(raw, Bytes(sizeof(T)).data(), sizeof(T));
    if constexpr (std::endian::native == std::endian::big) {
      std::reverse(std::begin(raw), std::end(raw));
    }
    T value;
    std::memcpy(&value, raw, sizeof(T));
    return value;
  }
  std::string Text() { return std::string(Bytes(Number<std::uint32_t>())); }
  fb::Value Value() {
    // Each case must read the widths that the Payload overload of the same kind wrote; one wrong
    // width shifts everything after it.
    switch (Number<std::uint8_t>()) {
      case 0:
        return {};
      case 1:
        return fb::Value(Number<std::uint8_t>() != 0);
      case 2:
        return fb::Value(Number<std::int16_t>());
      case 3:
        return fb::Value(Number<std::int32_t>());
      case 4:
        return fb::Value(Number<std::int64_t>());
      case 5: {
        // Read into a local first, since the value comes before the scale in the file.
        const auto value = Number<std::int64_t>();
        return fb::Value(fb::Numeric{value, Number<std::int32_t>()});
      }
      case 6:
        return fb::Value(Number<float>());
      case 7:
        return fb::Value(Number<double>());
      case 8:
        return fb::Value(Text());
      case 9:
        return fb::Value(fb::Bytes{Text()});
      case 10:
        return fb::Value(DateValue());
      case 11:
        return fb::Value(TimeValue());
      case 12: {
        const fb::Date date = DateValue();
        return fb::Value(fb::Timestamp{date, TimeValue()});
      }
      // This tag has no payload, so nothing more is consumed and an empty value comes back.
      case 13:
        return {};
      default:
        Fail();
    }
  }
  bool AtEnd() const { return pos_ == data_.size(); }
  // Being noreturn, it can end the default case of Value without a return there.
  [[noreturn]] void Fail() const {
    throw std::runtime_error("Not a saved dataset or damaged: " + file_name_);
  }

 private:
  fb::Date DateValue() {
    fb::Date date;
    date.year = Number<std::int32_t>();
    date.month = Number<std::int32_t>();
    date.day = Number<std::int32_t>();
    return date;
  }
  fb::Time TimeValue() {
    fb::Time time;
    time.hour = Number<std::int32_t>();
    time.minute = Number<std::int32_t>();
    time.second = Number<std::int32_t>();
    time.fraction = Number<std::int32_t>();
    return time;
  }

  std::string data_;
  std::string file_name_;
  std::size_t pos_ = 0;
};

}  // namespace

void SaveDatasetToFile(data::MemTable& table, const std::vector<std::string>& type_texts,
                       const std::string& file_name) {
  Writer writer;
  writer.Bytes(kMagic);
  writer.Number(kVersion);
  const int field_count = table.FieldCount();
  writer.Number(static_cast<std::uint32_t>(field_count));
  for (int i = 0; i < field_count; ++i) {
    const data::Field& field = table.GetField(i);
    writer.Text(field.name());
    writer.Number(static_cast<std::uint8_t>(field.kind()));
    writer.Number(static_cast<std::int32_t>(field.size()));
    writer.Number(static_cast<std::int32_t>(field.scale()));
    // A list shorter than the fields is allowed: the remaining fields get an empty type text, so
    // Load always finds one for each field.
    writer.Text(static_cast<std::size_t>(i) < type_texts.size() ? type_texts[static_cast<std::size_t>(i)]
                                                                : "");
  }
  const int rows = table.RecordCount();
  writer.Number(static_cast<std::uint32_t>(rows));
  for (int row = 0; row < rows; ++row) {
    for (int i = 0; i < field_count; ++i) {
      writer.Value(table.ValueAt(row, i));
    }
  }
  // Written whole to a side file first, so a failed save leaves an earlier file as it was.
  const std::string temporary = file_name + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(writer.Result().data(), static_cast<std::streamsize>(writer.Result().size()));
    // A failed open or write leaves the stream in a failed state, so this one test covers all
    // three steps. The enclosing block closes the file before the rename.
    if (!out.flush()) {
      throw std::runtime_error("Cannot write file " + file_name);
    }
  }
  if (std::rename(temporary.c_str(), file_name.c_str()) != 0) {
    std::remove(temporary.c_str());
    throw std::runtime_error("Cannot write file " + file_name);
  }
}

DatasetFileContents LoadDatasetFromFile(const std::string& file_name) {
  base::RequireRegularFile(file_name);
  std::ifstream in(file_name, std::ios::binary);
  if (!in) {
    throw std::runtime_error("Cannot open file " + file_name);
  }
  Reader reader(std::string(std::istreambuf_iterator<char>(in), {}), file_name);
  // The magic is tested first, so the version is read only from a file of this kind. A file of 5
  // bytes already fails in Bytes, which needs 11.
  if (reader.Bytes(kMagic.size()) != kMagic || reader.Number<std::uint32_t>() != kVersion) {
    reader.Fail();
  }
  DatasetFileContents contents;
  contents.table = std::make_unique<data::MemTable>();
  contents.table->set_format_settings(BlockValueSettings());
  const auto field_count = reader.Number<std::uint32_t>();
  for (std::uint32_t i = 0; i < field_count; ++i) {
    data::MemTable::FieldDef def;
    def.name = reader.Text();
    const auto kind = reader.Number<std::uint8_t>();
    // Checked before the cast, so that no byte outside the known kinds becomes a FieldKind.
    if (kind > static_cast<std::uint8_t>(data::FieldKind::kGraphic)) {
      reader.Fail();
    }
    def.kind = static_cast<data::FieldKind>(kind);
    def.size = reader.Number<std::int32_t>();
    def.scale = reader.Number<std::int32_t>();
    contents.table->AddFieldDef(std::move(def));
    contents.type_texts.push_back(reader.Text());
  }
  // The definitions must all be in place before the table opens and takes records.
  contents.table->Open();
  const auto rows = reader.Number<std::uint32_t>();
  for (std::uint32_t row = 0; row < rows; ++row) {
    contents.table->Append();
    for (std::uint32_t i = 0; i < field_count; ++i) {
      contents.table->GetField(static_cast<int>(i)).SetValue(reader.Value());
    }
    contents.table->Post();
  }
  // Bytes left over mean that the counts and the content disagree, so the file is refused just
  // like one cut short.
  if (!reader.AtEnd()) {
    reader.Fail();
  }
  contents.table->First();
  return contents;
}

}  // namespace qvs
