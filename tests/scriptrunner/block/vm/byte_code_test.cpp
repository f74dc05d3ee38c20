/*
 * Checks the byte code of block expressions by writing streams by hand, running them and comparing
 * the value, the error or the number of built-in calls with what is expected. Asm appends to its
 * own stream and finds built-ins through a Registry it holds by reference, so the Registry has to
 * outlive it; Evaluate then runs the finished stream. Operands must be written before their
 * operator, and the lazy forms get their jump offsets once their arguments are in place. Later
 * tests build the same program with integer and with general operators and demand the same
 * outcome. The last ones leave streams aside, or nearly so, and check constants, argument counts
 * and name lookup.
 */
#include "scriptrunner/block/vm/byte_code.h"
#include "scriptrunner/block/syntax/call_emit.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "scriptrunner/block/vm/variables.h"

namespace {

using qvs::TByteCodeStream;
using qvs::Variant;

// This value has no positive counterpart in 64 bits: negating it overflows, while negating kMin64
// + 1 gives exactly kMax64. The arithmetic test uses both.
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

// Built-ins of the tests; f and g count their calls.
struct Registry {
  qvs::TQVSBlockFunctions functions;
  int f_calls = 0;
  int g_calls = 0;

  // The callables of f and g capture this, so a Registry has to stay where it was constructed; a
  // copy would go on counting into the original.
  Registry() {
    // A negative argument count is a minimum: -3 accepts 4 arguments but not 2, as
    // ArgumentCountChecks shows. The three lazy forms get an empty callable because the evaluator
    // produces their results itself.
    functions.AddFunction("qvsc_iif", 3, 0, 0, "", {});
    functions.AddFunction("qvsc_coalesce", -1, 0, 0, "", {});
    functions.AddFunction("qvsc_decode", -3, 0, 0, "", {});
    functions.AddFunction("f", 0, 0, 0, "", [this](qvs::EvalStack&, qvs::BlockHost*, Variant& result) {
      ++f_calls;
      result = Variant("f");
    });
    functions.AddFunction("g", 0, 0, 0, "", [this](qvs::EvalStack&, qvs::BlockHost*, Variant& result) {
      ++g_calls;
      result = Variant("g");
    });
    // sum(a, b, ...): pops the count first, then its arguments, and checks that nothing else is there.
    functions.AddFunction("sum", -1, 0, 0, "", [](qvs::EvalStack& stack, qvs::BlockHost*, Variant& result) {
      // The count was pushed last and so comes off first; the arguments follow in reverse order,
      // which does not matter to a sum.
      const std::int32_t count = qvs::PopArg(stack).ToInt32();
      std::int64_t total = 0;
      for (std::int32_t i = 0; i < count; ++i) {
        total += qvs::PopArg(stack).ToInt64();
      }
      // Anything left on the stack turns the result into a text, so a value pushed in front of the
      // arguments fails the comparison instead of passing unnoticed.
      result = stack.empty() ? Variant(total) : Variant("stack not empty");
    });
  }
  // Call dereferences this pointer without a check, so tests may name only functions registered
  // above.
  const qvs::TBlockFunc* operator[](const char* name) const { return functions.Find(name); }
};

// Writes byte code the way the grammar does.
struct Asm {
  // Tests write Asm{{}, registry}, which is aggregate initialization: the stream has to stay the
  // first member and the reference the second.
  TByteCodeStream code;
  const Registry& registry;

  // Opcode first, operand right behind it: one byte and four, so Int(5) takes 5 bytes. Each writer
  // returns *this so that a program reads as a chain in stack order.
  Asm& Int(std::int32_t n) {
    code.EmitOpcode(qvs::Opcode::kInteger);
    code.EmitInt32(n);
    return *this;
  }
  // Pushes a marked integer, the kind Variant::LargeInt builds. It is distinct from a plain 64-bit
  // Variant, and arithmetic treats the two differently.
  Asm& Large(std::int64_t n) {
    code.EmitOpcode(qvs::Opcode::kLargeInt);
    code.EmitLargeInt(n);
    return *this;
  }
  Asm& Float(double d) {
    code.EmitOpcode(qvs::Opcode::kFloat);
    code.EmitFloat(d);
    return *this;
  }
  Asm& Str(const char* s) {
    code.EmitOpcode(qvs::Opcode::kString);
    code.EmitString(s);
    return *this;
  }
  Asm& Op(qvs::Opcode opcode) {
    code.EmitOpcode(opcode);
    return *this;
  }
  Asm& Oper(qvs::OperatorCode op) {
    code.EmitOperator(op);
    return *this;
  }
  // The operator's integer form where `integer`, as the grammar writes it between declared integers.
  Asm& Oper(qvs::OperatorCode op, bool integer) {
    if (integer) {
      code.EmitIntegerOperator(op);
    } else {
      code.EmitOperator(op);
    }
    return *this;
  }
  // The stream keeps a reference to the variable, not its value. The variable has to outlive the
  // stream, and a value set between two runs is seen by the second.
  Asm& Var(qvs::TVar& var) {
    code.EmitOpcode(qvs::Opcode::kVar);
    code.EmitVarRef(&var);
    return *this;
  }
  // The index is code of its own, written inline behind the variable and closed by kEnd, so it can
  // be a literal, a key or a whole expression.
  Asm& Element(qvs::TVar& var, const std::function<void(Asm&)>& index) {
    code.EmitOpcode(qvs::Opcode::kArrayItem);
    code.EmitVarRef(&var);
    index(*this);
    return Op(qvs::Opcode::kEnd);
  }
  // argc has to match the number of values the program has pushed for the call. decode is passed
  // for DECODE alone, which needs to know where its arguments end.
  Asm& Call(const char* name, std::int32_t argc, const qvs::TDecodeParams* decode = nullptr) {
    qvs::EmitCall(code, *registry[name], argc, decode);
    return *this;
  }
  // IIF, COALESCE or DECODE with its arguments as sub-expressions.
  Asm& Lazy(qvs::Opcode opcode, const char* name, const std::vector<std::function<void(Asm&)>>& args) {
    // Layout: opcode, closing offset, then each argument followed by kEnd, then the call. With
    // three Int arguments at the start of a stream, the offset sits at byte 1, the arguments start
    // at 5 and each takes 6 bytes, so decode.offsets becomes 11, 17, 23 and the closing offset is
    // 23, where the call begins.
    code.EmitOpcode(opcode);
    const std::size_t placeholder = code.Size();
    // The end is unknown until the arguments are written, so a zero holds the place; PatchInt32
    // fills it in below.
    code.EmitInt32(0);
    qvs::TDecodeParams decode;
    for (const auto& arg : args) {
      arg(*this);
      Op(qvs::Opcode::kEnd);
      // Taken after kEnd, so each entry is the start of the next argument, and the last one equals
      // the closing offset.
      decode.offsets.push_back(static_cast<std::int32_t>(code.Size()));
    }
    code.PatchInt32(placeholder, static_cast<std::int32_t>(code.Size()));
    // decode is a local, gone before the program runs, so EmitCall has to take the offsets over
    // during this call.
    return Call(name, static_cast<std::int32_t>(args.size()),
                opcode == qvs::Opcode::kDecode ? &decode : nullptr);
  }
  Asm& In(bool negated, const std::vector<std::function<void(Asm&)>>& elements) {
    // The value to look for must already have been pushed. As in Lazy, the list's end is patched
    // in afterwards, here by EndInList, so the two calls have to come in pairs with the same
    // placeholder.
    const std::size_t placeholder = code.BeginInList(negated);
    for (const auto& element : elements) {
      element(*this);
      Op(qvs::Opcode::kEnd);
    }
    code.EndInList(placeholder);
    return *this;
  }
};

using Arg = std::function<void(Asm&)>;
Arg I(std::int32_t n) {
  return [n](Asm& a) { a.Int(n); };
}
Arg S(const char* s) {
  // Captures the pointer and not the text, so s has to outlive the Arg. String literals do.
  return [s](Asm& a) { a.Str(s); };
}
Arg Null() {
  return [](Asm& a) { a.Op(qvs::Opcode::kNull); };
}
Arg F(const char* name) {
  // A call without arguments whose only trace is the Registry's counter; placed in an argument
  // that should be skipped, it reveals whether that argument ran.
  return [name](Asm& a) { a.Call(name, 0); };
}

// Takes block before owner, while EvaluateByteCode takes them the other way round. With no list
// passed, the value the program computes comes back as the result.
Variant Evaluate(Asm& program, qvs::BlockHost* block = nullptr, qvs::ByteCodeOwner* owner = nullptr) {
  return qvs::EvaluateByteCode(owner, block, program.code, nullptr, true);
}

TEST(ByteCode, Arithmetic) {
  Registry registry;
  struct Case {
    const char* what;
    std::function<void(Asm&)> program;
    Variant expected;
  };
  // The expected kinds matter as much as the numbers. A sum or difference with a marked operand
  // stays marked, unless the other is a float. A product picks its width from its size: 65536 *
  // 65536 = 4294967296 does not fit 32 bits and becomes a marked value, while the marked 6 * 7
  // narrows to a plain 42. A plain 32-bit sum past 2147483647 becomes a plain 64-bit integer.
  const Case cases[] = {
      {"empty stream", [](Asm&) {}, Variant::Null()},
      {"marked + int32 stays marked", [](Asm& a) { a.Large(1).Int(2).Oper(qvs::OperatorCode::kAdd); },
       Variant::LargeInt(3)},
      {"marked + float is a plain float", [](Asm& a) { a.Large(1).Float(0.5).Oper(qvs::OperatorCode::kAdd); },
       Variant(1.5)},
      {"marked - int32", [](Asm& a) { a.Large(5).Int(7).Oper(qvs::OperatorCode::kSubtract); },
       Variant::LargeInt(-2)},
      {"int32 - marked", [](Asm& a) { a.Int(5).Large(7).Oper(qvs::OperatorCode::kSubtract); },
       Variant::LargeInt(-2)},
      {"marked negated", [](Asm& a) { a.Large(kMin64 + 1).Oper(qvs::OperatorCode::kNegate); },
       Variant::LargeInt(kMax64)},
      {"65536 * 65536 widens", [](Asm& a) { a.Int(65536).Int(65536).Oper(qvs::OperatorCode::kMultiply); },
       Variant::LargeInt(4294967296)},
      {"1000 * 1000 stays 32-bit", [](Asm& a) { a.Int(1000).Int(1000).Oper(qvs::OperatorCode::kMultiply); },
       Variant(1000000)},
      {"marked * marked narrows", [](Asm& a) { a.Large(6).Large(7).Oper(qvs::OperatorCode::kMultiply); },
       Variant(42)},
      {"int * float", [](Asm& a) { a.Int(3).Float(0.5).Oper(qvs::OperatorCode::kMultiply); }, Variant(1.5)},
      {"7 / 2", [](Asm& a) { a.Int(7).Int(2).Oper(qvs::OperatorCode::kDivide); }, Variant(3.5)},
      {"plain int overflow widens", [](Asm& a) { a.Int(2147483647).Int(1).Oper(qvs::OperatorCode::kAdd); },
       Variant(std::int64_t{2147483648})},
      {"negate int", [](Asm& a) { a.Int(5).Oper(qvs::OperatorCode::kNegate); }, Variant(-5)},
      {"unary plus keeps the mark", [](Asm& a) { a.Large(5).Oper(qvs::OperatorCode::kPlus); },
       Variant::LargeInt(5)},
      {"null || text", [](Asm& a) { a.Op(qvs::Opcode::kNull).Str("a").Oper(qvs::OperatorCode::kConcat); },
       Variant::Null()},
      {"text || int", [](Asm& a) { a.Str("a").Int(1).Oper(qvs::OperatorCode::kConcat); }, Variant("a1")},
      {"text + text", [](Asm& a) { a.Str("a").Str("b").Oper(qvs::OperatorCode::kAdd); }, Variant("ab")},
  };
  for (const Case& c : cases) {
    Asm program{{}, registry};
    c.program(program);
    EXPECT_EQ(Evaluate(program), c.expected) << c.what;
  }
  // 64-bit results are checked as the server checks BIGINT arithmetic.
  const std::function<void(Asm&)> overflows[] = {
      [](Asm& a) { a.Large(kMax64).Large(1).Oper(qvs::OperatorCode::kAdd); },
      [](Asm& a) { a.Large(kMin64).Int(1).Oper(qvs::OperatorCode::kSubtract); },
      [](Asm& a) { a.Large(kMin64).Oper(qvs::OperatorCode::kNegate); },
      [](Asm& a) { a.Large(kMax64).Int(2).Oper(qvs::OperatorCode::kMultiply); },
  };
  // kMax64 + 1, kMin64 - 1, -kMin64 and kMax64 * 2 all leave the 64-bit range, and each has to
  // raise an error instead of wrapping round.
  for (const auto& overflow : overflows) {
    Asm program{{}, registry};
    overflow(program);
    EXPECT_THROW(Evaluate(program), qvs::VariantError);
  }
}

TEST(ByteCode, ComparisonsAndLogic) {
  Registry registry;
  struct Case {
    const char* what;
    std::function<void(Asm&)> program;
    Variant expected;
  };
  // The inner lambda captures by value because it runs long after cmp has returned and its
  // parameters are gone.
  const auto cmp = [](Arg left, Arg right, qvs::OperatorCode op) {
    return [=](Asm& a) {
      left(a);
      right(a);
      a.Oper(op);
    };
  };
  const auto large = [](std::int64_t n) { return [n](Asm& a) { a.Large(n); }; };
  // In comparisons NULL ranks below a marked value and the answer is a Boolean, not NULL: 1 > NULL
  // is true, NULL <> 1 is true. The logical operators differ: AND with NULL gives NULL, and on
  // integers they work on bits, so 12 AND 10 (1100 and 1010) is 8 and NOT 0 is -1. kNotLess means
  // >= and kNotGreater means <=, hence true for 2, 2 and false for 3, 2.
  const Case cases[] = {
      {"marked > null", cmp(large(1), Null(), qvs::OperatorCode::kGreater), Variant(true)},
      {"null > marked", cmp(Null(), large(1), qvs::OperatorCode::kGreater), Variant(false)},
      {"marked = null", cmp(large(1), Null(), qvs::OperatorCode::kEqual), Variant(false)},
      {"null <> marked", cmp(Null(), large(1), qvs::OperatorCode::kNotEqual), Variant(true)},
      {"marked and null", cmp(large(1), Null(), qvs::OperatorCode::kAnd), Variant::Null()},
      {"marked vs marked", cmp(large(kMax64), large(kMin64), qvs::OperatorCode::kGreater), Variant(true)},
      {"marked vs text", cmp(large(4294967296), S("4294967296"), qvs::OperatorCode::kEqual), Variant(true)},
      {"marked vs int", cmp(large(4294967296), I(1), qvs::OperatorCode::kLess), Variant(false)},
      {"marked vs Boolean is empty",
       cmp(
           large(1), [](Asm& a) { a.Op(qvs::Opcode::kTrue); }, qvs::OperatorCode::kEqual),
       Variant()},
      {"marked and marked", cmp(large(12), large(10), qvs::OperatorCode::kAnd), Variant::LargeInt(8)},
      {"not marked", [](Asm& a) { a.Large(0).Oper(qvs::OperatorCode::kNot); }, Variant::LargeInt(-1)},
      {"not true", [](Asm& a) { a.Op(qvs::Opcode::kTrue).Oper(qvs::OperatorCode::kNot); }, Variant(false)},
      {"text vs number", cmp(S("10"), I(10), qvs::OperatorCode::kEqual), Variant(true)},
      {"not less", cmp(I(2), I(2), qvs::OperatorCode::kNotLess), Variant(true)},
      {"not greater", cmp(I(3), I(2), qvs::OperatorCode::kNotGreater), Variant(false)},
      {"true or false",
       cmp([](Asm& a) { a.Op(qvs::Opcode::kTrue); }, [](Asm& a) { a.Op(qvs::Opcode::kFalse); },
           qvs::OperatorCode::kOr),
       Variant(true)},
      {"is null", [](Asm& a) { a.Op(qvs::Opcode::kNull).Oper(qvs::OperatorCode::kIsNull); }, Variant(true)},
      {"is not null", [](Asm& a) { a.Int(0).Oper(qvs::OperatorCode::kIsNotNull); }, Variant(true)},
  };
  for (const Case& c : cases) {
    Asm program{{}, registry};
    c.program(program);
    EXPECT_EQ(Evaluate(program), c.expected) << c.what;
  }
}

TEST(ByteCode, LazyFormsSkipWhatTheyNeedNot) {
  struct Case {
    const char* what;
    std::function<void(Asm&)> program;
    Variant expected;
    // The expected call counts prove the skipping: a result alone would not show that an unneeded
    // argument had been evaluated.
    int f_calls;
    int g_calls;
  };
  const auto decode = [](std::vector<Arg> args) {
    return [args](Asm& a) { a.Lazy(qvs::Opcode::kDecode, "qvsc_decode", args); };
  };
  const auto t = [](Asm& a) { a.Op(qvs::Opcode::kTrue); };
  const auto fls = [](Asm& a) { a.Op(qvs::Opcode::kFalse); };
  // DECODE takes a selector, then pairs of candidate and result, then an optional default. Five
  // arguments are two pairs without a default, so no match gives NULL; a sixth is the default. A
  // selector that cannot be read as a number simply fails to match, so "abc" against 1 falls
  // through to the default, whereas IN raises an error for the same operands.
  const Case cases[] = {
      {"DECODE picks the pair", decode({I(2), I(1), S("a"), I(2), S("b")}), Variant("b"), 0, 0},
      {"DECODE without match", decode({I(3), I(1), S("a"), I(2), S("b")}), Variant::Null(), 0, 0},
      {"DECODE default", decode({I(3), I(1), S("a"), I(2), S("b"), S("z")}), Variant("z"), 0, 0},
      {"DECODE single pair", decode({I(1), I(1), S("a")}), Variant("a"), 0, 0},
      {"DECODE stops at the first match", decode({I(1), I(1), S("a"), I(1), F("f"), F("g")}), Variant("a"), 0,
       0},
      {"DECODE with text that is no number", decode({S("abc"), I(1), S("a"), S("d")}), Variant("d"), 0, 0},
      {"COALESCE stops at 5",
       [](Asm& a) {
         // The first value that is not NULL ends the form, so f behind it keeps a count of 0.
         a.Lazy(qvs::Opcode::kCoalesce, "qvsc_coalesce", {Null(), I(5), F("f")});
       },
       Variant(5), 0, 0},
      {"COALESCE of NULLs",
       [](Asm& a) {
         a.Lazy(qvs::Opcode::kCoalesce, "qvsc_coalesce", {Null(), Null()});
       },
       Variant::Null(), 0, 0},
      {"IIF true skips else",
       [&](Asm& a) {
         a.Lazy(qvs::Opcode::kIif, "qvsc_iif", {t, S("x"), F("f")});
       },
       Variant("x"), 0, 0},
      {"IIF false runs both",
       [&](Asm& a) {
         // The shortcut works one way only: on a false condition the second argument is still
         // evaluated, so g counts one call although the result comes from the third.
         a.Lazy(qvs::Opcode::kIif, "qvsc_iif", {fls, F("g"), S("y")});
       },
       Variant("y"), 0, 1},
      {"IIF on NULL takes else",
       [](Asm& a) {
         // A NULL condition counts as false and raises no error; the next case shows that a
         // nonzero number counts as true.
         a.Lazy(qvs::Opcode::kIif, "qvsc_iif", {Null(), S("x"), S("y")});
       },
       Variant("y"), 0, 0},
      {"IIF on 1 takes then",
       [](Asm& a) {
         a.Lazy(qvs::Opcode::kIif, "qvsc_iif", {I(1), S("x"), S("y")});
       },
       Variant("x"), 0, 0},
      {"nested and followed by more code",
       [](Asm& a) {
         // COALESCE(NULL, IIF(NULL, 1, 2), f()) + 40: the inner form gives 2, f is skipped and the
         // sum is 42. The trailing addition works only if the outer jump lands right behind its
         // call with one value left on the stack.
         a.Lazy(qvs::Opcode::kCoalesce, "qvsc_coalesce",
                {Null(),
                 [](Asm& b) {
                   b.Lazy(qvs::Opcode::kIif, "qvsc_iif", {Null(), I(1), I(2)});
                 },
                 F("f")})
             .Int(40)
             .Oper(qvs::OperatorCode::kAdd);
       },
       Variant(42), 0, 0},
      {"IIF short of its else",
       [&](Asm& a) {
         // With the third argument absent, the form must still end where the following code
         // begins. The literal 1 and its unary plus then run normally and give the result.
         a.Lazy(qvs::Opcode::kIif, "qvsc_iif", {fls, S("x")}).Int(1).Oper(qvs::OperatorCode::kPlus);
       },
       Variant(1), 0, 0},
      {"DECODE short of its result", decode({I(1), I(1)}), Variant::Null(), 0, 0},
      {"IN found",
       [](Asm& a) {
         // The third element matches, so the search stops and f, the fourth, is not called.
         a.Int(3).In(false, {I(1), I(2), I(3), F("f")});
       },
       Variant(true), 0, 0},
      {"NOT IN",
       [](Asm& a) {
         a.Int(3).In(true, {I(1), I(2)});
       },
       Variant(true), 0, 0},
      {"IN then more code",
       [](Asm& a) { a.Int(9).In(false, {I(1)}).Op(qvs::Opcode::kTrue).Oper(qvs::OperatorCode::kOr); },
       Variant(true), 0, 0},
  };
  for (const Case& c : cases) {
    // A fresh Registry for each case starts both counters at zero. It has to be declared before
    // the Asm that refers to it.
    Registry registry;
    Asm program{{}, registry};
    c.program(program);
    EXPECT_EQ(Evaluate(program), c.expected) << c.what;
    EXPECT_EQ(registry.f_calls, c.f_calls) << c.what;
    EXPECT_EQ(registry.g_calls, c.g_calls) << c.what;
  }
}

struct FakeBlock : qvs::BlockHost {
  // A count unlike the owner's 4 below, so the result shows which of the two answered.
  int GetRowsAffected() const override { return 17; }
};

// Records what the evaluator tells its owner and supplies a row count on demand; an empty
// row_count means the owner has none to offer.
struct FakeOwner : qvs::ByteCodeOwner {
  std::string marker;
  std::optional<Variant> row_count;
  // The view is copied into a string because the test reads the marker after evaluation has ended.
  void SetMarkerText(std::string_view text) override { marker = text; }
  std::optional<Variant> ProvidedRowCount() override { return row_count; }
};

TEST(ByteCode, CallsAndRowCount) {
  Registry registry;
  Asm sum{{}, registry};
  sum.Int(1).Int(2).Int(3).Call("sum", 3);
  FakeOwner owner;
  // Without a block the built-in gets exactly its arguments, nothing pushed in front.
  EXPECT_EQ(Evaluate(sum, nullptr, &owner), Variant(std::int64_t{6}));
  // The owner has been told the name of the built-in that was called.
  EXPECT_EQ(owner.marker, "sum");

  Asm rows{{}, registry};
  rows.Op(qvs::Opcode::kRowCount);
  FakeBlock block;
  EXPECT_EQ(Evaluate(rows, &block), Variant(17));
  // Without a block the row count is asked of the owner. row_count is still empty here, so the
  // result is NULL; once it is set to 4, the same stream gives 4.
  EXPECT_TRUE(Evaluate(rows, nullptr, &owner).IsNull());
  owner.row_count = Variant(4);
  EXPECT_EQ(Evaluate(rows, nullptr, &owner), Variant(4));

  // Arguments of a call left on the caller's list.
  Asm args{{}, registry};
  args.Int(1).Str("two");
  qvs::EvalStack list;
  // Given a list, the evaluator leaves the values there in the order they were pushed and returns
  // NULL. The two pushes have no operator to join them, so both remain.
  EXPECT_TRUE(qvs::EvaluateByteCode(nullptr, nullptr, args.code, &list, true).IsNull());
  // ASSERT rather than EXPECT: the next line indexes the list and must not run when it is short.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].value, Variant("two"));
}

TEST(ByteCode, VariablesAndElements) {
  Registry registry;
  qvs::TVar scalar;
  scalar.SetValue(Variant("s"));
  qvs::TVar empty;
  qvs::TVar keyed;
  keyed.AddNamedItem("k", Variant(5));

  struct Case {
    const char* what;
    std::function<void(Asm&)> program;
    Variant expected;
  };
  // Index 0 stands for the variable's own value and 1 reaches the first item added, here also
  // under the key "k". A text that reads as a number is taken as an index, so "1" finds 5. An
  // absent item or key gives NULL, not an error.
  const Case cases[] = {
      {"variable", [&](Asm& a) { a.Var(scalar); }, Variant("s")},
      {"element 2 of no items", [&](Asm& a) { a.Element(empty, I(2)); }, Variant::Null()},
      {"element 0 is the scalar", [&](Asm& a) { a.Element(scalar, I(0)); }, Variant("s")},
      {"key without a key map", [&](Asm& a) { a.Element(scalar, S("k")); }, Variant::Null()},
      {"key", [&](Asm& a) { a.Element(keyed, S("k")); }, Variant(5)},
      {"index as text", [&](Asm& a) { a.Element(keyed, S("1")); }, Variant(5)},
      {"computed index",
       [&](Asm& a) { a.Element(keyed, [](Asm& b) { b.Int(3).Int(2).Oper(qvs::OperatorCode::kSubtract); }); },
       Variant(5)},
  };
  for (const Case& c : cases) {
    Asm program{{}, registry};
    c.program(program);
    EXPECT_EQ(Evaluate(program), c.expected) << c.what;
  }

  // The element carries its variable and the element flag.
  Asm element{{}, registry};
  element.Element(keyed, S("k"));
  qvs::EvalStack list;
  qvs::EvaluateByteCode(nullptr, nullptr, element.code, &list, true);
  ASSERT_EQ(list.size(), 1u);
  // The entry points back at the variable it was read from, and the flag tells an element apart
  // from the variable as a whole.
  EXPECT_EQ(list[0].source, &keyed);
  EXPECT_EQ(list[0].element, 1);
}

// A stream that ran reads its variables afresh on the next run, and code added after a run counts.
TEST(ByteCode, ARunStreamFollowsItsVariablesAndItsChanges) {
  Registry registry;
  qvs::TVar n;
  n.SetValue(Variant(2));
  Asm program{{}, registry};
  // n * 3 gives 6 for n = 2 and 15 for n = 5, from the same stream without writing it again.
  program.Var(n).Int(3).Oper(qvs::OperatorCode::kMultiply);
  EXPECT_EQ(Evaluate(program), Variant(6));
  n.SetValue(Variant(5));
  EXPECT_EQ(Evaluate(program), Variant(15));
  // Anything prepared during the first runs must not hide code appended since: 5 * 3 + 1 = 16, and
  // the next step adds n's own value through index 0, giving 21.
  program.Int(1).Oper(qvs::OperatorCode::kAdd);
  EXPECT_EQ(Evaluate(program), Variant(16));
  program.Element(n, I(0)).Oper(qvs::OperatorCode::kAdd);  // a form only the byte code road takes
  EXPECT_EQ(Evaluate(program), Variant(21));
}

// `a op b` of two variables, a loop's sum and bound, keeps the kinds and the overflow errors of
// the general road.
TEST(ByteCode, PairsOfIntegerVariables) {
  Registry registry;
  qvs::TVar small;
  small.SetValue(Variant(std::int16_t{3}));
  qvs::TVar big;
  big.SetValue(Variant(kMax64));
  qvs::TVar five;
  five.SetValue(Variant(std::int64_t{5}));
  qvs::TVar null;
  struct Case {
    const char* what;
    std::function<void(Asm&)> program;
    Variant expected;
  };
  // The result kind follows the operand kinds, not the size of the number: 5 - 5 of two 64-bit
  // variables stays 64-bit although 0 would fit less, while two 16-bit operands give a 32-bit 6.
  const Case cases[] = {
      {"smallint + smallint", [&](Asm& a) { a.Var(small).Var(small).Oper(qvs::OperatorCode::kAdd); },
       Variant(6)},
      {"int + bigint stays bigint", [&](Asm& a) { a.Int(1).Var(five).Oper(qvs::OperatorCode::kAdd); },
       Variant(std::int64_t{6})},
      {"bigint - bigint", [&](Asm& a) { a.Var(five).Var(five).Oper(qvs::OperatorCode::kSubtract); },
       Variant(std::int64_t{0})},
      {"bigint * int", [&](Asm& a) { a.Var(five).Int(-2).Oper(qvs::OperatorCode::kMultiply); },
       Variant(std::int64_t{-10})},
      {"smallint < bigint", [&](Asm& a) { a.Var(small).Var(five).Oper(qvs::OperatorCode::kLess); },
       Variant(true)},
      {"NULL + int", [&](Asm& a) { a.Var(null).Int(1).Oper(qvs::OperatorCode::kAdd); }, Variant::Null()},
  };
  for (const Case& c : cases) {
    Asm program{{}, registry};
    c.program(program);
    EXPECT_EQ(Evaluate(program), c.expected) << c.what;
  }
  // kMax64 + 5 and kMax64 * 5 both leave the 64-bit range, so the form for two variables has to
  // raise the error too.
  for (const qvs::OperatorCode op : {qvs::OperatorCode::kAdd, qvs::OperatorCode::kMultiply}) {
    Asm program{{}, registry};
    program.Var(big).Var(five).Oper(op);
    EXPECT_THROW(Evaluate(program), qvs::VariantError) << static_cast<int>(op);
  }
}

// Verification takes a fast result as right only when it is the general road's value itself: the
// same type and mark, not merely an equal number.
TEST(ByteCode, VerificationTakesOnlyTheGeneralRoadsOwnValue) {
  const struct {
    const char* what;
    // Holds either a value or, with an empty optional, the text of the error the general road
    // raised.
    qvs::GeneralOutcome general;
    Variant fast;
    bool agrees;
  } cases[] = {
      {"same integer", {Variant(1), {}}, Variant(1), true},
      {"NULL and NULL", {Variant::Null(), {}}, Variant::Null(), true},
      {"same text", {Variant("a"), {}}, Variant("a"), true},
      {"INTEGER for BIGINT", {Variant(std::int64_t{1}), {}}, Variant(1), false},
      {"unmarked for marked", {Variant::LargeInt(1), {}}, Variant(std::int64_t{1}), false},
      {"Boolean for integer", {Variant(1), {}}, Variant(true), false},
      {"another number", {Variant(2), {}}, Variant(1), false},
      {"a value where the general road fails", {std::nullopt, "Integer overflow"}, Variant(1), false},
  };
  // In the last case the general road has failed, so whatever value the fast one gives is a
  // mismatch: a fast road may not succeed where the general one raises an error.
  for (const auto& c : cases) {
    if (c.agrees) {
      EXPECT_NO_THROW(qvs::CheckFastResult(c.general, c.fast, "test")) << c.what;
    } else {
      EXPECT_THROW(qvs::CheckFastResult(c.general, c.fast, "test"), qvs::FastRoadMismatch) << c.what;
    }
  }

  // The general road subtracts two INTEGERs as INTEGERs, as the fast one does, even at the edge.
  const Variant smallest(std::numeric_limits<std::int32_t>::min());
  // The type is compared because the value cannot tell: the difference is 0 in either width.
  EXPECT_EQ(qvs::GeneralOperator(qvs::OperatorCode::kSubtract, smallest, smallest).Type(),
            qvs::VarType::kInteger);

  Registry registry;
  Asm overflow{{}, registry};
  overflow.Large(kMax64).Large(1).Oper(qvs::OperatorCode::kAdd);
  // Unlike Evaluate, this does not throw on overflow; the failure comes back as an outcome without
  // a value and with an error text, which CheckFastResult can then compare.
  const qvs::GeneralOutcome failed = qvs::EvaluateOnGeneralRoad(nullptr, overflow.code);
  EXPECT_FALSE(failed.value.has_value());
  EXPECT_FALSE(failed.error.empty());

  // A verifying block runs the fast roads and gives what they give.
  struct Verifying : qvs::BlockHost {
    int GetRowsAffected() const override { return 0; }
  } verifying;
  // With the flag set, correct programs must run undisturbed: (40 + 2) * 3 = 126 here, and a
  // concatenation after it.
  verifying.SetVerifyFastRoads(true);
  qvs::TVar n;
  n.SetValue(Variant(40));
  Asm sum{{}, registry};
  sum.Var(n).Int(2).Oper(qvs::OperatorCode::kAdd).Int(3).Oper(qvs::OperatorCode::kMultiply);
  EXPECT_EQ(Evaluate(sum, &verifying), Variant(126));
  Asm text{{}, registry};
  text.Str("n=").Var(n).Oper(qvs::OperatorCode::kConcat);
  EXPECT_EQ(Evaluate(text, &verifying), Variant("n=40"));
}

// What the integer form computes, or the error it raises, for operands of every kind, read from
// variables and literals it folds in or from the stack.
std::string Outcome(Asm& program) {
  // Puts type number, mark and text into one string, so two outcomes match only if all three do: a
  // marked 4 prints "m 4" behind its type and an unmarked one " 4". Exceptions become strings as
  // well, so operands that fail can be compared by their error message.
  try {
    const Variant v = Evaluate(program);
    return std::to_string(static_cast<int>(v.Type())) + (v.IsMarked() ? "m " : " ") + v.ToString();
  } catch (const std::exception& error) {
    return std::string("error: ") + error.what();
  }
}

TEST(ByteCode, IntegerOperatorsGiveWhatTheGeneralOnesGive) {
  const Variant values[] = {Variant(7),
                            Variant(std::numeric_limits<std::int32_t>::max()),
                            Variant(std::numeric_limits<std::int32_t>::min()),
                            Variant(kMax64),
                            Variant(std::int64_t{-3}),
                            Variant(std::int16_t{3}),
                            Variant::Null(),
                            Variant("5"),
                            Variant::LargeInt(4),
                            Variant(base::Decimal(15, 1)),
                            Variant(true)};
  // Comparisons are included beside the arithmetic operators because they have integer forms too.
  // With 11 values on either side, 6 operators and 3 shapes, the loops compare 2178 pairs of
  // programs.
  const qvs::OperatorCode ops[] = {qvs::OperatorCode::kAdd,      qvs::OperatorCode::kSubtract,
                                   qvs::OperatorCode::kMultiply, qvs::OperatorCode::kLess,
                                   qvs::OperatorCode::kEqual,    qvs::OperatorCode::kNotGreater};
  // How the operands reach the operator: both folded, the right one folded, neither.
  const std::function<void(Asm&, qvs::TVar&, qvs::TVar&)> shapes[] = {
      [](Asm& a, qvs::TVar& l, qvs::TVar& r) { a.Var(l).Var(r); },
      [](Asm& a, qvs::TVar& l, qvs::TVar& r) { a.Var(l).Oper(qvs::OperatorCode::kPlus).Var(r); },
      [](Asm& a, qvs::TVar& l, qvs::TVar& r) {
        // A unary plus between a variable and the operator keeps that operand from being folded
        // in, so the operator finds it on the stack. Whatever plus does to a text or NULL, it does
        // in both programs, so the comparison still holds.
        a.Var(l).Oper(qvs::OperatorCode::kPlus).Var(r).Oper(qvs::OperatorCode::kPlus);
      },
  };
  Registry registry;
  qvs::TVar left;
  qvs::TVar right;
  for (const Variant& l : values) {
    for (const Variant& r : values) {
      left.SetValue(l);
      right.SetValue(r);
      for (const qvs::OperatorCode op : ops) {
        for (std::size_t shape = 0; shape < std::size(shapes); ++shape) {
          // Both programs get the same shape and the same variables; the form of the last operator
          // is their sole difference.
          Asm integer{{}, registry};
          shapes[shape](integer, left, right);
          integer.Oper(op, true);
          Asm general{{}, registry};
          shapes[shape](general, left, right);
          general.Oper(op, false);
          EXPECT_EQ(Outcome(integer), Outcome(general))
              << l.ToString() << " " << qvs::OperatorText(op) << " " << r.ToString() << ", shape " << shape;
        }
      }
    }
  }
  // A literal folded in, on either side.
  qvs::TVar n;
  n.SetValue(Variant(40));
  // Subtraction shows whether the sides were swapped: 2 - 40 is -38, and 40 - 2 below is 38.
  Asm literal_left{{}, registry};
  literal_left.Int(2).Var(n).Oper(qvs::OperatorCode::kSubtract, true);
  EXPECT_EQ(Evaluate(literal_left), Variant(-38));
  Asm literal_right{{}, registry};
  literal_right.Var(n).Int(2).Oper(qvs::OperatorCode::kSubtract, true);
  EXPECT_EQ(Evaluate(literal_right), Variant(38));
}

// Lazy forms, IN lists and elements jump over code whose pushes the integer operators took in:
// each lands where the general form's code lands.
TEST(ByteCode, JumpsLandWhereTheIntegerOperatorsStand) {
  Registry registry;
  // The programs refer to i itself, so setting it in the loop below changes what each of them
  // computes.
  qvs::TVar i;
  qvs::TVar list;
  list.AddNamedItem("a", Variant(10));
  list.AddNamedItem("b", Variant(20));
  const std::function<void(Asm&, bool)> programs[] = {
      [&](Asm& a, bool integer) {
        // IIF(i > 0, i + 1, i * i) + 100: 102 for i = 1 and 109 for i = -3, so both branches are
        // taken over the values tried.
        const auto cond = [&](Asm& b) { b.Var(i).Int(0).Oper(qvs::OperatorCode::kGreater, integer); };
        const auto then = [&](Asm& b) { b.Var(i).Int(1).Oper(qvs::OperatorCode::kAdd, integer); };
        const auto otherwise = [&](Asm& b) { b.Var(i).Var(i).Oper(qvs::OperatorCode::kMultiply, integer); };
        a.Lazy(qvs::Opcode::kIif, "qvsc_iif", {cond, then, otherwise})
            .Int(100)
            .Oper(qvs::OperatorCode::kAdd, integer);
      },
      [&](Asm& a, bool integer) {
        const auto plus = [&](std::int32_t k) {
          // k is captured by value because plus has returned before Lazy runs the lambda; i and
          // integer outlive that call and may be references.
          return [&, k](Asm& b) { b.Var(i).Int(k).Oper(qvs::OperatorCode::kAdd, integer); };
        };
        // DECODE(i, i - 1, "first", 2, i + 10, "other"): i = 2 passes over the first pair and
        // gives 12, i = 1 matches neither and gives "other". The integer operators stand both in a
        // candidate and in a result, so both kinds of offset are tested.
        a.Lazy(qvs::Opcode::kDecode, "qvsc_decode",
               {[&](Asm& b) { b.Var(i); }, plus(-1), S("first"), I(2), plus(10), S("other")});
      },
      [&](Asm& a, bool integer) {
        // (i - 1) IN (i - 2, 1) OR i < 0: i = 2 is found through the literal 1, i = -3 is not
        // found and is true through the comparison behind the list. That code runs correctly only
        // if the end of the list is right.
        a.Var(i).Int(1).Oper(qvs::OperatorCode::kSubtract, integer);
        a.In(false, {[&](Asm& b) { b.Var(i).Int(2).Oper(qvs::OperatorCode::kSubtract, integer); }, I(1)});
        a.Var(i).Int(0).Oper(qvs::OperatorCode::kLess, integer).Oper(qvs::OperatorCode::kOr);
      },
      [&](Asm& a, bool integer) {
        // Element i + 1 plus i: i = 1 reads "b" and gives 21, i = 0 reads "a" and gives 10.
        a.Element(list, [&](Asm& b) { b.Var(i).Int(1).Oper(qvs::OperatorCode::kAdd, integer); })
            .Var(i)
            .Oper(qvs::OperatorCode::kAdd, integer);
      },
      [&](Asm& a, bool integer) {
        // i - i is 0 for a number, which is not NULL, so the form stops before f; a NULL in i
        // makes the difference NULL and lets f run.
        a.Lazy(qvs::Opcode::kCoalesce, "qvsc_coalesce",
               {Null(), [&](Asm& b) { b.Var(i).Var(i).Oper(qvs::OperatorCode::kSubtract, integer); }, F("f")})
            .Var(i)
            .Oper(qvs::OperatorCode::kMultiply, integer);
      },
  };
  // Positive, zero, negative and NULL values send the conditions, matches and fallbacks above down
  // different paths.
  for (const Variant& value : {Variant(1), Variant(0), Variant(-3), Variant(2), Variant::Null()}) {
    i.SetValue(value);
    for (std::size_t k = 0; k < std::size(programs); ++k) {
      Asm integer{{}, registry};
      programs[k](integer, true);
      Asm general{{}, registry};
      programs[k](general, false);
      EXPECT_EQ(Outcome(integer), Outcome(general)) << "program " << k << " with " << value.ToString();
    }
  }
}

// Code that does not read fails on every run, before it computes anything.
TEST(ByteCode, DamagedCodeFailsBeforeItRuns) {
  Registry registry;
  Asm concat{{}, registry};
  concat.Str("a").Str("b").Oper(qvs::OperatorCode::kConcat, true);  // || has no integer form
  Asm inside{{}, registry};
  inside.Lazy(qvs::Opcode::kIif, "qvsc_iif", {I(1), F("f"), I(2)});
  // Offset 1 is right behind the one-byte opcode, where Lazy keeps the closing offset.
  inside.code.PatchInt32(1, 3);  // the closing offset points into the first argument
  Asm called{{}, registry};
  // The call by itself is complete and could run; the unknown byte stands behind its end. The zero
  // count checked below shows that the whole stream is read before the first call is made.
  called.Call("f", 0).Op(qvs::Opcode::kEnd);
  called.code.EmitByte(2);
  for (Asm* program : {&concat, &inside, &called}) {
    EXPECT_THROW(Evaluate(*program), qvs::ByteCodeError);
    // The second run must fail like the first: a failed reading may not leave the stream looking
    // ready to run.
    EXPECT_THROW(Evaluate(*program), qvs::ByteCodeError);
    EXPECT_FALSE(qvs::IsPlainExpression(program->code));
  }
  EXPECT_EQ(registry.f_calls, 0);
}

TEST(ByteCode, Assignments) {
  Registry registry;
  // A target is given either as a variable, with an empty stream as here, or as code with a null
  // variable, as at the end of the test.
  TByteCodeStream no_target_code;

  qvs::TVar text;
  text.SetValue(Variant("ab"));
  // Cleared after SetValue so that the check below can be satisfied only by AssignResult itself.
  text.changed = false;
  // The true asks for appending: "c" joins the old "ab" instead of replacing it.
  qvs::AssignResult(nullptr, nullptr, no_target_code, &text, true, Variant("c"));
  EXPECT_EQ(text.Value(), Variant("abc"));
  EXPECT_TRUE(text.changed);

  qvs::TVar date;
  date.data_type = qvs::kTypeTimestamp;
  // The declared type decides the conversion: the text becomes a date, 45000 days after 30
  // December 1899 plus half a day for noon. A plain number is taken as the day count itself, so 2
  // becomes Date(2).
  qvs::AssignResult(nullptr, nullptr, no_target_code, &date, false, Variant("15.03.2023 12:00"));
  EXPECT_EQ(date.Value(), Variant::Date(45000.5));
  qvs::AssignResult(nullptr, nullptr, no_target_code, &date, false, Variant(2));
  EXPECT_EQ(date.Value(), Variant::Date(2));

  qvs::TVar list;
  list.AddNamedItem("old", Variant(1));
  // Assigning an array replaces the old items together with their keys: two items remain, the
  // variable's own value is the first of them, and "old" is no longer found.
  qvs::AssignResult(nullptr, nullptr, no_target_code, &list, false,
                    Variant(qvs::VariantArray{0, {Variant("x"), Variant::LargeInt(7)}}));
  EXPECT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(list.Value(), Variant("x"));
  EXPECT_EQ(list.GetItemByIndex(1), Variant::LargeInt(7));
  EXPECT_FALSE(list.KeyIndex("old"));

  // list["name"] ||= "!"  then  list["name"] := ...
  qvs::TVar members;
  Asm target{{}, registry};
  target.Element(members, S("name"));
  // The key does not exist yet, so the assignment creates it; the second call runs the same target
  // code and appends to the value just stored. The order matters.
  qvs::AssignResult(nullptr, nullptr, target.code, nullptr, false, Variant("Ira"));
  qvs::AssignResult(nullptr, nullptr, target.code, nullptr, true, Variant("!"));
  EXPECT_EQ(members.GetItemByKey("name"), Variant("Ira!"));
}

TEST(ByteCode, FaultsPropagateAndCorruptCodeIsAnError) {
  Registry registry;
  Asm bad_number{{}, registry};
  // One operand is a number, so the text has to be converted and fails; two texts would have been
  // joined instead.
  bad_number.Str("abc").Int(1).Oper(qvs::OperatorCode::kAdd);
  EXPECT_THROW(Evaluate(bad_number), qvs::VariantError);

  Asm bad_in{{}, registry};
  bad_in.Str("abc").In(false, {I(1)});
  EXPECT_THROW(Evaluate(bad_in), qvs::VariantError);

  Asm cut{{}, registry};
  cut.Int(5);
  // Leaves the opcode and two of the four operand bytes, so reading the integer runs past the end
  // of the stream.
  cut.code.Truncate(3);
  EXPECT_THROW(Evaluate(cut), qvs::ByteCodeError);

  Asm underflow{{}, registry};
  // A binary operator with one operand is a fault of the code and not of the values, hence
  // ByteCodeError rather than VariantError.
  underflow.Int(1).Oper(qvs::OperatorCode::kAdd);
  EXPECT_THROW(Evaluate(underflow), qvs::ByteCodeError);

  Asm unknown{{}, registry};
  unknown.code.EmitByte(2);  // a code the grammar never writes: the stream is damaged
  unknown.Int(1);
  EXPECT_THROW(Evaluate(unknown), qvs::ByteCodeError);
}

TEST(ByteCode, NamedConstants) {
  qvs::TQVSBlockConstants constants;
  constants.Add("PI", Variant(3.25));
  constants.Add("@Json.kind", Variant("object"));
  constants.Add("NOTHING", Variant::Null());
  constants.Add("WHEN", Variant::Date(1));
  TByteCodeStream code;
  // A plain constant is reached through the prefix "__", a namespaced one by its bare name plus
  // the namespace; neither lookup minds the case. A constant that is NULL still counts as found.
  EXPECT_TRUE(qvs::EmitConstant(code, constants, "__pi", ""));
  EXPECT_TRUE(qvs::EmitConstant(code, constants, "kind", "@json"));
  EXPECT_TRUE(qvs::EmitConstant(code, constants, "__nothing", ""));
  EXPECT_FALSE(qvs::EmitConstant(code, constants, "pi", ""));
  // A constant that holds a date exists but is not emitted, and the caller learns this from the
  // false.
  EXPECT_FALSE(qvs::EmitConstant(code, constants, "__when", ""));
  EXPECT_FALSE(qvs::EmitConstant(code, constants, "__", ""));
  qvs::EvalStack list;
  qvs::EvaluateByteCode(nullptr, nullptr, code, &list, true);
  // Three entries for three successes: the refused names have written nothing to the stream.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].value, Variant(3.25));
  EXPECT_EQ(list[1].value, Variant("object"));
  EXPECT_TRUE(list[2].value.IsNull());
}

TEST(BuiltInRegistry, ArgumentCountChecks) {
  struct Case {
    const char* name;
    std::int32_t declared;
    std::int32_t given;
    std::int32_t result;
    std::vector<int> errors;
  };
  // A fixed count that is met gives result 0; otherwise the declared count comes back, so a
  // nonzero result alone is no error: sum with -1 and 5 arguments returns -1 and an empty list.
  // Too few arguments report 19 and too many 20; DECODE below its minimum reports 36 before the
  // 19, whatever the case of its name.
  const Case cases[] = {
      {"f", 2, 2, 0, {}},
      {"f", 2, 1, 2, {19}},
      {"f", 2, 3, 2, {20}},
      {"sum", -1, 5, -1, {}},
      {"sum", -2, 1, -2, {19}},
      {"QVSC_Decode", -3, 2, -3, {36, 19}},
      {"qvsc_decode", -3, 4, -3, {}},
  };
  for (const Case& c : cases) {
    const qvs::CallArgumentCheck check = qvs::CheckCallArguments(c.name, c.declared, c.given);
    EXPECT_EQ(check.result, c.result) << c.name << " " << c.given;
    EXPECT_EQ(check.errors, c.errors) << c.name << " " << c.given;
  }
  // Negative values alone get a prefix; zero gives an empty one.
  EXPECT_EQ(qvs::SignPrefix(-0.5), "-");
  EXPECT_EQ(qvs::SignPrefix(0), "");
}

TEST(BuiltInRegistry, LookupWithoutCaseAndNamespaces) {
  qvs::TQVSBlockFunctions functions;
  EXPECT_TRUE(functions.AddFunction("qvsc_Upper", 1, 2, 3, "(s)", {}));
  // A name that differs only in case is a duplicate: it is refused and the first entry stays,
  // which the count of 1 below confirms.
  EXPECT_FALSE(functions.AddFunction("QVSC_UPPER", 2, 0, 0, "", {}));
  EXPECT_TRUE(functions.AddNamespaceFunction("Json", "Parse", 0, 0, "(text)", {}, -1));
  // The lines below dereference the result of Find, so the test has to stop here if the name is
  // not found.
  ASSERT_NE(functions.Find("QVSC_upper"), nullptr);
  EXPECT_EQ(functions.Find("qvsc_upper")->ParamCount, 1);
  EXPECT_EQ(functions.Find("qvsc_upper")->FlagX, 3);
  // A namespaced function is stored under "@", namespace, dot and name, with the case it was
  // registered with, and is found in any case.
  EXPECT_EQ(functions.Find("@json.parse")->Name, "@Json.Parse");
  EXPECT_TRUE(functions.IsNamespace("JSON"));
  EXPECT_FALSE(functions.IsNamespace("Xml"));
  // IsFunction expects the namespace with its "@", IsNamespace without it. A bare name does not
  // reach into namespaces, so "parse" alone is not a function.
  EXPECT_TRUE(functions.IsFunction("parse", "@json"));
  EXPECT_FALSE(functions.IsFunction("parse"));
}

}  // namespace
