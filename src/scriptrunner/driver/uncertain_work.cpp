#include "scriptrunner/driver/uncertain_work.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "base/text/ascii_case.h"
#include "scriptrunner/driver/text_excerpt.h"
#include "scriptrunner/engine/execution/mask_passwords.h"
#include "scriptrunner/engine/execution/script_paths.h"
#include "scriptrunner/engine/reading/script_protection.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

constexpr std::size_t kExcerptLimit = 4000;

// The text the positions count in: a protected script as the run read it, restored.
std::string ReadText(const std::string& path, const std::string& password) {
  try {
    return ReadScriptText(path, password);
  } catch (const std::exception&) {
    return {};  // the statements are then not shown; their offsets and lines still are
  }
}

std::string LineAt(const std::string& text, std::int64_t offset) {
  const auto end = text.begin() + std::clamp<std::int64_t>(offset, 0, static_cast<std::int64_t>(text.size()));
  return std::to_string(std::count(text.begin(), end, '\n') + 1);
}

// The statements between two offsets of a file, with their lines.
std::string Statements(const std::string& file, const std::string& text, std::int64_t from, std::int64_t to) {
  while (from < to && from < static_cast<std::int64_t>(text.size()) &&
         base::IsBlank(text[static_cast<std::size_t>(from)])) {
    ++from;  // the lines of the statements, not of the blanks before them
  }
  const std::string excerpt = Excerpt(
      std::string_view(text).substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)),
      kExcerptLimit);
  return "Uncertain statements, offsets " + std::to_string(from) + " to " + std::to_string(to) + " (lines " +
         LineAt(text, from) + " to " + LineAt(text, to - 1) + ") of " + file + ":\n" +
         MaskPasswords(base::Trim(excerpt));
}

// The file that the statement starting at `start` names (`pattern` captures the name), resolved as
// the run resolves it: relative to the folder of the script it stands in.
std::string NamedFile(const std::string& script, const std::string& text, std::int64_t start,
                      const std::regex& pattern) {
  const std::size_t at =
      static_cast<std::size_t>(std::clamp<std::int64_t>(start, 0, static_cast<std::int64_t>(text.size())));
  const std::string statement = text.substr(at, text.find(';', at) - at);
  std::smatch match;
  if (!std::regex_search(statement, match, pattern)) {
    return {};
  }
  const std::string folder = std::filesystem::path(script).parent_path().string();
  return ResolveScriptPath(ExpandEnvironmentVars(DequoteAny(base::Trim(match[1].str()))), folder);
}

}  // namespace

std::string UncertainWork(const std::string& script_file, const TScriptStateData& state,
                          const std::string& password) {
  static const std::regex input(R"(^[\x01-\x20]*INPUT[\x01-\x20]+(.*)$)", std::regex::icase);
  static const std::regex csv(R"(FROM[\x01-\x20]+CSV[\x01-\x20]+('([^']|'')*'))", std::regex::icase);
  const ResumePoint& pending = *state.Pending;
  // A commit point lies after a statement's last character; a block's, and that of an INPUT or an
  // INSERTEX the commit lies inside, at its first one.
  std::vector<std::int64_t> confirmed{state.FirstUncommitedPos - (state.PendingInBlock ? 1 : 0)};
  confirmed.insert(confirmed.end(), state.InputPositions.begin(), state.InputPositions.end());
  std::string file = script_file;
  std::string text = ReadText(file, password);
  std::string said;
  bool on_confirmed_path = true;
  for (std::size_t level = 0; level < pending.positions.size(); ++level) {
    const bool innermost = level + 1 == pending.positions.size();
    const bool inside_statement = !innermost || pending.data_lines_done > 0;
    std::int64_t from = 0;
    if (on_confirmed_path && level < confirmed.size()) {
      // Where the recorded commit lies inside an INPUT here, that INPUT is uncertain from its start.
      from = std::max<std::int64_t>(0, confirmed[level] - (level + 1 < confirmed.size() ? 1 : 0));
    }
    const std::int64_t to = pending.positions[level] - (inside_statement ? 1 : 0);
    if (from < to && from < static_cast<std::int64_t>(text.size())) {
      said += (said.empty() ? "" : "\n") + Statements(file, text, from, to);
    }
    on_confirmed_path =
        on_confirmed_path && level < confirmed.size() && confirmed[level] == pending.positions[level];
    if (!innermost) {
      const std::string nested = NamedFile(file, text, to, input);
      said += std::string(said.empty() ? "" : "\n") + "Inside the INPUT at line " + LineAt(text, to) +
              " of " + file + ": " + (nested.empty() ? std::string("its script") : nested) + ".";
      file = nested;
      text = ReadText(file, password);
    } else if (pending.data_lines_done > 0) {
      const std::int64_t lines_before = on_confirmed_path ? state.DataLinesDone : 0;
      const std::string data = NamedFile(file, text, to, csv);
      said += std::string(said.empty() ? "" : "\n") + "Uncertain: data lines " +
              std::to_string(lines_before + 1) + " to " + std::to_string(pending.data_lines_done) + " of " +
              (data.empty() ? std::string("its data file") : data) + ", imported by the INSERTEX at line " +
              LineAt(text, to) + " of " + file + ".";
    }
  }
  if (said.empty()) {
    said = "Uncertain: part of the work of the statement at offset " +
           std::to_string(pending.positions.front()) + " (line " + LineAt(text, pending.positions.front()) +
           ") of " + script_file + ".";
  }
  return said;
}

}  // namespace qvs
