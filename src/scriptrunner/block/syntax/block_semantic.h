#pragma once

#include <cstdint>

namespace qvs {

// Semantic value of a grammar symbol: kept trivially copyable because the generated parser
// moves its stacks as raw memory. Texts live in the parser state's text pool.
struct BlockSemantic {
  int start;   // start of the symbol's first token
  int length;  // length of that token's text
  int text;    // index into the text pool, -1 for none
  std::int64_t number;
};

}  // namespace qvs
