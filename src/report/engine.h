#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/numbers/format_settings.h"
#include "report/data_source.h"
#include "report/database_component.h"
#include "report/function_registry.h"
#include "report/prepared.h"
#include "report/template.h"

namespace report {

// Runs templates against bound datasets and lays them out into pages.
class ReportEngine {
 public:
  ReportEngine(const FunctionRegistry& functions, const TextMeasurer& measurer);

  // Binds a dataset under the name templates use ("frdMaster", "Звіт", ...); names compare
  // case-insensitively. The source must outlive the Prepare calls.
  void Bind(const std::string& name, DataSource& source);
  void Unbind(const std::string& name);

  // Values templates read by name like variables (names compare case-insensitively); a parameter
  // hides a template variable of the same name.
  void SetParameters(std::vector<std::pair<std::string, Value>> parameters);

  // Asked when a template database wants a login; without one the parameters are used as written.
  void SetLoginHandler(LoginHandler login) { login_ = std::move(login); }

  // How numbers and dates become text; the programs' Ukrainian settings unless set.
  void SetFormatSettings(const base::FormatSettings& settings) { settings_ = settings; }

  // Picture files of templates are read from this folder and never from outside it.
  void SetPictureFolder(std::filesystem::path folder) { picture_folder_ = std::move(folder); }

  // Checks the whole template first (expressions, functions, band references) so that a fault fails
  // before any data is read, then lays it out. Twice when a text shows TotalPages. The template's own
  // queries hide bound datasets of the same names.
  PreparedReport Prepare(const Template& report_template) const;

 private:
  const FunctionRegistry& functions_;
  const TextMeasurer& measurer_;
  std::map<std::string, DataSource*> datasets_;
  std::map<std::string, Value> parameters_;  // upper-case name
  LoginHandler login_;
  std::filesystem::path picture_folder_;
  base::FormatSettings settings_ = base::DefaultFormatSettings();
};

}  // namespace report
