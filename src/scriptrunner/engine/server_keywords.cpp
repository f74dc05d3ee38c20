// The server version of the connection and the keyword list that follows it.
#include <algorithm>
#include <set>

#include "scriptrunner/block/syntax/keywords.h"
#include "scriptrunner/engine/script_engine.h"
#include "scriptrunner/toolbox/reserved_word_list.h"

namespace qvs {

void TpFIBScript::DetectServerVersion() {
  if (server_version_fixed_ || !Database().Connected() || detected_generation_ == Database().Generation()) {
    return;
  }
  detected_generation_ = Database().Generation();
  ServerVersionInfo info;
  try {
    info = GetServerVersionInfo(Database().Attachment(), Database().ServerInfo());
  } catch (const std::exception& failure) {
    // The engine goes on with what it knew; the failure is counted like any other.
    EScriptError error("Cannot detect the server version: " + std::string(failure.what()));
    HandleError(error, false);
    return;
  }
  server_features_ = info.features;
  if (info.code != server_code_) {
    server_code_ = info.code;
    UpdateKeywords();
  }
}

void TpFIBScript::SetServerVersion(ServerCode code) {
  server_version_fixed_ = true;
  if (code != server_code_) {
    server_code_ = code;
    UpdateKeywords();
  }
}

void TpFIBScript::UpdateKeywords() {
  KeywordList version_words;
  const int dialect = Database().Connected() ? Database().Attachment().SqlDialect() : 3;
  FillKeywordList(server_code_, dialect, version_words);
  std::set<std::string> words;
  for (const auto& word : FillReservedWords()) {
    words.insert(UpperAscii(word));
  }
  for (const auto& [word, code] : version_words.Entries()) {
    words.insert(word);
  }
  keywords_.assign(words.begin(), words.end());
}

}  // namespace qvs
