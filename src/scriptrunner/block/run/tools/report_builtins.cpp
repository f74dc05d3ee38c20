// qvsc_CreateReport and qvsc_ExportReport: a report template prepared against the block's
// connection, handed to block code as bytes, and written to a file by one of the export filters.
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fb/attachment.h"
#include "fb/client.h"
#include "report/database_component.h"
#include "report/engine.h"
#include "report/gui_application.h"
#include "report/prepared_io.h"
#include "report/qt_text_measurer.h"
#include "report/template_xml.h"
#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/run/tools/report_filters.h"
#include "scriptrunner/builtins/builtin_args.h"

namespace qvs {
namespace {

// Throws both for a null host and for a host of another kind, since dynamic_cast yields null in
// either case. The reference returned is borrowed from the host.
TQVSBlock& RunningBlock(BlockHost* host) {
  auto* block = dynamic_cast<TQVSBlock*>(host);
  if (block == nullptr) {
    throw std::runtime_error("Reports need a running block");
  }
  return *block;
}

// Marked values are taken out before the switch, so their type is not consulted here. Types
// without a case of their own, such as null, empty and array, end as a default-constructed report
// value.
report::Value ReportValue(const Variant& value) {
  if (value.IsMarked()) {
    return report::Value(MarkedValue(value));
  }
  switch (value.Type()) {
    case VarType::kBoolean:
      return report::Value(value.ToBoolean());
    case VarType::kSmallInt:
    case VarType::kInteger:
    case VarType::kInt64:
      return report::Value(value.ToInt64());
    case VarType::kSingle:
    case VarType::kDouble:
      return report::Value(value.ToDouble());
    case VarType::kDecimal: {
      const base::Decimal decimal = value.DecimalValue();
      // With up to four decimals the number goes over exactly, as currency counted in
      // ten-thousandths: 12.5, mantissa 125 at scale 1, becomes raw 125000. An overflow on the way
      // is swallowed so that control drops to the double below, which longer scales take too and
      // which can lose digits.
      if (decimal.Scale() <= 4) {
        try {
          return report::Value(base::Currency::FromRaw(decimal.Rescaled(4).Mantissa()));
        } catch (const base::DecimalOverflow&) {
        }
      }
      return report::Value(decimal.ToDouble());
    }
    case VarType::kDate:
      return report::Value(report::DateTime{value.ToDateTime()});
    case VarType::kString:
      return report::Value(value.StringValue());
    default:
      return report::Value();
  }
}

// The named elements of the Params array, which templates read like variables.
std::vector<std::pair<std::string, report::Value>> ReportParameters(const TVar* params) {
  std::vector<std::pair<std::string, report::Value>> parameters;
  // Only elements with a key are passed on; a null pointer or an array without keys gives an empty
  // list.
  if (params != nullptr && params->Keys() != nullptr) {
    for (const auto& [key, index] : *params->Keys()) {
      parameters.emplace_back(key, ReportValue(params->GetItemByIndex(index)));
    }
  }
  return parameters;
}

// Template databases that fill their settings from the block take its active Firebird connection.
void FillFromActiveConnection(const TQVSBlock& block, report::Template& report_template) {
  // Without a connected active connection the template keeps the settings it was loaded with.
  const TQVSBlockConnection* active = block.GetActiveConnection();
  if (active == nullptr || !active->Connected()) {
    return;
  }
  const fb::Attachment& database = active->Database();
  report::ConnectionSettings settings;
  settings.database_name = database.database();
  settings.client_library = database.client() ? database.client()->library() : std::string();
  settings.sql_dialect = database.SqlDialect();
  settings.params = database.params().Lines();
  report::AutoFillDatabases(report_template, settings);
}

// The handler holds the block by reference, so the block must outlive it. A false answer to the
// user name skips the password question and makes the whole login false.
report::LoginHandler AskOnPrompter(TQVSBlock& block) {
  return [&block](const std::string& database, std::string& user, std::string& password) {
    return block.Prompter().InputQuery(database, "User name:", user, false) &&
           block.Prompter().InputQuery(database, "Password:", password, true);
  };
}

// Arguments come off the stack last first, so Options must be popped even though it is unused, or
// Params and the source would be misread. A null source leaves the result Null.
void CreateReport(EvalStack& stack, BlockHost* host, Variant& result) {
  PopArg(stack);  // Options: no option is defined for preparing
  const TVar* params = PopArgVar(stack);
  const Variant source = PopArg(stack);
  TQVSBlock& block = RunningBlock(host);
  result = Variant::Null();
  if (source.IsNull()) {
    return;
  }
  report::Template report_template = report::LoadTemplate(source.ToString());
  FillFromActiveConnection(block, report_template);
  // Qt needs its GUI application object before fonts can be measured, so this comes ahead of the
  // measurer and the engine.
  report::EnsureGuiApplication();
  const report::FunctionRegistry functions;
  const report::QtTextMeasurer measurer;
  report::ReportEngine engine(functions, measurer);
  engine.SetParameters(ReportParameters(params));
  engine.SetLoginHandler(AskOnPrompter(block));
  result = Variant(report::SavePreparedReport(engine.Prepare(report_template)));
}

void ExportReport(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string options = PopArg(stack).ToString();
  const Variant type = PopArg(stack);
  const std::string file_name = PopArg(stack).ToString();
  const Variant prepared = PopArg(stack);
  TQVSBlock& block = RunningBlock(host);
  result = Variant(false);
  // The unsigned cast lets one comparison reject both ends: -1 turns into 4294967295 and fails
  // just as 11 does, while 10 passes. The result is already false when the block is told of the
  // error.
  if (type.IsNull() || type.IsEmpty() || static_cast<std::uint32_t>(type.ToInt32()) >= kReportFilterCount) {
    block.FailAfterStatement(EQVSBlockError(nullptr, "", "Unknown export type"));
    return;
  }
  report::EnsureGuiApplication();
  ExportReportWithFilter(report::LoadPreparedReport(prepared.ToString()), file_name,
                         static_cast<std::uint32_t>(type.ToInt32()), options);
  // Reached only when loading and writing both returned without an exception.
  result = Variant(true);
}

#define BLOCK_BUILTIN(name, count, parameters, implementation) {name, count, parameters, implementation},
// Each BLOCK_BUILTIN line of the included list expands to one table entry, so the functions it
// names must be declared above this point.
const BuiltinEntry kReportBuiltins[] = {
#include "scriptrunner/block/run/tools/report_builtins.list"
};
#undef BLOCK_BUILTIN

}  // namespace

void RegisterReportBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kReportBuiltins);
}

}  // namespace qvs
