#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/files/stream64.h"

namespace qvs {

// A script file that counts the statements written since its last COMMIT WORK marker. Writes are
// buffered; Close reports what could not be written.
class TTCFileStream64 {
 public:
  enum class Mode { kCreate, kAppend };
  // kAppend opens an existing file at its end, or creates it. owner_only: mode 0600, for a file
  // that holds a password.
  TTCFileStream64(const std::string& file_name, Mode mode, bool owner_only = false);
  TTCFileStream64(const TTCFileStream64&) = delete;
  TTCFileStream64& operator=(const TTCFileStream64&) = delete;
  ~TTCFileStream64();

  const std::string& FileName() const { return file_->FileName(); }
  void WriteText(std::string_view text);
  void WriteStatement(std::string_view text);
  // Writes a COMMIT WORK marker when statements were written and, unless forced, their count is a
  // multiple of commit_after.
  void CommitIfDue(int commit_after, bool force);
  // Copies a whole file to the end.
  void AppendFile(const std::string& file_name);
  std::int64_t Size() const { return flushed_ + static_cast<std::int64_t>(buffer_.size()); }
  void Close();

  std::int64_t StatementCount = 0;

 private:
  void Flush();

  std::unique_ptr<base::TFileStream64> file_;
  std::string buffer_;
  std::int64_t flushed_ = 0;
};

// The files of one comparison run: the synchronisation script, a deletes file per pair (in a
// folder of its own that only this user can enter) whose DELETE statements are appended to the
// script last pair first, and the BLOB file beside the script for values too long to write inline.
class SyncScriptFiles {
 public:
  // header: written into the script before anything else of the run goes there; empty for none.
  SyncScriptFiles(std::string script_name, bool append_mode, bool owner_only, int commit_after,
                  std::string header = {});
  SyncScriptFiles(const SyncScriptFiles&) = delete;
  SyncScriptFiles& operator=(const SyncScriptFiles&) = delete;
  // Removes the deletes folder with whatever is left in it.
  ~SyncScriptFiles();

  // Creates the script (or continues it in append mode) and the deletes folder.
  void Open();
  // The deletes file of pair `index` is the one written to until EndPair.
  void BeginPair(std::size_t index);
  void WriteStatement(std::string_view text, bool to_deletes);
  // An EXECUTE BLOCK; commit_blocks puts a COMMIT WORK marker after it.
  void WriteBlock(std::string_view text, bool to_deletes, bool commit_blocks);
  // COMMIT WORK markers at the end of a pair: into the script when the pair produced statements,
  // and into its deletes file; the deletes file is closed.
  void EndPair(bool produced);

  // A value for the BLOB file, written piece by piece between BeginBlob and EndBlob, which returns
  // its reference :h<start>_<length>. Before the first value of the run the SET BLOBFILE line goes
  // into the script. Raises when the BLOB file cannot be opened or written.
  void BeginBlob();
  void WriteBlob(std::string_view piece) { blob_->WriteText(piece); }
  std::string EndBlob();

  // Closes every stream with a last COMMIT WORK marker, then appends the deletes files of pairs
  // last_pair_first to the script and removes them.
  void Finish(const std::vector<std::size_t>& pairs_last_first);
  // After Finish, for a run that failed: what this run wrote moves to IncompleteName(), so that no
  // unfinished script passes for a finished one, behind a first statement that fails with the
  // reason. A continued script keeps what it held before.
  void SetAside(const std::string& reason);
  std::string IncompleteName() const { return script_name_ + ".incomplete"; }

  std::int64_t ScriptFileSize() const;
  std::int64_t BlobFileSize() const { return blob_ ? blob_->Size() : blob_size_; }

 private:
  std::string DeletesFileName(std::size_t index) const;
  // The header goes in front of the first statement or SET BLOBFILE line, not counted as a statement.
  void WriteHeaderOnce();

  std::string script_name_;
  std::string header_;
  std::string blob_name_;
  bool append_mode_;
  bool owner_only_;
  int commit_after_;
  std::filesystem::path deletes_folder_;
  std::unique_ptr<TTCFileStream64> script_;
  std::unique_ptr<TTCFileStream64> deletes_;
  std::unique_ptr<TTCFileStream64> blob_;
  std::size_t pair_ = 0;
  bool header_written_ = false;
  std::int64_t final_script_size_ = -1;
  // Where this run's part of the script begins, and the line ends that part begins with when it
  // continues a script.
  std::int64_t run_start_ = 0;
  std::int64_t continuation_ = 0;
  std::int64_t blob_size_ = 0;
  std::int64_t blob_start_ = 0;
};

}  // namespace qvs
