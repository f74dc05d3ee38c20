#include "scriptrunner/block/vm/byte_code.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/files/regular_file.h"
#include "base/numbers/format_settings.h"
#include "scriptrunner/block/vm/typed_value.h"
#include "scriptrunner/block/vm/variables.h"
#include "scriptrunner/block/vm/variant_text.h"

namespace qvs {
namespace {

[[noreturn]] void IntegerOverflow() {
  throw VariantError(std::string(base::kIntegerOverflowText));
}

// 64-bit arithmetic of marked values is checked, as the server's BIGINT arithmetic.
std::int64_t CheckedAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    IntegerOverflow();
  }
  return sum;
}
std::int64_t CheckedMultiply(std::int64_t a, std::int64_t b) {
  std::int64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) {
    IntegerOverflow();
  }
  return product;
}

Variant Negate(const Variant& value) {
  if (value.IsMarked()) {
    return Variant::LargeInt(CheckedMultiply(MarkedValue(value), -1));
  }
  return VarMultiply(Variant(std::int32_t{-1}), value);
}

Variant Add(const Variant& left, const Variant& right) {
  if (left.IsMarked() && right.IsMarked()) {
    return Variant::LargeInt(CheckedAdd(MarkedValue(left), MarkedValue(right)));
  }
  if (!left.IsMarked() && !right.IsMarked()) {
    return VarAdd(left, right);
  }
  const Variant& marked = left.IsMarked() ? left : right;
  const Variant& other = left.IsMarked() ? right : left;
  switch (other.Type()) {
    case VarType::kSmallInt:
    case VarType::kInteger:
      return Variant::LargeInt(CheckedAdd(MarkedValue(marked), other.ToInt64()));
    case VarType::kInt64:
    case VarType::kDecimal:  // exact, as the server adds BIGINT and NUMERIC
      return VarAdd(Variant(MarkedValue(marked)), other);
    case VarType::kSingle:
    case VarType::kDouble:
    case VarType::kDate: {
      const Variant as_double(static_cast<double>(MarkedValue(marked)));
      return Variant(
          VarAdd(left.IsMarked() ? as_double : left, left.IsMarked() ? right : as_double).ToDouble());
    }
    default: {
      Variant plain_left = left;
      Variant plain_right = right;
      plain_left.SetMarked(false);
      plain_right.SetMarked(false);
      return VarAdd(plain_left, plain_right);
    }
  }
}

Variant Multiply(const Variant& left, const Variant& right) {
  const auto integral = [](const Variant& v) { return v.IsMarked() || v.Type() == VarType::kInteger; };
  if (integral(left) && integral(right)) {
    const std::int64_t product = CheckedMultiply(MarkedValue(left), MarkedValue(right));
    if (product >= std::numeric_limits<std::int32_t>::min() &&
        product <= std::numeric_limits<std::int32_t>::max()) {
      return Variant(static_cast<std::int32_t>(product));
    }
    return Variant::LargeInt(product);
  }
  return VarMultiply(left, right);
}

bool IsOrdering(OperatorCode op) {
  return op == OperatorCode::kLess || op == OperatorCode::kLessEqual || op == OperatorCode::kGreater ||
         op == OperatorCode::kGreaterEqual || op == OperatorCode::kNotLess ||
         op == OperatorCode::kNotGreater || op == OperatorCode::kEqual || op == OperatorCode::kNotEqual;
}

// The result of a comparison operator from the order of its operands (-1, 0, 1).
bool FromOrder(OperatorCode op, int order) {
  switch (op) {
    case OperatorCode::kLess:
      return order < 0;
    case OperatorCode::kLessEqual:
    case OperatorCode::kNotGreater:
      return order <= 0;
    case OperatorCode::kGreater:
      return order > 0;
    case OperatorCode::kGreaterEqual:
    case OperatorCode::kNotLess:
      return order >= 0;
    case OperatorCode::kEqual:
      return order == 0;
    default:  // OperatorCode::kNotEqual
      return order != 0;
  }
}

template <typename T>
int OrderOf(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// A comparison or logic operator with a marked value on at least one side.
Variant MarkedCompareOrLogic(OperatorCode op, const Variant& left, const Variant& right) {
  const bool ordering = IsOrdering(op);
  const auto logic = [&](std::int64_t a, std::int64_t b) {
    switch (op) {
      case OperatorCode::kNot:
        return Variant::LargeInt(~a);
      case OperatorCode::kAnd:
        return Variant::LargeInt(a & b);
      default:
        return Variant::LargeInt(a | b);
    }
  };
  const auto as_int64 = [&](std::int64_t a, std::int64_t b) {
    return ordering ? Variant(FromOrder(op, OrderOf(a, b))) : logic(a, b);
  };
  const auto as_double = [&](double a, double b) {
    return ordering ? Variant(FromOrder(op, OrderOf(a, b)))
                    : logic(static_cast<std::int64_t>(a), static_cast<std::int64_t>(b));
  };

  if (left.IsMarked() && right.IsMarked()) {
    return as_int64(MarkedValue(left), MarkedValue(right));
  }
  const bool marked_left = left.IsMarked();
  const Variant& plain = marked_left ? right : left;
  const std::int64_t marked = MarkedValue(marked_left ? left : right);
  const auto ordered = [&](std::int64_t plain_value) {
    return marked_left ? as_int64(marked, plain_value) : as_int64(plain_value, marked);
  };
  switch (plain.Type()) {
    case VarType::kString:
      return ordered(MarkedValue(plain));
    case VarType::kSmallInt:
    case VarType::kInteger:
    case VarType::kSingle:
      return ordered(plain.ToInt32());
    case VarType::kDouble:
    case VarType::kDate:
      return marked_left ? as_double(static_cast<double>(marked), plain.ToDouble())
                         : as_double(plain.ToDouble(), static_cast<double>(marked));
    case VarType::kInt64:
      return ordered(plain.ToInt64());
    case VarType::kDecimal: {
      // Compared exactly on either side.
      if (!ordering) {
        return logic(marked, plain.ToInt64());
      }
      const auto order = base::Decimal(marked, 0) <=> plain.DecimalValue();
      return Variant(
          FromOrder(op, marked_left ? (order < 0 ? -1 : order > 0) : (order > 0 ? -1 : order < 0)));
    }
    case VarType::kNull:
      if (!ordering) {
        return Variant::Null();
      }
      // NULL sorts below every marked value.
      return Variant(FromOrder(op, marked_left ? 1 : -1));
    default:
      return Variant();
  }
}

Variant CompareOrLogic(OperatorCode op, const Variant& left, const Variant& right) {
  if (left.IsMarked() || right.IsMarked()) {
    return MarkedCompareOrLogic(op, left, right);
  }
  switch (op) {
    case OperatorCode::kNot:
      return VarNot(left);
    case OperatorCode::kAnd:
      return VarAnd(left, right);
    case OperatorCode::kOr:
      return VarOr(left, right);
    case OperatorCode::kEqual:
      return Variant(VarEquals(left, right));
    case OperatorCode::kNotEqual:
      return Variant(!VarEquals(left, right));
    default: {
      const VarOrder order = VarCompare(left, right);
      return Variant(FromOrder(op, order == VarOrder::kLess ? -1 : (order == VarOrder::kGreater ? 1 : 0)));
    }
  }
}

void StoreIntegerResult(Variant& out, std::int64_t value, bool wide) {
  if (!wide && value >= std::numeric_limits<std::int32_t>::min() &&
      value <= std::numeric_limits<std::int32_t>::max()) {
    out.SetInt32(static_cast<std::int32_t>(value));
  } else {
    out.SetInt64(value);
  }
}

// Arithmetic and comparisons of two plain integers, the bulk of a loop's work, without the general
// conversions: the result replaces the left operand. False (nothing changed) for other operands and
// operators. Gives what the general road gives (GeneralOperator; verification checks it).
// Contract: `left` is a value of the evaluation stack or a copy, never a variable's own value.
bool IntegerOperatorInPlace(OperatorCode op, Variant& left, const Variant& right) {
  const std::optional<std::int64_t> a = left.PlainInteger();
  const std::optional<std::int64_t> b = right.PlainInteger();
  if (!a || !b) {
    return false;
  }
  const bool wide = left.Type() == VarType::kInt64 || right.Type() == VarType::kInt64;
  std::int64_t result = 0;
  switch (op) {
    case OperatorCode::kAdd:
      if (__builtin_add_overflow(*a, *b, &result)) {
        IntegerOverflow();
      }
      break;
    case OperatorCode::kSubtract:
      if (__builtin_sub_overflow(*a, *b, &result)) {
        IntegerOverflow();
      }
      break;
    case OperatorCode::kMultiply:
      if (__builtin_mul_overflow(*a, *b, &result)) {
        IntegerOverflow();
      }
      if (left.Type() == VarType::kInteger && right.Type() == VarType::kInteger &&
          (result < std::numeric_limits<std::int32_t>::min() ||
           result > std::numeric_limits<std::int32_t>::max())) {
        return false;  // a product of two INTEGERs beyond 32 bits becomes a large integer
      }
      break;
    default:
      if (!IsOrdering(op)) {
        return false;
      }
      left.SetBoolean(FromOrder(op, OrderOf(*a, *b)));
      return true;
  }
  StoreIntegerResult(left, result, wide);
  return true;
}

// Appends the right operand's text to the left one's in place: the left operand is a value of the
// stack, never a variable's. False where the general road must run.
bool ConcatInPlace(Variant& left, const Variant& right) {
  std::string* text = left.MutableText();
  if (text == nullptr || right.IsNull() || right.IsArray()) {
    return false;
  }
  if (right.IsString()) {
    text->append(right.StringValue());
  } else if (const auto n = right.PlainInteger()) {
    text->append(std::to_string(*n));
  } else {
    text->append(right.ToString());
  }
  return true;
}

bool IsUnary(OperatorCode op) {
  return op == OperatorCode::kNegate || op == OperatorCode::kPlus || op == OperatorCode::kNot ||
         op == OperatorCode::kIsNull || op == OperatorCode::kIsNotNull || op == OperatorCode::kIn ||
         op == OperatorCode::kNotIn;
}

// A condition holds when it converts to TRUE; NULL does not hold.
bool Holds(const Variant& condition) {
  return !condition.IsNull() && condition.ToBoolean();
}

// The value an operand of the decoded form pushes, null for any other step (and for a variable
// the block does not know, which pushes NULL).
const Variant* OperandValue(const TDecodedOp& op) {
  switch (op.kind) {
    case TDecodedOp::kVariable:
      return op.var != nullptr ? &op.var->Value() : nullptr;
    case TDecodedOp::kValue:
      return &op.value;
    default:
      return nullptr;
  }
}

bool IsIntegerPairShape(const std::vector<TDecodedOp>& ops) {
  const auto operand = [](const TDecodedOp& op) {
    return op.kind == TDecodedOp::kVariable || op.kind == TDecodedOp::kValue;
  };
  return ops.size() == 3 && operand(ops[0]) && operand(ops[1]) && ops[2].kind == TDecodedOp::kOperator;
}

// What the integer road computes: a 32- or 64-bit integer, or a comparison's Boolean (0 or 1).
struct IntegerResult {
  std::int64_t n;
  VarType type;  // kInteger, kInt64 or kBoolean
};

void StoreComputed(Variant& out, const IntegerResult& result) {
  switch (result.type) {
    case VarType::kBoolean:
      out.SetBoolean(result.n != 0);
      break;
    case VarType::kInt64:
      out.SetInt64(result.n);
      break;
    default:
      out.SetInt32(static_cast<std::int32_t>(result.n));
      break;
  }
}

// `a op b` of two values, a loop's `S = S + V` or `I < N`: what the general loop of
// EvaluateIntegers gives for the same three steps, and none where it gives false.
std::optional<IntegerResult> ComputeIntegerPair(const Variant& left, const Variant& right, OperatorCode op) {
  const std::optional<std::int64_t> a = left.PlainInteger();
  const std::optional<std::int64_t> b = right.PlainInteger();
  if (!a || !b) {
    return std::nullopt;
  }
  std::int64_t n = 0;
  switch (op) {
    case OperatorCode::kAdd:
      if (__builtin_add_overflow(*a, *b, &n)) {
        return std::nullopt;
      }
      break;
    case OperatorCode::kSubtract:
      if (__builtin_sub_overflow(*a, *b, &n)) {
        return std::nullopt;
      }
      break;
    case OperatorCode::kMultiply:
      if (__builtin_mul_overflow(*a, *b, &n) ||
          (left.Type() == VarType::kInteger && right.Type() == VarType::kInteger &&
           (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max()))) {
        return std::nullopt;
      }
      break;
    default:
      if (!IsOrdering(op)) {
        return std::nullopt;
      }
      return IntegerResult{FromOrder(op, OrderOf(*a, *b)) ? 1 : 0, VarType::kBoolean};
  }
  // As StoreIntegerResult: 32 bits unless an operand was a BIGINT or the result needs more.
  const bool wide = left.Type() == VarType::kInt64 || right.Type() == VarType::kInt64;
  const bool fits32 =
      n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max();
  return IntegerResult{n, !wide && fits32 ? VarType::kInteger : VarType::kInt64};
}

// Contract: `ops` is one pair `a op b` (IsIntegerPairShape).
bool EvaluateIntegerPair(const std::vector<TDecodedOp>& ops, Variant& result) {
  assert(IsIntegerPairShape(ops));
  const Variant* left = OperandValue(ops[0]);
  const Variant* right = OperandValue(ops[1]);
  const std::optional<IntegerResult> computed =
      left != nullptr && right != nullptr ? ComputeIntegerPair(*left, *right, ops[2].op) : std::nullopt;
  if (!computed) {
    return false;
  }
  StoreComputed(result, *computed);
  return true;
}

// The decoded form over plain integers alone, the common loop counter and sum, without the
// evaluation stack. False (and nothing computed) as soon as a value or an operator is one the
// general road must take: another kind, a marked value, an overflow, a product of two INTEGERs
// beyond 32 bits; what it does compute is what IntegerOperatorInPlace gives.
bool EvaluateIntegers(const std::vector<TDecodedOp>& ops, Variant& result) {
  struct Slot {
    std::int64_t n;
    VarType type;  // kSmallInt, kInteger or kInt64; kBoolean for a comparison's result
  };
  if (IsIntegerPairShape(ops)) {
    return EvaluateIntegerPair(ops, result);
  }
  constexpr std::size_t kDepth = 8;
  Slot slots[kDepth];
  std::size_t top = 0;
  const auto push = [&](const Variant& value) {
    const std::optional<std::int64_t> n = value.PlainInteger();
    if (!n || top == kDepth) {
      return false;
    }
    slots[top++] = {*n, value.Type()};
    return true;
  };
  for (const TDecodedOp& op : ops) {
    switch (op.kind) {
      case TDecodedOp::kVariable:
        if (op.var == nullptr || !push(op.var->Value())) {
          return false;
        }
        continue;
      case TDecodedOp::kValue:
        if (!push(op.value)) {
          return false;
        }
        continue;
      case TDecodedOp::kOperator:
        break;
      default:
        return false;
    }
    if (top < 2 || slots[top - 1].type == VarType::kBoolean || slots[top - 2].type == VarType::kBoolean) {
      return false;
    }
    Slot& left = slots[top - 2];
    const Slot& right = slots[top - 1];
    const bool wide = left.type == VarType::kInt64 || right.type == VarType::kInt64;
    std::int64_t n = 0;
    switch (op.op) {
      case OperatorCode::kAdd:
        if (__builtin_add_overflow(left.n, right.n, &n)) {
          return false;
        }
        break;
      case OperatorCode::kSubtract:
        if (__builtin_sub_overflow(left.n, right.n, &n)) {
          return false;
        }
        break;
      case OperatorCode::kMultiply:
        if (__builtin_mul_overflow(left.n, right.n, &n) ||
            (left.type == VarType::kInteger && right.type == VarType::kInteger &&
             (n < std::numeric_limits<std::int32_t>::min() ||
              n > std::numeric_limits<std::int32_t>::max()))) {
          return false;
        }
        break;
      default:
        if (!IsOrdering(op.op)) {
          return false;
        }
        left = {FromOrder(op.op, OrderOf(left.n, right.n)) ? 1 : 0, VarType::kBoolean};
        --top;
        continue;
    }
    // As StoreIntegerResult: 32 bits unless an operand was a BIGINT or the result needs more.
    const bool fits32 =
        n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max();
    left = {n, !wide && fits32 ? VarType::kInteger : VarType::kInt64};
    --top;
  }
  if (top != 1) {
    return false;
  }
  switch (slots[0].type) {
    case VarType::kBoolean:
      result.SetBoolean(slots[0].n != 0);
      break;
    case VarType::kInt64:
      result.SetInt64(slots[0].n);
      break;
    case VarType::kSmallInt:
      result = Variant(static_cast<std::int16_t>(slots[0].n));
      break;
    default:
      result.SetInt32(static_cast<std::int32_t>(slots[0].n));
      break;
  }
  return true;
}

// What a road gives, or the text of the error it raises.
template <typename Compute>
GeneralOutcome OutcomeOf(const Compute& compute) {
  try {
    return {compute(), {}};
  } catch (const std::exception& error) {
    return {std::nullopt, error.what()};
  }
}

// How the machine takes the stream: its fast roads where they apply, the same with each fast
// result checked against the general road, or the general road alone (the operators as
// GeneralOperator computes them, from the byte code).
enum class Road : std::uint8_t { kFast, kVerified, kGeneral };

class Machine {
 public:
  Machine(ByteCodeOwner* owner, BlockHost* block, TByteCodeStream& stream, Road road)
      : owner_(owner), block_(block), stream_(stream), road_(road) {}
  Machine(ByteCodeOwner* owner, BlockHost* block, TByteCodeStream& stream)
      : Machine(owner, block, stream,
                block != nullptr && block->VerifiesFastRoads() ? Road::kVerified : Road::kFast) {}

  Road TakenRoad() const { return road_; }

  // The stream's decoded form, decoded on first use; null when the stream holds a form only the
  // byte code road takes.
  const std::vector<TDecodedOp>* Decoded() {
    TByteCodeStream::Decoded& decoded = stream_.DecodedForm();
    if (decoded.state == TByteCodeStream::Decoded::kNotYet) {
      decoded.state =
          Decode(decoded.ops) ? TByteCodeStream::Decoded::kReady : TByteCodeStream::Decoded::kBytesOnly;
      stream_.SetPosition(0);
    }
    return decoded.state == TByteCodeStream::Decoded::kReady ? &decoded.ops : nullptr;
  }

  // The stream's decoded form from its start; false (nothing run) when it has none.
  // Contract: the stream stands at its start: the decoded form is the whole stream.
  bool RunDecoded(EvalStack& stack) {
    assert(stream_.Position() == 0);
    const std::vector<TDecodedOp>* ops = Decoded();
    if (ops == nullptr) {
      return false;
    }
    for (const TDecodedOp& op : *ops) {
      switch (op.kind) {
        case TDecodedOp::kVariable:
          if (op.var != nullptr) {
            stack.emplace_back(op.var->Value(), op.var, std::uint8_t{0});
          } else {
            stack.emplace_back(Variant::Null());
          }
          break;
        case TDecodedOp::kValue:
          stack.emplace_back(op.value);
          break;
        case TDecodedOp::kRowCount:
          PushValue(stack, RowCount());
          break;
        case TDecodedOp::kOperator:
          BinaryOrUnary(op.op, stack);
          break;
        case TDecodedOp::kCall:
          CallFunction(op.func, op.count, stack);
          break;
      }
    }
    stream_.SetPositionToEnd();
    return true;
  }

  void Run(EvalStack& stack) {
    while (!stream_.AtEnd()) {
      const auto code = static_cast<Opcode>(stream_.ReadByte());
      if (code == Opcode::kEnd) {
        return;
      }
      Step(code, stack);
    }
  }

  // A sub-expression of a lazy form that ends before `limit`; NULL when the form has no such
  // argument (byte code of a call whose argument count was refused).
  Variant SubBefore(std::size_t limit) { return stream_.Position() < limit ? Sub() : Variant::Null(); }

  // A nested sub-expression on a stack of its own, up to and including its Opcode::kEnd.
  Variant Sub() {
    EvalStack stack;
    Run(stack);
    if (stack.empty()) {
      return Variant();
    }
    return std::move(stack.back().value);
  }

 private:
  void Step(Opcode code, EvalStack& stack) {
    switch (code) {
      case Opcode::kVar:
      case Opcode::kQualifiedVar: {
        TVar* var = stream_.ReadVarRef();
        if (var != nullptr) {
          stack.emplace_back(var->Value(), var, std::uint8_t{0});
        } else {
          PushValue(stack, Variant::Null());
        }
        break;
      }
      case Opcode::kFloat:
        PushValue(stack, Variant(stream_.ReadFloat()));
        break;
      case Opcode::kString:
        PushValue(stack, Variant(stream_.ReadString()));
        break;
      case Opcode::kNull:
        PushValue(stack, Variant::Null());
        break;
      case Opcode::kArrayItem: {
        TVar* var = stream_.ReadVarRef();
        const Variant index = Sub();
        PushValue(stack, var != nullptr ? var->GetItemByIndexOrKey(index) : Variant::Null(), var, 1);
        break;
      }
      case Opcode::kRowCount:
        PushValue(stack, RowCount());
        break;
      case Opcode::kFalse:
        PushValue(stack, Variant(false));
        break;
      case Opcode::kTrue:
        PushValue(stack, Variant(true));
        break;
      case Opcode::kInteger:
        PushValue(stack, Variant(stream_.ReadInt32()));
        break;
      case Opcode::kLargeInt:
        PushValue(stack, Variant::LargeInt(stream_.ReadInt64()));
        break;
      case Opcode::kDecimal:
        PushValue(stack, Variant(stream_.ReadDecimal()));
        break;
      case Opcode::kOperator:
        Operator(stack);
        break;
      case Opcode::kCall:
        Call(stack);
        break;
      case Opcode::kIif:
        Iif(stack);
        break;
      case Opcode::kCoalesce:
        Coalesce(stack);
        break;
      case Opcode::kDecode:
        Decode(stack);
        break;
      default:
        // A code the grammar never writes: the stream is damaged, and nothing after it reads.
        throw ByteCodeError("unknown byte code " + std::to_string(static_cast<int>(code)));
    }
  }

  Variant RowCount() {
    if (block_ != nullptr) {
      return Variant(static_cast<std::int32_t>(block_->GetRowsAffected()));
    }
    if (owner_ != nullptr) {
      if (auto provided = owner_->ProvidedRowCount()) {
        return *std::move(provided);
      }
    }
    return Variant::Null();
  }

  std::size_t ReadOffset() {
    const std::int32_t offset = stream_.ReadInt32();
    if (offset < 0 || static_cast<std::size_t>(offset) > stream_.Size()) {
      throw ByteCodeError("byte code offset " + std::to_string(offset) + " is out of range");
    }
    return static_cast<std::size_t>(offset);
  }

  // Reads the whole stream into `ops`; false when it holds a form the decoded road does not take
  // (lazy forms, array items, IN lists, sub-expression ends) or that does not read: the byte code
  // road then meets it, and its error, where it stands.
  bool Decode(std::vector<TDecodedOp>& ops) {
    ops.clear();
    stream_.SetPosition(0);
    try {
      while (!stream_.AtEnd()) {
        TDecodedOp& op = ops.emplace_back();
        switch (static_cast<Opcode>(stream_.ReadByte())) {
          case Opcode::kVar:
          case Opcode::kQualifiedVar:
            op.kind = TDecodedOp::kVariable;
            op.var = stream_.ReadVarRef();
            break;
          case Opcode::kFloat:
            op.value = Variant(stream_.ReadFloat());
            break;
          case Opcode::kString:
            op.value = Variant(stream_.ReadString());
            break;
          case Opcode::kNull:
            op.value = Variant::Null();
            break;
          case Opcode::kRowCount:
            op.kind = TDecodedOp::kRowCount;
            break;
          case Opcode::kFalse:
            op.value = Variant(false);
            break;
          case Opcode::kTrue:
            op.value = Variant(true);
            break;
          case Opcode::kInteger:
            op.value = Variant(stream_.ReadInt32());
            break;
          case Opcode::kLargeInt:
            op.value = Variant::LargeInt(stream_.ReadInt64());
            break;
          case Opcode::kDecimal:
            op.value = Variant(stream_.ReadDecimal());
            break;
          case Opcode::kOperator:
            op.kind = TDecodedOp::kOperator;
            op.op = static_cast<OperatorCode>(stream_.ReadByte());
            if (op.op == OperatorCode::kIn || op.op == OperatorCode::kNotIn) {
              return false;
            }
            break;
          case Opcode::kCall:
            op.kind = TDecodedOp::kCall;
            op.func = stream_.ReadFuncRef();
            op.count = op.func->ParamCount < 0 ? stream_.ReadInt32() : 0;
            break;
          default:
            return false;
        }
      }
    } catch (const ByteCodeError&) {
      return false;
    }
    return true;
  }

  void Operator(EvalStack& stack) {
    const auto op = static_cast<OperatorCode>(stream_.ReadByte());
    if (op == OperatorCode::kIn || op == OperatorCode::kNotIn) {
      InList(op, stack);
      return;
    }
    BinaryOrUnary(op, stack);
  }

  void BinaryOrUnary(OperatorCode op, EvalStack& stack) {
    if (IsUnary(op)) {
      const Variant operand = PopArg(stack);
      PushValue(stack, road_ == Road::kGeneral ? GeneralOperator(op, operand, Variant())
                                               : ApplyOperator(op, operand, Variant()));
      return;
    }
    // The result takes the left operand's place: no pushes and pops of whole values.
    if (stack.size() < 2) {
      MissingArgument();
    }
    TVarItem& left = stack[stack.size() - 2];
    const Variant& right = stack.back().value;
    if (road_ == Road::kFast) [[likely]] {
      if (!IntegerOperatorInPlace(op, left.value, right) &&
          !(op == OperatorCode::kConcat && ConcatInPlace(left.value, right))) {
        left.value = ApplyOperator(op, left.value, right);
      }
    } else if (road_ == Road::kGeneral) {
      left.value = GeneralOperator(op, left.value, right);
    } else {
      VerifiedBinary(op, left.value, right);
    }
    left.source = nullptr;
    left.element = 0;
    stack.pop_back();
  }

  // The fast road's binary operator, its result checked against GeneralOperator's.
  void VerifiedBinary(OperatorCode op, Variant& left, const Variant& right) {
    const Variant operand = left;
    const auto general = [&] { return GeneralOperator(op, operand, right); };
    if (IntegerOperatorInPlace(op, left, right)) {
      CheckFastResult(OutcomeOf(general), left, OperatorText(op));
    } else if (op == OperatorCode::kConcat && ConcatInPlace(left, right)) {
      CheckFastResult(OutcomeOf(general), left, "|| in place");
    } else {
      left = ApplyOperator(op, operand, right);  // no fast road took it
    }
  }

  void InList(OperatorCode op, EvalStack& stack) {
    const std::size_t end = ReadOffset();
    const Variant operand = PopArg(stack);
    bool found = false;
    while (!found && stream_.Position() + 1 < end) {
      found = VarEquals(operand, Sub());
    }
    stream_.SetPosition(end);
    PushValue(stack, Variant(op == OperatorCode::kIn ? found : !found));
  }

  void Call(EvalStack& stack) {
    const TBlockFunc* func = stream_.ReadFuncRef();
    CallFunction(func, func->ParamCount < 0 ? stream_.ReadInt32() : 0, stack);
  }

  // `count`: the argument count of a variable-count built-in.
  void CallFunction(const TBlockFunc* func, std::int32_t count, EvalStack& stack) {
    if (owner_ != nullptr) {
      owner_->SetMarkerText(func->Name);
    }
    if (func->ParamCount < 0) {
      PushValue(stack, Variant(count));
    }
    Variant result;
    if (func->Callback) {
      CallBuiltin(*func, stack, result);
    }
    PushValue(stack, std::move(result));
  }

  // The library's own texts ("basic_string::_M_create", "std::bad_alloc") tell the user nothing;
  // these failures are said in the program's words, with the built-in that met them.
  void CallBuiltin(const TBlockFunc& func, EvalStack& stack, Variant& result) {
    try {
      func.Callback(stack, block_, result);
    } catch (const std::bad_alloc&) {
      throw std::runtime_error(func.Name + ": there is not enough memory for the result");
    } catch (const std::length_error&) {
      throw std::runtime_error(func.Name + ": the result would be longer than a value can be");
    } catch (const base::NotRegularFileError& refused) {
      throw std::runtime_error(func.Name + ": " + refused.what());
    }
  }

  void Iif(EvalStack& stack) {
    const std::size_t closing = ReadOffset();
    const Variant condition = SubBefore(closing);
    Variant result = SubBefore(closing);
    if (!Holds(condition)) {
      result = SubBefore(closing);
    }
    PushValue(stack, std::move(result));
    stream_.SetPosition(closing + kCallSize);
  }

  void Coalesce(EvalStack& stack) {
    const std::size_t closing = ReadOffset();
    Variant result = Variant::Null();
    while (stream_.Position() + 1 < closing) {
      result = Sub();
      if (!result.IsNull()) {
        break;
      }
    }
    PushValue(stack, std::move(result));
    stream_.SetPosition(closing + kCallWithCountSize);
  }

  void Decode(EvalStack& stack) {
    const std::size_t closing = ReadOffset();
    const std::size_t first_argument = stream_.Position();
    stream_.SetPosition(closing + kCallSize);
    const std::int32_t count = stream_.ReadInt32();
    if (count < 0) {
      throw ByteCodeError("DECODE has a negative argument count");
    }
    std::vector<std::size_t> offsets;
    offsets.reserve(static_cast<std::size_t>(count));
    for (std::int32_t k = 0; k < count; ++k) {
      offsets.push_back(ReadOffset());
    }
    const std::size_t after = stream_.Position();
    stream_.SetPosition(first_argument);

    Variant result = Variant::Null();
    const Variant expression = SubBefore(closing);
    const auto n = static_cast<std::size_t>(count);
    for (std::size_t k = 0; k + 1 < n;) {
      stream_.SetPosition(offsets[k]);
      const Variant search = SubBefore(closing);
      bool equal = false;
      try {
        equal = VarEquals(search, expression);
      } catch (const VariantError&) {
        equal = false;  // values that cannot be compared do not match
      }
      if (equal) {
        result = SubBefore(closing);
        break;
      }
      k += 2;
      if (k == n - 2) {
        stream_.SetPosition(offsets[n - 2]);
        result = SubBefore(closing);
        break;
      }
    }
    PushValue(stack, std::move(result));
    stream_.SetPosition(after);
  }

  ByteCodeOwner* owner_;
  BlockHost* block_;
  TByteCodeStream& stream_;
  Road road_;
};

// Stores an integer or Boolean result the variable keeps as it is; false (nothing stored) otherwise.
bool StoreKept(TVar& target, Variant&& result) {
  if (!KeepsAsItIs(target, result.Type())) {
    return false;
  }
  target.SetValue(std::move(result));
  target.changed = true;
  return true;
}

}  // namespace

bool AssignIntegersInPlace(BlockHost* block, TVar& target, TByteCodeStream& value_code) {
  if (value_code.Empty()) {
    return false;
  }
  const std::vector<TDecodedOp>* ops = Machine(nullptr, nullptr, value_code).Decoded();
  if (ops == nullptr) {
    return false;
  }
  // A pair, the usual `S = S + V`, without the frame of the general loop.
  Variant result;
  const bool computed =
      IsIntegerPairShape(*ops) ? EvaluateIntegerPair(*ops, result) : EvaluateIntegers(*ops, result);
  if (computed && block != nullptr && block->VerifiesFastRoads()) {
    CheckFastResult(EvaluateOnGeneralRoad(block, value_code), result, "integer assignment");
  }
  return computed && StoreKept(target, std::move(result));
}

GeneralOutcome EvaluateOnGeneralRoad(BlockHost* block, TByteCodeStream& stream) {
  const std::size_t position = stream.Position();
  GeneralOutcome outcome = OutcomeOf([&] {
    Machine machine(nullptr, block, stream, Road::kGeneral);
    stream.SetPosition(0);
    return machine.Sub();
  });
  stream.SetPosition(position);
  return outcome;
}

void CheckFastResult(const GeneralOutcome& general, const Variant& fast, std::string_view road) {
  const auto text = [](const Variant& v) {
    return v.IsNull() ? std::string("NULL")
                      : v.ToString() + " (type " + std::to_string(static_cast<int>(v.Type())) +
                            (v.IsMarked() ? ", marked)" : ")");
  };
  if (!general.value) {
    throw FastRoadMismatch("the fast road (" + std::string(road) + ") gives " + text(fast) +
                           " where the general road fails: " + general.error);
  }
  const Variant& value = *general.value;
  const bool same = value.Type() == fast.Type() && value.IsMarked() == fast.IsMarked() &&
                    (value.IsNull() || value.IsEmpty() || VarEquals(value, fast));
  if (!same) {
    throw FastRoadMismatch("the fast road (" + std::string(road) + ") gives " + text(fast) +
                           " where the general road gives " + text(value));
  }
}

std::optional<TIntegerPair> IntegerPairOf(TByteCodeStream& value_code) {
  const std::vector<TDecodedOp>* ops =
      value_code.Empty() ? nullptr : Machine(nullptr, nullptr, value_code).Decoded();
  if (ops == nullptr || !IsIntegerPairShape(*ops)) {
    return std::nullopt;
  }
  const Variant* left = OperandValue((*ops)[0]);
  const Variant* right = OperandValue((*ops)[1]);
  if (left == nullptr || right == nullptr) {
    return std::nullopt;
  }
  return TIntegerPair{left, right, (*ops)[2].op};
}

bool AssignIntegerPair(TVar& target, const TIntegerPair& pair) {
  assert(pair.left != nullptr && pair.right != nullptr);
  const std::optional<IntegerResult> computed = ComputeIntegerPair(*pair.left, *pair.right, pair.op);
  if (!computed || !KeepsAsItIs(target, computed->type)) {
    return false;
  }
  StoreComputed(target.ValueToOverwrite(), *computed);
  target.changed = true;
  return true;
}

bool IsPlainExpression(TByteCodeStream& stream) {
  if (stream.Empty()) {
    return true;
  }
  const std::vector<TDecodedOp>* ops = Machine(nullptr, nullptr, stream).Decoded();
  return ops != nullptr && std::none_of(ops->begin(), ops->end(),
                                        [](const TDecodedOp& op) { return op.kind == TDecodedOp::kCall; });
}

Variant ApplyOperator(OperatorCode op, const Variant& left, const Variant& right) {
  if (left.PlainInteger() && right.PlainInteger()) {
    Variant result = left;
    if (IntegerOperatorInPlace(op, result, right)) {
      return result;
    }
  }
  return GeneralOperator(op, left, right);
}

Variant GeneralOperator(OperatorCode op, const Variant& left, const Variant& right) {
  switch (op) {
    case OperatorCode::kAdd:
      return Add(left, right);
    case OperatorCode::kSubtract:
      // Two plain integers are subtracted as they are: the negation of the smallest INTEGER would
      // widen the difference to BIGINT (-2147483648 - -2147483648 is 0, an INTEGER).
      if (left.PlainInteger() && right.PlainInteger()) {
        return VarSubtract(left, right);
      }
      return Add(left, Negate(right));
    case OperatorCode::kDivide:
      return VarDivide(left, right);
    case OperatorCode::kMultiply:
      return Multiply(left, right);
    case OperatorCode::kConcat:
      if (left.IsNull() || right.IsNull()) {
        return Variant::Null();
      }
      return Variant(left.ToString() + right.ToString());
    case OperatorCode::kNegate:
      return Negate(left);
    case OperatorCode::kPlus:
      return left;
    case OperatorCode::kNot:
      return CompareOrLogic(op, left, Variant(std::int32_t{0}));
    case OperatorCode::kIsNull:
      return Variant(left.IsNull());
    case OperatorCode::kIsNotNull:
      return Variant(!left.IsNull());
    default:
      if ((op >= OperatorCode::kLess && op <= OperatorCode::kOr) || op == OperatorCode::kNotLess ||
          op == OperatorCode::kNotGreater) {
        return CompareOrLogic(op, left, right);
      }
      throw ByteCodeError("unknown operator " + std::to_string(static_cast<int>(op)));
  }
}

Variant EvaluateByteCode(ByteCodeOwner* owner, BlockHost* block, TByteCodeStream& stream, EvalStack* arg_list,
                         bool rewind) {
  if (stream.Empty()) {
    return Variant::Null();
  }
  if (rewind) {
    stream.SetPosition(0);
  }
  Machine machine(owner, block, stream);
  const bool start = stream.Position() == 0;
  const bool verified = machine.TakenRoad() == Road::kVerified;
  if (start && arg_list == nullptr) {
    if (const std::vector<TDecodedOp>* ops = machine.Decoded()) {
      if (Variant result; EvaluateIntegers(*ops, result)) {
        if (verified) {
          CheckFastResult(EvaluateOnGeneralRoad(block, stream), result, "integer expression");
        }
        stream.SetPositionToEnd();
        return result;
      }
    }
  }
  // From the start the decoded form runs where the stream has one; a verified run checks what it
  // gives where running the byte code again calls no built-in.
  const auto run = [&machine, &stream, block, start, verified](EvalStack& stack) {
    if (!start || !machine.RunDecoded(stack)) {
      machine.Run(stack);
    } else if (verified && !stack.empty() && IsPlainExpression(stream)) {
      const Variant fast = stack.back().value;
      CheckFastResult(EvaluateOnGeneralRoad(block, stream), fast, "decoded form");
      stream.SetPositionToEnd();
    }
  };
  if (arg_list != nullptr) {
    run(*arg_list);
    return Variant::Null();
  }
  EvalStack* scratch = stream.TakeScratchStack();
  if (scratch == nullptr) {
    EvalStack stack;
    run(stack);
    return stack.empty() ? Variant() : std::move(stack.back().value);
  }
  // Given back on every way out, an error's included.
  struct Giver {
    TByteCodeStream& stream;
    ~Giver() { stream.ReturnScratchStack(); }
  } giver{stream};
  run(*scratch);
  return scratch->empty() ? Variant() : std::move(scratch->back().value);
}

void AssignResult(ByteCodeOwner* owner, BlockHost* block, TByteCodeStream& main, TVar* first_target,
                  bool append, Variant value) {
  if (main.Empty()) {
    if (first_target == nullptr) {
      return;
    }
    if (append && !value.IsArray() &&
        first_target->AppendText(value.IsString() ? std::string_view(value.StringValue())
                                                  : value.ToString())) {
      first_target->changed = true;
      return;
    }
    if (append) {
      value = Variant(first_target->Value().ToString() + value.ToString());
    }
    StoreTyped(*first_target, std::move(value));
    first_target->changed = true;
    return;
  }
  main.SetPosition(0);
  if (static_cast<Opcode>(main.ReadByte()) != Opcode::kArrayItem) {
    return;
  }
  TVar* var = main.ReadVarRef();
  Machine machine(owner, block, main);
  const Variant index = machine.Sub();
  if (var == nullptr) {
    return;
  }
  if (append) {
    value = Variant(var->GetItemByIndexOrKey(index).ToString() + value.ToString());
  }
  var->SetItemByIndexOrKey(index, value);
  var->changed = true;
}

bool EmitConstant(TByteCodeStream& stream, const TQVSBlockConstants& constants, std::string_view name,
                  std::string_view name_space) {
  std::string key;
  if (!name_space.empty()) {
    key = std::string(name_space) + "." + std::string(name);
  } else {
    if (name.size() < 2 || name.substr(0, 2) != "__") {
      return false;
    }
    key = std::string(name.substr(2));
  }
  const std::optional<Variant> value = constants.Find(key);
  if (!value) {
    return false;
  }
  switch (value->Type()) {
    case VarType::kEmpty:
    case VarType::kNull:
      stream.EmitOpcode(Opcode::kNull);
      return true;
    case VarType::kSmallInt:
    case VarType::kInteger:
      stream.EmitOpcode(Opcode::kInteger);
      stream.EmitInt32(value->ToInt32());
      return true;
    case VarType::kSingle:
    case VarType::kDouble:
      stream.EmitOpcode(Opcode::kFloat);
      stream.EmitFloat(value->ToDouble());
      return true;
    case VarType::kDecimal:
      stream.EmitOpcode(Opcode::kDecimal);
      stream.EmitDecimal(value->DecimalValue());
      return true;
    case VarType::kString:
      stream.EmitOpcode(Opcode::kString);
      stream.EmitString(value->StringValue());
      return true;
    default:
      return false;
  }
}

}  // namespace qvs
