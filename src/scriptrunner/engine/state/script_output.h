#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fb/statement.h"
#include "scriptrunner/engine/state/script_prefix_digest.h"

namespace qvs {

class TQVSGlobalVars;

// Output kinds of OUTPUT: text lines or SQL statements that load the rows elsewhere.
inline constexpr int kOutputText = 0;
inline constexpr int kOutputInsert = 1;
inline constexpr int kOutputReinsert = 2;
inline constexpr int kOutputExecuteProcedure = 3;
inline constexpr int kOutputUpdateOrInsert = 4;

// A failure writing the output or its BLOB file; it ends the output.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The output file is not the one a state file's commit saw: cutting it would spoil someone's file.
class OutputReplaced : public OutputError {
 public:
  using OutputError::OutputError;
};

// How far the open OUTPUT file and its BLOB file were written; sizes are -1 when unknown. The
// digests are of the bytes before those sizes; empty when not taken.
struct OutputMark {
  std::string file;
  std::int64_t size = -1;
  std::int64_t blob_size = -1;
  std::string digest;
  std::string blob_digest;
};

// The options of the last OUTPUT; a bare OUTPUT puts them back to these values.
struct OutputOptions {
  char delimiter = 0;  // 0: fixed-width columns
  std::string time_format;
  std::string date_format;
  char decimal_separator = 0;  // 0: "."
  bool nulls = false;          // NULL as "<null>"
  bool field_names = false;
  char quote = 0;
  int kind = kOutputText;
  std::string into;
  bool no_trim = false;
  int commit_every = 500;  // 0 or less: no intermediate commits
  bool octets_as_hex = false;
  bool memo_as_text = false;
};

// The open output of an engine; INPUT engines share it with their parent.
struct OutputState {
  OutputOptions options;
  // The run's global variables: QVS$DECIMAL_SEPARATOR stands in for an OUTPUT without one.
  const TQVSGlobalVars* global_vars = nullptr;
  std::string file_name;
  bool created = false;  // the output file was new
  std::unique_ptr<std::fstream> out;
  std::unique_ptr<std::fstream> blob;

  bool Active() const { return out != nullptr; }
  void Close();
  // Opens (appending) or creates the file; raises OutputError when it cannot.
  void Open(const std::string& name);
  void Write(const std::string& text);
  // Raises OutputError when buffered text cannot be written.
  void Flush();
  // Cuts the open file and its BLOB file back to the sizes a commit saw (a size below 0 leaves the
  // file), so that what a broken run wrote after its last commit is written once. Raises OutputError
  // when a file is shorter: what the commit saw is gone.
  // Raises OutputReplaced, and cuts nothing, when a file's first bytes are not those of the mark.
  void CutBackTo(const OutputMark& mark);
  // The sizes of the file and its BLOB file, flushed; -1 when they cannot be told.
  std::int64_t Size();
  std::int64_t BlobSize();
  // Where the output stands; with digests, of the bytes written (read back from the files, each
  // byte once however often it is asked).
  OutputMark Mark(bool with_digests);

 private:
  ScriptPrefixDigest digest_;
  ScriptPrefixDigest blob_digest_;
};

// The BLOB file beside an output file: its name up to the last "." plus ".lob".
std::string BlobFileNameOf(const std::string& output_name);
// ":h" + offset (8 hex digits below 2^31, else 16) + "_" + length (at least 8 hex digits).
std::string BlobReference(std::uint64_t offset, std::uint64_t length);
// A parameter name of the form H<offset>_<length>; the hexadecimal parts go to offset and length.
bool IsBlobReference(const std::string& name, std::uint64_t* offset = nullptr,
                     std::uint64_t* length = nullptr);
// `text` between `quote` characters, each quote inside doubled.
std::string QuotedText(const std::string& text, char quote);
// A number's text with the decimal separator of OUTPUT; 0 keeps ".".
std::string WithDecimalSeparator(std::string text, char separator);
// The separator numbers are printed with: OUTPUT's, else the run's QVS$DECIMAL_SEPARATOR.
char DecimalSeparatorOf(const OutputState& state);
// The shortest text that reads back to the same number.
std::string ShortestDoubleText(double value);
std::string ShortestFloatText(float value);

// Writes the rows of one SELECT to the open output, as text lines or SQL statements.
class SelectOutput {
 public:
  // `connection_charset` is the id of the connection's character set.
  SelectOutput(OutputState& state, const std::vector<fb::ColumnInfo>& columns, int dialect,
               const std::vector<std::string>& keywords, int connection_charset);
  void WriteRow(const fb::Statement& row);
  // After the last row: the final commit of SQL output.
  void Finish();

 private:
  bool IsMemo(const fb::ColumnInfo& column) const;
  std::string TextValue(const fb::ColumnInfo& column, const fb::Value& value) const;
  std::string SqlValue(std::size_t index, const fb::Statement& row);
  std::string WriteBlob(const std::string& bytes);
  void WriteTextRow(const fb::Statement& row);
  void WriteSqlRow(const fb::Statement& row);
  std::string SqlHead() const;

  OutputState& state_;
  const OutputOptions& options_;
  const std::vector<fb::ColumnInfo>& columns_;
  int dialect_;
  const std::vector<std::string>& keywords_;
  int connection_charset_;
  std::vector<std::size_t> text_columns_;
  std::vector<std::size_t> widths_;
  bool first_row_ = true;
  std::string target_;
  std::int64_t row_count_ = 0;
};

}  // namespace qvs
