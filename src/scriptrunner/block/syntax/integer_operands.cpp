/*
 * Remembers which stretches of the byte code compute integers and finds an operator's two operands
 * by position alone: the right one ends at the stream's end, the left one where the right one
 * starts. PairOf must be called before the operator is written and Operator after it, because both
 * read the stream's current size.
 */
#include "scriptrunner/block/syntax/integer_operands.h"

#include <algorithm>

#include "scriptrunner/block/vm/byte_code_stream.h"
#include "scriptrunner/block/vm/variables.h"

namespace qvs {

bool IntegerOperands::IsDeclaredInteger(const TVar& var) {
  // A scale makes INTEGER a NUMERIC.
  return var.scale >= 0 &&
         (var.data_type == kTypeSmallInt || var.data_type == kTypeInteger || var.data_type == kTypeBigInt);
}

void IntegerOperands::Variable(const TByteCodeStream& out, std::size_t start, const TVar* var) {
  if (var != nullptr && IsDeclaredInteger(*var)) {
    Add(out, {start, out.Size(), false});
  }
}

void IntegerOperands::Literal(const TByteCodeStream& out, std::size_t start) {
  Add(out, {start, out.Size(), true});
}

IntegerOperands::Pair IntegerOperands::PairOf(const TByteCodeStream& out) {
  // Positions noted for another stream mean nothing in this one.
  if (&out != stream_) {
    return {};
  }
  const Operand* right = EndingAt(out.Size());
  const Operand* left = right != nullptr ? EndingAt(right->start) : nullptr;
  if (left == nullptr) {
    return {};
  }
  const bool literals = left->literal && right->literal;
  return {!literals, literals, left->start};
}

void IntegerOperands::Operator(const TByteCodeStream& out, const Pair& pair, bool arithmetic) {
  // A comparison adds nothing, so no operand ends at the new end of the stream and the next PairOf
  // finds no pair.
  if (arithmetic) {
    Add(out, {pair.start, out.Size(), pair.literals});
  }
}

// An operator's result replaces its operands: with operands at 0-5 and 5-10 and the operator's
// code at 10-11, adding 0-11 drops both, as they end after 0.
void IntegerOperands::Add(const TByteCodeStream& out, Operand operand) {
  if (&out != stream_) {
    stream_ = &out;
    operands_.clear();
  }
  // Code taken back (Truncate) leaves nothing to pair with.
  std::erase_if(operands_, [&](const Operand& o) { return o.end > operand.start; });
  operands_.push_back(operand);
}

const IntegerOperands::Operand* IntegerOperands::EndingAt(std::size_t end) const {
  const auto found =
      std::find_if(operands_.rbegin(), operands_.rend(), [end](const Operand& o) { return o.end == end; });
  return found != operands_.rend() ? &*found : nullptr;
}

}  // namespace qvs
