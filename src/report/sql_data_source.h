#pragma once

#include <string>

#include "fb/statement.h"
#include "fb/transaction.h"
#include "fb/value.h"
#include "report/data_source.h"

namespace report {

// A dataset read by a SELECT on a Firebird transaction. Each Open prepares and runs the query on its
// own, with the band's parameters bound by name (":DOC_ID"); nothing else shares its cursor.
class SqlDataSource : public DataSource {
 public:
  SqlDataSource(fb::Transaction& transaction, std::string sql);
  std::unique_ptr<DataCursor> Open(const DataParams& params) override;

 private:
  fb::Transaction& transaction_;
  std::string sql_;
};

// The rows of an executed SELECT.
std::unique_ptr<DataCursor> MakeStatementCursor(fb::Statement statement);

// Conversions between the client layer's values and report values. NUMERIC/DECIMAL with up to four
// decimals become exact money; dates and times become date serials.
Value FromFbValue(const fb::Value& value);
fb::Value ToFbValue(const Value& value);

}  // namespace report
