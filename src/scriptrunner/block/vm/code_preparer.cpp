#include "scriptrunner/block/vm/code_preparer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scriptrunner/block/vm/block_functions.h"
#include "scriptrunner/block/vm/operators.h"

namespace qvs {
namespace {

constexpr std::int32_t kNoInstruction = -1;

// A push the integer operator can read for itself: a known variable or a literal.
bool IsFoldable(const TInstruction& in) {
  return ((in.code == Opcode::kVar || in.code == Opcode::kQualifiedVar) && in.var != nullptr) ||
         IsLiteral(in.code);
}

class Preparer {
 public:
  Preparer(TByteCodeStream& stream, TPreparedCode& out, Preparation how)
      : stream_(stream),
        out_(out),
        fold_(how == Preparation::kFolded),
        index_at_(stream.Size() + 1, kNoInstruction) {}

  void Prepare() {
    stream_.SetPosition(0);
    for (;;) {
      SkipClosings();
      if (stream_.AtEnd()) {
        break;
      }
      Next();
    }
    if (!closings_.empty()) {
      OutOfRange(static_cast<std::int64_t>(closings_.back().closing));
    }
    index_at_[stream_.Size()] = Index();
    ResolveJumps();
  }

 private:
  // A lazy form's closing call: its arguments end there, and the instructions go on after it.
  struct Closing {
    std::size_t closing;
    std::size_t resume;
  };
  // An instruction's stream position to be turned into an index once every instruction is known.
  struct Jump {
    std::size_t instruction;
    std::size_t position;
    std::size_t offset;  // kDecode's argument, or kNoOffset for `jump`
  };
  static constexpr std::size_t kNoOffset = static_cast<std::size_t>(-1);

  std::int32_t Index() const { return static_cast<std::int32_t>(out_.code.size()); }

  void SkipClosings() {
    while (!closings_.empty() && stream_.Position() >= closings_.back().closing) {
      const Closing closing = closings_.back();
      if (stream_.Position() != closing.closing) {
        OutOfRange(static_cast<std::int64_t>(closing.closing));  // an argument runs past its form's end
      }
      closings_.pop_back();
      index_at_[closing.closing] = Index();
      stream_.SetPosition(closing.resume);
    }
  }

  void Next() {
    const std::size_t position = stream_.Position();
    index_at_[position] = Index();
    TInstruction in;
    in.position = static_cast<std::uint32_t>(position);
    in.code = static_cast<Opcode>(stream_.ReadByte());
    out_.integers = out_.integers && (in.code == Opcode::kVar || in.code == Opcode::kQualifiedVar ||
                                      in.code == Opcode::kInteger || in.code == Opcode::kLargeInt ||
                                      in.code == Opcode::kOperator || IsIntegerForm(in.code));
    switch (in.code) {
      case Opcode::kEnd:
      case Opcode::kRowCount:
        out_.plain = out_.plain && in.code == Opcode::kRowCount;
        break;
      case Opcode::kVar:
      case Opcode::kQualifiedVar:
        in.var = stream_.ReadVarRef();
        break;
      case Opcode::kArrayItem:
        in.var = stream_.ReadVarRef();
        out_.plain = false;
        break;
      case Opcode::kFloat:
        in.value = Variant(stream_.ReadFloat());
        break;
      case Opcode::kString:
        in.value = Variant(stream_.ReadString());
        break;
      case Opcode::kNull:
        in.value = Variant::Null();
        break;
      case Opcode::kFalse:
        in.value = Variant(false);
        break;
      case Opcode::kTrue:
        in.value = Variant(true);
        break;
      case Opcode::kInteger:
        in.value = Variant(stream_.ReadInt32());
        break;
      case Opcode::kLargeInt:
        in.value = Variant::LargeInt(stream_.ReadInt64());
        break;
      case Opcode::kDecimal:
        in.value = Variant(stream_.ReadDecimal());
        break;
      case Opcode::kOperator:
        in.op = static_cast<OperatorCode>(stream_.ReadByte());
        out_.integers = out_.integers && HasIntegerTrack(in.op);
        if (in.op == OperatorCode::kIn || in.op == OperatorCode::kNotIn) {
          jumps_.push_back({out_.code.size(), ReadOffset(), kNoOffset});
          out_.plain = false;
        } else if (fold_ && FoldLiterals(in.op)) {
          index_at_[position] = kNoInstruction;
          return;
        }
        break;
      case Opcode::kIntegerAdd:
      case Opcode::kIntegerSubtract:
      case Opcode::kIntegerMultiply:
      case Opcode::kIntegerCompare:
        in.op = in.code == Opcode::kIntegerAdd        ? OperatorCode::kAdd
                : in.code == Opcode::kIntegerSubtract ? OperatorCode::kSubtract
                : in.code == Opcode::kIntegerMultiply ? OperatorCode::kMultiply
                                                      : static_cast<OperatorCode>(stream_.ReadByte());
        if (!HasIntegerTrack(in.op) || IntegerFormOf(in.op) != in.code) {
          throw ByteCodeError("operator " + std::to_string(static_cast<int>(in.op)) +
                              " has no such integer form");
        }
        if (fold_) {
          Fold(in);
        }
        if (in.folded != Folded::kNone) {
          index_at_[position] = kNoInstruction;  // the operator now stands at its first operand
        }
        break;
      case Opcode::kCall:
        in.func = stream_.ReadFuncRef();
        in.count = in.func->ParamCount < 0 ? stream_.ReadInt32() : 0;
        out_.plain = false;
        break;
      case Opcode::kIif:
        LazyForm(kCallSize);
        break;
      case Opcode::kCoalesce:
        LazyForm(kCallWithCountSize);
        break;
      case Opcode::kDecode:
        Decode(in);
        break;
      default:
        // A code the grammar never writes: the stream is damaged.
        throw ByteCodeError("unknown byte code " + std::to_string(static_cast<int>(in.code)));
    }
    out_.code.push_back(std::move(in));
  }

  // The pushes of the operator's operands go into the operator itself: the right one, and the
  // left one too where it is a push as well. A push is a whole operand, so the last instruction,
  // and the one before it when both are pushes, are the operator's own operands.
  void Fold(TInstruction& in) {
    std::vector<TInstruction>& code = out_.code;
    const std::size_t n = code.size();
    if (n > 0 && IsFoldable(code[n - 1])) {
      const bool both = n > 1 && IsFoldable(code[n - 2]);
      if (both) {
        TakeLeft(in, code[n - 2]);
      }
      in.var = code[n - 1].var;
      in.value = std::move(code[n - 1].value);
      in.folded = both ? Folded::kBoth : Folded::kRight;
      // The operator takes the place of its first folded push, where a jump to the operand lands.
      const std::size_t first = both ? n - 2 : n - 1;
      in.position = code[first].position;
      index_at_[code[n - 1].position] = kNoInstruction;
      index_at_[in.position] = static_cast<std::int32_t>(first);
      code.resize(first);
      return;
    }
    // `N + I * 3`: a left push before a right operand that reads no stack and changes nothing goes
    // into the operator, which then reads the right one from the stack.
    if (n > 1 && IsIntegerForm(code[n - 1].code) && code[n - 1].folded == Folded::kBoth &&
        IsFoldable(code[n - 2])) {
      TakeLeft(in, code[n - 2]);
      in.folded = Folded::kLeft;
      TInstruction right = std::move(code[n - 1]);
      index_at_[right.position] = kNoInstruction;
      right.position = code[n - 2].position;  // the operand now starts where the push stood
      index_at_[right.position] = static_cast<std::int32_t>(n - 2);
      code[n - 2] = std::move(right);
      code.resize(n - 1);
    }
  }

  // `2 * 1000`: arithmetic of two INTEGER literals is computed once, here, as the machine would;
  // false (nothing changed) for anything else and where it fails, to fail when it runs.
  bool FoldLiterals(OperatorCode op) {
    std::vector<TInstruction>& code = out_.code;
    const std::size_t n = code.size();
    if ((op != OperatorCode::kAdd && op != OperatorCode::kSubtract && op != OperatorCode::kMultiply) ||
        n < 2 || code[n - 2].code != Opcode::kInteger || code[n - 1].code != Opcode::kInteger) {
      return false;
    }
    try {
      code[n - 2].value = ApplyOperator(op, code[n - 2].value, code[n - 1].value);
    } catch (const VariantError&) {
      return false;
    }
    code[n - 2].code = code[n - 2].value.Type() == VarType::kInteger ? Opcode::kInteger : Opcode::kLargeInt;
    index_at_[code[n - 1].position] = kNoInstruction;
    code.pop_back();
    return true;
  }

  static void TakeLeft(TInstruction& in, TInstruction& push) {
    in.left_var = push.var;
    in.left_value = std::move(push.value);
  }

  void LazyForm(std::size_t closing_call_size) {
    const std::size_t closing = ReadOffset();
    jumps_.push_back({out_.code.size(), closing, kNoOffset});
    closings_.push_back({closing, closing + closing_call_size});
    out_.plain = false;
  }

  // DECODE's closing call carries its argument count and where each argument starts.
  void Decode(TInstruction& in) {
    const std::size_t closing = ReadOffset();
    const std::size_t after_operand = stream_.Position();
    stream_.SetPosition(closing + kCallSize);
    in.count = stream_.ReadInt32();
    if (in.count < 0) {
      throw ByteCodeError("DECODE has a negative argument count");
    }
    in.offsets.resize(static_cast<std::size_t>(in.count));
    for (std::size_t k = 0; k < in.offsets.size(); ++k) {
      jumps_.push_back({out_.code.size(), ReadOffset(), k});
    }
    const std::size_t resume = stream_.Position();
    stream_.SetPosition(after_operand);
    jumps_.push_back({out_.code.size(), closing, kNoOffset});
    closings_.push_back({closing, resume});
    out_.plain = false;
  }

  std::size_t ReadOffset() {
    const std::int32_t offset = stream_.ReadInt32();
    if (offset < 0 || static_cast<std::size_t>(offset) > stream_.Size()) {
      OutOfRange(offset);
    }
    return static_cast<std::size_t>(offset);
  }

  void ResolveJumps() {
    for (const Jump& jump : jumps_) {
      const std::int32_t index = index_at_[jump.position];
      if (index == kNoInstruction) {
        OutOfRange(static_cast<std::int64_t>(jump.position));  // a position inside an instruction
      }
      TInstruction& in = out_.code[jump.instruction];
      (jump.offset == kNoOffset ? in.jump : in.offsets[jump.offset]) = static_cast<std::uint32_t>(index);
    }
  }

  [[noreturn]] static void OutOfRange(std::int64_t offset) {
    throw ByteCodeError("byte code offset " + std::to_string(offset) + " is out of range");
  }

  TByteCodeStream& stream_;
  TPreparedCode& out_;
  const bool fold_;
  std::vector<std::int32_t> index_at_;  // by stream position: the instruction that starts there
  std::vector<Closing> closings_;
  std::vector<Jump> jumps_;
};

}  // namespace

const TPreparedCode& PrepareCode(TByteCodeStream& stream, Preparation how) {
  TByteCodeStream::Prepared& prepared = stream.PreparedForm(how == Preparation::kFolded);
  if (prepared.state == TByteCodeStream::Prepared::kNotYet) {
    prepared.code = {};
    prepared.error.clear();
    try {
      Preparer(stream, prepared.code, how).Prepare();
      prepared.state = TByteCodeStream::Prepared::kReady;
    } catch (const ByteCodeError& damaged) {
      prepared.code = {};
      prepared.error = damaged.what();
      prepared.state = TByteCodeStream::Prepared::kDamaged;
    }
    stream.SetPosition(0);
  }
  if (prepared.state == TByteCodeStream::Prepared::kDamaged) {
    throw ByteCodeError(prepared.error);
  }
  return prepared.code;
}

}  // namespace qvs
