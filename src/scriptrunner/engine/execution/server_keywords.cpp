// The server version of the connection and the keyword list that follows it.
#include <algorithm>
#include <set>

#include "base/text/ascii_case.h"
#include "scriptrunner/block/syntax/keywords.h"
#include "scriptrunner/engine/execution/script_engine.h"
#include "scriptrunner/toolbox/reserved_word_list.h"

namespace qvs {

// ExecuteStatement calls this for each statement that is not switched off by a condition, but a
// connection is queried only once: detected_generation remembers the generation last tried, and a
// version fixed by SetServerVersion turns the detection off.
void TpFIBScript::DetectServerVersion() {
  if (settings_.server_version_fixed || !keeper_.Database().Connected() ||
      settings_.detected_generation == keeper_.Database().Generation()) {
    return;
  }
  // Stored before the query, so that a failed detection is not repeated, and counted as an error
  // again, at every further statement of the same connection.
  settings_.detected_generation = keeper_.Database().Generation();
  ServerVersionInfo info;
  try {
    info = GetServerVersionInfo(keeper_.Database().Attachment(), keeper_.Database().ServerInfo());
  } catch (const std::exception& failure) {
    // The engine goes on with what it knew; the failure is counted like any other.
    EScriptError error("Cannot detect the server version: " + std::string(failure.what()));
    HandleError(error, false);
    return;
  }
  settings_.server_features = info.features;
  if (info.code != settings_.server_code) {
    settings_.server_code = info.code;
    UpdateKeywords();
  }
}

void TpFIBScript::SetServerVersion(ServerCode code) {
  settings_.server_version_fixed = true;
  if (code != settings_.server_code) {
    settings_.server_code = code;
    UpdateKeywords();
  }
}

// Rebuilds the whole list. The set sorts the words and drops duplicates, which is why the reserved
// words are upper-cased first: "Select" and "SELECT" become one entry.
void TpFIBScript::UpdateKeywords() {
  KeywordList version_words;
  // Without a connection there is no dialect to ask for, so 3 is assumed.
  const int dialect = keeper_.Database().Connected() ? keeper_.Database().Attachment().SqlDialect() : 3;
  FillKeywordList(settings_.server_code, dialect, version_words);
  std::set<std::string> words;
  for (const auto& word : FillReservedWords()) {
    words.insert(base::AsciiUpper(word));
  }
  for (const auto& [word, code] : version_words.Entries()) {
    words.insert(word);
  }
  settings_.keywords.assign(words.begin(), words.end());
}

}  // namespace qvs
