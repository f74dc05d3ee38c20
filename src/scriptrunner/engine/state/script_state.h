#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/files/lock_file.h"
#include "scriptrunner/engine/state/script_output.h"
#include "scriptrunner/engine/state/script_prefix_digest.h"

namespace qvs {

// Where a resumed run goes on: the position in the script, then in each open INPUT script, and
// the data lines of an INSERTEX there that are done. With them the digests of what a resumed run takes as
// done: the bytes before each INPUT script's position (the first, the script's own, is empty: the state file
// checks it) and the data lines.
struct ResumePoint {
  std::vector<std::int64_t> positions;
  std::int64_t data_lines_done = 0;
  std::vector<std::string> digests;
  std::string data_digest;
  OutputMark output;  // a resumed run cuts the output back to it: no row twice
  // For each script, outermost first, what its open {$IF...} frames decided (EncodeFrameDecisions):
  // a resumed run takes those decisions again instead of asking the database, whose answer the
  // committed part may have changed.
  std::vector<std::string> frames;
};

// What the script state file holds: the connection and the position after the last commit.
struct TScriptStateData {
  std::string DatabaseName;
  std::string ClientLib;
  std::vector<std::string> Params;  // parameter lines; the password is never written
  // The script the positions belong to: its absolute path, its size and the digest of the bytes
  // before FirstUncommitedPos, so that a state file is never applied to another script.
  std::string ScriptFile;
  std::int64_t ScriptSize = -1;
  std::string ScriptDigest;
  std::int64_t FirstUncommitedPos = -1;
  // Inside the INPUT statement at FirstUncommitedPos: the positions in each nested script.
  std::vector<std::int64_t> InputPositions;
  std::vector<std::string> InputDigests;  // of each INPUT script's bytes before its position
  // Data lines of the INSERTEX at the innermost position that are imported and committed.
  std::int64_t DataLinesDone = 0;
  std::string DataDigest;           // of the data file's bytes up to the end of those lines
  std::vector<std::string> Frames;  // the {$IF...} decisions of ResumePoint::frames
  OutputMark Output;
  // The files OUTPUT opened since the last commit, with their sizes then: a resumed run that opens
  // one again cuts it back to that size.
  std::vector<OutputMark> OpenedOutputs;
  // Written before a commit and cleared after it: present when a run ended between the two, so
  // nobody knows whether the statements up to it were committed.
  std::optional<ResumePoint> Pending;
  // The pending part is an EXECUTE QVSBLOCK that committed some of its work: running it again from
  // its start repeats that work, going on after it loses the rest.
  bool PendingInBlock = false;
  // The name of the row the pending commit wrote into QVS$VERSION_HISTORY: found there, the commit
  // went through. Empty when the database has no such table.
  std::string PendingCheck;
};

// The state file text (CR LF lines) and its reading; a missing or bad position reads as -1.
std::string FormatStateFile(const TScriptStateData& state);
TScriptStateData ParseStateFile(const std::string& text);

// What reading the state file before a run found.
// kRefused: read, but it does not fit the script (LoadProblem says why); kInUse: another run holds
// it (LoadProblem names it).
enum class StateFileLoad {
  kCreated = -1,
  kLoaded = 0,
  kNoName = 1,
  kCannotCreate = 2,
  kCannotRead = 3,
  kRefused = 4,
  kInUse = 5
};

// The state file of one engine: its name, what was read from it before the run, and the data that
// every commit writes back.
// A run holds its state file for its whole life, through a lock file beside it: two runs resuming
// from one file would both run the part after its last commit.
class ScriptStateFile {
 public:
  // Another name lets go of the lock of the old one.
  void SetName(const std::string& name);
  const std::string& Name() const { return name_; }
  // The script file whose positions the state file holds.
  void SetScriptFile(const std::string& name) { prefix_digest_.SetFile(name); }

  // Reads the state file of the script file set; a file that exists must name that script and a
  // position in its unchanged part. A missing file is created at once, so that an empty one is
  // never ours.
  StateFileLoad Load();
  // Takes the lock of the named file for this run unless held already; the problem in words when
  // another run holds it or it cannot be taken, else empty.
  std::string Lock();
  const std::string& LoadProblem() const { return load_problem_; }
  bool Loaded() const { return loaded_; }
  // The resume point of a loaded state file, once: the next run starts from it.
  ResumePoint TakeResumePoint();
  TScriptStateData& Data() { return data_; }
  const TScriptStateData& Data() const { return data_; }
  // Writes the data with the script's size and digest; nothing without a name. Rethrows failures.
  void WriteText();

  // An OUTPUT file opened, at the sizes it has; recorded until the next commit.
  void NoteOutputOpened(const OutputMark& mark);
  // The sizes a file had when the broken run opened it after its last commit, once.
  std::optional<OutputMark> TakeOpenedBeforeBreak(const std::string& file);
  // Settles the pending commit of the loaded data: done (the run goes on after it) or not.
  void ResolvePendingCommit(bool committed);

 private:
  std::string LoadedStateProblem(const std::string& text);

  std::string name_;
  base::FileLock lock_;
  bool loaded_ = false;
  std::string load_problem_;
  TScriptStateData data_;
  std::vector<OutputMark> opened_before_break_;  // of the loaded state file
  ScriptPrefixDigest prefix_digest_;
};

}  // namespace qvs
