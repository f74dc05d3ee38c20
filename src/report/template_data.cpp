/*
 * Creates the databases and queries of one template and offers the queries as data sources by
 * name.
 */
#include "report/template_data.h"

namespace report {

TemplateData::TemplateData(const Template& report_template, const CompiledTemplate& compiled,
                           const LoginHandler& login) {
  // Compiled queries point at elements of report_template.databases, so compiled must belong to
  // this very template object; for a copy, at() below would throw.
  std::map<const DatabaseComponent*, ReportDatabase*> by_source;
  for (const DatabaseComponent& database : report_template.databases) {
    databases_.push_back(std::make_unique<ReportDatabase>(database, login));
    by_source[&database] = databases_.back().get();
  }
  for (const auto& database : databases_) {
    if (database->settings().connected) {
      database->Connect();
    }
  }
  for (const auto& [name, query] : compiled.queries) {
    queries_[name] = std::make_unique<ReportQuery>(*query.source, *by_source.at(query.database));
  }
}

std::map<std::string, DataSource*> TemplateData::Over(const std::map<std::string, DataSource*>& bound) {
  std::map<std::string, DataSource*> sources = bound;
  for (const auto& [name, query] : queries_) {
    // These pointers are borrowed and end with this TemplateData.
    sources[name] = query.get();
  }
  return sources;
}

}  // namespace report
