/*
 * Data statements may gather in block_ until CloseBlock moves them to buffer_, and Flush hands
 * buffer_ to the open file or the target list once it is large enough. Write and direct statements
 * close the block first, so the output keeps the order of the calls. NeedsNewFile runs before a
 * text enters buffer_, so a switch to the next numbered file falls between texts. The mode must be
 * set before OpenFile, and CloseFile writes out whatever is still held.
 */
#include "scriptrunner/extract/metadata/script_data_writer.h"

#include <charconv>
#include <filesystem>
#include <stdexcept>

namespace qvs {
namespace {

constexpr std::size_t kFlushSize = 65000;
constexpr std::size_t kMaxBlockLength = 32000;
// With the values from Weight a block takes up to 250 inserts or 125 updates; 83 update-or-inserts
// weigh 249, and the next would make 252, so it starts a new block.
constexpr int kMaxBlockWeight = 250;
constexpr std::int64_t kMegabyte = 1048576;

// An empty folder stays empty, so a name put behind it remains relative instead of starting at the
// root.
std::string WithTrailingSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') {
    folder += '/';
  }
  return folder;
}

}  // namespace

std::string NumberedFileName(const std::string& file_name, bool without_folder) {
  const std::filesystem::path path(file_name);
  const std::string ext = path.extension().string();
  std::string name = path.stem().string();
  int number = 1;
  // Only a dot and four digits ending the stem count as a number: x.0041.sql gives 42, while
  // x.12.sql and x.0000.sql keep their stems and become x.12.0001.sql and x.0000.0001.sql.
  if (name.size() >= 5 && name[name.size() - 5] == '.') {
    int value = 0;
    const char* first = name.data() + name.size() - 4;
    const char* last = name.data() + name.size();
    const auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc() && end == last && value > 0) {
      name.resize(name.size() - 5);
      number = value + 1;
    }
  }
  std::string digits = std::to_string(number);
  if (digits.size() < 4) {
    digits.insert(0, 4 - digits.size(), '0');
  }
  const std::string result = name + "." + digits + ext;
  if (without_folder) {
    return result;
  }
  const std::string folder = path.parent_path().string();
  return folder.empty() ? result : WithTrailingSlash(folder) + result;
}

TSQLScriptDataWriter::~TSQLScriptDataWriter() {
  try {
    CloseFile();
  } catch (...) {
    // a destructor cannot report; Extract closes the file itself and reports there
  }
}

// Text still in buffer_ or block_ is dropped, not written, so CloseFile must come first if it is
// wanted. The target list stays attached but is emptied.
void TSQLScriptDataWriter::Reset() {
  mode_ = Mode::NotStarted;
  output_folder_.clear();
  separate_files_ = use_blocks_ = commit_blocks_ = CommitPending = false;
  if (file_.is_open()) {
    file_.close();
  }
  file_size_ = 0;
  buffer_.clear();
  block_.clear();
  StatementsSinceCommit = 0;
  block_weight_ = 0;
  size_limit_ = 0;
  switching_allowed_ = true;
  current_name_.clear();
  FileList.clear();
  if (target_list_ != nullptr) {
    target_list_->clear();
  }
}

// Only the pointer is kept, and even the destructor's flush may add lines, so the list must
// outlive the writer or be detached with null.
void TSQLScriptDataWriter::SetTargetList(std::vector<std::string>* list) {
  target_list_ = list;
  if (list != nullptr) {
    list->clear();
  }
}

void TSQLScriptDataWriter::Write(std::string_view text) {
  // Rows batched so far come before whatever follows them (constraints, triggers, directives).
  CloseBlock();
  NeedsNewFile(text, false);
  buffer_ += text;
  Flush(kFlushSize);
}

int TSQLScriptDataWriter::Weight(TDataStatementKind kind) {
  switch (kind) {
    case TDataStatementKind::Update:
      return 2;
    case TDataStatementKind::UpdateOrInsert:
      return 3;
    default:
      return 1;
  }
}

void TSQLScriptDataWriter::AddDataStatement(std::string_view text, TDataStatementKind kind, bool direct) {
  // Counted after a block is closed: a commit written there must not swallow this statement.
  if (use_blocks_ && !direct) {
    if (!BlockOpen()) {
      BeginBlock();
    }
    if (block_.size() + text.size() + 3 > kMaxBlockLength || block_weight_ + Weight(kind) > kMaxBlockWeight) {
      CloseBlock();
      BeginBlock();
    }
    block_ += text;
    block_weight_ += Weight(kind);
    ++StatementsSinceCommit;
    return;
  }
  CloseBlock();
  ++StatementsSinceCommit;
  NeedsNewFile(text, false);
  buffer_ += text;
  Flush(kFlushSize);
}

// The block's own statements end with ";", so isql needs another terminator around it.
void TSQLScriptDataWriter::BeginBlock() {
  block_ = "SET TERM ^ ;\r\nEXECUTE BLOCK\r\nAS\r\nBEGIN\r\n";
  block_weight_ = 0;
}

void TSQLScriptDataWriter::CloseBlock() {
  if (!BlockOpen()) {
    return;
  }
  const std::string text = block_ + "END^\r\nSET TERM ; ^";
  // Emptied before the calls below: NeedsNewFile can come back here through OpenFile and CloseFile
  // and must find no open block, and Commit would otherwise only mark itself pending.
  block_.clear();
  NeedsNewFile(text, false);
  buffer_ += text;
  block_weight_ = 0;
  if (commit_blocks_ || CommitPending) {
    Commit();
  } else {
    buffer_ += "\r\n\r\n";
  }
  Flush(kFlushSize);
}

void TSQLScriptDataWriter::Commit() {
  if (BlockOpen()) {
    CommitPending = true;  // follows the block's END
    return;
  }
  // Added without a size check, so the commit stays in the file that is current, even past the
  // limit.
  buffer_ += CommitText();
  StatementsSinceCommit = 0;
  CommitPending = false;
}

// A limit of 0 empties the buffer completely, including a last line without a line end.
void TSQLScriptDataWriter::Flush(std::size_t limit) {
  if (buffer_.empty() || buffer_.size() < limit) {
    return;
  }
  std::string pending;
  pending.swap(buffer_);  // emptied whatever happens below
  if (mode_ == Mode::List && limit > 0) {
    // A list takes whole lines: a line cut at the buffer's edge would become two entries.
    const std::size_t last_break = pending.rfind('\n');
    if (last_break == std::string::npos) {
      buffer_.swap(pending);
      return;
    }
    buffer_ = pending.substr(last_break + 1);
    pending.resize(last_break + 1);
  }
  if (mode_ == Mode::Files && file_.is_open()) {
    file_.seekp(0, std::ios::end);
    file_.write(pending.data(), static_cast<std::streamsize>(pending.size()));
    if (!file_) {
      throw std::runtime_error("Cannot write to file " + current_name_);
    }
    file_size_ += static_cast<std::int64_t>(pending.size());
  } else if (mode_ == Mode::List && target_list_ != nullptr) {
    // A blank line becomes an empty entry, but the empty rest after the final line end does not.
    std::size_t start = 0;
    while (start <= pending.size()) {
      const std::size_t end = pending.find('\n', start);
      std::string line = pending.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!line.empty() && line.back() == '\r') {
        line.pop_back();
      }
      if (end == std::string::npos) {
        if (!line.empty()) {
          target_list_->push_back(line);
        }
        break;
      }
      target_list_->push_back(line);
      start = end + 1;
    }
  }
}

bool TSQLScriptDataWriter::NeedsNewFile(std::string_view text, bool dry_run) {
  if (mode_ != Mode::Files || size_limit_ == 0 || !switching_allowed_ || !file_.is_open()) {
    return false;
  }
  // buffer_ counts too, because file_size_ grows only in Flush. With a limit of 1, exactly 1048576
  // bytes still fit and one more switches files.
  const auto pending = static_cast<std::int64_t>(text.size() + buffer_.size());
  if (FileSize() + pending <= size_limit_ * kMegabyte) {
    return false;
  }
  if (!dry_run) {
    // Closing the old file flushes the pending text into it; the new text starts the new file.
    OpenFile(NextFileName(), false);
  }
  return true;
}

std::string TSQLScriptDataWriter::NextFileName() const {
  // With separate files the folder is left out, because OpenFile puts output_folder_ in front of a
  // bare name again.
  return NumberedFileName(current_name_, separate_files_);
}

bool TSQLScriptDataWriter::OpenFile(const std::string& file_name, bool append) {
  if (mode_ != Mode::Files) {
    return false;
  }
  CloseFile();
  if (file_name.empty()) {
    return false;
  }
  const std::string path = separate_files_ && std::filesystem::path(file_name).parent_path().empty()
                               ? WithTrailingSlash(output_folder_) + file_name
                               : file_name;
  // Opening for reading and writing without trunc fails on a missing file, so append counts only
  // when the file exists; otherwise trunc creates or empties it.
  const bool keep = !separate_files_ && append && std::filesystem::exists(path);
  file_.open(path, std::ios::binary | std::ios::in | std::ios::out |
                       (keep ? std::ios::openmode{} : std::ios::trunc));
  if (!file_.is_open()) {
    throw std::runtime_error("Cannot create file " + path);
  }
  file_.seekp(0, std::ios::end);
  file_size_ = static_cast<std::int64_t>(file_.tellp());
  current_name_ = path;
  FileList.push_back(file_name);
  return true;
}

std::int64_t TSQLScriptDataWriter::CloseFile() {
  CloseBlock();
  Flush(0);
  // Read after the flush, which adds to it, and before the close, after which FileSize returns 0.
  const std::int64_t size = FileSize();
  if (file_.is_open()) {
    file_.close();
  }
  file_size_ = 0;
  return size;
}

}  // namespace qvs
