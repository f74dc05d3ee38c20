#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "scriptrunner/block/syntax/block_tokens.h"
#include "scriptrunner/toolbox/server_code.h"

namespace qvs {

// Word -> token code, compared without regard to case; adding a word that is already there keeps
// its first code. Serves as the keyword list of a parse and as a context keyword list.
class KeywordList {
 public:
  // Adds unless present; returns false when the word was already there.
  bool Add(std::string_view word, int code);
  // Replaces any entry for the word.
  void Set(std::string_view word, int code);
  void Remove(std::string_view word);
  std::optional<int> Find(std::string_view word) const;
  bool Contains(std::string_view word) const { return Find(word).has_value(); }
  std::size_t Count() const { return words_.size(); }
  void Clear() { words_.clear(); }
  const std::map<std::string, int>& Entries() const { return words_; }

 private:
  std::map<std::string, int> words_;  // keyed by the upper-cased word
};

// Adds the keywords of a server version and SQL dialect to the list.
void FillKeywordList(ServerCode server_code, int dialect, KeywordList& list);

// Adds the words of the block language.
void AddBlockKeywords(KeywordList& list);

// Word lists of window functions and date parts; the word is compared upper-cased.
bool IsWindowFunctionName(std::string_view word);
bool IsDatePartName(std::string_view word);

// Keywords that hold only in certain positions; one list per parse context.
class ContextKeywords {
 public:
  void AddContextKeyword(std::string_view word, int code) { list_.Set(word, code); }
  void RemoveContextKeyword(std::string_view word) { list_.Remove(word); }
  std::optional<int> Find(std::string_view word) const { return list_.Find(word); }
  const KeywordList& List() const { return list_; }
  void Clear() { list_.Clear(); }

  // Switches position-bound words on and off after the scanner returned the keyword `token`.
  void AdjustContextKeywords(int token, ServerCode server_code, bool block_mode);

  // The token of the "(" that follows a cryptographic function name (upper-cased compare), or 0
  // when the name is none of them; adds the argument words that such a call takes.
  int AdjustCryptFunctionKeywords(std::string_view function_name, ServerCode server_code);

  // Words of RDB$SYSTEM_PRIVILEGE and RDB$ERROR arguments; only for the codes 0 and 16.
  void AddPrivilegeKeywords(ServerCode server_code);
  void RemovePrivilegeKeywords(ServerCode server_code);
  void AddErrorFunctionKeywords(ServerCode server_code);
  void RemoveErrorFunctionKeywords(ServerCode server_code);

 private:
  KeywordList list_;
};

// The token a plain identifier becomes inside the argument list of an RSA function (`call_name`
// the innermost call), or 0 when it stays an identifier.
int AdjustCryptArgumentKeywords(std::string_view word, std::string_view call_name, ServerCode server_code);

}  // namespace qvs
