#pragma once

#include <cstddef>
#include <vector>

namespace qvs {

class TByteCodeStream;
class TVar;

// The operands of the code being written that the grammar knows to be integers: declared
// SMALLINT, INTEGER and BIGINT variables, integer literals, and what the integer operators over
// them compute. An operator between two of them, one at least not a literal, gets the integer
// form (Opcode::kIntegerAdd and the like), so that the road is chosen here and not on each run. Only a
// hint: the integer form guards its values when it runs, so an operand missed or taken wrongly
// costs speed, never a result.
class IntegerOperands {
 public:
  // `start`: where the operand's code begins; it ends where the stream ends now.
  void Variable(const TByteCodeStream& out, std::size_t start, const TVar* var);
  void Literal(const TByteCodeStream& out, std::size_t start);

  // The operands of the operator about to be written: `integers` when both are integers, one at
  // least not a literal; `literals` when both are integer literals; `start`, where the left one
  // begins.
  struct Pair {
    bool integers = false;
    bool literals = false;
    std::size_t start = 0;
  };
  Pair PairOf(const TByteCodeStream& out);
  // The operator written for `pair`: an integer again where it computes one (`arithmetic`), a
  // Boolean otherwise. Two literals computed stay literals to what comes next.
  void Operator(const TByteCodeStream& out, const Pair& pair, bool arithmetic);

  static bool IsDeclaredInteger(const TVar& var);

 private:
  struct Operand {
    std::size_t start;
    std::size_t end;
    bool literal;
  };
  void Add(const TByteCodeStream& out, Operand operand);
  const Operand* EndingAt(std::size_t end) const;

  const TByteCodeStream* stream_ = nullptr;  // the stream `operands_` lie in
  std::vector<Operand> operands_;
};

}  // namespace qvs
