// OUTPUT files: rows of a SELECT as text lines or as SQL statements, BLOB values in a companion
// file that the statements refer to by offset and length.
#include "scriptrunner/engine/state/script_output.h"

#include <ibase.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>

#include "base/numbers/format_settings.h"
#include "base/text/ascii_case.h"
#include "base/time/date_serial.h"
#include "base/time/format_datetime.h"
#include "scriptrunner/block/run/global_vars.h"
#include "scriptrunner/toolbox/ib_dates.h"
#include "sql/format/sql_quoting.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

// ": File too large" after a failed write, as the system says it; empty when it does not.
std::string WriteFailureReason() {
  // Callers set errno to 0 before they write; otherwise the reason of an older, unrelated failure
  // could be reported.
  return errno != 0 ? std::string(": ") + std::strerror(errno) : std::string();
}

constexpr const char* kCommitLines = "\r\nCOMMIT WORK;\r\n\r\n";
constexpr unsigned kCharsetNone = 0;
constexpr unsigned kCharsetOctets = 1;

bool IsString(const fb::ColumnInfo& column) {
  return column.type == fb::SqlType::kText || column.type == fb::SqlType::kVarying;
}

// Decides the alignment in fixed-width text rows: these types stand right, the others left.
bool IsNumberColumn(const fb::ColumnInfo& column) {
  switch (column.type) {
    case fb::SqlType::kShort:
    case fb::SqlType::kLong:
    case fb::SqlType::kInt64:
    case fb::SqlType::kFloat:
    case fb::SqlType::kDouble:
    case fb::SqlType::kDFloat:
      return true;
    default:
      return false;
  }
}

// Text every connection character set reads back as the same bytes.
bool IsPrintableAscii(std::string_view bytes) {
  // Empty input passes, so an empty OCTETS value is written as '' and not in hexadecimal, unless
  // the option asks for that.
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

// Width of a column in text rows without a delimiter. 6 holds "-32768" and 11 holds "-2147483648";
// scaled numbers get 20 for the decimal point and leading digits. The result is never below the
// alias length, on which the header padding in WriteTextRow relies: length 3 with quotes gives 5,
// but the alias COUNTRY raises it to 7.
std::size_t ColumnWidth(const fb::ColumnInfo& column, char quote) {
  std::size_t width = 20;
  switch (column.type) {
    case fb::SqlType::kText:
    case fb::SqlType::kVarying:
      width = column.length + (quote != 0 ? 2 : 0);
      break;
    case fb::SqlType::kShort:
      width = column.scale < 0 ? 20 : 6;
      break;
    case fb::SqlType::kBoolean:
      width = 6;
      break;
    case fb::SqlType::kLong:
      width = column.scale < 0 ? 20 : 11;
      break;
    case fb::SqlType::kTime:
      width = 16;
      break;
    case fb::SqlType::kTimestamp:
      width = 36;
      break;
    default:
      break;
  }
  return std::max(width, column.alias.size());
}

base::TDateTime Serial(const fb::Date& date) {
  return base::EncodeDate(date.year, date.month, date.day);
}

base::TDateTime Serial(const fb::Time& time) {
  // The fraction counts ten-thousandths and EncodeTime gets milliseconds: 1234 becomes 123. The
  // last digit is lost here, which is why ExactTime does not go through this.
  return base::EncodeTime(time.hour, time.minute, time.second, time.fraction / 10);
}

// HH:MM:SS with the fraction in ten-thousandths when there is one: it reads back unchanged.
std::string ExactTime(const fb::Time& time) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hour, time.minute, time.second);
  std::string result = text;
  if (time.fraction != 0) {
    // Four digits with leading zeros, since 50 ten-thousandths are ".0050" and not ".50".
    std::snprintf(text, sizeof text, ".%04d", time.fraction);
    result += text;
  }
  return result;
}

std::string IBDate(const fb::Date& date) {
  return DateToIBStr(Serial(date));
}

// The four cases of a timestamp; sql takes the server's date form where text takes the locale's.
std::string TimestampText(const fb::Timestamp& value, const OutputOptions& options, bool sql) {
  const base::FormatSettings& settings = base::DefaultFormatSettings();
  const bool date_format = !options.date_format.empty();
  const bool time_format = !options.time_format.empty();
  // Without any format the fraction of the second is kept in full. As soon as one format is given,
  // the other half takes a default form, so `sql` matters only for a time format without a date
  // format.
  if (!date_format && !time_format) {
    return IBDate(value.date) + " " + ExactTime(value.time);
  }
  const std::string date = date_format
                               ? base::FormatDateTime(options.date_format, Serial(value.date), settings)
                           : sql ? IBDate(value.date)
                                 : base::DateToStr(Serial(value.date), settings);
  const std::string time = time_format
                               ? base::FormatDateTime(options.time_format, Serial(value.time), settings)
                               : base::TimeToStr(Serial(value.time), settings);
  return date + " " + time;
}

std::string NumberText(const fb::Value& value) {
  // A float has its own branch because widened to double its shortest text would grow: 0.1f would
  // come out as 0.10000000149011612.
  if (value.Is<float>()) {
    return ShortestFloatText(value.Get<float>());
  }
  if (value.Is<double>()) {
    return ShortestDoubleText(value.Get<double>());
  }
  return value.AsString();  // integers and exact NUMERIC/DECIMAL
}

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // Without the cast a byte from 0x80 up could be negative and index before the digits. 0xE9
    // splits into 14 and 9, "E9".
    const auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') {
    text.pop_back();
  }
  return text;
}

// Only CHAR is trimmed, as its trailing blanks are padding. In VARCHAR they are data, and in
// OCTETS a blank is a byte like any other.
std::string PlainText(const fb::ColumnInfo& column, const fb::Value& value, bool no_trim) {
  std::string text = value.Is<fb::Bytes>() ? value.Get<fb::Bytes>().data : value.AsString();
  return column.type == fb::SqlType::kText && column.charset != kCharsetOctets && !no_trim
             ? TrimRight(std::move(text))
             : text;
}

}  // namespace

// A quote inside the text is doubled, so that it does not end the literal: it's becomes 'it''s'.
std::string QuotedText(const std::string& text, char quote) {
  std::string result(1, quote);
  for (const char c : text) {
    result += c;
    if (c == quote) {
      result += c;
    }
  }
  return result + quote;
}

// 0 means that no separator was chosen and leaves the text alone, as a period does; with a comma
// 1.5 becomes 1,5. Only text rows pass through here, since SQL literals need the period.
std::string WithDecimalSeparator(std::string text, char separator) {
  if (separator != 0 && separator != '.') {
    std::replace(text.begin(), text.end(), '.', separator);
  }
  return text;
}

// The option of this output goes before the run's global setting; 0 comes back when there is
// neither.
char DecimalSeparatorOf(const OutputState& state) {
  if (state.options.decimal_separator != 0) {
    return state.options.decimal_separator;
  }
  return state.global_vars != nullptr ? state.global_vars->DecimalSeparator() : '\0';
}

// Destroying a stream closes its file without reporting a failed write, so call Flush first where
// that matters. The file name, options and `created` stay as they are.
void OutputState::Close() {
  out.reset();
  blob.reset();
}

void OutputState::Flush() {
  // Writes are buffered, so a full disk may show only here.
  errno = 0;
  if (out && !out->flush()) {
    throw OutputError("Cannot write file " + file_name + WriteFailureReason());
  }
  if (blob && !blob->flush()) {
    throw OutputError("Cannot write the BLOB file " + BlobFileNameOf(file_name) + WriteFailureReason());
  }
}

void OutputState::Open(const std::string& name) {
  Close();
  std::error_code error;
  // Remembered beyond the opening: WriteBlob and BlobSize use it to tell a BLOB file of this
  // output from one left by an earlier output of the same name.
  created = !std::filesystem::exists(name, error);
  auto stream = std::make_unique<std::fstream>();
  if (created) {
    stream->open(name, std::ios::out | std::ios::binary | std::ios::trunc);
  } else {
    // `in` together with `out` keeps the contents, which `out` alone would truncate. `ate` puts
    // the position at the end, so that tellp gives the file's size and new rows follow the old
    // ones.
    stream->open(name, std::ios::in | std::ios::out | std::ios::binary | std::ios::ate);
  }
  if (!*stream) {
    throw OutputError((created ? "Cannot create file " : "Cannot open file ") + name);
  }
  // Set only once the stream is good: after a failure the output stays closed and the former name
  // remains.
  file_name = name;
  out = std::move(stream);
}

namespace {

void CutFile(const std::string& name, std::int64_t size) {
  std::error_code error;
  // A negative size means that the mark knows nothing about this file; a missing file has nothing
  // to cut.
  if (size < 0 || !std::filesystem::exists(name, error)) {
    return;
  }
  const auto now = static_cast<std::int64_t>(std::filesystem::file_size(name, error));
  // A longer file is the usual case, as it holds rows written after the last commit: with a mark
  // of 1200, a file of 1500 bytes loses 300. A shorter one must be refused before resize_file,
  // which would fill it up with zero bytes.
  if (error || now < size) {
    throw OutputError("The file " + name + " holds " + std::to_string(now) + " bytes, fewer than the " +
                      std::to_string(size) + " the state file's last commit saw; the output is stopped");
  }
  std::filesystem::resize_file(name, static_cast<std::uintmax_t>(size), error);
  if (error) {
    throw OutputError("Cannot cut the file " + name + " back to " + std::to_string(size) + " bytes");
  }
}

// A file shorter than the mark is left to CutFile, which says so.
void CheckPrefix(const std::string& name, std::int64_t size, const std::string& digest) {
  std::error_code error;
  // No digest means no check. That covers marks taken without digests and files that could not be
  // read at the time.
  if (digest.empty() || size < 0 || !std::filesystem::exists(name, error) ||
      static_cast<std::int64_t>(std::filesystem::file_size(name, error)) < size) {
    return;
  }
  ScriptPrefixDigest now;
  now.SetFile(name);
  // DigestOrEmpty passes size + 1 as well; the two calls must stay alike, or unchanged files would
  // be refused.
  if (now.UpTo(size + 1) != digest) {
    throw OutputReplaced("The file " + name + " is not the one the state file's last commit saw: its first " +
                         std::to_string(size) +
                         " bytes have changed. It was left as it is; execution terminated.");
  }
}

std::string DigestOrEmpty(ScriptPrefixDigest& digest, const std::string& name, std::int64_t size) {
  if (size < 0) {
    return {};
  }
  try {
    digest.SetFile(name);
    return digest.UpTo(size + 1);
  } catch (const std::exception&) {
    return {};  // unread: a resumed run does not check it
  }
}

}  // namespace

void OutputState::CutBackTo(const OutputMark& mark) {
  const std::string name = file_name;
  // Both files are checked before either is cut, so that a replaced one leaves the pair untouched.
  CheckPrefix(name, mark.size, mark.digest);
  CheckPrefix(BlobFileNameOf(name), mark.blob_size, mark.blob_digest);
  const OutputOptions kept = options;
  // The streams go before the cut; otherwise they would hold positions, and perhaps buffered
  // bytes, beyond the new end.
  Close();
  CutFile(name, mark.size);
  CutFile(BlobFileNameOf(name), mark.blob_size);
  // The file normally exists by now, so `created` becomes false and later BLOB values are appended
  // to the cut BLOB file instead of truncating it.
  Open(name);
  options = kept;
}

OutputMark OutputState::Mark(bool with_digests) {
  if (!Active()) {
    return {};
  }
  // Size flushes both streams first, so the digests below read files that already hold all bytes
  // the mark counts.
  OutputMark mark{file_name, Size(), BlobSize(), {}, {}};
  if (with_digests) {
    mark.digest = DigestOrEmpty(digest_, file_name, mark.size);
    mark.blob_digest = DigestOrEmpty(blob_digest_, BlobFileNameOf(file_name), mark.blob_size);
  }
  return mark;
}

// Returns -1 when nothing is open or the flush fails. CutFile and DigestOrEmpty take a negative
// size as unknown and leave the file alone.
std::int64_t OutputState::Size() {
  try {
    Flush();
  } catch (const OutputError&) {
    return -1;
  }
  return out ? static_cast<std::int64_t>(out->tellp()) : -1;
}

std::int64_t OutputState::BlobSize() {
  if (blob) {
    return blob->flush() ? static_cast<std::int64_t>(blob->tellp()) : -1;
  }
  // Not opened yet in this output: a later row opens it for appending, or creates it anew.
  std::error_code error;
  const std::string name = BlobFileNameOf(file_name);
  // For a newly created output the answer is 0 even if an old BLOB file lies there, because
  // WriteBlob would truncate it at the first value.
  if (created || !std::filesystem::exists(name, error)) {
    return 0;
  }
  const auto size = std::filesystem::file_size(name, error);
  return error ? -1 : static_cast<std::int64_t>(size);
}

// Needs an open output. Success means only that the stream took the text; Flush brings it to the
// file. After a failure the stream stays bad, so further writes throw too.
void OutputState::Write(const std::string& text) {
  errno = 0;
  out->write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!*out) {
    throw OutputError("Cannot write file " + file_name + WriteFailureReason());
  }
}

std::string BlobFileNameOf(const std::string& output_name) {
  // Cut at the last "." of the file name: data.v1.sql and data.v2.sql keep BLOB files of their own.
  std::filesystem::path path(output_name);
  // report.sql gives report.lob, and a name without an extension just gets .lob added.
  path.replace_extension(".lob");
  return path.string();
}

std::string BlobReference(std::uint64_t offset, std::uint64_t length) {
  char text[64];
  // Offsets that fit a signed 32-bit number get eight digits, larger ones sixteen. Offset 4096
  // with length 255 gives ":h00001000_000000FF", while 2^31 is the first offset written as
  // "0000000080000000". IsBlobReference reads both forms.
  if (offset < (std::uint64_t{1} << 31)) {
    std::snprintf(text, sizeof text, ":h%08llX_%08llX", static_cast<unsigned long long>(offset),
                  static_cast<unsigned long long>(length));
  } else {
    std::snprintf(text, sizeof text, ":h%016llX_%08llX", static_cast<unsigned long long>(offset),
                  static_cast<unsigned long long>(length));
  }
  return text;
}

bool IsBlobReference(const std::string& name, std::uint64_t* offset, std::uint64_t* length) {
  // Matches the name without its leading colon. At most 16 hexadecimal digits fit 64 bits, so the
  // conversions below cannot overflow.
  static const std::regex pattern(R"(^[Hh]([0-9a-fA-F]{1,16})_([0-9a-fA-F]{1,8})$)");
  std::smatch match;
  if (!std::regex_match(name, match, pattern)) {
    return false;
  }
  // Either pointer may be null, for a caller that only wants to know whether the name is a
  // reference.
  if (offset != nullptr) {
    *offset = std::stoull(match[1].str(), nullptr, 16);
  }
  if (length != nullptr) {
    *length = std::stoull(match[2].str(), nullptr, 16);
  }
  return true;
}

std::string ShortestDoubleText(double value) {
  char text[64];
  // Without a precision, to_chars writes the fewest digits that read back as the same value, with
  // a period whatever the locale: 0.1 stays "0.1". The buffer is larger than the longest such
  // text, so the result code needs no test.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string ShortestFloatText(float value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

SelectOutput::SelectOutput(OutputState& state, const std::vector<fb::ColumnInfo>& columns, int dialect,
                           const std::vector<std::string>& keywords, int connection_charset)
    : state_(state),
      options_(state.options),
      columns_(columns),
      dialect_(dialect),
      keywords_(keywords),
      connection_charset_(connection_charset) {}

// Subtype 1 is a text BLOB in Firebird. With the option on, it goes into the statement as a
// literal; other BLOB values go to the companion file.
bool SelectOutput::IsMemo(const fb::ColumnInfo& column) const {
  return column.type == fb::SqlType::kBlob && column.sub_type == 1 && options_.kind != kOutputText &&
         options_.memo_as_text;
}

void SelectOutput::WriteRow(const fb::Statement& row) {
  if (options_.kind == kOutputText) {
    WriteTextRow(row);
  } else {
    WriteSqlRow(row);
  }
  // Cleared only after the row, since both writers do their one-time setup while it is still set.
  first_row_ = false;
}

void SelectOutput::Finish() {
  // SQL output ends with a COMMIT even when no row was written or commit_every has just added one.
  if (options_.kind != kOutputText && state_.Active()) {
    state_.Write(kCommitLines);
  }
  state_.Flush();
}

std::string SelectOutput::TextValue(const fb::ColumnInfo& column, const fb::Value& value) const {
  if (value.IsNull()) {
    // The marker is never quoted, so with a quote character set it differs from a column that
    // holds the text <null>.
    if (options_.nulls) {
      return "<null>";
    }
    // A NULL text is an empty text, quoted like any other so that the column count stays readable.
    return IsString(column) && options_.quote != 0 ? QuotedText("", options_.quote) : "";
  }
  const base::FormatSettings& settings = base::DefaultFormatSettings();
  if (IsString(column)) {
    const std::string text = PlainText(column, value, options_.no_trim);
    return options_.quote != 0 ? QuotedText(text, options_.quote) : text;
  }
  if (value.Is<bool>()) {
    return value.Get<bool>() ? "TRUE" : "FALSE";
  }
  if (value.Is<fb::Date>()) {
    const fb::Date& date = value.Get<fb::Date>();
    return options_.date_format.empty() ? IBDate(date)
                                        : base::FormatDateTime(options_.date_format, Serial(date), settings);
  }
  if (value.Is<fb::Time>()) {
    const fb::Time& time = value.Get<fb::Time>();
    return options_.time_format.empty() ? ExactTime(time)
                                        : base::FormatDateTime(options_.time_format, Serial(time), settings);
  }
  if (value.Is<fb::Timestamp>()) {
    return TimestampText(value.Get<fb::Timestamp>(), options_, false);
  }
  // Numbers end up here, and only they need the separator; dates and times have returned above.
  return WithDecimalSeparator(NumberText(value), DecimalSeparatorOf(state_));
}

void SelectOutput::WriteTextRow(const fb::Statement& row) {
  std::string text;
  // The column choice, the widths and the header are made with the first row, so a SELECT without
  // rows writes no header.
  if (first_row_) {
    std::string header;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const fb::ColumnInfo& column = columns_[i];
      if (column.type == fb::SqlType::kBlob || column.type == fb::SqlType::kArray) {
        continue;
      }
      // Maps a place in the line to a column index, because BLOB and array columns are left out:
      // ID, PHOTO (a BLOB) and NAME give {0, 2}. widths_ runs parallel to this list, not to
      // columns_.
      text_columns_.push_back(i);
      widths_.push_back(ColumnWidth(column, options_.quote));
      if (options_.delimiter != 0) {
        header += (text_columns_.size() > 1 ? std::string(1, options_.delimiter) : "") + column.alias;
      } else {
        // The subtraction is unsigned and relies on ColumnWidth never going below the alias
        // length.
        header += column.alias + std::string(widths_.back() - column.alias.size(), ' ') + " ";
      }
    }
    if (options_.field_names) {
      text = header + "\r\n";
    }
  }
  for (std::size_t n = 0; n < text_columns_.size(); ++n) {
    const fb::ColumnInfo& column = columns_[text_columns_[n]];
    const std::string value = TextValue(column, row.Get(text_columns_[n]));
    if (options_.delimiter != 0) {
      text += (n > 0 ? std::string(1, options_.delimiter) : "") + value;
      continue;
    }
    // A value wider than its column is not cut; it gets no padding and pushes the rest of the line
    // to the right. The test also keeps the unsigned subtraction from wrapping.
    const std::string padding(value.size() < widths_[n] ? widths_[n] - value.size() : 0, ' ');
    // With a width of 6, the number 42 becomes four blanks and "42", then the blank that parts the
    // columns.
    text += (IsNumberColumn(column) ? padding + value : value + padding) + " ";
  }
  state_.Write(text + "\r\n");
}

std::string SelectOutput::WriteBlob(const std::string& bytes) {
  // Opened at the first value that needs it, so an output without such BLOB values leaves no
  // companion file.
  if (!state_.blob) {
    const std::string name = BlobFileNameOf(state_.file_name);
    std::error_code error;
    auto stream = std::make_unique<std::fstream>();
    // A new output starts its BLOB file anew, even over an existing one, while a continued output
    // appends, so that offsets in earlier statements stay valid.
    if (state_.created || !std::filesystem::exists(name, error)) {
      stream->open(name, std::ios::out | std::ios::binary | std::ios::trunc);
    } else {
      stream->open(name, std::ios::in | std::ios::out | std::ios::binary | std::ios::ate);
    }
    if (!*stream) {
      throw OutputError("Cannot open the BLOB file " + name + "; the output is stopped");
    }
    // Written at once, while the row's own statement is still being put together, so it stands
    // before the first reference. Only the file name is given, without its folder.
    state_.Write("SET BLOBFILE " + QuotedText(std::filesystem::path(name).filename().string(), '\'') +
                 ";\r\n\r\n");
    state_.blob = std::move(stream);
  }
  std::fstream& blob = *state_.blob;
  // The end of the file before the write is the value's offset: 10 bytes after the first 16 are
  // referred to as ":h00000010_0000000A".
  const auto start = static_cast<std::uint64_t>(blob.tellp());
  errno = 0;
  blob.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!blob) {
    throw OutputError("Cannot write the BLOB file " + BlobFileNameOf(state_.file_name) +
                      WriteFailureReason() + "; the output is stopped");
  }
  return BlobReference(start, bytes.size());
}

// Gives the literal for one column. For a BLOB it may also append to the companion file, so call
// it once for each value and in the order of the rows.
std::string SelectOutput::SqlValue(std::size_t index, const fb::Statement& row) {
  const fb::ColumnInfo& column = columns_[index];
  if (row.IsNull(index)) {
    return "NULL";
  }
  const fb::Value value = row.Get(index);
  if (column.type == fb::SqlType::kBlob) {
    if (IsMemo(column)) {
      return QuotedText(value.AsString(), '\'');
    }
    return WriteBlob(value.Is<fb::Bytes>() ? value.Get<fb::Bytes>().data : value.AsString());
  }
  if (IsString(column)) {
    if (column.charset == kCharsetOctets) {
      const std::string bytes = value.Is<fb::Bytes>() ? value.Get<fb::Bytes>().data : value.AsString();
      // Bytes that are no plain text (NUL, 0xFF, CHAR padding) cannot stand in a text literal:
      // the loading side refuses them, so they go as hexadecimal also without the option.
      if (options_.octets_as_hex || !IsPrintableAscii(bytes)) {
        // The bytes 00 FF become X'00FF'. Printable bytes without the option go on as ordinary
        // text, untrimmed.
        return "X'" + Hex(bytes) + "'";
      }
    }
    const std::string text = PlainText(column, value, options_.no_trim);
    // The text is UTF-8 whatever the column's character set. Over a connection without one the
    // server takes a literal's bytes as they are, so the dump names the set of such text: loaded
    // without SET NAMES it is then stored as it was.
    if (connection_charset_ == kCharsetNone && column.charset != kCharsetNone &&
        std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
      // Pure ASCII needs no prefix, as its bytes are the same in UTF-8. A column without a
      // character set gets none either, as nothing tells what its bytes mean.
      return "_UTF8 " + QuotedText(text, '\'');
    }
    return QuotedText(text, '\'');
  }
  if (value.Is<bool>()) {
    return value.Get<bool>() ? "TRUE" : "FALSE";
  }
  const base::FormatSettings& settings = base::DefaultFormatSettings();
  if (value.Is<fb::Date>()) {
    const fb::Date& date = value.Get<fb::Date>();
    return QuotedText(options_.date_format.empty()
                          ? IBDate(date)
                          : base::FormatDateTime(options_.date_format, Serial(date), settings),
                      '\'');
  }
  if (value.Is<fb::Time>()) {
    const fb::Time& time = value.Get<fb::Time>();
    return QuotedText(options_.time_format.empty()
                          ? ExactTime(time)
                          : base::FormatDateTime(options_.time_format, Serial(time), settings),
                      '\'');
  }
  if (value.Is<fb::Timestamp>()) {
    return QuotedText(TimestampText(value.Get<fb::Timestamp>(), options_, true), '\'');
  }
  // The period stays whatever decimal separator the output has, because a comma would split the
  // number into two values.
  return NumberText(value);
}

std::string SelectOutput::SqlHead() const {
  std::string names;
  for (const auto& column : columns_) {
    // The alias is used, not the source column's name, so a query can rename columns to fit the
    // target: X AS ID fills ID.
    names += (names.empty() ? "" : ", ") + FormatIdentifier(column.alias, dialect_, keywords_);
  }
  // A procedure takes its values by position, so the names are dropped and the order of the SELECT
  // list counts.
  if (options_.kind == kOutputExecuteProcedure) {
    return "EXECUTE PROCEDURE " + target_ + "(";
  }
  std::string head = "INSERT INTO " + target_ + " (" + names + ") VALUES (";
  return options_.kind == kOutputUpdateOrInsert ? "UPDATE OR " + head : head;
}

void SelectOutput::WriteSqlRow(const fb::Statement& row) {
  if (first_row_) {
    target_ = options_.into;
    if (target_.empty()) {
      // Without an INTO name, the first column that comes from a table names the target;
      // expressions have no relation and are passed over. The choice is made once, and later rows
      // reuse target_.
      const auto named = std::find_if(columns_.begin(), columns_.end(), [](const fb::ColumnInfo& column) {
        return !base::Trim(column.relation).empty();
      });
      if (named != columns_.end()) {
        target_ = FormatIdentifier(base::Trim(named->relation), dialect_, keywords_);
      }
    }
  }
  std::string values;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    // SqlValue may itself write the SET BLOBFILE line, so the row is collected in full and written
    // only at the end.
    values += (i > 0 ? ", " : "") + SqlValue(i, row);
  }
  // In this mode the first row is a complete INSERT, whose head the REINSERT lines after it depend
  // on.
  const std::string head =
      options_.kind == kOutputReinsert && !first_row_ ? std::string("REINSERT (") : SqlHead();
  std::string text = head + values + ");\r\n";
  ++row_count_;
  // With commit_every at 500, a COMMIT follows rows 500, 1000 and so on. 0 turns this off, and the
  // test before the modulo also prevents a division by zero.
  if (options_.commit_every > 0 && row_count_ % options_.commit_every == 0) {
    text += kCommitLines;
  }
  state_.Write(text);
}

}  // namespace qvs
