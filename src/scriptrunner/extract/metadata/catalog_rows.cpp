/*
 * Runs a catalog query and hands its records one by one to a callback, throwing std::runtime_error
 * when the connection yields no query.
 */
#include "scriptrunner/extract/metadata/catalog_rows.h"

#include <stdexcept>

namespace qvs {

void ForEachCatalogRow(dbc::TDBCCustomConnection& connection, const std::string& sql,
                       const std::function<void(const dbc::Row&)>& visit,
                       const std::map<std::string, fb::Value>& params) {
  auto query = connection.CreateQuery();
  if (query == nullptr) {
    throw std::runtime_error("the extractor has no open database");
  }
  query->SQL = sql;
  query->Params = params;
  // This one row object serves every record, so a visitor should copy what it keeps.
  const dbc::Row row(*query);
  for (query->Open(); !query->Eof(); query->Next()) {
    visit(row);
  }
  query->Close();
}

}  // namespace qvs
