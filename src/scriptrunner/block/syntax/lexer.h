#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scriptrunner/block/syntax/keywords.h"

namespace qvs {

// A finding of the scanner that the parse reports as an error of its own (the parse goes on or
// ends as the grammar decides; nothing is thrown).
struct ScanError {
  std::string message;
  int position = 0;
  int length = 0;
};

struct ScanSettings {
  int dialect = 3;
  ServerCode server_code = ServerCode::kNone;
};

// Scanner of block texts and PSQL module texts. Works on single bytes; positions are byte offsets
// into the text (a CR LF pair counts as two). Whitespace, comments and line ends never reach the
// caller. The keyword list and the context keywords belong to the parse and must outlive the
// scanner's use of them.
class BlockLexer {
 public:
  static constexpr int kRingSize = 10;

  BlockLexer(std::string_view text, const KeywordList& keywords, ScanSettings settings);
  BlockLexer(const BlockLexer&) = delete;
  BlockLexer& operator=(const BlockLexer&) = delete;

  // The next token code; 0 at the end of the text (or at a NUL byte).
  int BlockLex();

  const std::string& TokenText() const { return token_text_; }
  int TokenStart() const { return token_start_; }
  // Characters consumed so far.
  int CurrentPosition() const { return static_cast<int>(pos_); }
  // Start of the n-th most recent token (n = 1: the last one), or -1 when there is none.
  int RecentTokenStart(int n) const;
  // Lines read so far, counting the one being read.
  int LinesRead() const;

  // Back to the start of the text: position 0, no tokens, no findings.
  void Reset();

  // The state of the parse that the scanner consults.
  void SetBlockMode(bool block_mode) { block_mode_ = block_mode; }
  void SetContextKeywords(ContextKeywords* context_keywords) { context_keywords_ = context_keywords; }
  // Upper-cased name of the innermost function call whose arguments are being read, or empty.
  void SetInnermostCall(std::string name) { innermost_call_ = std::move(name); }
  // A token code returned for the next word instead of looking it up (0: none).
  void SetNextTokenOverride(int code) { next_token_override_ = code; }

  // Number literals that no 64-bit integer (or no double) can hold.
  const std::vector<ScanError>& Errors() const { return errors_; }

 private:
  int Scan();
  char Peek(std::size_t ahead = 0) const;
  bool SkipBlanksAndComments();
  int ScanQuoted(char quote);
  int ScanAlternativeQuote();
  int ScanNumber();
  int ScanWord();
  int ScanSigilWord();
  int ScanUnderscoreWord();
  int ScanOperator();
  int LookUpKeyword(const std::string& upper);
  void Emit(std::size_t start);

  std::string_view text_;
  const KeywordList& keywords_;
  ScanSettings settings_;
  bool block_mode_ = false;
  ContextKeywords* context_keywords_ = nullptr;
  ContextKeywords scratch_keywords_;  // takes the words a crypt call adds when no parse context is set
  std::string innermost_call_;
  int next_token_override_ = 0;

  std::size_t pos_ = 0;
  std::string token_text_;
  std::string previous_text_;
  int token_start_ = 0;
  std::array<int, kRingSize> ring_{};
  int ring_count_ = 0;
  std::vector<ScanError> errors_;
  std::array<std::size_t, 256> no_closing_from_{};
};

}  // namespace qvs
