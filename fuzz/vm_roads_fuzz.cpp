// The machine's fast roads against its general road. Each input makes a random postfix expression
// of integers, large integers, NULLs and variables at the edges of their ranges, with operators in
// their general and their integer form, some inside COALESCE, evaluated with verification on, so
// that every fast result is computed on the general road too, and once more without, against the
// general road's value or error; or a FOR SELECT loop over a small table, whose body of declared
// integers runs once as the prepared loop body (verified) and once on the statement loop alone:
// the two runs must end with the same values or the same error; or one of the server's SQL
// functions the block computes itself, verified against the server's value of the same call.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "fb/attachment.h"
#include "fb/embedded_engine.h"
#include "fb/transaction.h"
#include "scriptrunner/block/run/block_connection.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/syntax/call_emit.h"
#include "scriptrunner/block/vm/byte_code.h"
#include "scriptrunner/block/vm/variables.h"
#include "scriptrunner/builtins/sql_functions.h"

namespace {

using qvs::OperatorCode;
using qvs::Variant;

constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

constexpr std::int32_t kInts[] = {0, 1, -1, 2, 7, 46341, 65536, kMax32, kMin32, kMax32 - 1};
constexpr std::int64_t kLarges[] = {0, 1, -1, 4294967296LL, kMax64, kMin64, kMax64 / 2, 3037000500LL};
constexpr OperatorCode kOperators[] = {
    OperatorCode::kAdd,      OperatorCode::kSubtract,  OperatorCode::kMultiply, OperatorCode::kDivide,
    OperatorCode::kLess,     OperatorCode::kLessEqual, OperatorCode::kGreater,  OperatorCode::kGreaterEqual,
    OperatorCode::kEqual,    OperatorCode::kNotEqual,  OperatorCode::kNotLess,  OperatorCode::kNotGreater,
    OperatorCode::kConcat,   OperatorCode::kNegate,    OperatorCode::kPlus,     OperatorCode::kIsNull,
    OperatorCode::kIsNotNull};

constexpr OperatorCode kTracked[] = {OperatorCode::kAdd, OperatorCode::kSubtract, OperatorCode::kMultiply,
                                     OperatorCode::kLess, OperatorCode::kEqual};

// The closing call of COALESCE.
struct Registry {
  qvs::TQVSBlockFunctions functions;
  const qvs::TBlockFunc* coalesce;
  Registry() : coalesce(nullptr) {
    functions.AddFunction("qvsc_coalesce", -1, 0, 0, "", {});
    coalesce = functions.Find("qvsc_coalesce");
  }
};

bool IsUnaryOperator(OperatorCode op) {
  return op == OperatorCode::kNegate || op == OperatorCode::kPlus || op == OperatorCode::kIsNull ||
         op == OperatorCode::kIsNotNull;
}

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  std::uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
  template <typename T, std::size_t N>
  const T& Pick(const T (&table)[N]) {
    return table[Next() % N];
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

[[noreturn]] void Mismatch(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

class Host : public qvs::BlockHost {
 public:
  int GetRowsAffected() const override { return 3; }
};

Variant VariableValue(Input& in) {
  switch (in.Next() % 5) {
    case 0:
      return Variant(in.Pick(kInts));
    case 1:
      return Variant(static_cast<std::int64_t>(in.Pick(kLarges)));
    case 2:
      return Variant(static_cast<std::int16_t>(in.Pick(kInts)));
    case 3:
      return Variant::LargeInt(in.Pick(kLarges));
    default:
      return Variant::Null();
  }
}

// Writes one random expression of `vars` into `code`: at most `steps` choices, operators written
// in their integer form too where they have one, closed so that it leaves one value.
void WriteExpression(Input& in, qvs::TByteCodeStream& code, qvs::TVar (&vars)[4], int steps) {
  int depth = 0;
  for (int step = 0; step < steps && !in.Empty(); ++step) {
    const std::uint8_t choice = in.Next();
    const OperatorCode op = kOperators[(choice >> 3) % std::size(kOperators)];
    switch (choice % 8) {
      case 0:
      case 1:
        code.EmitOpcode(qvs::Opcode::kInteger);
        code.EmitInt32(in.Pick(kInts));
        ++depth;
        break;
      case 2:
        code.EmitOpcode(qvs::Opcode::kLargeInt);
        code.EmitLargeInt(in.Pick(kLarges));
        ++depth;
        break;
      case 3:
        code.EmitOpcode(qvs::Opcode::kNull);
        ++depth;
        break;
      case 4:
      case 5:
        code.EmitOpcode(qvs::Opcode::kVar);
        code.EmitVarRef(&vars[(choice >> 3) % 4]);
        ++depth;
        break;
      default:
        if (depth >= (IsUnaryOperator(op) ? 1 : 2)) {
          if (qvs::HasIntegerTrack(op) && choice % 8 == 7) {
            code.EmitIntegerOperator(op);
          } else {
            code.EmitOperator(op);
          }
          depth -= IsUnaryOperator(op) ? 0 : 1;
        }
        break;
    }
  }
  if (depth == 0) {
    code.EmitOpcode(qvs::Opcode::kNull);
    depth = 1;
  }
  for (; depth > 1; --depth) {
    code.EmitIntegerOperator(OperatorCode::kAdd);
  }
}

std::string Text(const qvs::GeneralOutcome& outcome) {
  return outcome.value ? (outcome.value->IsNull() ? "NULL" : outcome.value->ToString())
                       : "error " + outcome.error;
}

// An expression alone, or two inside COALESCE followed by an integer operator with a third: the
// lazy form's jumps over code whose pushes the integer operators fold.
void FuzzExpression(Input& in) {
  qvs::TVar vars[4];
  for (qvs::TVar& var : vars) {
    var.SetValue(VariableValue(in));
  }
  static const Registry registry;
  qvs::TByteCodeStream code;
  if (in.Next() % 3 == 0) {
    code.EmitOpcode(qvs::Opcode::kCoalesce);
    const std::size_t placeholder = code.Size();
    code.EmitInt32(0);
    WriteExpression(in, code, vars, 12);
    code.EmitOpcode(qvs::Opcode::kEnd);
    WriteExpression(in, code, vars, 12);
    code.EmitOpcode(qvs::Opcode::kEnd);
    code.PatchInt32(placeholder, static_cast<std::int32_t>(code.Size()));
    qvs::EmitCall(code, *registry.coalesce, 2, nullptr);
    WriteExpression(in, code, vars, 12);
    code.EmitIntegerOperator(in.Pick(kTracked));
  } else {
    WriteExpression(in, code, vars, 48);
  }
  Host host;
  host.SetVerifyFastRoads(true);
  try {
    (void)qvs::EvaluateByteCode(nullptr, &host, code, nullptr, true);
  } catch (const qvs::FastRoadMismatch& mismatch) {
    Mismatch(mismatch.what());
  } catch (const std::runtime_error&) {
    // Overflows and invalid operations are the script's errors, the same on both roads.
  }
  // Unverified, the fast road must give the general road's value, or fail where it fails.
  const qvs::GeneralOutcome general = qvs::EvaluateOnGeneralRoad(nullptr, code);
  qvs::GeneralOutcome fast;
  try {
    fast.value = qvs::EvaluateByteCode(nullptr, nullptr, code, nullptr, true);
  } catch (const std::runtime_error& error) {
    fast.error = error.what();
  }
  if (fast.value.has_value() != general.value.has_value() || fast.error != general.error) {
    Mismatch("the fast road gives " + Text(fast) + " where the general road gives " + Text(general));
  }
  if (fast.value) {
    try {
      qvs::CheckFastResult(general, *fast.value, "unverified");
    } catch (const qvs::FastRoadMismatch& mismatch) {
      Mismatch(mismatch.what());
    }
  }
}

// A database of one small table for the loops, made once for the run and dropped at its end.
class LoopTable {
 public:
  LoopTable() {
    dir_ = std::filesystem::temp_directory_path() / ("tornel-fuzz-roads-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    fb::PrepareEmbeddedEngine();
    fb::ConnectionParams params;
    params.SetUserName("SYSDBA").SetCharset("UTF8");
    attachment_ =
        std::make_unique<fb::Attachment>(fb::Attachment::Create((dir_ / "roads.fdb").string(), params));
    Run("CREATE TABLE R (ID INTEGER, V INTEGER)");
    Run("INSERT INTO R SELECT 1, 0 FROM RDB$DATABASE UNION ALL SELECT 2, 1 FROM RDB$DATABASE UNION ALL "
        "SELECT 3, -1 FROM RDB$DATABASE UNION ALL SELECT 4, 2147483647 FROM RDB$DATABASE UNION ALL "
        "SELECT 5, -2147483648 FROM RDB$DATABASE UNION ALL SELECT 6, NULL FROM RDB$DATABASE UNION ALL "
        "SELECT 7, 65536 FROM RDB$DATABASE");
  }
  ~LoopTable() {
    try {
      attachment_->Drop();
    } catch (const std::exception&) {
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  fb::Attachment& Attachment() { return *attachment_; }

 private:
  void Run(const std::string& sql) {
    fb::Transaction transaction(*attachment_);
    transaction.ExecuteImmediate(sql);
    transaction.Commit();
  }

  std::filesystem::path dir_;
  std::unique_ptr<fb::Attachment> attachment_;
};

LoopTable& Table() {
  static LoopTable table;
  return table;
}

std::string Operand(Input& in) {
  static const char* const kNames[] = {"V", "S", "B", "N", "1", "-1", "2147483647", "65536", "NULL"};
  return in.Pick(kNames);
}

std::string LoopBody(Input& in) {
  static const char* const kTargets[] = {"S", "B", "N"};
  static const char* const kSigns[] = {" + ", " - ", " * "};
  std::string body;
  const int count = 1 + in.Next() % 3;
  for (int i = 0; i < count; ++i) {
    body += std::string(in.Pick(kTargets)) + " = " + Operand(in) + in.Pick(kSigns) + Operand(in);
    if (in.Next() % 2 == 0) {
      body += std::string(in.Pick(kSigns)) + Operand(in);
    }
    body += "; ";
  }
  return body;
}

// The loop's end values, or its error.
std::string RunLoop(const std::string& text, bool fast) {
  fb::Transaction transaction(Table().Attachment());
  qvs::TQVSBlock block;
  block.SetText(text);
  block.Prepare();
  if (!block.GetPrepared()) {
    return "syntax: " + block.SyntaxErrorMessage();
  }
  block.SetVerifyFastRoads(fast);
  // A counted run takes every statement through the statement loop.
  block.Flow().step_limit = fast ? 0 : 100000;
  block.GetDefaultConnection()->Bind(&Table().Attachment(), &transaction);
  block.Execute();
  if (const qvs::TQVSBlockError* error = block.LastError()) {
    if (error->message.find("the fast road") != std::string::npos) {
      Mismatch(error->message + "\n" + text);
    }
    return "error: " + error->message;
  }
  std::string values;
  for (const qvs::TVar* var : block.GetOutputVars()) {
    values += var->Value().IsNull() ? "NULL " : var->Value().ToString() + " ";
  }
  return values;
}

void FuzzLoop(Input& in) {
  const std::string text =
      "EXECUTE QVSBLOCK RETURNS (S INTEGER, B BIGINT, N SMALLINT) AS DECLARE VARIABLE V INTEGER; BEGIN "
      "S = 0; B = 0; N = 0; FOR SELECT V FROM R ORDER BY ID INTO :V DO BEGIN " +
      LoopBody(in) + "END END";
  const std::string fast = RunLoop(text, true);
  const std::string general = RunLoop(text, false);
  if (fast != general) {
    Mismatch("the loop ends with " + fast + " on the fast roads and with " + general +
             " on the general road\n" + text);
  }
}

// The SQL functions the block computes itself, called with values at the edges of what they take
// on the loop table's UTF8 connection, verifying: each value the block computes must be the one
// the server gives for the same call.
Variant FunctionArgument(Input& in) {
  static const char* const kTexts[] = {"",   " ",     "a", "ab ",      "  a b ", "0",   "aaa",
                                       "ба", "Ґанок", "ї", "\xff\xfe", "abcabc", "-12", "A\x7f"};
  switch (in.Next() % 8) {
    case 0:
    case 1:
      return Variant(in.Pick(kTexts));
    case 2:
      return Variant(in.Pick(kInts));
    case 3:
      return Variant(static_cast<std::int32_t>(in.Next() % 12) - 2);
    case 4:
      return Variant::LargeInt(in.Pick(kLarges));
    case 5:
      return Variant::Date(45000.0 + in.Next() + in.Next() / 256.0);
    case 6:
      return Variant(in.Next() % 2 == 0);
    default:
      return Variant::Null();
  }
}

void FuzzSqlFunction(Input& in) {
  static const char* const kNames[] = {"MOD",
                                       "ABS",
                                       "SIGN",
                                       "UPPER",
                                       "LOWER",
                                       "CHAR_LENGTH",
                                       "OCTET_LENGTH",
                                       "SUBSTRING",
                                       "TRIM BOTH",
                                       "TRIM LEADING",
                                       "TRIM TRAILING",
                                       "POSITION",
                                       "LPAD",
                                       "RPAD",
                                       "REPLACE",
                                       "LEFT",
                                       "RIGHT",
                                       "REVERSE",
                                       "ASCII_VAL",
                                       "ASCII_CHAR",
                                       "EXTRACT YEAR",
                                       "EXTRACT MONTH",
                                       "EXTRACT DAY",
                                       "EXTRACT WEEKDAY",
                                       "EXTRACT YEARDAY",
                                       "NULLIF",
                                       "COALESCE",
                                       "IIF"};
  const qvs::TBlockFunc* function = qvs::SqlFunctionRegistry().Find(in.Pick(kNames));
  const qvs::TSqlFunction* sql = qvs::FindSqlFunction(function->Name);
  const int count = sql->min_args + static_cast<int>(in.Next() % (sql->max_args - sql->min_args + 1));
  qvs::EvalStack stack;
  for (int i = 0; i < count; ++i) {
    stack.emplace_back(FunctionArgument(in));
  }
  if (function->ParamCount < 0) {
    stack.emplace_back(Variant(static_cast<std::int32_t>(count)));
  }
  fb::Transaction transaction(Table().Attachment());
  qvs::TQVSBlock block;
  block.Connections().AddDefault().Bind(&Table().Attachment(), &transaction);
  block.SetVerifyFastRoads(true);
  Variant result;
  try {
    function->Callback(stack, &block, result);
  } catch (const qvs::FastRoadMismatch& mismatch) {
    Mismatch(mismatch.what());
  } catch (const std::runtime_error&) {
    // The server's refusals, which the block hands to it.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  Input in(data + 1, size - 1);
  switch (data[0] % 6) {
    case 0:
      FuzzLoop(in);
      break;
    case 1:
    case 2:
      FuzzSqlFunction(in);
      break;
    default:
      FuzzExpression(in);
      break;
  }
  return 0;
}
