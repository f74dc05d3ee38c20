#pragma once

#include <cstdint>

#include "scriptrunner/block/vm/byte_code_stream.h"
#include "scriptrunner/block/vm/prepared_code.h"

namespace qvs {

// How a stream is prepared: with the pushes of variables and literals folded into the integer
// operators that read them (the machine's road), or one instruction for each the stream writes
// (the general road, which verification holds the folded code against).
enum class Preparation : std::uint8_t { kFolded, kAsWritten };

// The stream's instructions, prepared on first use and kept until the stream changes; the stream
// stands at its start afterwards. Raises ByteCodeError, on this run and every later one, for a
// stream that does not read: a code the grammar never writes, an operand cut short, a reference
// or an offset to nothing.
// Inline where the code is ready: every run of an expression asks.
const TPreparedCode& PrepareCode(TByteCodeStream& stream, Preparation how);
inline const TPreparedCode& PreparedCode(TByteCodeStream& stream, Preparation how = Preparation::kFolded) {
  const TByteCodeStream::Prepared& prepared = stream.PreparedForm(how == Preparation::kFolded);
  if (prepared.state == TByteCodeStream::Prepared::kReady) [[likely]] {
    return prepared.code;
  }
  return PrepareCode(stream, how);
}

}  // namespace qvs
