#pragma once

#include "report/data_source.h"
#include "report/database_component.h"
#include "report/template.h"

namespace report {

// A template query: its SELECT run on its database each time a band opens it. Parameters the query
// declares reach the server as timestamps (date parameters holding a date) or as text the server
// converts; the band's own parameters keep their types. A null value leaves its parameter null.
class ReportQuery : public DataSource {
 public:
  ReportQuery(const QueryComponent& query, ReportDatabase& database) : query_(query), database_(database) {}

  const QueryComponent& query() const { return query_; }
  std::unique_ptr<DataCursor> Open(const DataParams& params) override;

 private:
  const QueryComponent& query_;
  ReportDatabase& database_;
};

}  // namespace report
