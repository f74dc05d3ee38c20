#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/numbers/decimal.h"
#include "scriptrunner/block/vm/opcodes.h"
#include "scriptrunner/block/vm/prepared_code.h"
#include "scriptrunner/block/vm/variant.h"

namespace qvs {

class TVar;
struct TBlockFunc;

// One entry of the evaluation stack and one argument of a built-in call.
struct TVarItem {
  // Constructors rather than an aggregate, so that entries can be built in place on every compiler.
  TVarItem() = default;
  TVarItem(const Variant& v, TVar* from = nullptr, std::uint8_t is_element = 0)
      : value(v), source(from), element(is_element) {}
  TVarItem(Variant&& v, TVar* from = nullptr, std::uint8_t is_element = 0)
      : value(std::move(v)), source(from), element(is_element) {}

  Variant value;
  TVar* source = nullptr;    // the variable the value came from, if any
  std::uint8_t element = 0;  // 1 when the value is an array element
};

// The top is the last entry.
using EvalStack = std::vector<TVarItem>;

// Raised when byte code is read past its end or refers to nothing.
class ByteCodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Sizes in the stream: a reference (to a variable or a built-in) is a 4-byte index into the
// stream's own reference tables, so the composite layouts keep their fixed offsets.
inline constexpr std::size_t kRefSize = 4;
inline constexpr std::size_t kCallSize = 1 + kRefSize;            // Opcode::kCall and the function reference
inline constexpr std::size_t kCallWithCountSize = kCallSize + 4;  // ... and the argument count

// The in-memory byte code of a statement's expressions or a variable's default value. Writing
// appends; reading has its own position. Byte code lives only inside the process.
class TByteCodeStream {
 public:
  bool Empty() const { return bytes_.empty(); }
  std::size_t Size() const { return bytes_.size(); }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  void Clear();

  std::size_t Position() const { return position_; }
  void SetPosition(std::size_t position);
  void SetPositionToEnd() { position_ = bytes_.size(); }
  bool AtEnd() const { return position_ >= bytes_.size(); }

  // Emit operations.
  void EmitOpcode(Opcode code) { EmitByte(static_cast<std::uint8_t>(code)); }
  void EmitByte(std::uint8_t byte) {
    bytes_.push_back(byte);
    Invalidate();
  }
  void EmitVarRef(TVar* var);
  void EmitFuncRef(const TBlockFunc* func);
  void EmitString(std::string_view text);
  void EmitFloat(double value);
  void EmitLargeInt(std::int64_t value);
  void EmitInt32(std::int32_t value);
  void EmitDecimal(base::Decimal value);
  void EmitOperator(OperatorCode op);
  // The integer form of `op` (HasIntegerTrack), between operands declared integers.
  void EmitIntegerOperator(OperatorCode op);
  // Writes 22, 53 or 54 and a placeholder for the end offset; returns the placeholder's position.
  std::size_t BeginInList(bool negated);
  // Closes the list with Opcode::kEnd and fills the placeholder.
  void EndInList(std::size_t placeholder);
  // Overwrites 4 bytes at `at` (placeholders of lazy forms).
  void PatchInt32(std::size_t at, std::int32_t value);
  // Drops everything from `size` on (an Opcode::kVar taken back for an array element).
  void Truncate(std::size_t size);

  std::uint8_t ReadByte() {
    if (position_ >= bytes_.size()) {
      EndInsideOperand();
    }
    return bytes_[position_++];
  }
  std::int32_t ReadInt32() {
    std::int32_t value = 0;
    Read(&value, sizeof value);
    return value;
  }
  std::int64_t ReadInt64();
  double ReadFloat();
  base::Decimal ReadDecimal();
  std::string ReadString();
  TVar* ReadVarRef() {
    const std::int32_t index = ReadInt32();
    if (index <= 0 || static_cast<std::size_t>(index) > vars_.size()) {
      return index == 0 ? nullptr : UnknownVariable();
    }
    return vars_[static_cast<std::size_t>(index) - 1];
  }
  const TBlockFunc* ReadFuncRef();

  // An empty evaluation stack that keeps its capacity between runs of the stream, so that a loop's
  // expression allocates nothing; null while a run of the stream already holds it.
  EvalStack* TakeScratchStack() {
    if (scratch_busy_) {
      return nullptr;
    }
    scratch_busy_ = true;
    scratch_.clear();
    return &scratch_;
  }
  // The same for a run of plain code, which calls nothing and so never runs the stream again
  // while it runs: no taking and giving back.
  EvalStack& PlainStack() {
    scratch_.clear();
    return scratch_;
  }
  void ReturnScratchStack() {
    scratch_.clear();
    scratch_busy_ = false;
  }

  // The stream prepared by the machine, kept until the stream changes; a stream that does not
  // read keeps its error.
  struct Prepared {
    enum State : std::uint8_t { kNotYet, kReady, kDamaged };
    State state = kNotYet;
    TPreparedCode code;
    std::string error;
  };
  // `folded`: the machine's form; otherwise the general road's (see PreparedCode).
  Prepared& PreparedForm(bool folded) { return folded ? prepared_ : as_written_; }

 private:
  void Append(const void* data, std::size_t size);
  // Inline: the machine reads every operand through here.
  void Read(void* data, std::size_t size) {
    if (size > bytes_.size() - std::min(position_, bytes_.size())) {
      EndInsideOperand();
    }
    std::memcpy(data, bytes_.data() + position_, size);
    position_ += size;
  }
  void Invalidate() {
    prepared_.state = Prepared::kNotYet;
    as_written_.state = Prepared::kNotYet;
  }
  [[noreturn]] static void EndInsideOperand();
  [[noreturn]] static TVar* UnknownVariable();

  std::vector<std::uint8_t> bytes_;
  std::size_t position_ = 0;
  std::vector<TVar*> vars_;  // index + 1 in the stream; 0 stands for no variable
  std::vector<const TBlockFunc*> funcs_;
  EvalStack scratch_;
  bool scratch_busy_ = false;
  Prepared prepared_;
  Prepared as_written_;
};

}  // namespace qvs
