/*
 * Writes the sync script, its BLOB file and a temporary file of deletes per pair, through a
 * buffered stream that counts statements and adds COMMITs. Open() comes first; a pair's statements
 * go between BeginPair() and EndPair(), and a BLOB's bytes between BeginBlob() and EndBlob(),
 * which returns the reference for the statement. Finish() appends the deletes to the script in the
 * order it is given and closes it. SetAside() works on the closed script: it moves this run's part
 * to another file and cuts the original back to its former length.
 */
#include "scriptrunner/datacompare/script_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/text/ascii_case.h"
#include "sql/format/sql_quoting.h"

namespace qvs {
namespace {

constexpr std::size_t kFlushBytes = 64 * 1024;

std::unique_ptr<base::TFileStream64> OpenFile(const std::string& name, TTCFileStream64::Mode mode) {
  std::error_code error;
  if (mode == TTCFileStream64::Mode::kAppend && std::filesystem::exists(name, error)) {
    auto file = std::make_unique<base::TFileStream64>(name, base::kFmOpenReadWrite);
    file->Seek(0, base::SeekOrigin::kEnd);
    return file;
  }
  return std::make_unique<base::TFileStream64>(name, base::kFmCreate);
}

std::string HexNumber(std::int64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

TTCFileStream64::TTCFileStream64(const std::string& file_name, Mode mode, bool owner_only)
    : file_(OpenFile(file_name, mode)) {
  // Done on the open handle before this stream writes anything; in append mode it also narrows the
  // access to a file that already existed.
  if (owner_only && ::fchmod(file_->Handle(), S_IRUSR | S_IWUSR) != 0) {
    throw base::FileOpenError("Cannot restrict the access to " + file_name, errno);
  }
  // Counting starts at the file's position, so appended files include what they held before.
  flushed_ = file_->Position();
}

TTCFileStream64::~TTCFileStream64() {
  try {
    Flush();
  } catch (const base::StreamError&) {
    // Close() reports it; here the run is already failing.
  }
}

void TTCFileStream64::WriteText(std::string_view text) {
  buffer_ += text;
  if (buffer_.size() >= kFlushBytes) {
    Flush();
  }
}

void TTCFileStream64::WriteStatement(std::string_view text) {
  WriteText(text);
  ++StatementCount;
}

void TTCFileStream64::CommitIfDue(int commit_after, bool force) {
  // Without statements since the last COMMIT nothing is written, even when forced, so forced calls
  // in a row leave a single COMMIT.
  if (StatementCount == 0 || (!force && StatementCount % commit_after != 0)) {
    return;
  }
  WriteStatement("\r\nCOMMIT WORK;\r\n\r\n");
  // The reset comes last because WriteStatement() has just counted the COMMIT itself. With
  // commit_after 500, the 500th statement is followed by a COMMIT and counting starts again at 0.
  StatementCount = 0;
}

void TTCFileStream64::AppendFile(const std::string& file_name) {
  // Buffered text must reach the file first, or the copied file would land ahead of it. The copy
  // bypasses the buffer, so flushed_ is advanced by hand.
  Flush();
  base::TFileStream64 source(file_name, base::kFmOpenRead);
  const std::int64_t size = source.GetSize();
  if (size > 0) {
    file_->CopyFrom(source, size);
    flushed_ += size;
  }
}

void TTCFileStream64::Flush() {
  if (buffer_.empty()) {
    return;
  }
  file_->WriteBuffer(buffer_.data(), static_cast<std::int64_t>(buffer_.size()));
  flushed_ += static_cast<std::int64_t>(buffer_.size());
  buffer_.clear();
}

void TTCFileStream64::Close() {
  Flush();
  file_.reset();
}

SyncScriptFiles::SyncScriptFiles(std::string script_name, bool append_mode, bool owner_only, int commit_after,
                                 std::string header)
    : script_name_(std::move(script_name)),
      header_(std::move(header)),
      blob_name_(std::filesystem::path(script_name_).replace_extension(".lob").string()),
      append_mode_(append_mode),
      owner_only_(owner_only),
      commit_after_(commit_after) {}

SyncScriptFiles::~SyncScriptFiles() {
  // The open deletes file is closed before its folder goes. The error code keeps remove_all() from
  // throwing out of the destructor.
  deletes_.reset();
  if (!deletes_folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(deletes_folder_, ignored);
  }
}

void SyncScriptFiles::Open() {
  const std::filesystem::path folder = std::filesystem::path(script_name_).parent_path();
  if (!folder.empty()) {
    std::filesystem::create_directories(folder);
  }
  // Has to be asked before the stream is opened, since opening creates the file.
  const bool continued = append_mode_ && std::filesystem::exists(script_name_);
  script_ = std::make_unique<TTCFileStream64>(
      script_name_, append_mode_ ? TTCFileStream64::Mode::kAppend : TTCFileStream64::Mode::kCreate,
      owner_only_);
  // Taken before the separating line ends are written, so that cutting the file here restores it
  // exactly; continuation_ remembers those 4 bytes for SetAside().
  run_start_ = script_->Size();
  if (continued) {
    script_->WriteText("\r\n\r\n");
    continuation_ = 4;
  }
  // A folder of a unique name made for this run alone: the deletes files cannot be guessed or
  // planted by anyone else.
  std::string pattern =
      (std::filesystem::temp_directory_path() / ("qvs$" + std::to_string(::getpid()) + "_XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw base::FileOpenError("Cannot create a temporary folder for the deletes files", errno);
  }
  // mkdtemp() has replaced the X characters in place, so pattern now holds the folder's real name.
  deletes_folder_ = pattern;
}

void SyncScriptFiles::WriteHeaderOnce() {
  if (!header_written_) {
    script_->WriteText(header_);
    header_written_ = true;
  }
}

std::string SyncScriptFiles::DeletesFileName(std::size_t index) const {
  return (deletes_folder_ / ("$cd$" + std::to_string(index) + ".sql")).string();
}

void SyncScriptFiles::BeginPair(std::size_t index) {
  pair_ = index;
}

void SyncScriptFiles::WriteStatement(std::string_view text, bool to_deletes) {
  WriteHeaderOnce();
  TTCFileStream64* stream = script_.get();
  if (to_deletes) {
    // The deletes file is created with the pair's first delete; a pair without deletes leaves no
    // file, which Finish() allows for.
    if (!deletes_) {
      deletes_ = std::make_unique<TTCFileStream64>(DeletesFileName(pair_), TTCFileStream64::Mode::kCreate);
    }
    stream = deletes_.get();
  }
  stream->WriteStatement(text);
  stream->CommitIfDue(commit_after_, false);
}

void SyncScriptFiles::WriteBlock(std::string_view text, bool to_deletes, bool commit_blocks) {
  WriteStatement(text, to_deletes);
  if (commit_blocks) {
    (to_deletes ? deletes_ : script_)->CommitIfDue(commit_after_, true);
  }
}

void SyncScriptFiles::EndPair(bool produced) {
  if (produced) {
    script_->CommitIfDue(commit_after_, true);
  }
  if (deletes_) {
    deletes_->CommitIfDue(commit_after_, true);
    deletes_->Close();
    deletes_.reset();
  }
}

void SyncScriptFiles::BeginBlob() {
  WriteHeaderOnce();
  if (!blob_) {
    blob_ = std::make_unique<TTCFileStream64>(
        blob_name_, append_mode_ ? TTCFileStream64::Mode::kAppend : TTCFileStream64::Mode::kCreate,
        owner_only_);
    // Written with the first BLOB, so it precedes the statement that refers to it. It names the
    // file without its folder and, being plain text, does not count towards the next COMMIT.
    script_->WriteText("SET BLOBFILE " +
                       QuoteSQLString(std::filesystem::path(blob_name_).filename().string()) + ";\r\n\r\n");
  }
  blob_start_ = blob_->Size();
}

std::string SyncScriptFiles::EndBlob() {
  // Start and length in hexadecimal: 255 bytes from offset 4096 give ":h1000_FF".
  return ":h" + HexNumber(blob_start_) + "_" + HexNumber(blob_->Size() - blob_start_);
}

void SyncScriptFiles::Finish(const std::vector<std::size_t>& pairs_last_first) {
  if (blob_) {
    blob_size_ = blob_->Size();
    blob_->Close();
    blob_.reset();
  }
  if (deletes_) {
    deletes_->CommitIfDue(commit_after_, true);
    deletes_->Close();
    deletes_.reset();
  }
  if (!script_) {
    return;
  }
  // The inserts and updates are committed before any deletes follow; each deletes file already
  // ends with its own COMMIT.
  script_->CommitIfDue(commit_after_, true);
  for (const std::size_t pair : pairs_last_first) {
    const std::string name = DeletesFileName(pair);
    if (std::filesystem::exists(name)) {
      script_->AppendFile(name);
      std::filesystem::remove(name);
    }
  }
  // The size is kept because the stream is gone after this, and ScriptFileSize() answers from it
  // from then on.
  final_script_size_ = script_->Size();
  script_->Close();
  script_.reset();
}

namespace {

// What an unfinished script begins with: run by mistake it stops there, saying so (isql-fb only
// stops under BAIL), with the reason in the comment above. The server reads no longer text as a
// number before it gives up on it.
std::string UnfinishedGuard(const std::string& reason) {
  std::string why;
  // Line breaks become blanks so that the reason stays inside the one-line comment; a second line
  // would be read as SQL.
  for (const char c : base::Trim(reason)) {
    why += c == '\r' || c == '\n' ? ' ' : c;
  }
  return "-- This script is unfinished: the comparison that wrote it failed" +
         (why.empty() ? "" : ": " + why) +
         "\r\n-- It is kept to be read, not run.\r\nSET BAIL ON;\r\n"
         "SELECT CAST('This script is unfinished: do not run it' AS INTEGER) FROM RDB$DATABASE;\r\n\r\n";
}

}  // namespace

void SyncScriptFiles::SetAside(const std::string& reason) {
  // A script that is still open is left alone, so Finish() has to come first.
  if (script_ || !std::filesystem::exists(script_name_)) {
    return;
  }
  const std::string incomplete = IncompleteName();
  std::filesystem::remove(incomplete);
  {
    base::TFileStream64 source(script_name_, base::kFmOpenRead);
    base::TFileStream64 part(incomplete, base::kFmCreate);
    if (owner_only_ && ::fchmod(part.Handle(), S_IRUSR | S_IWUSR) != 0) {
      throw base::FileOpenError("Cannot restrict the access to " + incomplete, errno);
    }
    // The line ends that continued the script stay behind; the guard goes after the CONNECT of the
    // header, so that its statement fails on the target.
    const std::int64_t start = std::min(run_start_ + continuation_, source.GetSize());
    source.Seek(start, base::SeekOrigin::kBeginning);
    const std::int64_t size = source.GetSize() - start;
    std::int64_t header = 0;
    // If the header was not written, or not completely, the guard goes to the very beginning.
    if (header_written_ && size >= static_cast<std::int64_t>(header_.size())) {
      header = static_cast<std::int64_t>(header_.size());
    }
    if (header > 0) {
      part.CopyFrom(source, header);
    }
    const std::string guard = UnfinishedGuard(reason);
    part.WriteBuffer(guard.data(), static_cast<std::int64_t>(guard.size()));
    if (size - header > 0) {
      part.CopyFrom(source, size - header);
    }
  }
  // Nothing preceded this run, so the script is removed instead of being left behind empty.
  if (run_start_ == 0) {
    std::filesystem::remove(script_name_);
  } else {
    std::filesystem::resize_file(script_name_, static_cast<std::uintmax_t>(run_start_));
  }
}

std::int64_t SyncScriptFiles::ScriptFileSize() const {
  if (final_script_size_ >= 0) {
    return final_script_size_;
  }
  // While the run goes on, this covers the script and the deletes file open at the moment; files
  // of earlier pairs are counted once Finish() has appended them.
  return (script_ ? script_->Size() : 0) + (deletes_ ? deletes_->Size() : 0);
}

}  // namespace qvs
