// Table data as INSERT statements, referenced tables first. Numbers and times are written exactly,
// so that the rows load back as they were; BLOBs go to the BLOB file (or as hexadecimal literals).
#include "scriptrunner/extract/metadata/extract_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "base/numbers/format_settings.h"
#include "base/text/ascii_case.h"
#include "base/text/string_list.h"
#include "base/text/utf8.h"
#include "base/time/date_serial.h"
#include "base/time/format_datetime.h"
#include "dbcomparer/engine/connection.h"
#include "fb/attachment.h"
#include "fb/field_type_codes.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "scriptrunner/extract/metadata/catalog_rows.h"
#include "scriptrunner/extract/metadata/dependency_order.h"
#include "scriptrunner/extract/metadata/metadata_extractor.h"
#include "scriptrunner/toolbox/sql_literals.h"
#include "sql/format/sql_quoting.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

enum class ValueKind {
  kInteger,
  kFloat,
  kString,
  kDate,
  kTime,
  kTimestamp,
  kScaled,
  kBlob,
  kBoolean,
  kDecFloat,
  kInt128
};

// An empty result means that the data section has no way to write the type; DataFields then leaves
// the column out of both the SELECT and the INSERT.
std::optional<ValueKind> KindOf(fb::FieldTypeCode field_type, int scale) {
  using enum fb::FieldTypeCode;
  switch (field_type) {
    case kSmallint:
      return ValueKind::kInteger;
    case kInteger:
    case kBigint:
      // The catalog keeps the scale of NUMERIC and DECIMAL as a negative power of ten: a stored
      // 12345 with scale -2 is 123.45.
      return scale < 0 ? ValueKind::kScaled : ValueKind::kInteger;
    case kFloat:
    case kDFloat:
    case kDouble:
      return ValueKind::kFloat;
    case kChar:
    case kVarchar:
      return ValueKind::kString;
    case kDate:
      return ValueKind::kDate;
    case kTime:
    case kTimeTz:
      return ValueKind::kTime;
    case kTimestamp:
    case kTimestampTz:
      return ValueKind::kTimestamp;
    case kBlob:
      return ValueKind::kBlob;
    case kBooleanOld:
    case kBoolean:
      return ValueKind::kBoolean;
    case kDecFloat16:
    case kDecFloat34:
      return ValueKind::kDecFloat;
    case kInt128:
      return ValueKind::kInt128;
    default:
      return std::nullopt;
  }
}

// Used for the custom date formats alone; the default literals are made from the date and time
// parts directly. The integer division drops the last digit of the fraction: 1234 becomes 123.
base::TDateTime Serial(const fb::Date& date, const fb::Time& time) {
  return base::ComposeDateTime(base::EncodeDate(date.year, date.month, date.day),
                               base::EncodeTime(time.hour, time.minute, time.second, time.fraction / 10));
}

// Accepts the bytes 32 to 126, so a tab, a line break or a byte such as 0xE9 makes the whole value
// unprintable. An empty value passes.
bool IsPrintableText(const std::string& bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte > 126) {
      return false;
    }
  }
  return true;
}

std::string HexLiteral(const std::string& bytes) {
  return "X'" + StrToHex(bytes) + "'";
}

}  // namespace

// One column to be written. For an array, kind is kBlob while field_type keeps the type of the
// elements, and BlobValueText relies on that difference. An identity_type of -1 means no identity
// column; 0 means GENERATED ALWAYS.
struct DataExtraction::DataField {
  std::string name;
  ValueKind kind = ValueKind::kInteger;
  int scale = 0;
  fb::FieldTypeCode field_type{};
  std::string charset;
  int identity_type = -1;
};

// Returns the writable columns in the order of their position. ExtractTableData builds the SELECT
// and the column list from this one vector and matches values to columns by index, so the order
// must not change in between.
std::vector<DataExtraction::DataField> DataExtraction::DataFields(const std::string& table) {
  // Catalogs without the identity column get a typed NULL under the same name, so the row handler
  // can read RDB$IDENTITY_TYPE in either case.
  const bool identity = (extractor_.ServerFeatures() & kFeaturePackages) != 0;
  base::StringList wanted_list;
  wanted_list.SetCommaText(extractor_.FieldListOf(table));
  // An empty list means that no selection was made for the table, and then no column is filtered
  // out by name.
  std::vector<std::string> wanted;
  for (int i = 0; i < wanted_list.Count(); ++i) {
    if (std::string item = base::Trim(wanted_list[i]); !item.empty()) {
      wanted.push_back(item);
    }
  }
  // BLOB and array columns are taken if at least one of the two ways to write them is switched on.
  const bool blobs = extractor_.ExtractBlobs || extractor_.OptionsEx.Has(TExtractOptionEx::eoxBlobsAsHex);
  std::vector<DataField> fields;
  ForEachCatalogRow(
      *extractor_.connection_,
      "SELECT RF.RDB$FIELD_NAME,\r\nF.RDB$FIELD_TYPE,\r\nF.RDB$FIELD_SCALE,\r\nF.RDB$COMPUTED_SOURCE,\r\n"
      "F.RDB$DIMENSIONS,\r\nF.RDB$CHARACTER_SET_ID,\r\nCS.RDB$CHARACTER_SET_NAME" +
          std::string(identity ? ", RF.RDB$IDENTITY_TYPE" : ", cast(null as integer) as RDB$IDENTITY_TYPE") +
          "\r\nFROM RDB$RELATION_FIELDS RF, RDB$FIELDS F\r\n"
          "LEFT JOIN RDB$CHARACTER_SETS CS ON (CS.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID)\r\n"
          "WHERE (RF.RDB$RELATION_NAME = :TABLE_NAME) AND (F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE)\r\n"
          "ORDER BY RF.RDB$FIELD_POSITION",
      [&](const dbc::Row& row) {
        // The server calculates computed columns and refuses values for them in an INSERT.
        if (!row.IsNull("RDB$COMPUTED_SOURCE")) {
          return;
        }
        DataField field;
        field.name = row.Text("RDB$FIELD_NAME");
        field.field_type = fb::FieldTypeCodeOf(static_cast<int>(row.Int("RDB$FIELD_TYPE")));
        field.scale = static_cast<int>(row.Int("RDB$FIELD_SCALE"));
        const std::optional<ValueKind> kind = KindOf(field.field_type, field.scale);
        const bool array = row.Int("RDB$DIMENSIONS") > 0;
        // The array test comes first because the catalog gives an array the type of its elements:
        // an INTEGER array would otherwise pass as a plain number although its value is handled
        // like a BLOB.
        if (!kind || (array ? !blobs : (*kind == ValueKind::kBlob && !blobs))) {
          return;
        }
        if (!wanted.empty() && IndexOfExact(wanted, field.name) < 0) {
          return;
        }
        field.kind = array ? ValueKind::kBlob : *kind;
        field.charset = row.Text("RDB$CHARACTER_SET_NAME");
        field.identity_type =
            row.IsNull("RDB$IDENTITY_TYPE") ? -1 : static_cast<int>(row.Int("RDB$IDENTITY_TYPE"));
        fields.push_back(std::move(field));
      },
      {{"TABLE_NAME", fb::Value(table)}});
  return fields;
}

// Rows of a referenced table must come before the rows pointing at them, or a foreign key already
// in force would reject the load. With fewer than two tables there is nothing to order, and the
// catalog query is saved.
std::vector<std::string> DataExtraction::OrderedDataTables() {
  std::vector<std::string>& list = extractor_.names_[static_cast<std::size_t>(TExtractObject::eoData)];
  if (list.size() < 2) {
    return list;
  }
  std::map<std::string, std::vector<std::string>> references;
  // RDB$CONST_NAME_UQ names the primary or unique constraint that a foreign key points at, so C
  // gives the referenced table and A the referencing one. DISTINCT folds several keys between the
  // same two tables into one row.
  ForEachCatalogRow(
      *extractor_.connection_,
      "select DISTINCT A.RDB$RELATION_NAME as DETAIL, C.RDB$RELATION_NAME as MASTER\r\n"
      "from RDB$REF_CONSTRAINTS B, RDB$RELATION_CONSTRAINTS A, RDB$RELATION_CONSTRAINTS C\r\n"
      "where (A.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY') and\r\n"
      "(A.RDB$CONSTRAINT_NAME = B.RDB$CONSTRAINT_NAME) and\r\n"
      "(B.RDB$CONST_NAME_UQ=C.RDB$CONSTRAINT_NAME)",
      [&](const dbc::Row& row) { references[row.Text("DETAIL")].push_back(row.Text("MASTER")); });
  // A full dependency order: a single pass of moves leaves longer chains in the wrong order.
  return OrderByDependencies(list, [&](const std::string& table) { return references[table]; });
}

void DataExtraction::ExtractData() {
  for (const std::string& table : OrderedDataTables()) {
    ExtractTableData(table);
  }
}

// The bound is exclusive: with a limit of 100, a value of 99 bytes is a literal and one of 100 is
// not. ExtractTableData asks this to decide whether a row needs the BLOB file and BlobValueText
// asks it again when writing, so both must pass the same byte count.
bool DataExtraction::BlobAsLiteral(std::size_t size) const {
  const int limit = BlobLiteralLimit(extractor_.ServerVersion());
  return extractor_.OptionsEx.Has(TExtractOptionEx::eoxBlobsAsHex) && limit > 0 &&
         size < static_cast<std::size_t>(limit);
}

// UPDATE OR INSERT finds its row by the primary key, which the script creates after the rows: the
// key columns are named. A table without a key written in full gets plain INSERTs.
std::string DataExtraction::MatchingClause(const std::string& table, const std::vector<DataField>& fields) {
  std::vector<std::string> keys;
  ForEachCatalogRow(
      *extractor_.connection_,
      "SELECT S.RDB$FIELD_NAME\r\nFROM RDB$RELATION_CONSTRAINTS C\r\n"
      "JOIN RDB$INDEX_SEGMENTS S ON (S.RDB$INDEX_NAME = C.RDB$INDEX_NAME)\r\n"
      "WHERE (C.RDB$RELATION_NAME = :TABLE_NAME) AND (C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY')\r\n"
      "ORDER BY S.RDB$FIELD_POSITION",
      [&](const dbc::Row& row) { keys.push_back(row.Text("RDB$FIELD_NAME")); },
      {{"TABLE_NAME", fb::Value(table)}});
  std::string clause;
  // Segments come in key order, so a key on ID and LINE gives " MATCHING (ID, LINE)". One key
  // column missing from the written fields empties the whole result, because a partial key could
  // match several rows.
  for (const std::string& key : keys) {
    const bool written =
        std::any_of(fields.begin(), fields.end(), [&](const DataField& field) { return field.name == key; });
    if (!written) {
      return {};
    }
    clause += (clause.empty() ? " MATCHING (" : ", ") + extractor_.FormatName(key);
  }
  return clause.empty() ? clause : clause + ")";
}

// Returns either a literal that holds the value itself or a reference to bytes appended to the
// BLOB file. In the second case OpenBlobFile must have run for the row.
std::string DataExtraction::BlobValueText(const DataField& field, const fb::Value& value) {
  const std::string bytes = value.Is<fb::Bytes>() ? value.Get<fb::Bytes>().data : value.AsString();
  if (BlobAsLiteral(bytes.size())) {
    // Text comes as UTF-8; the introducer says so, whatever the connection's character set. Text of
    // no character set may hold any bytes: those go as bytes, which the server would refuse as UTF-8.
    const bool text = field.field_type == fb::FieldTypeCode::kBlob && !field.charset.empty() &&
                      field.charset != "OCTETS" && !value.Is<fb::Bytes>() && base::IsValidUtf8(bytes);
    return (text ? "_UTF8 " : "") + HexLiteral(bytes);
  }
  if (!blob_file_) {
    // Writing NULL would lose the value without a word.
    throw std::runtime_error("The BLOB value of " + field.name +
                             " cannot be written: there is no BLOB file to write it to.");
  }
  // ExtractTableData clears this flag before each row and hands it to the script writer with the
  // finished statement.
  row_uses_blob_file_ = true;
  // Read before the write, because the reference needs the offset of the value's first byte.
  const auto start = static_cast<std::uint64_t>(blob_file_->tellp());
  blob_file_->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Throwing here keeps a reference to data the stream has refused out of the script.
  if (!*blob_file_) {
    throw std::runtime_error("Cannot write to the BLOB file " + extractor_.blob_file_name_);
  }
  char text[48];
  // Offset and length are in hexadecimal: 300 bytes at offset 26 give ":h1A_12C". The longest
  // result, with two 16-digit numbers, takes 36 characters and the closing zero, which fits the
  // buffer.
  std::snprintf(text, sizeof text, ":h%llX_%llX", static_cast<unsigned long long>(start),
                static_cast<unsigned long long>(bytes.size()));
  return text;
}

// Opens the first BLOB file, or moves on to the next when this row would pass the size limit. It
// runs before the row's values are turned into text, so that the BLOBs of one row share a file and
// their offsets belong to the file named last in the script.
void DataExtraction::OpenBlobFile(std::uint64_t row_bytes, const std::string& table) {
  const bool own_files = extractor_.SeparateFiles || extractor_.VCSFiles;
  if (!blob_file_) {
    if (own_files) {
      extractor_.blob_file_name_ = table + ".lob";
    }
    // No name means that no BLOB file was asked for; BlobValueText then throws if a value needs
    // one.
    if (extractor_.blob_file_name_.empty()) {
      return;
    }
    // The script names the file without the output folder, while the stream opens it inside that
    // folder.
    extractor_.output_.Write("\r\nSET BLOBFILE " + QuoteSQLString(extractor_.blob_file_name_) + ";\r\n\r\n");
    blob_file_ = std::make_unique<std::ofstream>(extractor_.output_folder_ + extractor_.blob_file_name_,
                                                 std::ios::binary | std::ios::trunc);
    if (!*blob_file_) {
      blob_file_.reset();
      throw std::runtime_error("Cannot create the BLOB file " + extractor_.output_folder_ +
                               extractor_.blob_file_name_);
    }
    return;
  }
  const auto size = static_cast<std::uint64_t>(blob_file_->tellp());
  // The limit counts in units of 1,000,000 bytes and 0 turns it off. With a limit of 100, a file
  // of 99,900,000 bytes and a row of 200,000 lead to a new file. A single row larger than the
  // limit still goes into one file.
  if (extractor_.MaxFileSize > 0 &&
      size + row_bytes > static_cast<std::uint64_t>(extractor_.MaxFileSize) * 1000000u) {
    const std::string next = extractor_.NextBlobFileName();
    auto file = std::make_unique<std::ofstream>(
        (extractor_.SeparateFiles ? extractor_.output_folder_ : std::string()) + next,
        std::ios::binary | std::ios::trunc);
    // Stream, name and SET BLOBFILE line change together and only once the new file is open;
    // otherwise the current file stays in use, and it still matches the last line written.
    if (*file) {
      blob_file_ = std::move(file);
      extractor_.blob_file_name_ = next;
      extractor_.output_.Write("\r\n\r\nSET BLOBFILE " + QuoteSQLString(next) + ";\r\n\r\n");
    }
  }
}

std::string DataExtraction::DataValueText(const DataField& field, const fb::Value& value) {
  // Tested before the switch, since the typed reads below need a value to be present.
  if (value.IsNull()) {
    return "NULL";
  }
  switch (field.kind) {
    case ValueKind::kInteger:
    case ValueKind::kDecFloat:
    case ValueKind::kInt128:
    case ValueKind::kScaled:
      // Scaled integers are exact decimals: through a double a NUMERIC(18,4) would lose digits.
      return value.Is<fb::Numeric>() ? value.Get<fb::Numeric>().ToString() : value.AsString();
    case ValueKind::kFloat: {
      const double number = value.AsDouble();
      if (std::isnan(number)) {
        return "NULL";
      }
      // A FLOAT is formatted from its own type, because widening brings out digits that were not
      // stored: 0.1 in single precision is 0.10000000149011612 as a double.
      return value.Is<float>() ? FloatLiteralText(value.Get<float>()) : DoubleLiteralText(number);
    }
    case ValueKind::kString: {
      // Here eoxOctetsAsHex forces hexadecimal for CHAR columns; a VARCHAR goes that way just when
      // it holds unprintable bytes.
      if (field.charset == "OCTETS") {
        const std::string bytes = value.Is<fb::Bytes>() ? value.Get<fb::Bytes>().data : value.AsString();
        // Bytes that are no plain text cannot stand in a text literal and load back.
        if ((extractor_.OptionsEx.Has(TExtractOptionEx::eoxOctetsAsHex) &&
             field.field_type == fb::FieldTypeCode::kChar) ||
            !IsPrintableText(bytes)) {
          return HexLiteral(bytes);
        }
        return QuoteSQLString(bytes);
      }
      const std::string text = value.AsString();
      // Text of no character set may hold bytes that are no UTF-8: a script in UTF-8 takes them as
      // bytes, one run under SET NAMES NONE as they stand.
      if (!base::IsValidUtf8(text) && !extractor_.WritesRawText() &&
          BlobLiteralLimit(extractor_.ServerVersion()) > 0) {
        return HexLiteral(text);
      }
      return MakeStringLiteral(text, false, extractor_.Options.Has(TExtractOption::eopTrimTrailings));
    }
    case ValueKind::kDate: {
      // A date format set by the user replaces the default literal; an empty one means the
      // default. Timestamps follow the same rule with their own format.
      const fb::Date& date = value.Get<fb::Date>();
      return QuoteSQLString(
          extractor_.date_format_.empty()
              ? DateLiteralText(date)
              : base::FormatDateTime(extractor_.date_format_, Serial(date, {}), DataFormat()));
    }
    case ValueKind::kTime:
      return QuoteSQLString(TimeLiteralText(value.Get<fb::Time>()));
    case ValueKind::kTimestamp: {
      const fb::Timestamp& stamp = value.Get<fb::Timestamp>();
      return QuoteSQLString(extractor_.date_time_format_.empty()
                                ? DateLiteralText(stamp.date) + " " + TimeLiteralText(stamp.time)
                                : base::FormatDateTime(extractor_.date_time_format_,
                                                       Serial(stamp.date, stamp.time), DataFormat()));
    }
    case ValueKind::kBlob:
      return BlobValueText(field, value);
    case ValueKind::kBoolean:
      return value.AsBool() ? "TRUE" : "FALSE";
  }
  return "NULL";
}

// Built on the first call and kept until the program ends, so the returned reference stays valid;
// later changes to the default settings do not reach it.
const base::FormatSettings& DataExtraction::DataFormat() {
  // Dates of the data section use "/" and numbers "." whatever the system's settings say.
  static const base::FormatSettings kSettings = [] {
    base::FormatSettings settings = base::DefaultFormatSettings();
    settings.date_separator = "/";
    settings.decimal_separator = ".";
    return settings;
  }();
  return kSettings;
}

// Writes one table from a single SELECT. Each row is fetched in full, measured for the BLOB file,
// turned into text and handed to the script writer. Once a file may have been opened, each way out
// goes through FinishTableData.
void DataExtraction::ExtractTableData(const std::string& table) {
  using enum TExtractObject;
  const std::vector<DataField> fields = DataFields(table);
  // Leaving here comes before the first event, so listeners hear nothing of a table without
  // writable columns.
  if (fields.empty()) {
    return;
  }
  extractor_.Notify(extractor_.OnBeforeExtractData, eoData, table);
  std::string columns;
  bool always_identity = false;
  for (const DataField& field : fields) {
    columns += (columns.empty() ? "" : ", ") + extractor_.FormatName(field.name);
    // The server refuses a value for a GENERATED ALWAYS column unless the INSERT says OVERRIDING
    // SYSTEM VALUE; one such column is enough to need the clause.
    always_identity = always_identity || field.identity_type == 0;
  }
  const std::string matching = extractor_.OptionsEx.Has(TExtractOptionEx::eoxUseUpdateOrInsert)
                                   ? MatchingClause(table, fields)
                                   : std::string();
  // A table for which MatchingClause returned nothing falls back to a plain INSERT, even with
  // eoxUseUpdateOrInsert set.
  const bool update_or_insert = !matching.empty();
  std::string head = "INSERT INTO " + extractor_.FormatName(table) + " (" + columns + ") " +
                     (always_identity ? "OVERRIDING SYSTEM VALUE " : "") + "VALUES (";
  if (update_or_insert) {
    head = "UPDATE OR " + head;
  }
  // REINSERT repeats the previous INSERT with new values, so it is ruled out as soon as blocks or
  // UPDATE OR INSERT are asked for, even if this table ends up with plain INSERTs.
  const bool reinsert = extractor_.Options.Has(TExtractOption::eopUseReinsert) &&
                        !extractor_.OptionsEx.Has(TExtractOptionEx::eoxUseBlocks) &&
                        !extractor_.OptionsEx.Has(TExtractOptionEx::eoxUseUpdateOrInsert);
  std::string select = "SELECT " + columns + " FROM " + extractor_.FormatName(table);
  if (const std::string where = extractor_.WhereClauseOf(table); !where.empty()) {
    select += "\r\n" + where;
  }
  if (extractor_.SeparateFiles) {
    extractor_.output_.Writer().OpenFile(table + ".sql", false);
  } else if (extractor_.VCSFiles) {
    extractor_.output_.Writer().OpenFile(extractor_.output_folder_ + table + ".sql", false);
  }
  const auto kind = update_or_insert ? TDataStatementKind::UpdateOrInsert
                    : reinsert       ? TDataStatementKind::Reinsert
                                     : TDataStatementKind::Insert;
  try {
    // A concurrency transaction reads a snapshot, so changes committed by others during the fetch
    // do not mix into the table's rows.
    fb::Transaction transaction(*extractor_.database_, fb::TransactionParams{"read", "concurrency"});
    transaction.Start();
    std::optional<fb::Statement> statement;
    try {
      statement.emplace(transaction, select);
      statement->Execute();
    } catch (const std::exception& error) {
      // A failing SELECT, for instance from a wrong WHERE clause, ends this table alone;
      // ExtractData goes on with the next.
      if (extractor_.OnError) {
        extractor_.OnError(eoData, table, error.what());
      }
      FinishTableData();
      return;
    }
    bool first = true;
    while (true) {
      try {
        if (!statement->Fetch()) {
          break;
        }
      } catch (const std::exception& error) {
        // Rows written before the failure stay in the script and are closed with a commit.
        extractor_.output_.Writer().Commit();
        if (extractor_.OnError) {
          extractor_.OnError(eoData, table, error.what());
        }
        FinishTableData();
        return;
      }
      extractor_.Notify(extractor_.OnBeforeExtractRecord, eoData, table);
      row_uses_blob_file_ = false;
      std::vector<fb::Value> values;
      std::uint64_t blob_bytes = 0;
      bool needs_blob_file = false;
      // The whole row is read before any value is written, because OpenBlobFile must know the
      // total size of its BLOBs to choose the file.
      for (std::size_t i = 0; i < fields.size(); ++i) {
        values.push_back(statement->Get(i));
        if (fields[i].kind == ValueKind::kBlob && extractor_.ExtractBlobs && !values.back().IsNull()) {
          const fb::Value& blob = values.back();
          const std::size_t size =
              blob.Is<fb::Bytes>() ? blob.Get<fb::Bytes>().data.size() : blob.AsString().size();
          // A value written as a literal needs no BLOB file, nor its SET BLOBFILE line.
          if (!BlobAsLiteral(size)) {
            blob_bytes += size;
            needs_blob_file = true;
          }
        }
      }
      if (needs_blob_file) {
        OpenBlobFile(blob_bytes, table);
      }
      std::string text;
      for (std::size_t i = 0; i < fields.size(); ++i) {
        text += (i > 0 ? ", " : "") + DataValueText(fields[i], values[i]);
      }
      const std::string tail = ")" + matching + ";\r\n";
      // The opening part ends with "VALUES (" and the tail begins with ")", so the two openings
      // can be swapped: "INSERT INTO T (A, B) VALUES (1, 2);" is followed by "REINSERT (3, 4);".
      std::string statement_text = (reinsert && !first ? "REINSERT (" : head) + text + tail;
      // A REINSERT needs its INSERT earlier in the same file. If the statement and its commit
      // would no longer fit, the file is committed first and the row is written again in full.
      if (reinsert && !first &&
          extractor_.output_.Writer().NeedsNewFile(statement_text + TSQLScriptDataWriter::CommitText(),
                                                   true)) {
        extractor_.output_.Writer().Commit();
        statement_text = head + text + tail;
      }
      extractor_.output_.Writer().AddDataStatement(statement_text, kind, row_uses_blob_file_);
      first = false;
      extractor_.Notify(extractor_.OnAfterExtractRecord, eoData, table);
      // A CommitAfter below 1 turns the commits between rows off and leaves the one after the
      // loop.
      if (extractor_.CommitAfter >= 1 &&
          extractor_.output_.Writer().StatementsSinceCommit >= extractor_.CommitAfter) {
        extractor_.output_.Writer().Commit();
      }
    }
    transaction.Commit();
    // The count is zero when the last row has just triggered a commit, and a second one would be
    // empty.
    if (extractor_.output_.Writer().StatementsSinceCommit > 0) {
      extractor_.output_.Writer().Commit();
    }
    extractor_.Notify(extractor_.OnAfterExtractData, eoData, table);
  } catch (...) {
    // An exception still has to flush and close the files of this table before it travels on.
    FinishTableData();
    throw;
  }
  FinishTableData();
}

void DataExtraction::FinishTableData() {
  if (extractor_.output_.Writer().GetMode() == TSQLScriptDataWriter::Mode::Files) {
    extractor_.output_.Writer().Flush(0);
  }
  // With a file per table, closing the stream makes OpenBlobFile start a new .lob file for the
  // next table. In a single script the stream stays open across tables until CloseBlobFile.
  if (extractor_.SeparateFiles || extractor_.VCSFiles) {
    blob_file_.reset();
  }
}

}  // namespace qvs
