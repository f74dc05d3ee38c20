#include "scriptrunner/block/run/server_sql.h"

#include <algorithm>
#include <cmath>

#include "fb/error.h"

#include "scriptrunner/block/syntax/statements.h"
#include "scriptrunner/block/vm/variables.h"

namespace qvs {
namespace {

// Longest VARCHAR in UTF8 characters.
constexpr std::size_t kMaxVarcharChars = 8191;

// A date-time takes its variable's type; an untyped one is a time of day when it has no day part,
// as its literal would be.
std::string DateTimeType(int data_type, const Variant& value) {
  switch (data_type) {
    case kTypeDate:
      return "DATE";
    case kTypeTime:
      return "TIME";
    case kTypeTimestamp:
      return "TIMESTAMP";
    default:
      return std::trunc(value.ToDateTime()) == 0 ? "TIME" : "TIMESTAMP";
  }
}

// `data_type`: the declared type of the variable that holds the value; untyped for none.
std::string ValueType(const Variant& value, int data_type) {
  if (value.IsMarked()) {
    return "BIGINT";
  }
  switch (value.Type()) {
    case VarType::kBoolean:
      return "BOOLEAN";
    case VarType::kSmallInt:
    case VarType::kInteger:
      return "INTEGER";
    case VarType::kInt64:
      return "BIGINT";
    case VarType::kSingle:
    case VarType::kDouble:
      return "DOUBLE PRECISION";
    case VarType::kDecimal:
      return "NUMERIC(18," + std::to_string(std::min(value.DecimalValue().Scale(), 18)) + ")";
    case VarType::kDate:
      return DateTimeType(data_type, value);
    case VarType::kString: {
      const std::size_t length = value.StringValue().size();
      return length > kMaxVarcharChars ? "BLOB SUB_TYPE TEXT"
                                       : "VARCHAR(" + std::to_string(std::max<std::size_t>(length, 1)) + ")";
    }
    default:
      return "VARCHAR(1)";  // NULL, empty and arrays go as NULL
  }
}

std::string ParamType(const TVar* var) {
  return var != nullptr ? ValueType(var->Value(), var->data_type) : ValueType(Variant::Null(), kTypeUntyped);
}

// Every "?" marker outside strings, quoted names and comments as `cast(marker)` gives it, the
// n-th marker for n.
template <typename CastMarker>
std::string CastMarkers(std::string_view sql, CastMarker cast_marker) {
  std::string out;
  std::size_t marker = 0;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      const std::size_t close = sql.find(c, i + 1);
      const std::size_t end = close == std::string_view::npos ? sql.size() : close + 1;
      out.append(sql.substr(i, end - i));
      i = end - 1;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      const std::size_t end = std::min(sql.find('\n', i), sql.size());
      out.append(sql.substr(i, end - i));
      i = end - 1;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      const std::size_t close = sql.find("*/", i + 2);
      const std::size_t end = close == std::string_view::npos ? sql.size() : close + 2;
      out.append(sql.substr(i, end - i));
      i = end - 1;
    } else if (c == '?') {
      out += "CAST(? AS " + cast_marker(marker++) + ")";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string TypedParamSql(const TQVSProcStatement& statement, std::string_view source) {
  const auto clamp = [&](int at, std::size_t size) {
    return std::min(static_cast<std::size_t>(std::max(at, 0)), size);
  };
  const std::size_t start = clamp(statement.text_start, source.size());
  const std::size_t end = std::max(start, clamp(statement.text_end, source.size()));
  const std::string_view text = source.substr(start, end - start);
  // The parameters as typed markers and the operators in their server form, in text order.
  struct Edit {
    std::size_t from;
    std::size_t resume;
    std::string replacement;
  };
  std::vector<Edit> edits;
  for (std::size_t i = 0; i < statement.param_spans.size(); ++i) {
    const auto [from, resume] = statement.param_spans[i];
    const TVar* var = i < statement.param_vars.size() ? statement.param_vars[i] : nullptr;
    edits.push_back(
        {clamp(from, text.size()), clamp(resume, text.size()), "CAST(? AS " + ParamType(var) + ")"});
  }
  for (const auto& form : statement.server_forms) {
    edits.push_back({clamp(form.from, text.size()), clamp(form.resume, text.size()), form.text});
  }
  // At one place an insertion goes before the text that a replacement takes the place of.
  std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
    const bool a_inserts = a.from == a.resume;
    const bool b_inserts = b.from == b.resume;
    return a.from < b.from || (a.from == b.from && a_inserts && !b_inserts);
  });
  std::string sql;
  std::size_t current = 0;
  for (const Edit& edit : edits) {
    if (edit.from >= current) {
      sql.append(text.substr(current, edit.from - current));
    }
    sql += edit.replacement;
    current = std::max(current, edit.resume);
  }
  sql.append(text.substr(current));
  return sql;
}

}  // namespace qvs

namespace qvs {

std::string CastParamMarkers(std::string_view sql, const std::vector<TVar*>& vars) {
  return CastMarkers(
      sql, [&](std::size_t marker) { return ParamType(marker < vars.size() ? vars[marker] : nullptr); });
}

std::string CastValueMarkers(std::string_view sql, const std::vector<Variant>& values) {
  return CastMarkers(sql, [&](std::size_t marker) {
    return ValueType(marker < values.size() ? values[marker] : Variant::Null(), kTypeUntyped);
  });
}

bool IsUnknownParamType(const std::exception& error) {
  const auto* fb_error = dynamic_cast<const fb::Error*>(&error);
  return fb_error != nullptr && fb_error->SqlCode() == -804;
}

}  // namespace qvs
