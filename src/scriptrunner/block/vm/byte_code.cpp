#include "scriptrunner/block/vm/byte_code.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/files/regular_file.h"
#include "scriptrunner/block/vm/code_preparer.h"
#include "scriptrunner/block/vm/typed_value.h"
#include "scriptrunner/block/vm/variables.h"
#include "scriptrunner/block/vm/variant_text.h"

namespace qvs {
namespace {

bool IsUnary(OperatorCode op) {
  return op == OperatorCode::kNegate || op == OperatorCode::kPlus || op == OperatorCode::kNot ||
         op == OperatorCode::kIsNull || op == OperatorCode::kIsNotNull || op == OperatorCode::kIn ||
         op == OperatorCode::kNotIn;
}

// A condition holds when it converts to TRUE; NULL does not hold.
bool Holds(const Variant& condition) {
  return !condition.IsNull() && condition.ToBoolean();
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

// How the machine takes the code: its fast tracks where they apply, the same with each fast
// result checked against the general road, or the general road alone (every operator as
// GeneralOperator computes it, over the code as the stream writes it: nothing folded).
enum class Road : std::uint8_t { kFast, kVerified, kGeneral };

Road RoadOf(const BlockHost* block) {
  return block != nullptr && block->VerifiesFastRoads() ? Road::kVerified : Road::kFast;
}

const TPreparedCode& CodeFor(TByteCodeStream& stream, Road road) {
  return PreparedCode(stream, road == Road::kGeneral ? Preparation::kAsWritten : Preparation::kFolded);
}

// The one loop of the machine: every instruction of every stream, the loop bodies' included, is
// a case of Run's switch.
class Machine {
 public:
  Machine(ByteCodeOwner* owner, BlockHost* block, const TPreparedCode& prepared, Road road)
      : owner_(owner), block_(block), code_(prepared.code), road_(road) {}

  // Runs from instruction `ip` up to and including the next kEnd, or to the end of the code, on
  // `stack`; returns the index after the last instruction run.
  // Flattened: the pushes and the integer tracks are the loop's own code, the rare forms calls.
  [[gnu::flatten]] std::uint32_t Run(std::uint32_t ip, EvalStack& stack) {
    const TInstruction* const code = code_.data();
    const TInstruction* const end = code + code_.size();
    const TInstruction* next = code + ip;
    // The forms that jump take the index after themselves and give the one to go on from.
    const auto jump = [&](auto form) { next = code + form(static_cast<std::uint32_t>(next - code)); };
    while (next < end) {
      const TInstruction& in = *next++;
      switch (in.code) {
        case Opcode::kEnd:
          return static_cast<std::uint32_t>(next - code);
        case Opcode::kVar:
        case Opcode::kQualifiedVar:
          if (in.var != nullptr) {
            stack.emplace_back(in.var->Value(), in.var);
          } else {
            stack.emplace_back(Variant::Null());
          }
          break;
        case Opcode::kFloat:
        case Opcode::kString:
        case Opcode::kNull:
        case Opcode::kFalse:
        case Opcode::kTrue:
        case Opcode::kInteger:
        case Opcode::kLargeInt:
        case Opcode::kDecimal:
          stack.emplace_back(in.value);
          break;
        case Opcode::kArrayItem:
          jump([&](std::uint32_t at) { return Element(in, at, stack); });
          break;
        case Opcode::kRowCount:
          PushValue(stack, RowCount());
          break;
        case Opcode::kOperator:
          if (in.op == OperatorCode::kIn || in.op == OperatorCode::kNotIn) {
            jump([&](std::uint32_t at) { return InList(in, at, stack); });
          } else {
            BinaryOrUnary(in.op, stack);
          }
          break;
        case Opcode::kIntegerAdd:
          IntegerOperator<Opcode::kIntegerAdd>(in, stack);
          break;
        case Opcode::kIntegerSubtract:
          IntegerOperator<Opcode::kIntegerSubtract>(in, stack);
          break;
        case Opcode::kIntegerMultiply:
          IntegerOperator<Opcode::kIntegerMultiply>(in, stack);
          break;
        case Opcode::kIntegerCompare:
          IntegerOperator<Opcode::kIntegerCompare>(in, stack);
          break;
        case Opcode::kCall:
          CallFunction(in.func, in.count, stack);
          break;
        case Opcode::kIif:
          jump([&](std::uint32_t at) { return Iif(in, at, stack); });
          break;
        case Opcode::kCoalesce:
          jump([&](std::uint32_t at) { return Coalesce(in, at, stack); });
          break;
        case Opcode::kDecode:
          jump([&](std::uint32_t at) { return Decode(in, at, stack); });
          break;
        default:
          UnknownCode(in.code);
      }
    }
    return static_cast<std::uint32_t>(next - code);
  }

  // The preparation lets no other code through: the prepared code is damaged.
  [[noreturn, gnu::noinline]] static void UnknownCode(Opcode code) {
    throw ByteCodeError("unknown byte code " + std::to_string(static_cast<int>(code)));
  }

  // What the general operator gives, into `out`; out of the machine's loop, which it would only
  // widen.
  [[gnu::noinline]] static void General(OperatorCode op, const Variant& left, const Variant& right,
                                        Variant& out) {
    out = GeneralOperator(op, left, right);
  }

  // A nested sub-expression from `ip` on a stack of its own, up to and including its kEnd.
  Variant Sub(std::uint32_t& ip) {
    EvalStack stack;
    ip = Run(ip, stack);
    if (stack.empty()) {
      return Variant();
    }
    return std::move(stack.back().value);
  }

 private:
  // A sub-expression of a lazy form that starts before `limit`; NULL when the form has no such
  // argument (byte code of a call whose argument count was refused).
  Variant SubBefore(std::uint32_t& ip, std::uint32_t limit) { return ip < limit ? Sub(ip) : Variant::Null(); }

  [[gnu::noinline]] Variant RowCount() {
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

  [[gnu::noinline]] void Unary(OperatorCode op, EvalStack& stack) {
    const Variant operand = PopArg(stack);
    PushValue(stack, road_ == Road::kGeneral ? GeneralOperator(op, operand, Variant())
                                             : ApplyOperator(op, operand, Variant()));
  }

  [[gnu::noinline]] void BinaryOrUnary(OperatorCode op, EvalStack& stack) {
    if (IsUnary(op)) {
      Unary(op, stack);
      return;
    }
    // The result takes the left operand's place: no pushes and pops of whole values.
    if (stack.size() < 2) {
      MissingArgument();
    }
    TVarItem& left = stack[stack.size() - 2];
    const Variant& right = stack.back().value;
    if (road_ == Road::kFast) [[likely]] {
      if (!IntegerTrack(op, left.value, right, left.value) &&
          !(op == OperatorCode::kConcat && ConcatInPlace(left.value, right))) {
        General(op, left.value, right, left.value);
      }
    } else if (road_ == Road::kGeneral) {
      General(op, left.value, right, left.value);
    } else {
      VerifiedBinary(op, left.value, right);
    }
    left.source = nullptr;
    left.element = 0;
    stack.pop_back();
  }

  // Contract: `in` is the integer form `kForm` of its operator, its folded operands known
  // variables or literals, and the stack holds the operands it does not fold. The grammar wrote it where both
  // operands are declared integers, yet a value can still be NULL, out of range or whatever else a variable
  // holds: the track guards both, and the general operator takes what it refuses.
  template <Opcode kForm>
  [[gnu::always_inline]] void IntegerOperator(const TInstruction& in, EvalStack& stack) {
    assert(in.code == kForm && IntegerFormOf(in.op) == kForm);
    assert((in.folded != Folded::kBoth && in.folded != Folded::kLeft) || in.left_var != nullptr ||
           !in.left_value.IsEmpty());
    const auto folded_left = [&in]() -> const Variant& {
      return in.left_var != nullptr ? in.left_var->Value() : in.left_value;
    };
    const auto folded_right = [&in]() -> const Variant& {
      return in.var != nullptr ? in.var->Value() : in.value;
    };
    switch (in.folded) {
      case Folded::kBoth:
        Compute<kForm>(in.op, folded_left(), folded_right(), stack.emplace_back().value);
        return;
      case Folded::kLeft:
      case Folded::kRight: {
        if (stack.empty()) {
          MissingArgument();
        }
        TVarItem& top = stack.back();
        if (in.folded == Folded::kLeft) {
          Compute<kForm>(in.op, folded_left(), top.value, top.value);
        } else {
          Compute<kForm>(in.op, top.value, folded_right(), top.value);
        }
        top.source = nullptr;
        top.element = 0;
        return;
      }
      case Folded::kNone:
        break;
    }
    if (stack.size() < 2) {
      MissingArgument();
    }
    TVarItem& left = stack[stack.size() - 2];
    Compute<kForm>(in.op, left.value, stack.back().value, left.value);
    left.source = nullptr;
    left.element = 0;
    stack.pop_back();
  }

  // `out` may be either operand itself: the track reads both before it writes.
  template <Opcode kForm>
  [[gnu::always_inline]] void Compute(OperatorCode op, const Variant& left, const Variant& right,
                                      Variant& out) {
    if (road_ == Road::kFast) [[likely]] {
      if (!IntegerTrackOf<kForm>(op, left, right, out)) {
        General(op, left, right, out);
      }
    } else if (road_ == Road::kGeneral) {
      General(op, left, right, out);
    } else {
      VerifiedCompute<kForm>(op, left, right, out);
    }
  }

  template <Opcode kForm>
  [[gnu::noinline]] static void VerifiedCompute(OperatorCode op, const Variant& left, const Variant& right,
                                                Variant& out) {
    const Variant first = left;
    const Variant second = right;
    Variant fast;
    if (IntegerTrackOf<kForm>(op, first, second, fast)) {
      CheckFastResult(OutcomeOf([&] { return GeneralOperator(op, first, second); }), fast, OperatorText(op));
      out = std::move(fast);
    } else {
      out = GeneralOperator(op, first, second);
    }
  }

  // The fast road's binary operator, its result checked against GeneralOperator's.
  [[gnu::noinline]] void VerifiedBinary(OperatorCode op, Variant& left, const Variant& right) {
    const Variant operand = left;
    const auto general = [&] { return GeneralOperator(op, operand, right); };
    if (IntegerTrack(op, operand, right, left)) {
      CheckFastResult(OutcomeOf(general), left, OperatorText(op));
    } else if (op == OperatorCode::kConcat && ConcatInPlace(left, right)) {
      CheckFastResult(OutcomeOf(general), left, "|| in place");
    } else {
      left = GeneralOperator(op, operand, right);  // no fast road took it
    }
  }

  // `ip` stands at the index expression; it ends with kEnd.
  [[gnu::noinline]] std::uint32_t Element(const TInstruction& in, std::uint32_t ip, EvalStack& stack) {
    const Variant index = Sub(ip);
    PushValue(stack, in.var != nullptr ? in.var->GetItemByIndexOrKey(index) : Variant::Null(), in.var, 1);
    return ip;
  }

  // `ip` stands at the first element; each ends with kEnd, and the list with one more.
  [[gnu::noinline]] std::uint32_t InList(const TInstruction& in, std::uint32_t ip, EvalStack& stack) {
    const Variant operand = PopArg(stack);
    bool found = false;
    while (!found && ip + 1 < in.jump) {
      found = VarEquals(operand, Sub(ip));
    }
    PushValue(stack, Variant(in.op == OperatorCode::kIn ? found : !found));
    return in.jump;
  }

  // `count`: the argument count of a variable-count built-in.
  [[gnu::noinline]] void CallFunction(const TBlockFunc* func, std::int32_t count, EvalStack& stack) {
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

  // The lazy forms: `ip` stands at their first argument, `in.jump` after their closing call.
  [[gnu::noinline]] std::uint32_t Iif(const TInstruction& in, std::uint32_t ip, EvalStack& stack) {
    const Variant condition = SubBefore(ip, in.jump);
    Variant result = SubBefore(ip, in.jump);
    if (!Holds(condition)) {
      result = SubBefore(ip, in.jump);
    }
    PushValue(stack, std::move(result));
    return in.jump;
  }

  [[gnu::noinline]] std::uint32_t Coalesce(const TInstruction& in, std::uint32_t ip, EvalStack& stack) {
    Variant result = Variant::Null();
    while (ip + 1 < in.jump) {
      result = Sub(ip);
      if (!result.IsNull()) {
        break;
      }
    }
    PushValue(stack, std::move(result));
    return in.jump;
  }

  [[gnu::noinline]] std::uint32_t Decode(const TInstruction& in, std::uint32_t ip, EvalStack& stack) {
    Variant result = Variant::Null();
    const Variant expression = SubBefore(ip, in.jump);
    const std::size_t n = in.offsets.size();
    for (std::size_t k = 0; k + 1 < n;) {
      ip = in.offsets[k];
      const Variant search = SubBefore(ip, in.jump);
      bool equal = false;
      try {
        equal = VarEquals(search, expression);
      } catch (const VariantError&) {
        equal = false;  // values that cannot be compared do not match
      }
      if (equal) {
        result = SubBefore(ip, in.jump);
        break;
      }
      k += 2;
      if (k == n - 2) {
        ip = in.offsets[n - 2];
        result = SubBefore(ip, in.jump);
        break;
      }
    }
    PushValue(stack, std::move(result));
    return in.jump;
  }

  ByteCodeOwner* owner_;
  BlockHost* block_;
  const std::vector<TInstruction>& code_;
  Road road_;
};

// Where the run from the stream's read position starts: the instruction at that position.
std::uint32_t StartAt(const std::vector<TInstruction>& code, std::size_t position) {
  if (position == 0) {
    return 0;
  }
  const auto at = std::lower_bound(code.begin(), code.end(), position,
                                   [](const TInstruction& in, std::size_t p) { return in.position < p; });
  if (at == code.end() || at->position != position) {
    throw ByteCodeError("byte code position " + std::to_string(position) + " starts no instruction");
  }
  return static_cast<std::uint32_t>(at - code.begin());
}

// The stream's read position after a run that stopped before instruction `ip`.
void StopAt(TByteCodeStream& stream, const std::vector<TInstruction>& code, std::uint32_t ip) {
  if (ip < code.size()) {
    stream.SetPosition(code[ip].position);
  } else {
    stream.SetPositionToEnd();
  }
}

}  // namespace

std::uint32_t RunPrepared(BlockHost* block, const TPreparedCode& prepared, std::uint32_t from,
                          EvalStack& stack) {
  return Machine(nullptr, block, prepared, RoadOf(block)).Run(from, stack);
}

GeneralOutcome EvaluateOnGeneralRoad(BlockHost* block, TByteCodeStream& stream) {
  const std::size_t position = stream.Position();
  GeneralOutcome outcome = OutcomeOf([&] {
    std::uint32_t ip = 0;
    return Machine(nullptr, block, CodeFor(stream, Road::kGeneral), Road::kGeneral).Sub(ip);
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

bool IsPlainExpression(TByteCodeStream& stream) {
  if (stream.Empty()) {
    return true;
  }
  try {
    return PreparedCode(stream).plain;
  } catch (const ByteCodeError&) {
    return false;  // code that does not read computes nothing
  }
}

namespace {

// Runs the whole stream from its start on its scratch stack and hands `use` the value on top (an
// empty value when nothing was pushed), to move from; gives what `use` gives.
template <typename Use>
auto RunWhole(ByteCodeOwner* owner, BlockHost* block, TByteCodeStream& stream, const Use& use) {
  const TPreparedCode& prepared = PreparedCode(stream);
  const Road road = RoadOf(block);
  const auto finish = [&](EvalStack& stack) {
    stream.SetPositionToEnd();
    if (stack.empty()) {
      Variant nothing;
      return use(nothing);
    }
    // Running plain code again calls no built-in: a verifying run checks the whole value too.
    if (road == Road::kVerified && prepared.plain) {
      CheckFastResult(EvaluateOnGeneralRoad(block, stream), stack.back().value, "prepared code");
    }
    return use(stack.back().value);
  };
  if (prepared.plain) [[likely]] {
    // Plain code calls nothing, so nothing runs the stream again meanwhile: its stack needs no
    // guard, and what an error leaves there the next run clears.
    EvalStack& stack = stream.PlainStack();
    Machine(owner, block, prepared, road).Run(0, stack);
    return finish(stack);
  }
  EvalStack* scratch = stream.TakeScratchStack();
  EvalStack own;
  EvalStack& stack = scratch != nullptr ? *scratch : own;
  // Given back on every way out, an error's included.
  struct Giver {
    TByteCodeStream& stream;
    bool taken;
    ~Giver() {
      if (taken) {
        stream.ReturnScratchStack();
      }
    }
  } giver{stream, scratch != nullptr};
  Machine(owner, block, prepared, road).Run(0, stack);
  return finish(stack);
}

}  // namespace

Variant EvaluateByteCode(ByteCodeOwner* owner, BlockHost* block, TByteCodeStream& stream, EvalStack* arg_list,
                         bool rewind) {
  if (stream.Empty()) {
    return Variant::Null();
  }
  if (rewind && arg_list == nullptr) [[likely]] {
    return RunWhole(owner, block, stream, [](Variant& value) { return std::move(value); });
  }
  if (rewind) {
    stream.SetPosition(0);
  }
  const std::size_t position = stream.Position();
  const TPreparedCode& prepared = PreparedCode(stream);
  Machine machine(owner, block, prepared, RoadOf(block));
  EvalStack own;
  EvalStack& stack = arg_list != nullptr ? *arg_list : own;
  StopAt(stream, prepared.code, machine.Run(StartAt(prepared.code, position), stack));
  if (arg_list != nullptr) {
    return Variant::Null();
  }
  return stack.empty() ? Variant() : std::move(stack.back().value);
}

void AssignValue(BlockHost* block, TVar& target, TByteCodeStream& value_code) {
  if (value_code.Empty()) {
    StoreAssigned(target, Variant::Null());
  } else {
    RunWhole(nullptr, block, value_code,
             [&target](Variant& value) { StoreAssigned(target, std::move(value)); });
  }
  target.changed = true;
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
    StoreAssigned(*first_target, std::move(value));
    first_target->changed = true;
    return;
  }
  const TPreparedCode& prepared = PreparedCode(main);
  if (prepared.code.empty() || prepared.code.front().code != Opcode::kArrayItem) {
    return;
  }
  TVar* var = prepared.code.front().var;
  std::uint32_t ip = 1;
  const Variant index = Machine(owner, block, prepared, RoadOf(block)).Sub(ip);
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
