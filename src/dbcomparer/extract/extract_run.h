#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dbcomparer/engine/connection.h"
#include "dbcomparer/model/containers.h"
#include "fb/field_type_codes.h"

namespace dbc {

class TCtrData;
class TFldData;

// Optional system columns and tables; the readers select them only where the server has them.
struct ServerFeatures {
  bool HasFieldPrecision = false;
  bool HasRelationType = false;
  bool HasGeneratorDescription = false;
  bool HasRoleDescription = false;
  bool HasRoleSystemFlag = false;
  bool HasRoles = false;
  bool HasUpdateRule = false;
  bool HasDeleteRule = false;
  bool HasArgumentPrecision = false;
  bool HasParameterMechanism = false;
  bool HasParameterDefault = false;
  bool HasParameterCollation = false;
  bool HasParameterFieldName = false;
  bool HasParameterNullFlag = false;
  bool HasPackages = false;
  bool HasBaseCollationName = false;
};

// The current row of a query, with the conversions every reader needs.
class Row {
 public:
  explicit Row(const TDBCQuery& query) : query_(query) {}
  bool IsNull(std::string_view column) const;
  // Trimmed text; empty for NULL.
  std::string Text(std::string_view column) const;
  // Text as stored; empty for NULL.
  std::string Raw(std::string_view column) const;
  // 0 for NULL.
  std::int64_t Int(std::string_view column) const;

 private:
  const TDBCQuery& query_;
};

// One run of the system-table extractor: what the readers share.
struct TExtractRun {
  TExtractRun(TDBCCustomConnection& connection, TObjs& objects) : Connection(connection), Objects(objects) {}

  TDBCCustomConnection& Connection;
  TObjs& Objects;
  ServerFeatures Features;
  TCmpObjSetType CompareObjects = kDefaultObjectSet;
  bool ShowFullLog = true;
  bool IgnoreQVSObjects = true;
  std::vector<TCtrData*> KeyConstraints;
  std::function<void(const std::string&)> Log;
  std::function<void(const std::string&)> Error;
  // True when the object is to be left out (name, object-type code).
  std::function<bool(const std::string&, int)> Skip;

  bool Wants(TCmpObjType type) const { return Contains(CompareObjects, type); }
  void LogObject(const std::string& text) {
    if (ShowFullLog) {
      Log("---" + text);
    }
  }
  // Runs the query and calls visit for every row.
  void ForEachRow(const std::string& sql, const std::map<std::string, fb::Value>& params,
                  const std::function<void(const Row&)>& visit);
};

// Object-type codes of the object filter.
namespace filter_code {
inline constexpr int kDomain = 1;
inline constexpr int kTable = 2;
inline constexpr int kProcedure = 3;
inline constexpr int kGenerator = 4;
inline constexpr int kTrigger = 5;
inline constexpr int kView = 6;
inline constexpr int kFunction = 7;
inline constexpr int kException = 8;
inline constexpr int kRole = 9;
inline constexpr int kIndex = 10;
inline constexpr int kPackage = 13;
inline constexpr int kUdf = 19;
inline constexpr int kCollation = 20;
}  // namespace filter_code

// Fills precision, scale and the NUMERIC/DECIMAL type of a column from its system row.
void ResolveNumericType(TFldData& column, fb::FieldTypeCode field_type, int sub_type, bool has_precision,
                        const Row& row, std::string_view scale_column, std::string_view precision_column,
                        bool dialect3_capable);
// The bounds of each dimension of an array column or domain, from its field source (AltCaption).
void ReadArrayDimensions(TExtractRun& run, TFldData& column);
// A stored default without comments, keyword or "=".
std::string CleanDefaultSource(std::string_view text);
// Drops block comments (and line comments when asked); quoted texts stay whole.
std::string RemoveSqlComments(std::string_view text, bool remove_line_comments);
// Line breaks made CR LF, then trimmed.
std::string NormalizeSource(std::string_view text);

}  // namespace dbc
