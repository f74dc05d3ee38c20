#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "scriptrunner/block/vm/byte_code.h"

namespace qvs {

class TQVSBlock;
class TQVSProcStatement;

// A loop body made of plain integer assignments alone (`S = S + V; N = N + 1`), run pass after
// pass without the statement loop's dispatch. A pass that meets a value other than a plain
// integer, or an overflow, hands the statement loop the assignment it stopped at, so that the
// general road gives the value or the error it always gives.
class IntegerLoopBody {
 public:
  // None when the loop is not marked as having such a body (kStmtIntegerBody), or when the run
  // counts its steps. Made afresh for each run of the loop: it keeps where the values of its
  // variables are.
  static std::optional<IntegerLoopBody> Of(TQVSBlock& block, TQVSProcStatement& loop);

  // One pass: null when every assignment was done, otherwise the one the statement loop goes on
  // from.
  TQVSProcStatement* Run() const;

 private:
  struct Assignment {
    TQVSProcStatement* statement;
    TVar* target;
    std::optional<TIntegerPair> pair;  // none: a longer expression, decoded on each pass
  };

  IntegerLoopBody(std::vector<Assignment> assignments, BlockHost* verifier)
      : assignments_(std::move(assignments)), verifier_(verifier) {}
  TQVSProcStatement* RunVerified() const;

  std::vector<Assignment> assignments_;
  BlockHost* verifier_;  // the block, when it verifies the fast roads
};

}  // namespace qvs
