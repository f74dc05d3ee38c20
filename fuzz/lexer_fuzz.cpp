// Feeds arbitrary bytes to the block scanner under both dialects, with and without block mode and
// for a few server versions; checks that it always moves forward and ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <vector>

#include "scriptrunner/block/syntax/lexer.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

void ScanAll(std::string_view text, const qvs::KeywordList& keywords, int dialect,
             qvs::ServerCode server_code, bool block_mode) {
  // Declared before the lexer, which is given a pointer to it, so that it is destroyed after the
  // lexer.
  qvs::ContextKeywords context;
  qvs::BlockLexer lexer(text, keywords, {dialect, server_code});
  lexer.SetBlockMode(block_mode);
  lexer.SetContextKeywords(&context);
  lexer.SetInnermostCall("RSA_VERIFY");
  int last_end = 0;
  for (std::size_t steps = 0;; ++steps) {
    const int code = lexer.BlockLex();
    // Each token must take at least one byte, so a text of three bytes allows tokens at steps 0 to
    // 2 and must give the end code by step 3. A scanner that stands still trips this instead of
    // looping forever.
    Check(steps <= text.size());
    if (code == 0) {
      break;
    }
    const int start = lexer.TokenStart();
    const int end = lexer.CurrentPosition();
    // A gap before start is allowed for skipped text, but an overlap or an empty token is not. The
    // range must be checked before the substr call below, which throws when start lies past the
    // end.
    Check(start >= last_end && end > start && end <= static_cast<int>(text.size()));
    Check(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)) ==
          lexer.TokenText());
    Check(lexer.RecentTokenStart(1) == start);
    last_end = end;
  }
  for (const qvs::ScanError& error : lexer.Errors()) {
    Check(error.position >= 0 && error.length > 0 &&
          error.position + error.length <= static_cast<int>(text.size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  struct Setting {
    int dialect;
    qvs::ServerCode server_code;
    bool block_mode;
  };
  static constexpr Setting kSettings[] = {{1, qvs::ServerCode::kYA10, false},
                                          {3, qvs::ServerCode::kFB40, true},
                                          {3, qvs::ServerCode::kNone, false},
                                          {3, qvs::ServerCode::kIB5X, true}};
  static const std::vector<qvs::KeywordList> kLists = [] {
    std::vector<qvs::KeywordList> lists;
    for (const Setting& s : kSettings) {
      // The reference is good only until the next emplace_back, which may move the lists, so each
      // list is filled within its own turn.
      qvs::KeywordList& list = lists.emplace_back();
      qvs::FillKeywordList(s.server_code, s.dialect, list);
      if (s.block_mode) {
        qvs::AddBlockKeywords(list);
      }
    }
    return lists;
  }();
  for (std::size_t i = 0; i < std::size(kSettings); ++i) {
    // The lists were built in the order of kSettings, so index i pairs each setting with its own
    // keywords.
    ScanAll(text, kLists[i], kSettings[i].dialect, kSettings[i].server_code, kSettings[i].block_mode);
  }
  return 0;
}
