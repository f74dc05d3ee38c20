// The script state file: the connection and the position after the last commit, rewritten after
// every commit so that a broken run can be resumed.
#include "scriptrunner/engine/state/script_state.h"

#include <strings.h>
#include <sys/types.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/files/replacing_file.h"
#include "base/files/trusted_file.h"
#include "base/settings/ini_file.h"
#include "base/text/ascii_case.h"
#include "scriptrunner/engine/state/transaction_keeper.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

// The connection takes the password as password or password_enc, either with the isc_dpb_ prefix.
bool IsPasswordLine(const std::string& line) {
  // Without a "=" the find returns npos and the whole line counts as the name.
  // "isc_dpb_password=x" becomes "isc_dpb_password", then "password" once the 8 prefix characters
  // are cut.
  std::string name = base::Trim(line.substr(0, line.find('=')));
  if (strncasecmp(name.c_str(), "isc_dpb_", 8) == 0) {
    name.erase(0, 8);
  }
  return strcasecmp(name.c_str(), "password") == 0 || strcasecmp(name.c_str(), "password_enc") == 0;
}

// Replaces the file whole, so that a crash while writing leaves the previous state and a failure no
// temporary file.
void ReplaceFile(const std::string& name, const std::string& text) {
  // std::system_error is caught first because it is also a std::exception: in the other order the
  // system's reason would be lost from the message. Both end as a runtime_error that names the
  // state file.
  try {
    base::WriteFileDurably(name, text);
  } catch (const std::system_error& failure) {
    throw std::runtime_error("Cannot write state file: " + name + ": " + failure.code().message());
  } catch (const std::exception&) {
    throw std::runtime_error("Cannot write state file: " + name);
  }
}

// A number, or -1 when the text is none.
std::int64_t ParsePosition(const std::string& text) {
  const std::string trimmed = base::Trim(text);
  std::int64_t value = -1;
  const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
  // The whole text has to be digits: "12x" stops short of the end, an empty text or an overflow
  // sets the error, and "-5" parses but is negative, so all of them give -1.
  return error == std::errc() && end == trimmed.data() + trimmed.size() && value >= 0 ? value : -1;
}

// {120, 45} becomes "120,45", which ParsePositions reads back. Testing for empty text is enough to
// place the commas, since a number never adds an empty piece.
std::string JoinPositions(const std::vector<std::int64_t>& positions) {
  std::string text;
  for (const std::int64_t position : positions) {
    text += (text.empty() ? "" : ",") + std::to_string(position);
  }
  return text;
}

// Entries may be empty and their place in the list matters, so the comma depends on the index:
// {"", "ab"} becomes ",ab". Testing for empty text, as JoinPositions does, would drop that first
// comma and shift every later entry one level outwards.
std::string JoinDigests(const std::vector<std::string>& digests) {
  std::string text;
  for (std::size_t i = 0; i < digests.size(); ++i) {
    text += (i == 0 ? "" : ",") + digests[i];
  }
  return text;
}

// A list with nothing but empty entries says no more than a missing one, so the callers leave its
// line out of the file.
bool HasFrameDecisions(const std::vector<std::string>& frames) {
  return std::any_of(frames.begin(), frames.end(), [](const std::string& level) { return !level.empty(); });
}

// The inverse of JoinDigests. Blank text gives an empty list, not a list with one empty entry.
std::vector<std::string> ParseDigests(const std::string& text) {
  std::vector<std::string> digests;
  if (base::Trim(text).empty()) {
    return digests;
  }
  // The "<=" keeps an empty last entry: for "ab," the second round starts at 3, the size of the
  // text, and adds "". With "<" that level would be lost.
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    digests.push_back(base::Trim(text.substr(at, comma - at)));
    at = comma + 1;
  }
  return digests;
}

// The prefix lets several marks share one section: "Pending" gives PendingOutputFile, "Opened1"
// gives Opened1OutputFile, and "" gives the mark of the last commit. A mark without a file writes
// nothing, which ParseOutputMark reads back as an empty mark.
std::string FormatOutputMark(const std::string& prefix, const OutputMark& mark) {
  if (mark.file.empty()) {
    return {};
  }
  std::string text = prefix + "OutputFile=" + mark.file + "\r\n" + prefix +
                     "OutputSize=" + std::to_string(mark.size) + "\r\n" + prefix +
                     "OutputBlobSize=" + std::to_string(mark.blob_size) + "\r\n";
  if (!mark.digest.empty()) {
    text += prefix + "OutputDigest=" + mark.digest + "\r\n";
  }
  if (!mark.blob_digest.empty()) {
    text += prefix + "OutputBlobDigest=" + mark.blob_digest + "\r\n";
  }
  return text;
}

OutputMark ParseOutputMark(const base::IniFile& ini, const std::string& prefix) {
  OutputMark mark;
  mark.file = ini.ReadString("ScriptState", prefix + "OutputFile", "");
  if (!mark.file.empty()) {
    // A missing size and a written "-1" both come back as -1, the value that stands for an unknown
    // size.
    mark.size = ParsePosition(ini.ReadString("ScriptState", prefix + "OutputSize", ""));
    mark.blob_size = ParsePosition(ini.ReadString("ScriptState", prefix + "OutputBlobSize", ""));
    mark.digest = base::Trim(ini.ReadString("ScriptState", prefix + "OutputDigest", ""));
    mark.blob_digest = base::Trim(ini.ReadString("ScriptState", prefix + "OutputBlobDigest", ""));
  }
  return mark;
}

// Unlike ParsePosition this throws on a bad entry, because a dropped level would make the
// remaining positions point into the wrong scripts. "12,,5" is refused; a trailing comma as in
// "12," is accepted, since the loop ends at the end of the text.
std::vector<std::int64_t> ParsePositions(const std::string& text) {
  std::vector<std::int64_t> positions;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const std::int64_t position = ParsePosition(text.substr(at, comma - at));
    if (position < 0) {
      throw std::runtime_error("bad list of positions in the state file: " + text);
    }
    positions.push_back(position);
    at = comma + 1;
  }
  return positions;
}

}  // namespace

// Lines for optional parts are written only when there is something to say, and ParseStateFile
// turns their absence back into empty or zero values. A key added here needs its counterpart
// there.
std::string FormatStateFile(const TScriptStateData& state) {
  std::string params;
  for (const auto& line : state.Params) {
    // Passwords are left out so that they do not reach the disk; the Params read back from the
    // file therefore lack them.
    if (!IsPasswordLine(line)) {
      params += line + "\r\n";
    }
  }
  // Takes off the line break after the last parameter, so that exactly one is added below and an
  // empty list adds no line.
  params = base::Trim(params);
  std::string text =
      "[Connection]\r\nDatabaseName=" + state.DatabaseName + "\r\nClientLib=" + state.ClientLib + "\r\n";
  if (!params.empty()) {
    text += params + "\r\n";
  }
  text += "\r\n[ScriptState]\r\n";
  if (!state.ScriptFile.empty()) {
    text += "ScriptFile=" + state.ScriptFile + "\r\nScriptSize=" + std::to_string(state.ScriptSize) +
            "\r\nScriptDigest=" + state.ScriptDigest + "\r\n";
  }
  text += "FirstUncommitedPos=" + std::to_string(state.FirstUncommitedPos) + "\r\n";
  // The position in the outermost script is in FirstUncommitedPos; this list holds just the levels
  // below it, with one digest for each.
  if (!state.InputPositions.empty()) {
    text += "InputPositions=" + JoinPositions(state.InputPositions) + "\r\n";
    text += "InputDigests=" + JoinDigests(state.InputDigests) + "\r\n";
  }
  if (HasFrameDecisions(state.Frames)) {
    text += "Frames=" + JoinDigests(state.Frames) + "\r\n";
  }
  if (state.DataLinesDone > 0) {
    text += "DataLinesDone=" + std::to_string(state.DataLinesDone) + "\r\n";
    text += "DataDigest=" + state.DataDigest + "\r\n";
  }
  text += FormatOutputMark("", state.Output);
  // Numbered from 1 without gaps, because ParseStateFile stops at the first number it does not
  // find.
  for (std::size_t i = 0; i < state.OpenedOutputs.size(); ++i) {
    text += FormatOutputMark("Opened" + std::to_string(i + 1), state.OpenedOutputs[i]);
  }
  if (state.Pending) {
    // Here the outermost position is part of the list, unlike in InputPositions: "120,45" means
    // 120 in the outermost script and 45 in the script read by the INPUT there.
    text += "PendingPositions=" + JoinPositions(state.Pending->positions) + "\r\n";
    text += FormatOutputMark("Pending", state.Pending->output);
    text += "PendingDataLinesDone=" + std::to_string(state.Pending->data_lines_done) + "\r\n";
    text += "PendingDigests=" + JoinDigests(state.Pending->digests) + "\r\n";
    text += "PendingDataDigest=" + state.Pending->data_digest + "\r\n";
    if (HasFrameDecisions(state.Pending->frames)) {
      text += "PendingFrames=" + JoinDigests(state.Pending->frames) + "\r\n";
    }
    if (state.PendingInBlock) {
      text += "PendingInBlock=1\r\n";
    }
    if (!state.PendingCheck.empty()) {
      text += "PendingCheck=" + state.PendingCheck + "\r\n";
    }
  }
  return text;
}

// Reads what FormatStateFile wrote. A bad list of positions throws, while a bad single number
// becomes -1 or 0 and is left for LoadedStateProblem to judge.
TScriptStateData ParseStateFile(const std::string& text) {
  const base::IniFile ini = base::IniFile::FromText(text);
  TScriptStateData state;
  for (const auto& key : ini.ReadSection("Connection")) {
    const std::string value = ini.ReadString("Connection", key, "");
    if (strcasecmp(key.c_str(), "DatabaseName") == 0) {
      state.DatabaseName = value;
    } else if (strcasecmp(key.c_str(), "ClientLib") == 0) {
      state.ClientLib = value;
    } else {
      // Every other key of the section is taken as a connection parameter and put back into its
      // "key=value" form.
      state.Params.push_back(key + "=" + value);
    }
  }
  state.ScriptFile = ini.ReadString("ScriptState", "ScriptFile", "");
  state.ScriptSize = ParsePosition(ini.ReadString("ScriptState", "ScriptSize", ""));
  state.ScriptDigest = base::Trim(ini.ReadString("ScriptState", "ScriptDigest", ""));
  state.FirstUncommitedPos = ParsePosition(ini.ReadString("ScriptState", "FirstUncommitedPos", ""));
  state.InputPositions = ParsePositions(ini.ReadString("ScriptState", "InputPositions", ""));
  state.InputDigests = ParseDigests(ini.ReadString("ScriptState", "InputDigests", ""));
  state.DataDigest = base::Trim(ini.ReadString("ScriptState", "DataDigest", ""));
  state.Frames = ParseDigests(ini.ReadString("ScriptState", "Frames", ""));
  state.Output = ParseOutputMark(ini, "");
  // The count of opened outputs is not stored; the first number without a file name ends the list.
  for (int i = 1;; ++i) {
    OutputMark opened = ParseOutputMark(ini, "Opened" + std::to_string(i));
    if (opened.file.empty()) {
      break;
    }
    state.OpenedOutputs.push_back(std::move(opened));
  }
  const std::string pending = ini.ReadString("ScriptState", "PendingPositions", "");
  // PendingPositions decides whether there is a pending commit at all; without it the other
  // Pending lines are not read.
  if (!base::Trim(pending).empty()) {
    // The values go in by position, in the same order as in PointAt. The max turns the -1 of a
    // missing count into 0 lines done.
    state.Pending = ResumePoint{
        ParsePositions(pending),
        std::max<std::int64_t>(0, ParsePosition(ini.ReadString("ScriptState", "PendingDataLinesDone", ""))),
        ParseDigests(ini.ReadString("ScriptState", "PendingDigests", "")),
        base::Trim(ini.ReadString("ScriptState", "PendingDataDigest", "")),
        ParseOutputMark(ini, "Pending"),
        ParseDigests(ini.ReadString("ScriptState", "PendingFrames", ""))};
    state.PendingInBlock = base::Trim(ini.ReadString("ScriptState", "PendingInBlock", "")) == "1";
    state.PendingCheck = base::Trim(ini.ReadString("ScriptState", "PendingCheck", ""));
  }
  state.DataLinesDone =
      std::max<std::int64_t>(0, ParsePosition(ini.ReadString("ScriptState", "DataLinesDone", "")));
  return state;
}

void ScriptStateFile::SetName(const std::string& name) {
  // The lock belongs to the lock file of the old name. Setting the same name again keeps it, so
  // the run does not let go of its own state file.
  if (name != name_) {
    lock_.Release();
  }
  name_ = name;
}

// Returns an empty text on success and otherwise the message for the user. It may be called again
// at any time: a lock already held, or a blank name, counts as success.
std::string ScriptStateFile::Lock() {
  if (lock_.Held() || base::Trim(name_).empty()) {
    return {};
  }
  pid_t holder = 0;
  try {
    // The lock is on a file of its own, so it stays held while ReplaceFile swaps the state file
    // itself. A holder still 0 afterwards means the other process is not known, and the message
    // leaves it out.
    if (lock_.TryTake(name_ + ".lock", holder)) {
      return {};
    }
  } catch (const std::system_error& failure) {
    return "Cannot lock the state file " + name_ + ": " + failure.code().message() + ".";
  }
  return "The state file " + name_ + " is in use by another run" +
         (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string()) +
         ": one state file serves one run at a time, or both would run the work after its last commit.";
}

// Reads and checks the state file, or creates one when there is none. The script has to be set in
// prefix_digest_ beforehand, as the checks compare against it. Just kLoaded sets loaded_, so after
// any other result TakeResumePoint returns an empty point.
StateFileLoad ScriptStateFile::Load() {
  loaded_ = false;
  load_problem_.clear();
  if (base::Trim(name_).empty()) {
    return StateFileLoad::kNoName;
  }
  // Taken before the file is read: what a run reads there must not change under it.
  if (std::string problem = Lock(); !problem.empty()) {
    load_problem_ = std::move(problem);
    return StateFileLoad::kInUse;
  }
  std::error_code error;
  if (std::filesystem::exists(name_, error)) {
    if (!std::filesystem::is_regular_file(name_, error)) {
      return StateFileLoad::kCannotRead;  // a folder or a device holds no state
    }
    // Whoever else can write it decides which statements a resumed run skips, as an ini file would
    // decide the library the run loads.
    if (const std::string problem = base::UntrustedFileProblem(name_); !problem.empty()) {
      load_problem_ = "The state file " + name_ + " is not resumed from: " + problem + ".";
      return StateFileLoad::kRefused;
    }
    std::string text;
    try {
      std::ifstream file(name_, std::ios::binary);
      if (!file) {
        return StateFileLoad::kCannotRead;
      }
      text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
      if (file.bad()) {
        return StateFileLoad::kCannotRead;
      }
    } catch (const std::exception&) {
      return StateFileLoad::kCannotRead;
    }
    try {
      // The parsed state goes into data_ before it is checked, because LoadedStateProblem reads it
      // from there. A refusal below empties data_ again, so nothing of a refused file stays
      // behind.
      data_ = ParseStateFile(text);
      load_problem_ = LoadedStateProblem(text);
    } catch (const std::exception& failure) {
      load_problem_ = failure.what();
    }
    if (!load_problem_.empty()) {
      data_ = {};
      return StateFileLoad::kRefused;
    }
    loaded_ = true;
    return StateFileLoad::kLoaded;
  }
  // Nothing is committed yet: the run starts at the beginning of this script.
  data_ = {};
  // Position 0 covers no bytes, so the new file carries the digest of an empty prefix and passes
  // the checks if a run breaks before its first commit. loaded_ stays false: there is nothing to
  // resume.
  data_.FirstUncommitedPos = 0;
  try {
    WriteText();
  } catch (const std::exception&) {
    return StateFileLoad::kCannotCreate;
  }
  return StateFileLoad::kCreated;
}

// A state file that cannot say where this script goes on is refused: read as "start over" or "all
// done" it would repeat committed work or skip work that was never done.
std::string ScriptStateFile::LoadedStateProblem(const std::string& text) {
  const TScriptStateData& state = data_;
  if (base::Trim(text).empty()) {
    return "The state file is empty.";
  }
  if (state.ScriptFile.empty() || state.ScriptDigest.empty()) {
    return "The state file does not name the script it belongs to.";
  }
  // Both sides are absolute paths, so a script that was moved or renamed no longer matches its
  // state file, even with the same text.
  if (state.ScriptFile != prefix_digest_.File()) {
    return "The state file belongs to the script " + state.ScriptFile + ", not to " + prefix_digest_.File() +
           ".";
  }
  if (state.FirstUncommitedPos < 0) {
    return "The state file holds no valid resume position.";
  }
  std::error_code error;
  const auto size = static_cast<std::int64_t>(std::filesystem::file_size(prefix_digest_.File(), error));
  if (error) {
    return "Cannot read the script " + prefix_digest_.File() + ".";
  }
  const std::string position = std::to_string(state.FirstUncommitedPos);
  // Positions count from 1, so one past the last byte is still valid and means that everything is
  // done: in a script of 100 bytes 101 passes and 102 is refused. Checking this before the digest
  // gives a clearer message than the read error of UpTo.
  if (state.FirstUncommitedPos - 1 > size) {
    return "The resume position of the state file (offset " + position +
           ") lies past the end of the script (" + std::to_string(size) + " bytes).";
  }
  // Compares just the bytes before the resume position. The text after it may have been edited,
  // for example to correct the statement that broke the run.
  if (prefix_digest_.UpTo(state.FirstUncommitedPos) != state.ScriptDigest) {
    return "The script is not the one the state file was written for: its text before the resume position "
           "(offset " +
           position + ") has changed (" + std::to_string(state.ScriptSize) + " bytes then, " +
           std::to_string(size) + " now).";
  }
  return {};
}

// Hands out the loaded position once: loaded_ is cleared, so a second call returns an empty point.
// It copies the confirmed fields, so a pending commit has to be settled by ResolvePendingCommit
// first.
ResumePoint ScriptStateFile::TakeResumePoint() {
  ResumePoint point;
  if (loaded_ && data_.FirstUncommitedPos >= 0) {
    point.positions.push_back(data_.FirstUncommitedPos);
    point.positions.insert(point.positions.end(), data_.InputPositions.begin(), data_.InputPositions.end());
    point.data_lines_done = data_.DataLinesDone;
    // The outermost script gets an empty digest, since Load has already compared it with
    // ScriptDigest. The entry is still needed to keep digests and positions on the same index.
    point.digests.push_back({});
    point.digests.insert(point.digests.end(), data_.InputDigests.begin(), data_.InputDigests.end());
    point.data_digest = data_.DataDigest;
    point.output = data_.Output;
    point.frames = data_.Frames;
    // Kept apart from data_, whose own list is cleared by the next commit, while the resumed run
    // may open these files later than that.
    opened_before_break_ = data_.OpenedOutputs;
  }
  loaded_ = false;
  return point;
}

void TransactionKeeper::WriteStateFile(const TScriptStatement* statement) {
  if (statement != nullptr) {
    // EndPos + 1 is the first position not yet run. No data lines are partly done and no commit is
    // pending at this point.
    WriteState(PointAt(statement->EndPos + 1, 0), std::nullopt);
  }
}

// Builds the full path to a position through the open INPUT statements. With an INPUT at 120 of
// the outermost script and a commit at 45 of the script it reads, positions are {120, 45} and
// digests are {"", digest of the inner script's first 44 bytes}.
ResumePoint TransactionKeeper::PointAt(std::int64_t position, std::int64_t data_lines_done,
                                       std::string data_digest) {
  // Positions count in the outermost script; a commit inside INPUT scripts goes through the INPUT
  // statements open around it, so a resumed run enters them again.
  ResumePoint point{session_->input_positions, data_lines_done, {std::string()},
                    std::move(data_digest),    CurrentOutput(), {}};
  point.positions.push_back(position);
  for (std::size_t k = 0; k < session_->input_files.size(); ++k) {
    // input_files[k] is the script read by the INPUT at level k, so its own position is one level
    // further in, at k + 1. This needs no more input files than input positions, or the index runs
    // past the end.
    point.digests.push_back(session_->input_files[k].UpTo(point.positions[k + 1]));
  }
  for (const auto& decisions : session_->frame_decisions) {
    // The decisions are asked for now, as they stand at this position; the functions would give
    // other answers later in the script.
    point.frames.push_back(decisions());
  }
  return point;
}

// Records the point that is certainly committed and, if given, the one reached should the commit
// in progress succeed. ResolvePendingCommit later chooses between the two.
void TransactionKeeper::WriteState(const ResumePoint& confirmed, const std::optional<ResumePoint>& pending,
                                   bool pending_in_block, const std::string& pending_check) {
  // With a state_keeper_ set, that keeper's state file is used, so that there is one file and one
  // lock; the connection data still comes from this keeper's database.
  TransactionKeeper& owner = state_keeper_ ? *state_keeper_ : *this;
  TScriptStateData& state = owner.state_file_.Data();
  state.DatabaseName = database_->DatabaseName();
  state.ClientLib = database_->ClientLibrary().empty() ? client_library_ : database_->ClientLibrary();
  state.Params = database_->Params();
  // A point without positions is stored as -1, which LoadedStateProblem refuses to resume from.
  state.FirstUncommitedPos = confirmed.positions.empty() ? -1 : confirmed.positions.front();
  // The first position went into FirstUncommitedPos, so the list starts at the second: {120, 45}
  // leaves {45}. The check for an empty list keeps begin() + 1 from passing the end; the digests
  // are split the same way.
  state.InputPositions.assign(confirmed.positions.begin() + (confirmed.positions.empty() ? 0 : 1),
                              confirmed.positions.end());
  state.InputDigests.assign(confirmed.digests.begin() + (confirmed.digests.empty() ? 0 : 1),
                            confirmed.digests.end());
  state.DataLinesDone = confirmed.data_lines_done;
  state.DataDigest = confirmed.data_digest;
  state.Output = confirmed.output;
  state.Frames = confirmed.frames;
  // While a commit is pending the list has to stay: if the commit turns out to have failed, these
  // sizes still tell where the files stood.
  if (!pending) {
    state.OpenedOutputs.clear();  // a commit covers what they hold
  }
  state.Pending = pending;
  state.PendingInBlock = pending.has_value() && pending_in_block;
  state.PendingCheck = pending.has_value() ? pending_check : std::string();
  owner.state_file_.WriteText();
}

// Brings the script's size and digest up to date and replaces the file. Without a name it does
// nothing; a lock held elsewhere, an unreadable script or a failed write throws.
void ScriptStateFile::WriteText() {
  if (name_.empty()) {
    return;
  }
  // Taken here as well, because a write may come without a Load before it or after SetName
  // released the lock.
  if (const std::string problem = Lock(); !problem.empty()) {
    throw std::runtime_error(problem);
  }
  TScriptStateData& state = data_;
  state.ScriptFile = prefix_digest_.File();
  if (!state.ScriptFile.empty()) {
    std::error_code error;
    const auto size = std::filesystem::file_size(state.ScriptFile, error);
    // The size is used just for the message about a changed script, so a failure to get it is
    // stored as -1 and does not stop the write.
    state.ScriptSize = error ? -1 : static_cast<std::int64_t>(size);
    // Position and digest have to be written together, since Load accepts the file only if they
    // match. A position of -1 is hashed as 0, that is as no bytes.
    state.ScriptDigest = prefix_digest_.UpTo(std::max<std::int64_t>(0, state.FirstUncommitedPos));
  }
  ReplaceFile(name_, FormatStateFile(state));
}

void ScriptStateFile::NoteOutputOpened(const OutputMark& mark) {
  std::vector<OutputMark>& opened = data_.OpenedOutputs;
  // If a file is opened at 100 bytes, grows to 250 and is opened again before a commit, the mark
  // with 100 stays; 250 would keep rows that were never committed.
  if (name_.empty() || std::any_of(opened.begin(), opened.end(),
                                   [&mark](const OutputMark& o) { return o.file == mark.file; })) {
    return;  // the first opening since the commit has the sizes to go back to
  }
  opened.push_back(mark);
  // Written at once and not with the next commit, as a run that breaks before that commit would
  // leave no record of the opening.
  WriteText();
}

void TransactionKeeper::NoteOutputOpened(const OutputMark& mark) {
  (state_keeper_ ? *state_keeper_ : *this).state_file_.NoteOutputOpened(mark);
}

// Gives the mark a file had when the broken run opened it, and removes it from the list. Files
// opened later in the resumed run thus do not get a mark that was already used.
std::optional<OutputMark> ScriptStateFile::TakeOpenedBeforeBreak(const std::string& file) {
  const auto found = std::find_if(opened_before_break_.begin(), opened_before_break_.end(),
                                  [&file](const OutputMark& o) { return o.file == file; });
  if (found == opened_before_break_.end()) {
    return std::nullopt;
  }
  // Copied before the erase, which invalidates the iterator.
  OutputMark mark = *found;
  opened_before_break_.erase(found);
  return mark;
}

std::optional<OutputMark> TransactionKeeper::TakeOpenedBeforeBreak(const std::string& file) {
  return (state_keeper_ ? *state_keeper_ : *this).state_file_.TakeOpenedBeforeBreak(file);
}

// Settles a commit whose outcome was unknown when the file was written. If it failed, the pending
// point is dropped and the confirmed one stands; if it succeeded, the pending point becomes the
// confirmed one. This changes data_ alone; the file follows with the next WriteText.
void ScriptStateFile::ResolvePendingCommit(bool committed) {
  // Both are cleared whatever the outcome, so a caller that needs them has to read them before
  // this call.
  data_.PendingInBlock = false;
  data_.PendingCheck.clear();
  if (!data_.Pending || data_.Pending->positions.empty() || !committed) {
    data_.Pending.reset();
    return;
  }
  const ResumePoint pending = *data_.Pending;
  // The same split as in WriteState: positions {120, 45} become FirstUncommitedPos 120 and
  // InputPositions {45}, and the empty first digest is left out.
  data_.FirstUncommitedPos = pending.positions.front();
  data_.InputPositions.assign(pending.positions.begin() + 1, pending.positions.end());
  data_.InputDigests.assign(pending.digests.begin() + (pending.digests.empty() ? 0 : 1),
                            pending.digests.end());
  data_.DataLinesDone = pending.data_lines_done;
  data_.DataDigest = pending.data_digest;
  data_.Output = pending.output;
  data_.Frames = pending.frames;
  // The commit covers what was written to these files, so their earlier sizes must not be used to
  // cut them. After a failed commit the early return above keeps the list.
  data_.OpenedOutputs.clear();
  data_.Pending.reset();
}

}  // namespace qvs
