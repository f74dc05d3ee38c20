#include "report/query_component.h"

#include "fb/error.h"
#include "fb/statement.h"
#include "report/expression.h"
#include "report/sql_data_source.h"

namespace report {
namespace {

const QueryParam* Declared(const QueryComponent& query, const std::string& name) {
  const std::string upper = UpperAscii(name);
  for (const QueryParam& param : query.params) {
    if (UpperAscii(param.name) == upper) {
      return &param;
    }
  }
  return nullptr;
}

// Text goes first so that the server converts it as it would a literal; a date held as a date
// keeps its date, since its text would depend on a date format.
fb::Value DeclaredParamValue(const QueryParam& param, const Value& value) {
  if (value.kind() == Value::Kind::kDateTime || value.kind() == Value::Kind::kBytes) {
    return ToFbValue(value);
  }
  if (param.type == QueryParamType::kDate && value.kind() != Value::Kind::kString) {
    return ToFbValue(value);
  }
  return fb::Value(value.AsString());
}

void SetParam(fb::Statement& statement, const QueryComponent& query, const std::string& name,
              const Value& value) {
  const QueryParam* declared = Declared(query, name);
  if (declared == nullptr) {
    statement.SetParam(name, ToFbValue(value));
    return;
  }
  if (!statement.FindParam(name)) {
    throw ReportError("query '" + query.name + "' has no parameter '" + name + "' in its SQL");
  }
  if (value.IsNull()) {
    return;
  }
  try {
    statement.SetParam(name, DeclaredParamValue(*declared, value));
  } catch (const fb::Error&) {
    // The text form did not convert: once more with the value as it is.
    statement.SetParam(name, ToFbValue(value));
  }
}

}  // namespace

std::unique_ptr<DataCursor> ReportQuery::Open(const DataParams& params) {
  fb::Statement statement(database_.Transaction(), query_.sql);
  for (const auto& [name, value] : params) {
    SetParam(statement, query_, name, value);
  }
  statement.Execute();
  return MakeStatementCursor(std::move(statement));
}

}  // namespace report
