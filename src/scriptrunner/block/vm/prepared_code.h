#pragma once

#include <cstdint>
#include <vector>

#include "scriptrunner/block/vm/opcodes.h"
#include "scriptrunner/block/vm/variant.h"

namespace qvs {

class TVar;
struct TBlockFunc;

// Which operands an integer form reads itself, the pushes of variables and literals folded into
// it, rather than from the stack.
enum class Folded : std::uint8_t {
  kNone,
  kRight,
  kBoth,
  kLeft,  // the right operand on top of the stack, computed after the left one was read
};

// One instruction of a stream prepared for the machine: its operands read, variables and
// built-ins resolved, literals built and stream positions turned into instruction indices, so
// that running the code reads no byte.
struct TInstruction {
  Opcode code = Opcode::kEnd;
  OperatorCode op = OperatorCode::kAdd;  // kOperator and the integer forms
  Folded folded = Folded::kNone;         // an integer form
  std::int32_t count = 0;                // kCall with a variable argument count
  std::uint32_t jump = 0;                // lazy forms: the index after their closing call; IN: after the list
  std::uint32_t position = 0;            // where the instruction starts in the stream
  TVar* var = nullptr;                   // kVar, kQualifiedVar, kArrayItem; a folded variable operand
  TVar* left_var = nullptr;              // a folded left variable operand
  const TBlockFunc* func = nullptr;      // kCall
  Variant value;                         // a literal; a folded literal operand
  Variant left_value;                    // a folded left literal operand
  std::vector<std::uint32_t> offsets;    // kDecode: where each argument starts
};

// A stream's instructions, from its start. `plain`: they compute from variables, literals and
// operators alone and call no built-in (no calls, lazy forms, elements or IN lists). `integers`:
// from variables, integer literals and the operators that have an integer track alone, so that
// the value is an integer or a comparison's Boolean wherever the variables hold integers.
struct TPreparedCode {
  std::vector<TInstruction> code;
  bool plain = true;
  bool integers = true;
};

}  // namespace qvs
