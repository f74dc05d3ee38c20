// qvsc_ImportData: the rows of a file inserted into a table through one prepared INSERT in a
// transaction of its own, committed every CommitAfter rows.
#include <charconv>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/text/ascii_case.h"
#include "base/text/codepage.h"
#include "fb/attachment.h"
#include "fb/charsets.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/block/run/callback_block.h"
#include "scriptrunner/block/run/connection_catalog.h"
#include "scriptrunner/block/run/import/import_formats.h"
#include "scriptrunner/block/run/import/import_readers.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/vm/variant_text.h"
#include "scriptrunner/builtins/builtin_args.h"
#include "scriptrunner/toolbox/option_lists.h"
#include "sql/format/sql_quoting.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

// The types a reader of its own would need and that none is built for here.
std::string UnreadableTypeName(int type) {
  // An empty name lets ImportData go on; a name that is not empty becomes its "cannot be read on
  // this system" error before a reader is opened.
  switch (type) {
    case 10:
      return "ADO data source";
    case 11:
      return "Advantage table";
    case 12:
      return "DBISAM table";
    case 16:
      return "Windows address book";
    default:
      return {};
  }
}

// What the option text can change. The formats start from the settings of the block, so an option
// that is left out keeps the block's own separators and date order. commit_after must stay at 1 or
// more, since ImportData takes a remainder by it.
struct ImportOptions {
  int commit_after = 500;
  bool trim_strings = false;
  ImportFormats formats = ImportFormatsFrom(BlockValueSettings());
  ImportReadOptions read;
};

// The first character of an option's value; none for an empty one.
char FirstChar(const std::string& value) {
  // Quotes come off first, so a quoted delimiter gives the character between the quotes. Only the
  // first byte of longer text counts.
  const std::string text = DequoteAny(value);
  return text.empty() ? '\0' : text.front();
}

// Looks each option up by name in the parsed list; one that is missing leaves the default of its
// field, and one with an unknown name is not reported.
ImportOptions ReadImportOptions(const std::string& text) {
  TMyStringList list;
  list.SetOptionsText(text);
  ImportOptions options;
  std::string value;
  // The presence test keeps the default of an absent option. One that is present but not numeric
  // sets its target to 0, as atoi does.
  const auto number = [&](std::string_view name, int& target) {
    if (FindOption(list, name) >= 0) {
      GetBooleanOption(list, name, value);
      target = std::atoi(value.c_str());
    }
  };
  // Zero, a negative number or a word leaves the 500 in place; a zero would make the remainder in
  // ImportData undefined.
  if (GetBooleanOption(list, "CommitAfter", value) && std::atoi(value.c_str()) >= 1) {
    options.commit_after = std::atoi(value.c_str());
  }
  number("RowFirst", options.read.row_first);
  number("RowLast", options.read.row_last);
  number("RowNames", options.read.row_names);
  number("Sheet", options.read.sheet);
  // Each name is paired with the address of the field it sets, so that one loop serves the four
  // separators.
  const std::pair<const char*, char*> kChars[] = {{"DecimalSeparator", &options.formats.decimal_separator},
                                                  {"ThousandSeparator", &options.formats.thousand_separator},
                                                  {"DateSeparator", &options.formats.date_separator},
                                                  {"TimeSeparator", &options.formats.time_separator}};
  for (const auto& [name, target] : kChars) {
    if (FindOption(list, name) >= 0) {
      GetBooleanOption(list, name, value);
      // An empty value keeps the separator of the block's settings; '\0' never replaces one.
      if (const char c = FirstChar(value); c != '\0') {
        *target = c;
      }
    }
  }
  if (GetBooleanOption(list, "DateOrder", value) || !value.empty()) {
    static constexpr std::pair<std::string_view, DateOrder> kOrders[] = {
        {"MDY", DateOrder::kMDY}, {"DMY", DateOrder::kDMY}, {"YMD", DateOrder::kYMD},
        {"YDM", DateOrder::kYDM}, {"DYM", DateOrder::kDYM}, {"MYD", DateOrder::kMYD}};
    for (const auto& [name, order] : kOrders) {
      // Case and outer blanks do not matter, so " dmy " picks kDMY. A word outside the table
      // leaves the order as the settings gave it.
      if (base::AsciiSameText(base::Trim(value), name)) {
        options.formats.date_order = order;
      }
    }
  }
  if (GetBooleanOption(list, "CSVDelimiter", value) || !value.empty()) {
    const std::string word = base::AsciiUpper(base::Trim(value));
    // Only the four exact words are names; other text gives its first character. "Semicolon"
    // becomes ';' and "|" stays '|', but "Tabs" becomes 'T'.
    options.read.delimiter = word == "TAB"         ? '\t'
                             : word == "SEMICOLON" ? ';'
                             : word == "COMMA"     ? ','
                             : word == "SPACE"     ? ' '
                                                   : FirstChar(value);
  }
  if (GetBooleanOption(list, "RecordSeparator", value) || !value.empty()) {
    const std::string word = base::AsciiUpper(base::Trim(value));
    // A word other than these three sets an empty separator and raises no error.
    options.read.record_separator = word == "CRLF" ? "\r\n" : word == "CR" ? "\r" : word == "LF" ? "\n" : "";
  }
  if (GetBooleanOption(list, "StringQualifier", value) || !value.empty()) {
    const std::string word = base::AsciiUpper(base::Trim(value));
    // NONE is stored as '\0'. As with the delimiter, a word that is not listed counts by its first
    // character.
    options.read.qualifier = word == "SINGLEQUOTE"   ? '\''
                             : word == "DOUBLEQUOTE" ? '"'
                             : word == "NONE"        ? '\0'
                                                     : FirstChar(value);
  }
  options.trim_strings = GetBooleanOption(list, "TrimStrings", value);
  // The file's text is UTF-8 unless it is said to be in the DOS or the Windows code page.
  if (GetBooleanOption(list, "OemToAnsi", value)) {
    // OemToAnsi is tested first and so wins when both options are on. With neither, the code page
    // is left as ImportReadOptions sets it.
    options.read.code_page = std::string(base::kOemCodePage);
  } else if (GetBooleanOption(list, "AnsiToUTF8", value)) {
    options.read.code_page = std::string(base::kAnsiCodePage);
  }
  return options;
}

// Kept apart from ReadImportOptions because the answer matters for text imports only and changes
// what the mappings argument means: a layout of columns, not pairs of target and source.
bool FixedWidths(const std::string& options_text) {
  TMyStringList list;
  list.SetOptionsText(options_text);
  std::string value;
  return GetBooleanOption(list, "FixedWidths", value);
}

// "NAME=start,length" items: the columns of a fixed-width file.
std::vector<ImportReadOptions::FixedColumn> FixedLayout(const std::string& mappings) {
  // An item such as "NAME=11,8" gives the column NAME with start 11 and width 8. Items with no
  // comma or with a width below 1 are dropped without an error, and their columns then find no
  // source in MapColumns.
  TMyStringList list;
  list.SetOptionsText(mappings);
  std::vector<ImportReadOptions::FixedColumn> layout;
  for (int i = 0; i < list.Count(); ++i) {
    const std::string value = list.ValueFromIndex(i);
    const std::size_t comma = value.find(',');
    const int width = comma == std::string::npos ? 0 : std::atoi(value.c_str() + comma + 1);
    if (width > 0) {
      // atoi stops at the comma, so the whole value can be passed for the start.
      layout.push_back({DequoteAny(base::Trim(list.Names(i))), std::atoi(value.c_str()), width});
    }
  }
  return layout;
}

// Table columns may arrive in double quotes, ready for the INSERT, while a reader's names are
// compared bare. A name that does not begin with a quote is returned as it is.
std::string Unquoted(const std::string& name) {
  return name.starts_with('"') ? DequoteAny(name) : name;
}

// The INSERT parameter each column of the table takes its value from: a reader column, or none.
std::vector<int> MapColumns(const std::vector<std::string>& targets, const std::vector<ImportColumn>& sources,
                            const std::string& mappings, bool fixed_widths) {
  // -1 stands for a column without a source; ImportData binds a null to it.
  std::vector<int> map(targets.size(), -1);
  // There are three ways to map. Fixed widths match by name, as the mappings text is then the
  // layout; empty mappings match by position; otherwise the mappings are read as "target=source"
  // items below.
  if (base::Trim(mappings).empty() || fixed_widths) {
    for (std::size_t i = 0; i < map.size(); ++i) {
      if (fixed_widths) {
        for (std::size_t j = 0; j < sources.size(); ++j) {
          // The search runs on after a match, so of two source columns with the same name the
          // later one is taken.
          if (base::AsciiSameText(sources[j].name, Unquoted(targets[i]))) {
            map[i] = static_cast<int>(j);
          }
        }
      } else if (i < sources.size()) {
        // By position: five table columns and three source columns give 0, 1, 2, -1, -1. Surplus
        // source columns are ignored.
        map[i] = static_cast<int>(i);
      }
    }
    return map;
  }
  // Finds a column by zero-based index or by name, the same way for both sides of an item; name_of
  // hides that one list holds strings and the other ImportColumn values. The result is -1 when
  // nothing fits.
  const auto find = [](const auto& names, const std::string& text, auto name_of) -> int {
    const std::string key = DequoteAny(base::Trim(text));
    char* end = nullptr;
    const long index = std::strtol(key.c_str(), &end, 10);
    // A key counts as an index only if strtol consumed all of it: "1" is the second column, "1A"
    // is a name. A numeric key is not looked up as a name, even when its index is out of range.
    if (!key.empty() && end != nullptr && *end == '\0') {
      return index >= 0 && static_cast<std::size_t>(index) < names.size() ? static_cast<int>(index) : -1;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (base::AsciiSameText(name_of(names[i]), key)) {
        return static_cast<int>(i);
      }
    }
    return -1;
  };
  TMyStringList list;
  list.SetOptionsText(mappings);
  for (int i = 0; i < list.Count(); ++i) {
    const std::string target = list.Names(i);
    const std::string source = list.ValueFromIndex(i);
    const int target_index = find(targets, target, [](const std::string& name) { return Unquoted(name); });
    if (target_index < 0) {
      // Both mapping errors are thrown before ImportData starts its transaction, so a wrong name
      // leaves the table untouched.
      throw std::runtime_error("Invalid target field name/index: " + base::Trim(target));
    }
    const int source_index = find(sources, source, [](const ImportColumn& column) { return column.name; });
    if (source_index < 0) {
      throw std::runtime_error("Invalid source field name/index: " + base::Trim(source));
    }
    // A target listed twice takes the source of its last item, one source may feed several
    // targets, and targets that are not listed keep -1.
    map[static_cast<std::size_t>(target_index)] = source_index;
  }
  return map;
}

[[noreturn]] void NotA(const std::string& text, const char* what) {
  throw std::runtime_error("Cannot convert string \"" + text + "\" to " + what);
}

// A number as written in the file: blanks, no-break spaces and thousand separators left out and
// the file's decimal separator made a point.
std::string NumberText(const std::string& text, const ImportFormats& formats) {
  // With '.' for thousands and ',' for decimals, "1.234,50" becomes "1234.50", the form
  // NumberParam parses. Nothing is validated here; stray characters are copied and rejected there.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Zero means that no thousand separator is set. If it equals the decimal separator it is not
    // skipped, or the decimal point would vanish and "1,5" would turn into 15.
    if (c == ' ' || c == '\t' ||
        (formats.thousand_separator != 0 && c == formats.thousand_separator &&
         formats.thousand_separator != formats.decimal_separator)) {
      continue;
    }
    // A no-break space is the two bytes C2 A0 in UTF-8, so the second byte is stepped over as
    // well.
    if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
      ++i;
      continue;
    }
    out += c == formats.decimal_separator ? '.' : c;
  }
  return out;
}

// Parses by the type of the parameter: floating types through a double, scaled types as an exact
// decimal, the rest as a 64-bit integer. The text must come from NumberText and must not be empty.
fb::Value NumberParam(const fb::ColumnInfo& param, const std::string& text) {
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  if (param.type == fb::SqlType::kFloat || param.type == fb::SqlType::kDouble) {
    double value = 0;
    const auto [ptr, error] = std::from_chars(begin, end, value);
    // from_chars stops at the first character it cannot use, so the end is compared too; otherwise
    // "12abc" would be stored as 12.
    if (error != std::errc() || ptr != end) {
      throw std::runtime_error("'" + text + "' is not a valid floating point value");
    }
    return fb::Value(value);
  }
  // NUMERIC and DECIMAL columns have an integer type with a scale, so they must be caught before
  // the integer branch, which would reject their decimal point.
  if (param.scale != 0) {
    try {
      return fb::Value(fb::Numeric::Parse(text));  // exact: no digit goes through a double
    } catch (const std::exception&) {
      throw std::runtime_error("'" + text + "' is not a valid number");
    }
  }
  std::int64_t value = 0;
  // from_chars accepts a minus but no plus, hence the step over a leading '+'.
  const auto [ptr, error] = std::from_chars(begin + (text.starts_with('+') ? 1 : 0), end, value);
  if (error != std::errc() || ptr != end) {
    throw std::runtime_error("'" + text + "' is not a valid integer value");
  }
  return fb::Value(value);
}

// The value of a source cell for an INSERT parameter of the given type.
fb::Value ParamValue(const fb::ColumnInfo& param, const fb::Value& value, bool trim_strings,
                     const ImportFormats& formats) {
  if (value.IsNull()) {
    return {};
  }
  const bool is_text = value.Is<std::string>();
  switch (param.type) {
    case fb::SqlType::kBlob:
      // Blob sub type 1 is text in Firebird. Text for another sub type is wrapped as bytes, and
      // bytes for a text blob are unwrapped to a string; other pairs pass unchanged.
      if (param.sub_type != 1 && is_text) {
        return fb::Value(fb::Bytes{value.Get<std::string>()});
      }
      return value.Is<fb::Bytes>() && param.sub_type == 1 ? fb::Value(value.Get<fb::Bytes>().data) : value;
    case fb::SqlType::kText:
    case fb::SqlType::kVarying: {
      const bool boolean = value.Is<bool>();
      std::string text = boolean ? (value.Get<bool>() ? "TRUE" : "FALSE") : value.AsString();
      const fb::CharsetInfo* charset = fb::FindCharset(static_cast<int>(param.charset));
      const int per_char = charset != nullptr && charset->bytes_per_char > 1 ? charset->bytes_per_char : 1;
      // The parameter's length is in bytes, the limit in characters: 40 bytes in a character set
      // of 4 bytes per character give 10.
      const std::size_t limit = param.length / static_cast<unsigned>(per_char);
      // Without TrimStrings a text that is too long goes on whole, so it is not shortened
      // silently. The words TRUE and FALSE are cut in either case.
      if (trim_strings || boolean) {
        std::size_t chars = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
          // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so the cut
          // never splits one. With a limit of 3, "añbc" is 5 bytes; the fourth character starts at
          // byte 4, and "añb" remains.
          if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && chars++ == limit) {
            text.resize(i);
            break;
          }
        }
      }
      return fb::Value(std::move(text));
    }
    case fb::SqlType::kShort:
    case fb::SqlType::kLong:
    case fb::SqlType::kInt64:
    case fb::SqlType::kFloat:
    case fb::SqlType::kDouble: {
      if (value.Is<bool>()) {
        return fb::Value(std::int32_t{value.Get<bool>() ? 1 : 0});
      }
      if (!is_text) {
        return value;
      }
      const std::string text = NumberText(value.Get<std::string>(), formats);
      // A cell with nothing but blanks or thousand separators is stored as null, not as 0 or an
      // error.
      return text.empty() ? fb::Value() : NumberParam(param, text);
    }
    case fb::SqlType::kTime:
      if (value.Is<fb::Timestamp>()) {
        return fb::Value(value.Get<fb::Timestamp>().time);
      }
      if (is_text) {
        const auto time = ParseTimeOfDay(value.Get<std::string>(), formats);
        // NotA never returns; the value after the comma only gives both branches of the
        // conditional the same type.
        return time ? fb::Value(*time) : (NotA(value.Get<std::string>(), "time"), fb::Value());
      }
      return value;
    case fb::SqlType::kDate:
      if (value.Is<fb::Timestamp>()) {
        return fb::Value(value.Get<fb::Timestamp>().date);
      }
      if (is_text) {
        const auto date = ParseDatePart(value.Get<std::string>(), formats);
        return date ? fb::Value(*date) : (NotA(value.Get<std::string>(), "date"), fb::Value());
      }
      return value;
    case fb::SqlType::kTimestamp:
      // A plain date gets a default time part, as ParseDateTimeText does for text without a
      // readable time.
      if (value.Is<fb::Date>()) {
        return fb::Value(fb::Timestamp{value.Get<fb::Date>(), {}});
      }
      if (is_text) {
        const auto stamp = ParseDateTimeText(value.Get<std::string>(), formats);
        return stamp ? fb::Value(*stamp) : (NotA(value.Get<std::string>(), "timestamp"), fb::Value());
      }
      return value;
    // A word in neither list is not refused here but falls through to the return below and goes on
    // as text.
    case fb::SqlType::kBoolean:
      if (is_text) {
        const std::string word = base::AsciiUpper(base::Trim(value.Get<std::string>()));
        if (word == "TRUE" || word == "T" || word == "1" || word == "Y" || word == "YES") {
          return fb::Value(true);
        }
        if (word == "FALSE" || word == "F" || word == "0" || word == "N" || word == "NO") {
          return fb::Value(false);
        }
      }
      return value;
    default:
      return value;
  }
}

// Firebird stores unquoted names in upper case, so emp is looked up as EMP, while "Emp" in quotes
// keeps its case.
std::string StoredTableName(const std::string& name) {
  const std::string trimmed = base::Trim(name);
  return trimmed.starts_with('"') ? DequoteAny(trimmed) : base::AsciiUpper(trimmed);
}

// Arguments, table, reader and column map are settled before the transaction starts, so that a
// failure in them writes nothing. Then each row is read, converted, bound and executed in turn.
// The result is the number of rows inserted.
Variant ImportData(TQVSBlock& block, const Variant& target_handle, const std::string& target_table,
                   std::int32_t import_type, const std::string& source_file, const std::string& source_table,
                   const std::string& options_text, const std::string& mappings,
                   const std::string& callback_text) {
  TQVSBlockConnection* target = block.Connections().FindByHandle(target_handle);
  if (target == nullptr || !target->Connected()) {
    throw std::runtime_error("Invalid target connection.");
  }
  if (base::Trim(target_table).empty()) {
    throw std::runtime_error("Target table is not specified");
  }
  if (import_type < 1 || import_type > 17) {
    throw std::runtime_error("Unknown import type");
  }
  // Type 2 takes its text from the clipboard and needs no file.
  if (import_type != 2 && base::Trim(source_file).empty()) {
    throw std::runtime_error("Source file is not specified");
  }
  const std::string table = StoredTableName(target_table);
  if (!TableExists(*target, table)) {
    throw std::runtime_error("There is no " + table + " table in the destination database.");
  }
  if (const std::string name = UnreadableTypeName(import_type); !name.empty()) {
    throw std::runtime_error("Import type " + std::to_string(import_type) + " (" + name +
                             ") cannot be read on this system");
  }
  const bool text_import = import_type == 1 || import_type == 2;
  const bool fixed_widths = text_import && FixedWidths(options_text);
  ImportOptions options = ReadImportOptions(options_text);
  options.read.source_table = source_table;
  // Must follow ReadImportOptions: the layout replaces the usual reading of the mappings, and
  // RowNames is forced to 0 even if the options set it, because the layout already names the
  // columns.
  if (fixed_widths) {
    options.read.fixed_columns = FixedLayout(mappings);
    options.read.row_names = 0;
  }
  std::unique_ptr<ImportReader> reader;
  if (import_type == 2) {
    // Only a missing clipboard is an error; an empty text is still passed to the reader.
    std::optional<std::string> clipboard = block.Prompter().ClipboardText();
    if (!clipboard) {
      throw std::runtime_error(
          "Import type 2 (clipboard text) needs the clipboard of a program with windows");
    }
    reader = OpenTextReader(std::move(*clipboard), options.read);
  } else {
    reader = OpenImportReader(import_type, source_file, options.read);
  }

  // In dialect 1 double quotes delimit strings, not names, so neither the columns nor the table
  // may be quoted there.
  const bool dialect_1 = target->Database().Info().sql_dialect == 1;
  std::vector<std::string> columns;
  // The order of this list is the order of the column names, the markers, the map and the
  // parameters. Index i must mean the same column in all four.
  for (const auto& [name, type] : GetTableColumns(*target, table, !dialect_1, true)) {
    columns.push_back(name);
  }
  const std::vector<int> sources = MapColumns(columns, reader->Columns(), mappings, fixed_widths);
  std::string names;
  std::string markers;
  for (const std::string& name : columns) {
    names += (names.empty() ? "" : ", ") + name;
    markers += markers.empty() ? "?" : ", ?";
  }
  // The table name never goes into the statement as written: quoted, it cannot change it.
  const std::string table_sql = dialect_1 ? table : QuoteIdentifier(table);
  std::unique_ptr<TCallbackBlock> callback;
  // Without callback text the pointer stays empty and the loop skips the call.
  if (HasCallbackText(Variant(callback_text))) {
    callback = std::make_unique<TCallbackBlock>(block, callback_text);
  }
  fb::Transaction transaction(target->Database());
  transaction.Start();
  // The markers are plain question marks, bound by position, so named parameters are switched off.
  // The statement is prepared once and executed again for each row, also after a commit and
  // restart.
  fb::Statement insert(transaction,
                       "INSERT INTO " + table_sql + " (" + names + ")\r\nVALUES (" + markers + ")",
                       fb::StatementOptions{.named_params = false});
  const std::vector<fb::ColumnInfo>& params = insert.Params();
  std::int32_t count = 0;
  std::vector<fb::Value> row;
  while (true) {
    // Reading, converting and inserting share one handler, so a failure in any of them is reported
    // with its record.
    try {
      if (!reader->Next(row)) {
        break;
      }
      // All parameters are set again for each row. A column without a source, or a row shorter
      // than expected, gets an explicit null, or the value of the previous row could remain bound.
      for (std::size_t i = 0; i < sources.size() && i < params.size(); ++i) {
        const int source = sources[i];
        insert.SetParam(i, source < 0 || static_cast<std::size_t>(source) >= row.size()
                               ? fb::Value()
                               : ParamValue(params[i], row[static_cast<std::size_t>(source)],
                                            options.trim_strings, options.formats));
      }
      insert.Execute();
    } catch (const std::exception& error) {
      // The rows before the bad one stay; the message says where the import stopped and how many
      // rows are in the table.
      if (transaction.IsActive()) {
        // With CommitAfter 500 and a failure in row 1203, 1000 rows are already committed and this
        // commits the other 202; the message then names record 1203 and 1202 imported rows.
        transaction.Commit();
      }
      // The first number counts rows handed over, while Position is the reader's own place in the
      // source. They differ when leading rows are skipped by RowFirst.
      throw std::runtime_error("(Record #" + std::to_string(count + 1) + ", " + reader->Position() +
                               "): " + error.what() + " (" + std::to_string(count) + " records imported)");
    }
    ++count;
    if (callback) {
      // Runs outside the try: an exception from the callback leaves without the record message and
      // without the commit made there. The row just counted may not be committed yet.
      callback->Run(Variant(count));
    }
    // The transaction is started again at once, since the next Execute and the final Commit both
    // need an active one.
    if (count % options.commit_after == 0) {
      transaction.Commit();
      transaction.Start();
    }
  }
  // Commits the rows since the last full batch, and an empty transaction when there are none.
  transaction.Commit();
  return Variant(count);
}

// Arguments come off the stack last one first, so these lines must stay in the reverse of the
// order in which a script passes them.
void ImportDataBuiltin(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string callback = PopArg(stack).ToString();
  const std::string mappings = PopArg(stack).ToString();
  const std::string options = PopArg(stack).ToString();
  const Variant source_table = PopArg(stack);  // only Access databases have tables
  const std::string source_file = PopArg(stack).ToString();
  const std::int32_t import_type = IntArg(PopArg(stack));
  const std::string table = PopArg(stack).ToString();
  const Variant target = PopArg(stack);
  // The cast gives null when the host is absent or is another kind of BlockHost.
  auto* block = dynamic_cast<TQVSBlock*>(host);
  if (block == nullptr) {
    throw std::runtime_error("Data import needs a running block");
  }
  result = ImportData(*block, target, table, import_type, source_file,
                      source_table.IsNull() ? std::string() : source_table.ToString(), options, mappings,
                      callback);
}

// Each BLOCK_BUILTIN line of the included list expands to one table entry; the macro is dropped
// right after, so that another list can define its own.
#define BLOCK_BUILTIN(name, count, parameters, implementation) {name, count, parameters, implementation},
const BuiltinEntry kImportBuiltins[] = {
#include "scriptrunner/block/run/import/import_data.list"
};
#undef BLOCK_BUILTIN

}  // namespace

void RegisterImportDataBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kImportBuiltins);
}

}  // namespace qvs
