/*
 * Lets a run resumed from a state file catch up with the point it had reached. Start splits the
 * saved point into this script's own share and the rest, which TakeInside hands to the nested run.
 * Skips passes over earlier statements, and MisfitAt looks for signs that the point does not
 * belong to the script. EncodeFrameDecisions writes what FrameDecision later reads. A position of
 * -1 means that nothing is resumed.
 */
#include "scriptrunner/engine/state/run_state.h"

#include <cstdlib>
#include <sstream>
#include <utility>

#include "scriptrunner/engine/reading/statement_kinds.h"

namespace qvs {

// The front entry of each list belongs to this script and is removed, so that `inner` starts one
// level deeper: positions {120, 40} give position 120 and leave {40}.
void ResumeState::Start(ResumePoint point, std::string committed_database) {
  output = point.output;
  position = point.positions.empty() ? -1 : point.positions.front();
  if (!point.positions.empty()) {
    point.positions.erase(point.positions.begin());
  }
  if (!point.digests.empty()) {
    point.digests.erase(point.digests.begin());
  }
  frames = point.frames.empty() ? std::string() : point.frames.front();
  if (!point.frames.empty()) {
    point.frames.erase(point.frames.begin());
  }
  inner = std::move(point);
  database = position >= 0 ? std::move(committed_database) : std::string();
}

bool ResumeState::Skips(const TScriptStatement& statement) const {
  return position >= 0 && statement.StartPos < position && !KindInfo(statement.Kind).replayed_on_resume;
}

ResumePoint ResumeState::TakeInside(const TScriptStatement& statement) {
  if (position < 0 || statement.StartPos != position) {
    return {};
  }
  return std::exchange(inner, {});
}

std::string ResumeState::MisfitAt(const TScriptStatement& statement, const std::string& connected_database) {
  if (position < 0) {
    return {};
  }
  // EndPos is inclusive: position 120 does not fit a statement from 100 to 150, while position 100
  // is its start and fits.
  if (statement.StartPos < position && statement.EndPos >= position) {
    return "it lies inside the statement at line " + std::to_string(statement.StartLine);
  }
  if (statement.StartPos > position && InnerLeft()) {
    return "no INPUT or INSERTEX statement starts there";
  }
  // A statement that connects is checked by the next one, once it has.
  const StatementKind kind = statement.Kind;
  if (kind == StatementKind::kConnect || kind == StatementKind::kCreateDatabase ||
      kind == StatementKind::kReconnect) {
    return {};
  }
  if (statement.StartPos >= position && !database.empty()) {
    // Taking the name out makes this check happen once, at the first statement from the position
    // on that does not connect.
    const std::string expected = std::exchange(database, {});
    if (connected_database != expected) {
      return "its commits went to the database " + expected + ", but the resumed run is connected to " +
             (connected_database.empty() ? std::string("none") : connected_database);
    }
  }
  return {};
}

std::optional<ConditionState> ResumeState::FrameDecision(std::int64_t directive_position) const {
  if (position < 0 || directive_position >= position) {
    return std::nullopt;
  }
  std::istringstream decisions(frames);
  for (std::string entry; decisions >> entry;) {
    const std::size_t colon = entry.find(':');
    if (colon != std::string::npos && entry.substr(0, colon) == std::to_string(directive_position)) {
      // With "0:1 57:2", directive 57 yields 2, kFalse. Text that is no number becomes 0, which
      // neither state matches.
      const int state = std::atoi(entry.c_str() + colon + 1);
      if (state == static_cast<int>(ConditionState::kTrue) ||
          state == static_cast<int>(ConditionState::kFalse)) {
        return static_cast<ConditionState>(state);
      }
    }
  }
  return std::nullopt;
}

std::string EncodeFrameDecisions(const ConditionalFrames& conditions) {
  std::string text;
  for (const TConditionalDirective& frame : conditions.frames) {
    if (frame.Evaluated != ConditionState::kNotEvaluated && frame.Position >= 0) {
      text += (text.empty() ? "" : " ") + std::to_string(frame.Position) + ":" +
              std::to_string(static_cast<int>(frame.Evaluated));
    }
  }
  return text;
}

std::string ResumeState::Refusal(const std::string& problem) const {
  return "The state file's resume position (offset " + std::to_string(position) +
         ") does not fit the script: " + problem + ". Execution terminated.";
}

}  // namespace qvs
