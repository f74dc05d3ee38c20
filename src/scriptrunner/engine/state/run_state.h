#pragma once

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scriptrunner/engine/reading/script_statement.h"
#include "scriptrunner/engine/state/transaction_keeper.h"

namespace qvs {

// Where the engine is in a run of a script, and what the last failed statement left behind.
struct ScriptRun {
  static constexpr int kIdle = 0;
  static constexpr int kRunning = 2;

  int state = kIdle;
  int error_count = 0;
  bool aborted = false;  // a fatal error stopped the run; the INPUT around it stops too
  bool is_protected = false;
  bool reading_from_file = false;
  std::string file_name;
  std::string folder;  // relative names of INPUT, BLOBFILE and the like resolve against it
  std::chrono::steady_clock::time_point start_time{};
  std::int64_t time_ms = 0;
  std::string last_error_message;
  int last_error_code = 0;
  int last_sql_code = 0;
  std::unique_ptr<std::ifstream> blob_reader;  // the file of SET BLOBFILE, opened at the first reference
  std::string last_insert_head;                // what REINSERT puts before its VALUES
};

enum class ConditionalKind { kIfExists = 1, kIfNotExists, kIfError, kIfGdsCode, kIfSqlCode, kIfQvsVersion };
enum class ConditionState { kNotEvaluated = 0, kTrue, kFalse };

// One open {$IF...} frame.
struct TConditionalDirective {
  ConditionalKind Kind = ConditionalKind::kIfExists;
  std::string Argument;
  ConditionState State = ConditionState::kNotEvaluated;
  std::string StatementText;
  int Line = 0;                                              // where the directive starts
  std::int64_t Position = -1;                                // of the directive in its script
  ConditionState Evaluated = ConditionState::kNotEvaluated;  // before {$ELSE} turned it
  bool ElseSeen = false;
};

// The open {$IF...} frames; statements run only while `executing` holds.
struct ConditionalFrames {
  std::vector<TConditionalDirective> frames;
  bool executing = true;
};

// The decisions of the open frames, for a state file: "position:state" for each evaluated frame.
std::string EncodeFrameDecisions(const ConditionalFrames& conditions);

// Between BATCH START and BATCH EXECUTE statements are collected, not run.
struct StatementBatch {
  bool active = false;
  std::vector<std::string> statements;
};

// Where a run resumed from a state file goes on.
struct ResumeState {
  std::int64_t position = -1;  // statements before it are not run again
  ResumePoint inner;           // inside the statement at `position`
  ResumePoint inherited;       // set by the parent INPUT for a nested run
  std::string database;        // the database the state file's commits went to
  // The point after a commit a broken run left uncertain, until the database tells whether it went
  // through.
  std::optional<ResumePoint> undecided;
  // What the user said of that commit (-rafter: it went through, -rbefore: it did not); the
  // database's own answer, where it has one, must agree.
  std::optional<bool> claimed_done;
  OutputMark output;   // how far the output was written at the resume point
  std::string frames;  // the decisions of this script's frames open at the resume point

  // Starts a run at the point; the first position is this script's, the rest lead into it.
  void Start(ResumePoint point, std::string committed_database);
  void Clear() { *this = {}; }
  // A statement before the resume position that is not replayed.
  bool Skips(const TScriptStatement& statement) const;
  // A statement before the resume position that is replayed.
  bool Replays(const TScriptStatement& statement) const {
    return position >= 0 && statement.StartPos < position;
  }
  // The part of the resume point inside this statement, once, when it is the resumed one.
  ResumePoint TakeInside(const TScriptStatement& statement);
  // What the frame of the {$IF...} at `position` decided before the resume point; none when it is
  // not before it or was not open there.
  std::optional<ConditionState> FrameDecision(std::int64_t directive_position) const;
  // A part inside a statement that no INPUT or INSERTEX took.
  bool InnerLeft() const { return !inner.positions.empty() || inner.data_lines_done > 0; }
  // Why the statement shows that the resume point cannot be right (empty when it fits), for a run
  // connected to `connected_database`. A wrong point would lose or repeat work.
  std::string MisfitAt(const TScriptStatement& statement, const std::string& connected_database);
  // The message that refuses the point for `problem`.
  std::string Refusal(const std::string& problem) const;
};

}  // namespace qvs
