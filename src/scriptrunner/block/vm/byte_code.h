#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "scriptrunner/block/vm/block_functions.h"
#include "scriptrunner/block/vm/byte_code_stream.h"
#include "scriptrunner/block/vm/operators.h"
#include "scriptrunner/block/vm/prepared_code.h"
#include "scriptrunner/block/vm/variant.h"

namespace qvs {

class TVar;

// What the machine asks of the statement (or variable) that owns the stream.
class ByteCodeOwner {
 public:
  virtual ~ByteCodeOwner() = default;
  // Called with the registered name of each built-in the byte code calls.
  virtual void SetMarkerText(std::string_view) {}
  // The row count without a block object, when the parse context has a provider.
  virtual std::optional<Variant> ProvidedRowCount() { return std::nullopt; }
};

// Runs the stream from its read position (from 0 with `rewind`). Without `arg_list` the machine
// uses a stack of its own and returns its top (NULL for an empty stream, an empty value when
// nothing was pushed). With `arg_list` every value stays there and the result is NULL. Errors of
// conversions and built-ins propagate.
Variant EvaluateByteCode(ByteCodeOwner* owner, BlockHost* block, TByteCodeStream& stream, EvalStack* arg_list,
                         bool rewind);

// An assignment's value stored straight into its variable, as AssignResult stores it into a
// `first_target` without an element or an append: a loop's counters and sums with no value
// handed up in between. An empty stream assigns NULL.
void AssignValue(BlockHost* block, TVar& target, TByteCodeStream& value_code);

// True when the stream computes from variables, literals and operators alone, calling no built-in:
// running it reaches nothing outside the block's values. An empty stream is plain.
bool IsPlainExpression(TByteCodeStream& stream);

// Runs prepared code (PreparedCode, or a program built of it) from instruction `from` up to and
// including the next Opcode::kEnd, or to its end, on `stack`: the machine's one loop, for a
// caller that keeps code of its own. Returns the index after the last instruction run. `block`,
// when it verifies, has each fast result checked against the general road.
std::uint32_t RunPrepared(BlockHost* block, const TPreparedCode& prepared, std::uint32_t from,
                          EvalStack& stack);

// Raised in verification (BlockHost::VerifiesFastRoads) where a fast road's result is not the
// general road's: a fault of the machine, never of the script.
class FastRoadMismatch : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// What the general road gives: the value, or the text of the error it raises.
struct GeneralOutcome {
  std::optional<Variant> value;
  std::string error;
};

// The stream from its start on the general road alone: the byte code as written, nothing folded,
// every operator through GeneralOperator, no fast track. For a plain expression (IsPlainExpression):
// one with calls would call its built-ins a second time.
GeneralOutcome EvaluateOnGeneralRoad(BlockHost* block, TByteCodeStream& stream);

// Raises FastRoadMismatch, naming `road`, unless `fast` is the general road's value: the same
// type, the same mark and an equal value.
void CheckFastResult(const GeneralOutcome& general, const Variant& fast, std::string_view road);

// Stores an assignment's value. With an empty `main` stream the target is `first_target`;
// otherwise `main` must begin with Opcode::kArrayItem, whose element is the target. With `append` the
// value is added to the text of the current value.
void AssignResult(ByteCodeOwner* owner, BlockHost* block, TByteCodeStream& main, TVar* first_target,
                  bool append, Variant value);

// Emits a named constant ("__name" plain, or namespace.name) as its literal; false when there is
// no such constant or its kind has no literal form.
bool EmitConstant(TByteCodeStream& stream, const TQVSBlockConstants& constants, std::string_view name,
                  std::string_view name_space);

}  // namespace qvs
