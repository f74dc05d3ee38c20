#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scriptrunner/block/syntax/statements.h"

namespace qvs {

// What the parse analysis asks of a connected database. The parser itself knows no database; the
// script runner passes an implementation over its connection (FbAnalysisDatabase).
class AnalysisDatabase {
 public:
  virtual ~AnalysisDatabase() = default;

  struct Prepared {
    std::string error;  // the server's message; empty when the statement prepared
    std::string plan;
    std::string detailed_plan;
    // Output columns with SQL type codes (448, 452, ...), lengths in bytes and characters.
    std::vector<TFieldInfo> columns;
  };
  // Prepares `sql` in a transaction of its own and rolls it back.
  virtual Prepared Prepare(std::string_view sql, bool plan, bool detailed_plan) = 0;

  // Catalog types (RDB$FIELD_TYPE codes, lengths in characters for CHAR and VARCHAR) of a domain and
  // of a table column; none when unknown or when the query fails.
  virtual std::optional<TFieldInfo> DomainType(std::string_view domain) = 0;
  virtual std::optional<TFieldInfo> ColumnType(std::string_view relation, std::string_view column) = 0;

  // The type as DDL writes it, from an SQL type code (a prepared column) or a catalog type code.
  virtual std::string TypeText(const TFieldInfo& type, bool sql_type) const = 0;
  // Characters the connection needs for a date (12), time (13) or timestamp (35) as text.
  virtual int DateTextLength(int type) const = 0;
};

}  // namespace qvs
