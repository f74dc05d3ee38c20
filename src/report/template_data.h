#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "report/compiled_template.h"
#include "report/database_component.h"
#include "report/query_component.h"

namespace report {

// The databases and queries of one template while it is prepared. Databases marked connected attach
// at once; the others when a query first reads from them.
class TemplateData {
 public:
  TemplateData(const Template& report_template, const CompiledTemplate& compiled, const LoginHandler& login);
  TemplateData(const TemplateData&) = delete;
  TemplateData& operator=(const TemplateData&) = delete;

  // The bound datasets with the template's queries put over them (upper-case names).
  std::map<std::string, DataSource*> Over(const std::map<std::string, DataSource*>& bound);

 private:
  std::vector<std::unique_ptr<ReportDatabase>> databases_;
  std::map<std::string, std::unique_ptr<ReportQuery>> queries_;
};

}  // namespace report
