// Paradox tables (.db, with their .mb memo file) through pxlib.
// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/text/ascii_case.h"
#include "base/text/codepage.h"
#include "scriptrunner/block/run/import/import_reader_kinds.h"

namespace qvs {
namespace {

// pxlib counts days from 1 January of year 1.
constexpr long kDayNumberOffset = 1721425;

// Lets document_ delete the pxlib object by itself, also when the constructor throws and the
// reader's destructor does not run.
struct DocumentFree {
  void operator()(pxdoc_t* document) const { PX_delete(document); }
};

// pxlib reports through this handler; the reader raises what it collected.
void CollectError(pxdoc_t*, int, const char* message, void* data) {
  auto* text = static_cast<std::string*>(data);
  // Only the first message since the last clearing is kept, so a follow-up error does not hide the
  // one that came before it.
  if (text->empty() && message != nullptr) {
    *text = message;
  }
}

// The sum is the serial day number that pxlib converts: 719163 + 1721425 = 2440588, which is 1
// January 1970.
fb::Date DayNumberDate(long days) {
  int year = 0;
  int month = 0;
  int day = 0;
  PX_SdnToGregorian(days + kDayNumberOffset, &year, &month, &day);
  return {year, month, day};
}

// Splits milliseconds since midnight. The last part counts tenths of a millisecond, hence the
// factor 10: 37815250 becomes 10, 30, 15 and 2500, that is 10:30:15.250.
fb::Time MillisecondTime(long long milliseconds) {
  return {static_cast<int>(milliseconds / 3600000), static_cast<int>(milliseconds / 60000 % 60),
          static_cast<int>(milliseconds / 1000 % 60), static_cast<int>(milliseconds % 1000 * 10)};
}

// Goes through the shortest text that reads back as the same double, so 0.1 is passed on as "0.1"
// and not with the long digits of its binary form. The plain double is the way out if the text
// does not fit the buffer.
fb::Value DoubleValue(double value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? SheetNumberCell(std::string(text, end)) : fb::Value(value);
}

// Must agree with what Value produces for the same type. A type that neither of them lists becomes
// a text column of Nulls.
ImportColumnKind KindOf(char type) {
  switch (type) {
    case pxfDate:
      return ImportColumnKind::kDate;
    case pxfTime:
      return ImportColumnKind::kTime;
    case pxfTimestamp:
      return ImportColumnKind::kDateTime;
    case pxfLogical:
      return ImportColumnKind::kBoolean;
    case pxfShort:
    case pxfLong:
    case pxfAutoInc:
      return ImportColumnKind::kInteger;
    case pxfNumber:
    case pxfCurrency:
    case pxfBCD:
      return ImportColumnKind::kFloat;
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb:
      return ImportColumnKind::kMemo;
    case pxfBLOb:
    case pxfGraphic:
    case pxfOLE:
    case pxfBytes:
      return ImportColumnKind::kBlob;
    default:
      return ImportColumnKind::kText;
  }
}

// Reads one table in record order. The constructor opens it and fixes the columns and the range of
// records; Next fetches a record into record_ and cuts it into fields. pxlib holds a pointer to
// error_, so the reader must stay at its address.
class ParadoxReader : public ImportReader {
 public:
  ParadoxReader(const std::string& file_name, const ImportReadOptions& options) : document_(PX_new()) {
    if (!std::filesystem::is_regular_file(file_name)) {
      CannotOpenImportFile(file_name);
    }
    // Set before the file is opened, so that the message about a failed opening reaches error_ and
    // the exception below.
    document_->errorhandler = CollectError;
    document_->errorhandler_user_data = &error_;
    if (PX_open_file(document_.get(), file_name.c_str()) < 0) {
      opened_ = false;
      throw std::runtime_error("Not a Paradox table or damaged: " + file_name +
                               (error_.empty() ? std::string() : " (" + error_ + ")"));
    }
    const int code_page = document_->px_head->px_doscodepage;
    // The code page of the options wins, then a positive number in the table's header (437 gives
    // "CP437"), then ANSI. It must be settled before the field names are converted.
    code_page_ = !options.code_page.empty() ? options.code_page
                 : code_page > 0            ? "CP" + std::to_string(code_page)
                                            : std::string(base::kAnsiCodePage);
    // Both spellings are tried because a file system may tell them apart; the first one found is
    // used. A table without a memo file still opens.
    for (const auto& memo : {".mb", ".MB"}) {
      const std::filesystem::path blob_file = std::filesystem::path(file_name).replace_extension(memo);
      if (std::filesystem::is_regular_file(blob_file)) {
        PX_set_blob_file(document_.get(), blob_file.c_str());
        break;
      }
    }
    const pxfield_t* fields = PX_get_fields(document_.get());
    for (int i = 0; i < PX_get_num_fields(document_.get()); ++i) {
      // fields_ and columns_ grow together, so an index means the same field in both.
      fields_.push_back(fields[i]);
      columns_.push_back({base::ToUtf8(fields[i].px_fname != nullptr ? fields[i].px_fname : "", code_page_),
                          KindOf(fields[i].px_ftype)});
    }
    NameImportColumns(columns_);
    record_count_ = PX_get_num_records(document_.get());
    // The options count rows from 1 and include the last, pxlib counts records from 0. Rows 5 to
    // 10 give next_ = 4 and end_ = 10, so records 4 to 9 are read. A last row beyond the table is
    // cut to the record count.
    next_ = options.row_first > 1 ? options.row_first - 1 : 0;
    end_ = options.row_last > 0 ? std::min(options.row_last, record_count_) : record_count_;
    record_.resize(static_cast<std::size_t>(PX_get_recordsize(document_.get())));
  }

  ParadoxReader(const ParadoxReader&) = delete;
  ParadoxReader& operator=(const ParadoxReader&) = delete;
  ~ParadoxReader() override {
    if (opened_) {
      PX_close(document_.get());
    }
  }

  bool Next(std::vector<fb::Value>& row) override {
    if (next_ >= end_) {
      return false;
    }
    // An old message must go first, because CollectError does not replace a text that is already
    // there.
    error_.clear();
    // next_ is raised within the call, so the message below and Position give the record's number
    // from 1.
    if (PX_get_record(document_.get(), next_++, record_.data()) == nullptr) {
      throw std::runtime_error("Cannot read record " + std::to_string(next_) +
                               (error_.empty() ? std::string() : ": " + error_));
    }
    row.clear();
    std::size_t offset = 0;
    // The fields lie one after another in the record, so a field's length must be added even when
    // its value is Null.
    for (const pxfield_t& field : fields_) {
      row.push_back(Value(field, record_.data() + offset));
      offset += static_cast<std::size_t>(field.px_flen);
    }
    return true;
  }

  std::string Position() const override { return "record " + std::to_string(next_); }

 private:
  // A value pxlib hands out in its own memory.
  std::string Owned(char* value, std::size_t size) {
    // The size is given by the caller, so bytes behind a zero byte can be kept. The memory goes
    // back through the document's own free function, after the copy is made.
    std::string text(value, size);
    document_->free(document_.get(), value);
    return text;
  }

  fb::Value Value(const pxfield_t& field, char* data) {
    pxdoc_t* document = document_.get();
    const int length = field.px_flen;
    // Tested before the type, so a field of nothing but zero bytes is Null whatever its type, and
    // pxlib is not asked.
    if (std::all_of(data, data + length, [](char c) { return c == '\0'; })) {
      return {};  // a blank field
    }
    switch (field.px_ftype) {
      case pxfAlpha: {
        char* value = nullptr;
        // A result of zero or less leaves no value to use and gives Null; the other types follow
        // the same rule.
        if (PX_get_data_alpha(document, data, length, &value) <= 0 || value == nullptr) {
          return {};
        }
        std::string text = Owned(value, std::strlen(value));
        return fb::Value(base::ToUtf8(text, code_page_));
      }
      case pxfShort: {
        short value = 0;
        return PX_get_data_short(document, data, length, &value) > 0 ? fb::Value(std::int32_t{value})
                                                                     : fb::Value();
      }
      case pxfLong:
      case pxfAutoInc: {
        long value = 0;
        return PX_get_data_long(document, data, length, &value) > 0
                   ? fb::Value(static_cast<std::int64_t>(value))
                   : fb::Value();
      }
      case pxfNumber:
      case pxfCurrency: {
        double value = 0;
        return PX_get_data_double(document, data, length, &value) > 0 ? DoubleValue(value) : fb::Value();
      }
      case pxfBCD: {
        char* value = nullptr;
        // pxlib hands out the decimal digits as text, which reach SheetNumberCell without passing
        // through a double here.
        if (PX_get_data_bcd(document, reinterpret_cast<unsigned char*>(data), field.px_fdc, &value) <= 0 ||
            value == nullptr) {
          return {};
        }
        return SheetNumberCell(Owned(value, std::strlen(value)));
      }
      case pxfLogical: {
        char value = 0;
        return PX_get_data_byte(document, data, length, &value) > 0 ? fb::Value(value != 0) : fb::Value();
      }
      case pxfDate: {
        long value = 0;
        return PX_get_data_long(document, data, length, &value) > 0 ? fb::Value(DayNumberDate(value))
                                                                    : fb::Value();
      }
      case pxfTime: {
        long value = 0;
        return PX_get_data_long(document, data, length, &value) > 0 ? fb::Value(MillisecondTime(value))
                                                                    : fb::Value();
      }
      case pxfTimestamp: {
        double value = 0;
        if (PX_get_data_double(document, data, length, &value) <= 0) {
          return {};
        }
        // The value counts milliseconds from the same day zero as a date. 62135721015250 divided
        // by 86400000 gives day 719163 and a rest of 37815250, that is 1 January 1970,
        // 10:30:15.250.
        const auto milliseconds = static_cast<long long>(value);
        return fb::Value(fb::Timestamp{DayNumberDate(static_cast<long>(milliseconds / 86400000)),
                                       MillisecondTime(milliseconds % 86400000)});
      }
      case pxfMemoBLOb:
      case pxfFmtMemoBLOb:
      case pxfBLOb:
      case pxfGraphic:
      case pxfOLE: {
        char* value = nullptr;
        int mod = 0;
        int size = 0;
        // A graphic has a pxlib call of its own. Both calls report the size, which is needed
        // because the bytes may contain zeros.
        const int found = field.px_ftype == pxfGraphic
                              ? PX_get_data_graphic(document, data, length, &mod, &size, &value)
                              : PX_get_data_blob(document, data, length, &mod, &size, &value);
        if (found <= 0 || value == nullptr) {
          return {};
        }
        std::string bytes = Owned(value, static_cast<std::size_t>(size));
        // Memos are texts and are converted to UTF-8; the other kinds keep their bytes unchanged.
        if (field.px_ftype == pxfMemoBLOb || field.px_ftype == pxfFmtMemoBLOb) {
          return fb::Value(base::ToUtf8(bytes, code_page_));
        }
        return fb::Value(fb::Bytes{std::move(bytes)});
      }
      case pxfBytes: {
        char* value = nullptr;
        if (PX_get_data_bytes(document, data, length, &value) <= 0 || value == nullptr) {
          return {};
        }
        // Takes the full field length, because binary bytes may contain a zero that would end a C
        // string.
        return fb::Value(fb::Bytes{Owned(value, static_cast<std::size_t>(length))});
      }
      default:
        return {};
    }
  }

  std::unique_ptr<pxdoc_t, DocumentFree> document_;
  bool opened_ = true;
  std::string error_;
  std::string code_page_;
  std::vector<pxfield_t> fields_;
  std::vector<char> record_;
  int record_count_ = 0;
  // The record to read next, from 0; after a read it equals the number, from 1, of the record just
  // read.
  int next_ = 0;
  int end_ = 0;
};

}  // namespace

std::unique_ptr<ImportReader> OpenParadoxReader(const std::string& file_name,
                                                const ImportReadOptions& options) {
  return std::make_unique<ParadoxReader>(file_name, options);
}

}  // namespace qvs
