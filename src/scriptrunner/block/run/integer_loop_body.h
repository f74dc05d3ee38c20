#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "scriptrunner/block/vm/byte_code.h"

namespace qvs {

class TQVSBlock;
class TQVSProcStatement;

// A loop body made of plain integer assignments alone (`S = S + V; N = N + 1`), prepared as one
// program (each assignment's instructions, closed by Opcode::kEnd) and run pass after pass by the
// machine without the statement loop's dispatch. A pass that meets a value other than an integer
// its variable keeps as it is, or an error, hands the statement loop the assignment it stopped at,
// nothing of it stored, so that the general road gives the value or the error it always gives.
class IntegerLoopBody {
 public:
  // None when the loop is not marked as having such a body (kStmtIntegerBody), or when the run
  // counts its steps. Made afresh for each run of the loop.
  static std::optional<IntegerLoopBody> Of(TQVSBlock& block, TQVSProcStatement& loop);

  // One pass: null when every assignment was done, otherwise the one the statement loop goes on
  // from.
  TQVSProcStatement* Run();

 private:
  struct Assignment {
    TQVSProcStatement* statement;
    TVar* target;
    std::uint32_t start;  // its first instruction
  };

  IntegerLoopBody(TPreparedCode program, std::vector<Assignment> assignments, TQVSProcStatement* rest,
                  BlockHost* block)
      : program_(std::move(program)), assignments_(std::move(assignments)), rest_(rest), block_(block) {}
  bool Assign(const Assignment& assignment);

  TPreparedCode program_;
  std::vector<Assignment> assignments_;
  // The first assignment whose code computes more than integers: the statement loop's on every
  // pass. Null when there is none.
  TQVSProcStatement* rest_;
  BlockHost* block_;
  EvalStack stack_;  // kept between passes: a pass allocates nothing
};

}  // namespace qvs
