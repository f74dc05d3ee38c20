#pragma once

#include <functional>
#include <string>

#include "dbcomparer/engine/connection.h"
#include "dbcomparer/extract/custom_extract.h"

namespace dbc {

struct TExtractRun;

// Fills a structure from the system tables of a live Firebird database.
class TIBDBExtract : public TCustomExtract {
 public:
  TIBDBExtract();

  int DatabaseRole = 0;  // 1 master, 2 target; only for the filter
  // Answers true to leave an object out (name, object-type code).
  std::function<bool(const std::string& name, int type)> OnFilterObject;
  TDatabaseType StructureDatabaseType = TDatabaseType::dbInterBase;
  bool KeepConnected = false;

  void SetDBCConnection(TDBCCustomConnection* connection) { connection_ = connection; }
  TDBCCustomConnection* DBCConnection() const { return connection_; }

  bool ExtractDatabase() override;

 private:
  void ExtractObjects(TExtractRun& run);
  void Step(const std::string& caption, bool reported, bool runs, const std::function<void()>& reader);

  TDBCCustomConnection* connection_ = nullptr;
};

}  // namespace dbc
