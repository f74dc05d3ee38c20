/*
 * Checks a call's argument count against the function's declaration and writes the call into the
 * byte code; a negative declared count means "at least that many".
 */
#include "scriptrunner/block/syntax/call_emit.h"

#include <cstdlib>

#include "base/text/ascii_case.h"
#include "scriptrunner/block/syntax/keywords.h"

namespace qvs {

CallArgumentCheck CheckCallArguments(std::string_view name, std::int32_t declared,
                                     std::int32_t argument_count) {
  CallArgumentCheck check;
  // Zero also comes back for a function declared with no parameters but called with some; only the
  // error list tells that apart from a match.
  check.result = declared != argument_count ? declared : 0;
  if (base::AsciiUpper(name) == "QVSC_DECODE" && argument_count < 3) {
    check.errors.push_back(kErrorDecodeArguments);
  }
  // Declared -2 rejects one argument and accepts five.
  const std::int64_t at_least = std::llabs(static_cast<std::int64_t>(declared));
  if (argument_count < at_least) {
    check.errors.push_back(kErrorTooFewArguments);
  } else if (declared >= 0 && declared < argument_count) {
    check.errors.push_back(kErrorTooManyArguments);
  }
  return check;
}

void EmitCall(TByteCodeStream& stream, const TBlockFunc& func, std::int32_t argument_count,
              const TDecodeParams* decode) {
  const auto call_position = static_cast<std::int32_t>(stream.Size());
  stream.EmitOpcode(Opcode::kCall);
  stream.EmitFuncRef(&func);
  if (func.ParamCount < 0) {
    stream.EmitInt32(argument_count);
  }
  if (decode != nullptr) {
    for (std::int32_t k = 0; k < argument_count; ++k) {
      const auto index = static_cast<std::size_t>(k);
      // Arguments beyond the recorded offsets get the position of the call itself.
      stream.EmitInt32(index < decode->offsets.size() ? decode->offsets[index] : call_position);
    }
  }
}

std::string SignPrefix(double n) {
  return n < 0 ? "-" : "";
}

}  // namespace qvs
