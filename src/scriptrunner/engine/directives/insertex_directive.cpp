// INSERTEX: loads a delimited text file into a table, one prepared INSERT per line; a missing table
// is created with text columns.
#include <strings.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "base/ascii_case.h"
#include "base/string_list.h"
#include "base/utf8.h"
#include "fb/error.h"
#include "fb/field_type_codes.h"
#include "fb/statement.h"
#include "scriptrunner/engine/execution/script_engine.h"
#include "scriptrunner/engine/execution/script_paths.h"
#include "scriptrunner/engine/state/script_prefix_digest.h"
#include "scriptrunner/toolbox/fb_types.h"
#include "scriptrunner/toolbox/option_lists.h"
#include "sql/format/sql_quoting.h"
#include "sql/sql_text.h"
#include "sql/utf8_text.h"

namespace qvs {
namespace {

constexpr int kCommitEvery = 500;

// A target column: its name and catalog type; type 0 for a listed name the table lacks.
struct TFieldInfo {
  std::string Name;
  fb::FieldTypeCode FieldType{};  // RDB$FIELD_TYPE; none for a column the table lacks
  int Length = 0;                 // characters for text columns
};

std::string CharValue(const std::string& value) {
  if (value.empty()) {
    return {};
  }
  if (value[0] == '\'') {
    return DequotedStr(value, '\'');
  }
  const int base = value[0] == '$' ? 16 : 10;
  return std::string(1, static_cast<char>(std::stoi(value.substr(1, 8), nullptr, base)));
}

// The value of DELIMITER or QUOTECHAR anywhere in the text, empty when absent.
std::string FindCharOption(const std::string& text, const char* name) {
  const std::regex pattern(
      std::string("[\\x01-\\x20]*") + name + R"([\x01-\x20]+((\$[0-9a-fA-F]+)|(#[0-9]+)|('([^']|'')*')))",
      std::regex::ECMAScript | std::regex::icase);
  std::smatch match;
  return std::regex_search(text, match, pattern) ? CharValue(match[1].str()) : std::string();
}

// The first count characters of UTF-8 text.
std::string FirstChars(const std::string& text, int count) {
  std::size_t at = 0;
  for (int n = 0; n < count && at < text.size(); ++n) {
    char32_t code = 0;
    at += std::max<std::size_t>(1, base::DecodeUtf8At(text, at, code));
  }
  return text.substr(0, std::min(at, text.size()));
}

bool ReadLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) {
    line.clear();
    return false;
  }
  if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  return true;
}

void SkipUtf8Bom(std::istream& in) {
  char bom[3] = {};
  in.read(bom, 3);
  if (in.gcount() != 3 || std::string_view(bom, 3) != "\xEF\xBB\xBF") {
    in.clear();
    in.seekg(0);
  }
}

// The values of one line as the INSERT's parameters; missing and blank values are NULL. A value
// longer than its text column is cut to it, and `cuts` tells which.
void InsertRow(fb::Statement& insert, const std::vector<TFieldInfo>& fields, const base::StringList& values,
               std::vector<std::string>& cuts) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const TFieldInfo& field = fields[i];
    if (static_cast<int>(i) >= values.Count()) {
      insert.SetParam(i, fb::Value());
      continue;
    }
    std::string value = values.Strings(static_cast<int>(i));
    const bool text_column =
        field.FieldType == fb::FieldTypeCode::kChar || field.FieldType == fb::FieldTypeCode::kVarchar;
    if (text_column) {
      std::string cut = FirstChars(value, field.Length);
      if (cut.size() < value.size()) {
        cuts.push_back("the value of " + field.Name + " (" + std::to_string(base::Utf8CharCount(value)) +
                       " characters) was cut to " + std::to_string(field.Length) + ".");
      }
      value = std::move(cut);
    }
    if (base::Trim(value).empty() && !(text_column && !value.empty())) {
      insert.SetParam(i, fb::Value());
    } else if (field.FieldType == fb::FieldTypeCode::kBoolean) {
      const auto flag = StrToBoolVariant(value);
      insert.SetParam(i, flag ? fb::Value(*flag) : fb::Value(value));
    } else {
      insert.SetParam(i, fb::Value(value));
    }
  }
}

std::string SqlLiteral(const std::string& text) {
  return "'" + StrReplace(text, "'", "''", kReplaceAll) + "'";
}

bool TableExists(TpFIBScript& engine, const std::string& name, bool include_views) {
  const std::string plain = !name.empty() && name[0] == '"' ? DequotedStr(name, '"') : name;
  std::string sql =
      "select COUNT(*) from RDB$RELATIONS\nwhere (RDB$RELATION_NAME = " + SqlLiteral(plain) + ")";
  if (!include_views) {
    sql += "\nand (RDB$VIEW_SOURCE is NULL)";
  }
  engine.Keeper().StartTransactionIfNeeded();
  fb::Statement query(engine.Keeper().OwnTransaction(), sql, fb::StatementOptions{false});
  query.Execute();
  return query.Fetch() && query.Get(0).AsInt64() > 0;
}

void ExecuteDDL(TpFIBScript& engine, const TScriptStatement& statement, const std::string& text) {
  engine.Keeper().Active().ExecuteImmediate(text);
  // The new table must be committed before rows go in; the state file follows the commit.
  engine.Keeper().CommitWork(statement, CommitNotice::kSilent);
}

void ImportCSVFile(TpFIBScript& engine, TScriptStatement& statement, const std::string& table_name,
                   const std::string& column_text, const std::string& file_name, int skip,
                   const std::string& delimiter, char quote) {
  const std::string text = base::Trim(engine.GetStatementText(true));
  const auto fail = [&](const std::string& message) {
    EScriptError error(&statement, statement.ObjectName, 0, text, message);
    engine.HandleError(error, false);
    engine.AfterExecute(statement, text, false);
  };
  namespace fs = std::filesystem;
  const std::string path = ResolveScriptPath(file_name, engine.Run().folder);
  if (const std::string problem = UnreadableFileProblem(path, "File \"" + path + "\" doesn't exist.");
      !problem.empty()) {
    fail(problem);
    return;
  }
  std::ifstream file(path, std::ios::binary);
  SkipUtf8Bom(file);
  std::string line;
  for (int i = 0; i < skip && ReadLine(file, line); ++i) {
  }
  ReadLine(file, line);
  if (line.empty()) {
    fail("There is no data to insert.");
    return;
  }
  base::StringList values;
  SplitDelimitedLine(line, quote, values, true, delimiter);

  const std::string table =
      !table_name.empty() && table_name[0] == '"' ? table_name : base::Utf8UpperCase(table_name);
  int dialect = 3;
  TMyStringList listed;
  listed.SetCommaList(column_text);
  std::vector<TFieldInfo> fields;
  try {
    dialect = engine.Database().Attachment().SqlDialect();
    if (!TableExists(engine, table, true)) {
      std::string create = "CREATE TABLE " + table + " (\r\n";
      const int count = listed.Count() > 0 ? listed.Count() : values.Count();
      for (int i = 0; i < count; ++i) {
        const std::string name =
            listed.Count() > 0 ? base::Trim(listed.Strings(i)) : "f_" + std::to_string(i + 1);
        create += (i > 0 ? ",\r\n" : "") + std::string("    ") +
                  FormatIdentifier(name, dialect, engine.Settings().keywords) + " VARCHAR(255)";
      }
      ExecuteDDL(engine, statement, create + ")");
    }
    const std::string plain = table[0] == '"' ? DequotedStr(table, '"') : table;
    fb::Statement query(
        engine.Keeper().OwnTransaction(),
        "select RF.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, F.RDB$FIELD_LENGTH, CS.RDB$BYTES_PER_CHARACTER\n"
        "from RDB$RELATION_FIELDS RF, RDB$FIELDS F\n"
        "left join RDB$CHARACTER_SETS CS on (F.RDB$CHARACTER_SET_ID = CS.RDB$CHARACTER_SET_ID)\n"
        "where (RF.RDB$FIELD_SOURCE = F.RDB$FIELD_NAME)\n"
        "and (RF.RDB$RELATION_NAME = " +
            SqlLiteral(plain) + ")\norder by RF.RDB$FIELD_POSITION",
        fb::StatementOptions{false});
    engine.Keeper().StartTransactionIfNeeded();
    query.Execute(engine.Keeper().OwnTransaction());
    std::vector<TFieldInfo> table_fields;
    while (query.Fetch()) {
      TFieldInfo info{base::Trim(query.Get(0).AsString()),
                      fb::FieldTypeCodeOf(static_cast<int>(query.Get(1).AsInt64())),
                      static_cast<int>(query.Get(2).AsInt64())};
      if (!query.IsNull(3) && query.Get(3).AsInt64() != 0) {
        info.Length /= static_cast<int>(query.Get(3).AsInt64());
      }
      table_fields.push_back(info);
    }
    if (listed.Count() == 0) {
      fields = table_fields;
    } else {
      for (int i = 0; i < listed.Count(); ++i) {
        const std::string name = base::Trim(listed.Strings(i));
        const auto found = std::find_if(
            table_fields.begin(), table_fields.end(),
            [&name](const TFieldInfo& f) { return strcasecmp(f.Name.c_str(), name.c_str()) == 0; });
        fields.push_back(found != table_fields.end() ? TFieldInfo{name, found->FieldType, found->Length}
                                                     : TFieldInfo{name, {}, 0});
      }
    }
  } catch (const std::exception& failure) {
    engine.Fail(statement, text, failure);
    return;
  }
  if (fields.size() > static_cast<std::size_t>(values.Count())) {
    fields.resize(static_cast<std::size_t>(values.Count()));
  }
  std::string names;
  std::string markers;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    names += (i > 0 ? "," : "") + FormatIdentifier(fields[i].Name, dialect, engine.Settings().keywords);
    markers += (i > 0 ? ",:C" : ":C") + std::to_string(i + 1);
  }
  statement.ObjectName = table;
  std::int64_t inserted = 0;
  std::int64_t committed = 0;
  int failures = 0;
  std::int64_t line_number = 1;
  const std::size_t first_line_fields = static_cast<std::size_t>(values.Count());
  // The digest of the file's bytes up to the end of the last line read, which the state file keeps
  // with each commit.
  ScriptPrefixDigest data_digest;
  data_digest.SetFile(path);
  const auto digest_so_far = [&file, &path, &data_digest] {
    std::error_code error;
    const std::int64_t end = file.eof() ? static_cast<std::int64_t>(std::filesystem::file_size(path, error))
                                        : static_cast<std::int64_t>(file.tellg());
    return data_digest.UpTo(end + 1);
  };
  // A resumed run skips the lines that an interrupted one imported and committed, once it has seen
  // that they are the same.
  const ResumePoint inside = engine.Resume().TakeInside(statement);
  std::string skipped_digest;
  for (; line_number <= inside.data_lines_done && !line.empty(); ++line_number) {
    if (line_number == inside.data_lines_done) {
      skipped_digest = digest_so_far();
    }
    ReadLine(file, line);
    SplitDelimitedLine(line, quote, values, true, delimiter);
  }
  if (!inside.data_digest.empty() && skipped_digest != inside.data_digest) {
    EScriptError error(&statement, table, 0, text,
                       "The data file " + path +
                           " is not the one the state file was written for: its first " +
                           std::to_string(inside.data_lines_done) +
                           " data lines, imported and committed before, have changed. Execution terminated.");
    engine.HandleError(error, true);
    return;
  }
  // Every row that is not imported is a counted error that says how far the import got.
  const auto report = [&](const std::string& message, const fb::Error* server_error) {
    ++failures;
    EScriptError error(
        &statement, table, server_error ? static_cast<int>(server_error->GdsCode()) : 0, text,
        message + "\r\n" + std::to_string(committed) + " row(s) of this import were committed before it.");
    error.SqlCode = server_error ? server_error->SqlCode() : 0;
    engine.HandleError(error, false);
  };
  const auto source_line = [&] {
    return "Source line (#" + std::to_string(line_number) +
           ") is: " + StrReplace(line, std::string(1, '\0'), "\\0", kReplaceAll);
  };
  // Said after the statement's own line, so that they never split it.
  std::vector<std::string> warnings;
  const auto warn = [&engine, &warnings] {
    for (const std::string& warning : warnings) {
      engine.Warn(warning);
    }
  };
  try {
    engine.Keeper().StartTransactionIfNeeded();
    fb::Statement insert(engine.Keeper().OwnTransaction(),
                         "INSERT INTO " + table + " (" + names + ") VALUES (" + markers + ")");
    while (!line.empty() && engine.Run().state == ScriptRun::kRunning && engine.StopSignal() == 0) {
      if (line.find('\0') != std::string::npos) {
        report("The line holds a NUL character and was not imported.\r\n" + source_line(), nullptr);
      } else if (static_cast<std::size_t>(values.Count()) > first_line_fields) {
        report("The line has " + std::to_string(values.Count()) + " fields, more than the " +
                   std::to_string(first_line_fields) + " of the first line, and was not imported.\r\n" +
                   source_line(),
               nullptr);
      } else {
        try {
          std::vector<std::string> cuts;
          InsertRow(insert, fields, values, cuts);
          engine.Keeper().StartTransactionIfNeeded();
          insert.Execute(engine.Keeper().OwnTransaction());
          for (const std::string& cut : cuts) {
            warnings.push_back("Warning: INSERTEX into " + table + ", data line " +
                               std::to_string(line_number) + ": " + cut);
          }
          ++inserted;
          if (engine.Events().OnProgressUpdate) {
            engine.Events().OnProgressUpdate(engine, statement, inserted);
          }
          if (inserted % kCommitEvery == 0) {
            engine.Keeper().CommitInside(statement, line_number, digest_so_far());
            committed = inserted;
          }
        } catch (const std::exception& failure) {
          report(std::string(failure.what()) + "\r\n" + source_line(),
                 dynamic_cast<const fb::Error*>(&failure));
        }
      }
      ReadLine(file, line);
      ++line_number;
      SplitDelimitedLine(line, quote, values, true, delimiter);
    }
    // Stopped, the import keeps what it committed and commits nothing more.
    if (engine.StoppedBySignal(committed > 0
                                   ? "the " + std::to_string(committed) + " row(s) this INSERTEX committed"
                                   : std::string())) {
      warn();
      return;
    }
    int left = 0;
    for (std::string rest; ReadLine(file, rest);) {
      left += rest.empty() ? 0 : 1;
    }
    if (left > 0 && engine.Run().state == ScriptRun::kRunning) {
      // An empty line ends the data; data after it would be lost without a word.
      report("INSERTEX stopped at the empty line " + std::to_string(line_number) + " of the data; " +
                 std::to_string(left) + " more line(s) were not imported.",
             nullptr);
    }
    engine.AfterExecute(statement, text, failures == 0);
    warn();
    engine.Keeper().CommitWork(statement);
  } catch (const std::exception& failure) {
    engine.Fail(statement, text, failure);
    warn();
  }
}

}  // namespace

void DoInsertEx(TpFIBScript& engine, TScriptStatement& statement) {
  const std::string text = engine.GetStatementText(true);
  const auto refuse = [&] {
    EScriptError error(&statement, statement.ObjectName, 0, base::Trim(text),
                       "Incorrect INSERTEX statement.");
    engine.HandleError(error, false);
    engine.AfterExecute(statement, base::Trim(text), false);
  };
  static const std::regex head(R"(^[\x01-\x20]*INSERTEX[\x01-\x20]+INTO[\x01-\x20]+)",
                               std::regex::ECMAScript | std::regex::icase);
  std::smatch match;
  if (!std::regex_search(text, match, head)) {
    refuse();
    return;
  }
  std::string rest = match.suffix().str();
  std::string table;
  static const std::regex plain_name(R"(^[\x01-\x20]*([$0-9A-Za-z_]+))");
  static const std::regex quoted_name(R"(^[\x01-\x20]*("([^"]|"")*"))");
  if (std::regex_search(rest, match, quoted_name) || std::regex_search(rest, match, plain_name)) {
    table = match[1].str();
    rest = base::Trim(match.suffix().str());
  } else {
    refuse();
    return;
  }
  std::string columns;
  if (!rest.empty() && rest[0] == '(' && rest.find(')') != std::string::npos) {
    const std::size_t close = rest.find(')');
    columns = rest.substr(1, close - 1);
    rest = rest.substr(close + 1);
  }
  static const std::regex from_csv(R"(^[\x01-\x20]*FROM[\x01-\x20]+CSV[\x01-\x20]+('([^']|'')*'))",
                                   std::regex::ECMAScript | std::regex::icase);
  if (!std::regex_search(rest, match, from_csv)) {
    refuse();
    return;
  }
  const std::string file_name = DequotedStr(match[1].str(), '\'');
  const std::string options = match.suffix().str();
  const std::string delimiter = FindCharOption(options, "DELIMITER");
  const std::string quote = FindCharOption(options, "QUOTECHAR");
  static const std::regex skip_pattern(R"([\x01-\x20]*SKIP[\x01-\x20]+([^\x01-\x20]*))",
                                       std::regex::ECMAScript | std::regex::icase);
  int skip = 0;
  if (std::regex_search(options, match, skip_pattern)) {
    static const std::regex count(R"([0-9]+)");
    const std::string value = match[1].str();
    if (!std::regex_match(value, count)) {
      // Taken as 0, a count written wrong would import the header lines it meant to skip.
      EScriptError error(&statement, statement.ObjectName, 0, base::Trim(text),
                         "Incorrect INSERTEX statement: SKIP takes a count of lines, not " +
                             (value.empty() ? std::string("nothing") : value) + ".");
      engine.HandleError(error, false);
      engine.AfterExecute(statement, base::Trim(text), false);
      return;
    }
    skip = std::stoi(value.substr(0, 9));
  }
  ImportCSVFile(engine, statement, table, columns, file_name, skip, delimiter.empty() ? "," : delimiter,
                quote.empty() ? '\0' : quote[0]);
}

}  // namespace qvs
