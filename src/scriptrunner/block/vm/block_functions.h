#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "scriptrunner/block/vm/byte_code_stream.h"
#include "scriptrunner/block/vm/variant.h"

namespace qvs {

class TVar;
class TBuiltinHandles;

// The running block as the byte code and the built-ins see it.
class BlockHost {
 public:
  virtual ~BlockHost() = default;
  // Rows affected by the last executed statement.
  virtual int GetRowsAffected() const = 0;
  // The objects the built-ins open for the block; null when the host keeps none.
  virtual TBuiltinHandles* BuiltinHandles() { return nullptr; }
  // Whether the block is asked to stop: a built-in that waits ends its wait then.
  virtual bool StopRequested() const { return false; }

  // What the SQL functions the block computes itself ask of the connection its SQL goes to. The
  // character set id of the Firebird connection it goes to (-1 without a connection), where the
  // block may compute the function of `name` itself; none where the server must: the connection
  // is to something other than Firebird, or (with `declarable`) its database declares a function
  // of that name, which the server calls in place of its own.
  virtual std::optional<int> LocalSqlCharsetId(std::string_view /*name*/, bool /*declarable*/) { return -1; }
  // The server's value of `call` (a "?" marker for each argument, of the argument's type), where
  // the block leaves a call to the server.
  virtual Variant ServerFunctionValue(const std::string& call, const std::vector<Variant>& args);

  // Verification: the machine computes every result of its fast roads on the general road too and
  // raises FastRoadMismatch where the two differ. A plain member: it is asked on every expression.
  bool VerifiesFastRoads() const { return verify_fast_roads_; }
  void SetVerifyFastRoads(bool on) { verify_fast_roads_ = on; }

 private:
  bool verify_fast_roads_ = false;
};

inline void PushValue(EvalStack& stack, Variant value, TVar* source = nullptr, std::uint8_t element = 0) {
  stack.emplace_back(std::move(value), source, element);
}
[[noreturn]] void MissingArgument();
// Argument routines of the built-ins: pop the top entry; an empty stack raises ByteCodeError.
inline TVarItem PopArgItem(EvalStack& stack) {
  if (stack.empty()) {
    MissingArgument();
  }
  TVarItem item = std::move(stack.back());
  stack.pop_back();
  return item;
}
inline Variant PopArg(EvalStack& stack) {
  if (stack.empty()) {
    MissingArgument();
  }
  Variant value = std::move(stack.back().value);
  stack.pop_back();
  return value;
}

// A built-in pops exactly its own arguments (last first; a variable count is on top) and sets the
// result.
using TBlockFuncCallback = std::function<void(EvalStack& stack, BlockHost* block, Variant& result)>;

struct TBlockFunc {
  std::string Name;
  std::int32_t ParamCount = 0;  // n >= 0: exactly n; negative: at least |n|
  TBlockFuncCallback Callback;
  std::string Description;
  std::uint8_t FlagX = 0;
  std::uint8_t FlagY = 0;
  std::int32_t MostParams = 0;  // with a variable count: the most it takes; 0 for no limit
};

// The registry of built-in functions, looked up without regard to case. Entries keep their
// addresses for the life of the registry, since byte code refers to them.
class TQVSBlockFunctions {
 public:
  // False when the name is taken (the first entry stays).
  bool AddFunction(std::string_view name, std::int32_t param_count, std::uint8_t flag_y, std::uint8_t flag_x,
                   std::string_view description, TBlockFuncCallback callback, std::int32_t most_params = 0);
  // Registered under "@" namespace "." name.
  bool AddNamespaceFunction(std::string_view name_space, std::string_view name, std::uint8_t flag_y,
                            std::uint8_t flag_x, std::string_view description, TBlockFuncCallback callback,
                            std::int32_t param_count);
  bool IsNamespace(std::string_view name) const;
  const TBlockFunc* Find(std::string_view name) const;
  // The plain name, or with a namespace given, namespace "." name as the grammar passes them.
  bool IsFunction(std::string_view name, std::string_view name_space = {}) const;
  std::size_t Count() const { return functions_.size(); }

 private:
  std::map<std::string, TBlockFunc> functions_;  // keyed upper-cased
  std::set<std::string> namespaces_;             // upper-cased
};

// Named constants of the block language: "name" or "@namespace.name" -> value (NULL, an integer,
// a float or a string), looked up without regard to case.
class TQVSBlockConstants {
 public:
  bool Add(std::string_view key, Variant value);
  std::optional<Variant> Find(std::string_view key) const;

 private:
  std::map<std::string, Variant> constants_;
};

}  // namespace qvs
