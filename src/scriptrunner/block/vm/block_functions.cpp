/*
 * Keeps the built-in functions and named constants of the block language in maps keyed by
 * upper-cased name, so lookups ignore case. Functions must be registered before code refers to
 * them, since Find gives null for an unknown name. Registering a taken key changes nothing and
 * returns false.
 */
#include "scriptrunner/block/vm/block_functions.h"

#include <stdexcept>

#include "base/text/ascii_case.h"
#include "scriptrunner/block/vm/byte_code_stream.h"

namespace qvs {

void MissingArgument() {
  throw ByteCodeError("a built-in asked for more arguments than were passed");
}

// Reached when a host does not override it: a call left to the server then raises an error instead
// of giving NULL.
Variant BlockHost::ServerFunctionValue(const std::string&, const std::vector<Variant>&) {
  throw std::runtime_error("There is no active connection.");
}

bool TQVSBlockFunctions::AddFunction(std::string_view name, std::int32_t param_count, std::uint8_t flag_y,
                                     std::uint8_t flag_x, std::string_view description,
                                     TBlockFuncCallback callback, std::int32_t most_params) {
  // The fields are filled by position, and TBlockFunc holds FlagX before FlagY, the reverse of the
  // parameters.
  TBlockFunc func{
      std::string(name), param_count, std::move(callback), std::string(description), flag_x, flag_y,
      most_params};
  return functions_.emplace(base::AsciiUpper(name), std::move(func)).second;
}

bool TQVSBlockFunctions::AddNamespaceFunction(std::string_view name_space, std::string_view name,
                                              std::uint8_t flag_y, std::uint8_t flag_x,
                                              std::string_view description, TBlockFuncCallback callback,
                                              std::int32_t param_count) {
  // The namespace is stored without "@" and stays recorded even when the function's key turns out
  // to be taken.
  namespaces_.insert(base::AsciiUpper(name_space));
  const std::string key = "@" + std::string(name_space) + "." + std::string(name);
  return AddFunction(key, param_count, flag_y, flag_x, description, std::move(callback));
}

bool TQVSBlockFunctions::IsNamespace(std::string_view name) const {
  return namespaces_.count(base::AsciiUpper(name)) != 0;
}

const TBlockFunc* TQVSBlockFunctions::Find(std::string_view name) const {
  const auto it = functions_.find(base::AsciiUpper(name));
  return it == functions_.end() ? nullptr : &it->second;
}

bool TQVSBlockFunctions::IsFunction(std::string_view name, std::string_view name_space) const {
  if (Find(name) != nullptr) {
    return true;
  }
  // The "@" must already be in name_space: "@util" with "now" finds "@UTIL.NOW", while "util"
  // looks for "UTIL.NOW".
  return !name_space.empty() && Find(std::string(name_space) + "." + std::string(name)) != nullptr;
}

bool TQVSBlockConstants::Add(std::string_view key, Variant value) {
  return constants_.emplace(base::AsciiUpper(key), std::move(value)).second;
}

// An unknown key gives nullopt, which differs from a constant whose value is NULL.
std::optional<Variant> TQVSBlockConstants::Find(std::string_view key) const {
  const auto it = constants_.find(base::AsciiUpper(key));
  if (it == constants_.end()) {
    return std::nullopt;
  }
  return it->second;
}

}  // namespace qvs
