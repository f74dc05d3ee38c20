#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scriptrunner/block/vm/block_functions.h"
#include "scriptrunner/block/vm/byte_code_stream.h"

namespace qvs {

// Parse error kinds of built-in calls.
inline constexpr int kErrorTooFewArguments = 19;
inline constexpr int kErrorTooManyArguments = 20;
inline constexpr int kErrorDecodeArguments = 36;

// The argument offsets of a DECODE call being compiled: after each argument, the position where
// the next one begins. Grows with the call; no fixed room.
struct TDecodeParams {
  std::vector<std::int32_t> offsets;
};

// The compile-time check of a call to a registered built-in: `result` is 0, or the declared count
// when it differs from the number of arguments; `errors` lists the error kinds to record.
struct CallArgumentCheck {
  std::int32_t result = 0;
  std::vector<int> errors;
};
CallArgumentCheck CheckCallArguments(std::string_view name, std::int32_t declared,
                                     std::int32_t argument_count);

// Writes the call: Opcode::kCall and the function; the argument count for a variable count; for DECODE
// the recorded offsets, one per argument (missing ones point at the call itself).
void EmitCall(TByteCodeStream& stream, const TBlockFunc& func, std::int32_t argument_count,
              const TDecodeParams* decode);

// "-" for a negative number, else empty: folds a unary minus into a numeric literal.
std::string SignPrefix(double n);

}  // namespace qvs
