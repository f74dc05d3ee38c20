#pragma once

#include <functional>
#include <map>
#include <string>

#include "dbcomparer/extract/extract_run.h"

namespace qvs {

// Runs a catalog query on the extractor's connection and calls visit for every row.
void ForEachCatalogRow(dbc::TDBCCustomConnection& connection, const std::string& sql,
                       const std::function<void(const dbc::Row&)>& visit,
                       const std::map<std::string, fb::Value>& params = {});

}  // namespace qvs
