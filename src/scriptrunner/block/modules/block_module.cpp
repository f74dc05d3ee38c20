/*
 * Finds built-in functions in a shared library that lies beside the program. The first Function()
 * call loads the library, whose entry point fills functions_; later calls only look names up
 * there.
 */
#include "scriptrunner/block/modules/block_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "scriptrunner/block/modules/module_entry.h"

namespace qvs {
namespace {

// Taken from the running program's own link, so the result does not depend on the working
// directory.
std::filesystem::path ProgramFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : program.parent_path();
}

}  // namespace

BlockModule::BlockModule(std::string file_name) : file_name_(std::move(file_name)) {}

const TBlockFunc& BlockModule::Function(std::string_view name) {
  // Calls from several threads load the module once, the others waiting for it. If Load throws,
  // the flag stays unset and the next call tries again.
  std::call_once(loaded_, [this] { Load(); });
  const TBlockFunc* function = functions_.Find(name);
  if (function == nullptr) {
    throw std::runtime_error("The module " + file_name_ + " has no function " + std::string(name));
  }
  return *function;
}

void BlockModule::Load() {
  const std::string path = (ProgramFolder() / file_name_).string();
  // Every symbol now: a module that cannot bind fails here with the name, not at some later call.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    throw std::runtime_error("Cannot load the module " + path + ": " + dlerror());
  }
  // Looked up through this library's handle: modules export their entry under the same name, and
  // RTLD_LOCAL keeps those names apart.
  const auto entry = reinterpret_cast<BlockModuleEntry>(dlsym(library, kBlockModuleEntry));
  if (entry == nullptr) {
    throw std::runtime_error("The file " + path + " is no module of block functions");
  }
  entry(functions_);
}

}  // namespace qvs
