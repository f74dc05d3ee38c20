#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace qvs {

// Kinds of data statements and their weight inside one EXECUTE BLOCK.
enum class TDataStatementKind : std::uint8_t { Insert = 0, Update = 1, UpdateOrInsert = 2, Reinsert = 5 };

// The one place the extractor's text goes through: a buffer in front of a file (the script, a section
// file, a data file) or a string list. It batches data statements into EXECUTE BLOCKs, keeps their
// COMMIT WORK rhythm, continues a file under a numbered name once it reaches its size limit and
// remembers the files it opened for the run files.
class TSQLScriptDataWriter {
 public:
  enum class Mode : std::uint8_t { NotStarted = 0, Files = 1, List = 2 };

  TSQLScriptDataWriter() { Reset(); }
  ~TSQLScriptDataWriter();
  TSQLScriptDataWriter(const TSQLScriptDataWriter&) = delete;
  TSQLScriptDataWriter& operator=(const TSQLScriptDataWriter&) = delete;

  void Reset();
  void SetMode(Mode mode) { mode_ = mode; }
  Mode GetMode() const { return mode_; }
  void SetOutputFolder(std::string folder) { output_folder_ = std::move(folder); }
  void SetSeparateFiles(bool on) { separate_files_ = on; }
  void SetUseBlocks(bool on) { use_blocks_ = on; }
  void SetCommitBlocks(bool on) { commit_blocks_ = on; }
  // In megabytes; 0: no limit.
  void SetSizeLimit(std::uint16_t megabytes) { size_limit_ = megabytes; }
  // List mode: each line of the output becomes one entry; the list stays the caller's.
  void SetTargetList(std::vector<std::string>* list);

  void Write(std::string_view text);
  void AddDataStatement(std::string_view text, TDataStatementKind kind, bool direct);
  void Commit();
  static std::string CommitText() { return "\r\n\r\nCOMMIT WORK;\r\n\r\n"; }
  bool BlockOpen() const { return !block_.empty(); }
  std::size_t BlockLength() const { return block_.size(); }
  void BeginBlock();
  void CloseBlock();
  void Flush(std::size_t limit);
  bool NeedsNewFile(std::string_view text, bool dry_run);
  std::string NextFileName() const;
  // Opens (and records) the next output file, closing the current one first; an empty name leaves the
  // writer without a file. Returns whether a file is open afterwards.
  bool OpenFile(const std::string& file_name, bool append);
  // Closes an open block, flushes and closes the file; the file's size (0 without one).
  std::int64_t CloseFile();

  int StatementsSinceCommit = 0;
  bool CommitPending = false;
  std::vector<std::string> FileList;

 private:
  static int Weight(TDataStatementKind kind);
  std::int64_t FileSize() const { return file_.is_open() ? file_size_ : 0; }

  Mode mode_ = Mode::NotStarted;
  std::string buffer_;
  std::string block_;
  std::fstream file_;
  std::int64_t file_size_ = 0;
  int block_weight_ = 0;
  std::vector<std::string>* target_list_ = nullptr;
  std::string current_name_;
  bool use_blocks_ = false;
  bool commit_blocks_ = false;
  std::string output_folder_;
  bool separate_files_ = false;
  std::uint16_t size_limit_ = 0;
  bool switching_allowed_ = true;
};

// The numbered follow-up of a file name: x.sql -> x.0001.sql, x.0007.sql -> x.0008.sql. The folder is
// kept unless without_folder.
std::string NumberedFileName(const std::string& file_name, bool without_folder);

}  // namespace qvs
