// qvsscript's side of the families of heavy libraries (see RegisterModuleFamilies): each function
// is registered at once with its name and parameters, so that blocks compile against it, and stands
// for the module's function, which its first call loads.
#include <memory>
#include <span>
#include <string>

#include "scriptrunner/block/modules/block_module.h"
#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/builtins/builtin_args.h"

namespace qvs {
namespace {

struct ModuleFunction {
  std::string_view name;
  std::int32_t param_count;
  std::string_view parameters;
};

#define BLOCK_BUILTIN(name, count, parameters, implementation) {name, count, parameters},
#ifdef TORNEL_QVS_REPORTS
constexpr ModuleFunction kReportFunctions[] = {
#include "scriptrunner/block/run/tools/report_builtins.list"
};
#endif
constexpr ModuleFunction kImportFunctions[] = {
#include "scriptrunner/block/run/import/import_data.list"
};
constexpr ModuleFunction kNetworkFunctions[] = {
#include "scriptrunner/block/run/program/archive_builtins.list"
#include "scriptrunner/block/run/net/ftp_builtins.list"
#include "scriptrunner/block/run/net/http_builtins.list"
#include "scriptrunner/block/run/net/mail_builtins.list"
#include "scriptrunner/block/run/net/mailbox_builtins.list"
};
#undef BLOCK_BUILTIN

void RegisterModule(TQVSBlockFunctions& functions, std::string file_name,
                    std::span<const ModuleFunction> module_functions) {
  const auto module = std::make_shared<BlockModule>(std::move(file_name));
  for (const ModuleFunction& function : module_functions) {
    const BuiltinEntry entry{
        function.name, function.param_count, function.parameters,
        [module, name = std::string(function.name)](EvalStack& stack, BlockHost* host, Variant& result) {
          module->Function(name).Callback(stack, host, result);
        }};
    RegisterEntries(functions, std::span(&entry, 1));
  }
}

}  // namespace

void RegisterModuleFamilies(TQVSBlockFunctions& functions) {
#ifdef TORNEL_QVS_REPORTS
  RegisterModule(functions, "qvsscript_reports.so", kReportFunctions);
#endif
  RegisterModule(functions, "qvsscript_import.so", kImportFunctions);
  RegisterModule(functions, "qvsscript_network.so", kNetworkFunctions);
}

}  // namespace qvs
