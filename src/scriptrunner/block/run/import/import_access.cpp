// Tables of an Access database (.mdb, .accdb of the Jet 4 kind) through mdbtools' libmdb, which
// hands each row's columns over as text in bound buffers.
// glib goes first: mdbtools.h includes it inside its extern "C", where glib's C++ parts cannot be.
#include <glib.h>
#include <mdbtools.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "scriptrunner/block/run/import/import_reader_kinds.h"

namespace qvs {
namespace {

// Long enough for the memo texts of ordinary tables; libmdb cuts a value at its buffer's size.
constexpr std::size_t kBindSize = 1 << 20;

// Gives the kind announced for a column. ValueOf switches on the same type codes, so a type added
// here needs a matching case there.
ImportColumnKind KindOf(int type) {
  switch (type) {
    case MDB_BOOL:
      return ImportColumnKind::kBoolean;
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
      return ImportColumnKind::kInteger;
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC:
      return ImportColumnKind::kFloat;
    case MDB_DATETIME:
      return ImportColumnKind::kDateTime;
    case MDB_MEMO:
      return ImportColumnKind::kMemo;
    case MDB_OLE:
    case MDB_BINARY:
      return ImportColumnKind::kBlob;
    default:
      return ImportColumnKind::kText;
  }
}

// Reads one table row by row. The constructor binds a buffer and a length to each column, every
// fetch in Next refills them, and ValueOf turns the text into a value by the column's type.
class AccessReader : public ImportReader {
 public:
  AccessReader(const std::string& file_name, const std::string& table_name) {
    if (table_name.empty()) {
      throw std::runtime_error("The Access table to import is not named (the source table argument)");
    }
    database_.reset(mdb_open(file_name.c_str(), MDB_NOFLAGS));
    if (database_ == nullptr) {
      throw std::runtime_error("Not an Access database: " + file_name);
    }
    // These settings fix the text that ValueOf parses: dates in the order its sscanf expects, and
    // booleans as numbers, so that "0" is false.
    mdb_set_date_fmt(database_.get(), "%Y-%m-%d %H:%M:%S");
    mdb_set_boolean_fmt_numbers(database_.get());
    // Must equal the size of the buffers below, since libmdb writes up to this many bytes into
    // each. At 1 MiB a column, a table of 20 columns takes 20 MiB.
    mdb_set_bind_size(database_.get(), kBindSize);
    if (mdb_read_catalog(database_.get(), MDB_TABLE) == nullptr) {
      throw std::runtime_error("The Access database is damaged: " + file_name);
    }
    // A copy, because the lookup is given a writable char pointer.
    std::string name = table_name;
    table_.reset(mdb_read_table_by_name(database_.get(), name.data(), MDB_TABLE));
    if (table_ == nullptr) {
      throw std::runtime_error("There is no table " + table_name + " in the Access database " + file_name);
    }
    mdb_read_columns(table_.get());
    mdb_rewind_table(table_.get());
    const unsigned count = table_->num_cols;
    // Both vectors get their final size before binding: libmdb keeps pointers into them, and a
    // later resize would leave those dangling.
    buffers_.assign(count, std::string(kBindSize, '\0'));
    lengths_.assign(count, 0);
    for (unsigned i = 0; i < count; ++i) {
      const auto* column = static_cast<const MdbColumn*>(g_ptr_array_index(table_->columns, i));
      columns_.push_back({column->name, KindOf(column->col_type)});
      types_.push_back(column->col_type);
      // libmdb counts bound columns from 1, the vectors from 0.
      mdb_bind_column(table_.get(), static_cast<int>(i + 1), buffers_[i].data(), &lengths_[i]);
    }
    NameImportColumns(columns_);
  }

  bool Next(std::vector<fb::Value>& row) override {
    row.clear();
    if (!mdb_fetch_row(table_.get())) {
      return false;
    }
    // Counted only after a successful fetch, so Position names the row last read and stays on it
    // at the end of the table.
    ++record_;
    for (std::size_t i = 0; i < buffers_.size(); ++i) {
      row.push_back(ValueOf(i));
    }
    return true;
  }

  std::string Position() const override { return "record " + std::to_string(record_); }

 private:
  struct DatabaseClose {
    void operator()(MdbHandle* database) const { mdb_close(database); }
  };
  struct TableFree {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
  };

  // libmdb binds a NULL as an empty value.
  fb::Value ValueOf(std::size_t i) const {
    // Copied by length, not up to a zero byte, so zero bytes inside a value survive. A negative
    // length is taken as 0.
    const std::string text(buffers_[i].data(), static_cast<std::size_t>(std::max(lengths_[i], 0)));
    // An empty text column therefore gives the same result as a NULL one.
    if (text.empty()) {
      return {};
    }
    switch (types_[i]) {
      case MDB_BOOL:
        return fb::Value(text != "0");
      case MDB_BYTE:
      case MDB_INT:
      case MDB_LONGINT:
      case MDB_MONEY:
      case MDB_FLOAT:
      case MDB_DOUBLE:
      case MDB_NUMERIC:
        return SheetNumberCell(text);
      case MDB_DATETIME: {
        fb::Timestamp stamp;
        // Three fields are enough: "2024-03-05" is accepted and the time keeps its initial values,
        // while "2024-03" yields two and raises.
        if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &stamp.date.year, &stamp.date.month,
                        &stamp.date.day, &stamp.time.hour, &stamp.time.minute, &stamp.time.second) < 3) {
          throw std::runtime_error("Not a date: " + text);
        }
        return fb::Value(stamp);
      }
      default:
        return fb::Value(text);
    }
  }

  std::unique_ptr<MdbHandle, DatabaseClose> database_;
  // Declared after database_ and so destroyed before it: the table definition is freed while its
  // database is still open, also when the constructor throws halfway.
  std::unique_ptr<MdbTableDef, TableFree> table_;
  std::vector<std::string> buffers_;
  std::vector<int> lengths_;
  std::vector<int> types_;
  int record_ = 0;
};

}  // namespace

// An empty source_table is refused by the constructor before the file is opened.
std::unique_ptr<ImportReader> OpenAccessReader(const std::string& file_name,
                                               const ImportReadOptions& options) {
  return std::make_unique<AccessReader>(file_name, options.source_table);
}

}  // namespace qvs
