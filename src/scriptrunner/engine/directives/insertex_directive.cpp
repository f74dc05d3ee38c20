// INSERTEX: loads a delimited text file into a table, one prepared INSERT per line; a missing table
// is created with text columns.
#include <strings.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "base/text/ascii_case.h"
#include "base/text/string_list.h"
#include "base/text/utf8.h"
#include "fb/error.h"
#include "fb/field_type_codes.h"
#include "fb/statement.h"
#include "scriptrunner/engine/execution/script_engine.h"
#include "scriptrunner/engine/execution/script_paths.h"
#include "scriptrunner/engine/execution/statement_context.h"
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

bool TableExists(StatementContext& context, const std::string& name, bool include_views) {
  const std::string plain = !name.empty() && name[0] == '"' ? DequotedStr(name, '"') : name;
  std::string sql =
      "select COUNT(*) from RDB$RELATIONS\nwhere (RDB$RELATION_NAME = " + SqlLiteral(plain) + ")";
  if (!include_views) {
    sql += "\nand (RDB$VIEW_SOURCE is NULL)";
  }
  fb::Statement query(context.Transaction(), sql, fb::StatementOptions{false});
  query.Execute();
  return query.Fetch() && query.Get(0).AsInt64() > 0;
}

void ExecuteDDL(StatementContext& context, const std::string& text) {
  context.Transaction().ExecuteImmediate(text);
  // The new table must be committed before rows go in; the state file follows the commit.
  context.Commit(CommitNotice::kSilent);
}

// The data file, line by line: the lines skipped before the data, the values of the current line
// split, and the digest of the bytes read so far, which the state file keeps with each commit.
class CsvReader {
 public:
  CsvReader(std::string path, std::string delimiter, char quote)
      : path_(std::move(path)),
        delimiter_(std::move(delimiter)),
        quote_(quote),
        file_(path_, std::ios::binary) {
    SkipUtf8Bom(file_);
    digest_.SetFile(path_);
  }

  // Skips `skip` lines and reads the first data line; false when there is none.
  bool Start(int skip) {
    for (int i = 0; i < skip && ReadLine(file_, line_); ++i) {
    }
    return Next();
  }
  // Reads the next line; false at the end of the data (an empty line ends it too).
  bool Next() {
    ReadLine(file_, line_);
    SplitDelimitedLine(line_, quote_, values_, true, delimiter_);
    ++line_number_;
    return !line_.empty();
  }
  bool AtEnd() const { return line_.empty(); }
  const std::string& Line() const { return line_; }
  const base::StringList& Values() const { return values_; }
  std::int64_t LineNumber() const { return line_number_; }
  const std::string& Path() const { return path_; }

  // The digest of the file up to the end of the current line.
  std::string DigestSoFar() {
    std::error_code error;
    const std::int64_t end = file_.eof() ? static_cast<std::int64_t>(std::filesystem::file_size(path_, error))
                                         : static_cast<std::int64_t>(file_.tellg());
    return digest_.UpTo(end + 1);
  }
  // Skips the lines an interrupted run imported and committed; the digest of the last of them,
  // empty when none was skipped.
  std::string SkipDone(std::int64_t lines_done) {
    std::string skipped_digest;
    for (; line_number_ <= lines_done && !line_.empty();) {
      if (line_number_ == lines_done) {
        skipped_digest = DigestSoFar();
      }
      Next();
    }
    return skipped_digest;
  }
  // The non-empty lines after the empty one that ended the data.
  int CountLeft() {
    int left = 0;
    for (std::string rest; ReadLine(file_, rest);) {
      left += rest.empty() ? 0 : 1;
    }
    return left;
  }

 private:
  std::string path_;
  std::string delimiter_;
  char quote_;
  std::ifstream file_;
  std::string line_;
  base::StringList values_;
  std::int64_t line_number_ = 0;
  ScriptPrefixDigest digest_;
};

// Where the rows go: the table (created with text columns when missing) and the columns the values
// of a line bind to, in order.
struct ImportTarget {
  std::string table;
  std::vector<TFieldInfo> fields;
  std::string insert_sql;
};

std::vector<TFieldInfo> TableFields(StatementContext& context, const std::string& table) {
  const std::string plain = table[0] == '"' ? DequotedStr(table, '"') : table;
  fb::Statement query(
      context.Transaction(),
      "select RF.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, F.RDB$FIELD_LENGTH, CS.RDB$BYTES_PER_CHARACTER\n"
      "from RDB$RELATION_FIELDS RF, RDB$FIELDS F\n"
      "left join RDB$CHARACTER_SETS CS on (F.RDB$CHARACTER_SET_ID = CS.RDB$CHARACTER_SET_ID)\n"
      "where (RF.RDB$FIELD_SOURCE = F.RDB$FIELD_NAME)\n"
      "and (RF.RDB$RELATION_NAME = " +
          SqlLiteral(plain) + ")\norder by RF.RDB$FIELD_POSITION",
      fb::StatementOptions{false});
  query.Execute(context.Transaction());
  std::vector<TFieldInfo> fields;
  while (query.Fetch()) {
    TFieldInfo info{base::Trim(query.Get(0).AsString()),
                    fb::FieldTypeCodeOf(static_cast<int>(query.Get(1).AsInt64())),
                    static_cast<int>(query.Get(2).AsInt64())};
    if (!query.IsNull(3) && query.Get(3).AsInt64() != 0) {
      info.Length /= static_cast<int>(query.Get(3).AsInt64());
    }
    fields.push_back(info);
  }
  return fields;
}

// The target of the values of the first data line: the columns listed, else the table's own, no
// more than the line has values. Server errors propagate.
ImportTarget BindTarget(StatementContext& context, const std::string& table_name,
                        const std::string& column_text, const base::StringList& first_values) {
  ImportTarget target;
  target.table = !table_name.empty() && table_name[0] == '"' ? table_name : base::Utf8UpperCase(table_name);
  TMyStringList listed;
  listed.SetCommaList(column_text);
  const int dialect = context.Database().Attachment().SqlDialect();
  const std::vector<std::string>& keywords = context.Settings().keywords;
  if (!TableExists(context, target.table, true)) {
    std::string create = "CREATE TABLE " + target.table + " (\r\n";
    const int count = listed.Count() > 0 ? listed.Count() : first_values.Count();
    for (int i = 0; i < count; ++i) {
      const std::string name =
          listed.Count() > 0 ? base::Trim(listed.Strings(i)) : "f_" + std::to_string(i + 1);
      create += (i > 0 ? ",\r\n" : "") + std::string("    ") + FormatIdentifier(name, dialect, keywords) +
                " VARCHAR(255)";
    }
    ExecuteDDL(context, create + ")");
  }
  const std::vector<TFieldInfo> table_fields = TableFields(context, target.table);
  if (listed.Count() == 0) {
    target.fields = table_fields;
  } else {
    for (int i = 0; i < listed.Count(); ++i) {
      const std::string name = base::Trim(listed.Strings(i));
      const auto found = std::find_if(table_fields.begin(), table_fields.end(), [&name](const TFieldInfo& f) {
        return strcasecmp(f.Name.c_str(), name.c_str()) == 0;
      });
      target.fields.push_back(found != table_fields.end() ? TFieldInfo{name, found->FieldType, found->Length}
                                                          : TFieldInfo{name, {}, 0});
    }
  }
  if (target.fields.size() > static_cast<std::size_t>(first_values.Count())) {
    target.fields.resize(static_cast<std::size_t>(first_values.Count()));
  }
  std::string names;
  std::string markers;
  for (std::size_t i = 0; i < target.fields.size(); ++i) {
    names += (i > 0 ? "," : "") + FormatIdentifier(target.fields[i].Name, dialect, keywords);
    markers += (i > 0 ? ",:C" : ":C") + std::to_string(i + 1);
  }
  target.insert_sql = "INSERT INTO " + target.table + " (" + names + ") VALUES (" + markers + ")";
  return target;
}

// Inserts the data lines into the target, committing every so many rows, and ends the statement.
// Every row that is not imported is a counted error that says how far the import got.
class RowImporter {
 public:
  // first_line_fields: how many values the first data line has; a line with more is refused.
  RowImporter(StatementContext& context, std::string text, const ImportTarget& target, CsvReader& reader,
              std::size_t first_line_fields)
      : context_(context),
        engine_(context.Engine()),
        statement_(context.Statement()),
        text_(std::move(text)),
        target_(target),
        reader_(reader),
        first_line_fields_(first_line_fields) {}

  void Run() {
    try {
      fb::Statement insert(context_.Transaction(), target_.insert_sql);
      while (!reader_.AtEnd() && engine_.Run().state == ScriptRun::kRunning && engine_.StopSignal() == 0) {
        ImportLine(insert);
        reader_.Next();
      }
      // Stopped, the import keeps what it committed and commits nothing more.
      if (engine_.StoppedBySignal(committed_ > 0 ? "the " + std::to_string(committed_) +
                                                       " row(s) this INSERTEX committed"
                                                 : std::string())) {
        Warn();
        return;
      }
      const int left = reader_.CountLeft();
      if (left > 0 && engine_.Run().state == ScriptRun::kRunning) {
        // An empty line ends the data; data after it would be lost without a word.
        Report("INSERTEX stopped at the empty line " + std::to_string(reader_.LineNumber()) +
                   " of the data; " + std::to_string(left) + " more line(s) were not imported.",
               nullptr);
      }
      context_.Finished(text_, failures_ == 0);
      Warn();
      context_.Commit();
    } catch (const std::exception& failure) {
      context_.Fail(text_, failure);
      Warn();
    }
  }

 private:
  void ImportLine(fb::Statement& insert) {
    const base::StringList& values = reader_.Values();
    if (reader_.Line().find('\0') != std::string::npos) {
      Report("The line holds a NUL character and was not imported.\r\n" + SourceLine(), nullptr);
      return;
    }
    if (static_cast<std::size_t>(values.Count()) > first_line_fields_) {
      Report("The line has " + std::to_string(values.Count()) + " fields, more than the " +
                 std::to_string(first_line_fields_) + " of the first line, and was not imported.\r\n" +
                 SourceLine(),
             nullptr);
      return;
    }
    try {
      std::vector<std::string> cuts;
      InsertRow(insert, target_.fields, values, cuts);
      insert.Execute(context_.Transaction());
      for (const std::string& cut : cuts) {
        warnings_.push_back("Warning: INSERTEX into " + target_.table + ", data line " +
                            std::to_string(reader_.LineNumber()) + ": " + cut);
      }
      ++inserted_;
      if (engine_.Events().OnProgressUpdate) {
        engine_.Events().OnProgressUpdate(engine_, statement_, inserted_);
      }
      if (inserted_ % kCommitEvery == 0) {
        context_.CommitInside(reader_.LineNumber(), reader_.DigestSoFar());
        committed_ = inserted_;
      }
    } catch (const std::exception& failure) {
      Report(std::string(failure.what()) + "\r\n" + SourceLine(), dynamic_cast<const fb::Error*>(&failure));
    }
  }

  void Report(const std::string& message, const fb::Error* server_error) {
    ++failures_;
    EScriptError error(
        &statement_, target_.table, server_error ? static_cast<int>(server_error->GdsCode()) : 0, text_,
        message + "\r\n" + std::to_string(committed_) + " row(s) of this import were committed before it.");
    error.SqlCode = server_error ? server_error->SqlCode() : 0;
    context_.Report(error);
  }

  std::string SourceLine() const {
    return "Source line (#" + std::to_string(reader_.LineNumber()) +
           ") is: " + StrReplace(reader_.Line(), std::string(1, '\0'), "\\0", kReplaceAll);
  }

  // Said after the statement's own line, so that they never split it.
  void Warn() {
    for (const std::string& warning : warnings_) {
      engine_.Warn(warning);
    }
  }

  StatementContext& context_;
  TpFIBScript& engine_;  // the run's state and events
  TScriptStatement& statement_;
  const std::string text_;
  const ImportTarget& target_;
  CsvReader& reader_;
  const std::size_t first_line_fields_;
  std::int64_t inserted_ = 0;
  std::int64_t committed_ = 0;
  int failures_ = 0;
  std::vector<std::string> warnings_;
};

// Reads the data file, binds its columns to the table and imports its lines.
void ImportCSVFile(StatementContext& context, const std::string& table_name, const std::string& column_text,
                   const std::string& file_name, int skip, const std::string& delimiter, char quote) {
  TpFIBScript& engine = context.Engine();
  TScriptStatement& statement = context.Statement();
  const std::string text = base::Trim(context.Text(true));
  const auto fail = [&](const std::string& message) {
    EScriptError error(&statement, statement.ObjectName, 0, text, message);
    context.Report(error);
    context.Failed(text);
  };
  const std::string path = ResolveScriptPath(file_name, engine.Run().folder);
  if (const std::string problem = UnreadableFileProblem(path, "File \"" + path + "\" doesn't exist.");
      !problem.empty()) {
    fail(problem);
    return;
  }
  CsvReader reader(path, delimiter, quote);
  if (!reader.Start(skip)) {
    fail("There is no data to insert.");
    return;
  }
  ImportTarget target;
  try {
    target = BindTarget(context, table_name, column_text, reader.Values());
  } catch (const std::exception& failure) {
    context.Fail(text, failure);
    return;
  }
  statement.ObjectName = target.table;
  const std::size_t first_line_fields = static_cast<std::size_t>(reader.Values().Count());
  // A resumed run skips the lines that an interrupted one imported and committed, once it has seen
  // that they are the same.
  const ResumePoint inside = engine.Resume().TakeInside(statement);
  const std::string skipped_digest = reader.SkipDone(inside.data_lines_done);
  if (!inside.data_digest.empty() && skipped_digest != inside.data_digest) {
    EScriptError error(&statement, target.table, 0, text,
                       "The data file " + path +
                           " is not the one the state file was written for: its first " +
                           std::to_string(inside.data_lines_done) +
                           " data lines, imported and committed before, have changed. Execution terminated.");
    context.Report(error, true);
    return;
  }
  RowImporter(context, text, target, reader, first_line_fields).Run();
}

}  // namespace

void DoInsertEx(StatementContext& context) {
  TScriptStatement& statement = context.Statement();
  const std::string text = context.Text(true);
  const auto refuse = [&] {
    EScriptError error(&statement, statement.ObjectName, 0, base::Trim(text),
                       "Incorrect INSERTEX statement.");
    context.Report(error);
    context.Failed(base::Trim(text));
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
      context.Report(error);
      context.Failed(base::Trim(text));
      return;
    }
    skip = std::stoi(value.substr(0, 9));
  }
  ImportCSVFile(context, table, columns, file_name, skip, delimiter.empty() ? "," : delimiter,
                quote.empty() ? '\0' : quote[0]);
}

}  // namespace qvs
