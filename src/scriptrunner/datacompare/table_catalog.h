#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fb/charsets.h"
#include "fb/field_type_codes.h"

namespace fb {
class Transaction;
}

namespace qvs {

// A stored column of a table as the system tables describe it.
struct TableField {
  std::string name;
  fb::FieldTypeCode type{};
  int char_length = 0;
  int charset_id = 0;
  int collation_id = 0;
  std::string charset_name;
  std::string collation_name;

  bool IsText() const {
    using enum fb::FieldTypeCode;
    return type == kChar || type == kVarchar || type == kCstring;
  }
  // Text whose collation is not the byte order of its set (a set's first collation is): values
  // that differ in their bytes may be equal under it, and order otherwise.
  bool Collated() const {
    return IsText() && collation_id != 0 && charset_id != fb::kCharsetNone &&
           charset_id != fb::kCharsetOctets;
  }
  bool SameCollation(const TableField& other) const {
    return charset_name == other.charset_name && collation_name == other.collation_name;
  }
};

// Catalog lookups of the comparer. Errors of the server propagate: a half-read key would drive the
// comparison wrong.

// The table's stored name: as given, else upper-cased; nullopt when neither exists.
std::optional<std::string> FindTable(fb::Transaction& transaction, const std::string& name);

// The primary key's columns in key order. Without a primary key, with unique_key_mode 2 (or 1 for
// a system table, "RDB$..."), the columns of the first UNIQUE constraint; else none.
std::vector<std::string> KeyFieldNames(fb::Transaction& transaction, const std::string& table,
                                       int unique_key_mode);

// Stored columns in position order: not computed, no arrays, and BLOBs only when asked for.
std::vector<TableField> StoredFields(fb::Transaction& transaction, const std::string& table, bool with_blobs);

// (referencing table, referenced table) of every foreign key, names trimmed.
std::vector<std::pair<std::string, std::string>> ForeignKeyPairs(fb::Transaction& transaction);

}  // namespace qvs
