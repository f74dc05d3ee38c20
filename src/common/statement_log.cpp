#include "common/statement_log.h"

#include <variant>

#include "common/app_log.h"
#include "common/string_utils.h"
#include "fb/sql_params.h"

namespace common {

namespace {

constexpr int kStatementLogLevel = 1;
constexpr const char* kMasked = "***";

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool IsNumber(const fb::Value& value) {
  return std::visit(
      [](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        return std::is_arithmetic_v<T> || std::is_same_v<T, fb::Numeric>;
      },
      value.storage());
}

// The value as the PARAMS list shows it.
std::string PlainText(const std::string& name, const fb::Value& value) {
  if (IsSecretParamName(name))
    return kMasked;
  if (value.Is<fb::Bytes>())
    return "<" + std::to_string(value.Get<fb::Bytes>().data.size()) + " bytes>";
  return value.AsString();
}

// The value as it stands in the statement text.
std::string SqlText(const std::string& name, const fb::Value& value) {
  if (value.IsNull())
    return "NULL";
  const std::string text = PlainText(name, value);
  if (IsNumber(value) && !IsSecretParamName(name))
    return text;
  std::string quoted = "'";
  for (const char c : text) {
    quoted.push_back(c);
    if (c == '\'')
      quoted.push_back('\'');
  }
  return quoted + "'";
}

// The statement with every parameter marker replaced by its value. The markers are found by the
// client layer's own parser: a '?' of the positional text is a marker exactly when parsing the text
// up to it counts one more marker than before it.
std::string FillIn(const fb::ExecuteEvent& event) {
  if (event.param_names.empty() || event.param_values.size() != event.param_names.size()) {
    return std::string(event.sql);
  }
  const fb::ParsedSql parsed = fb::ParseNamedParams(event.sql);
  if (parsed.names.size() != event.param_names.size())
    return std::string(event.sql);
  std::string out;
  std::size_t marker = 0;
  for (std::size_t i = 0; i < parsed.sql.size(); ++i) {
    const char c = parsed.sql[i];
    if (c == '?' && marker < parsed.slots.size() &&
        fb::ParseNamedParams(std::string_view(parsed.sql).substr(0, i + 1)).slots.size() == marker + 1) {
      const std::size_t index = parsed.slots[marker++];
      out += SqlText(event.param_names[index], event.param_values[index]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// One line: runs of blanks and tabs cut to their first character, then every line break (CR LF,
// or a lone CR or LF) turned into one blank.
std::string OneLine(std::string_view text) {
  const std::string collapsed = CollapseSpaces(text);
  std::string out;
  out.reserve(collapsed.size());
  for (std::size_t i = 0; i < collapsed.size(); ++i) {
    const char c = collapsed[i];
    if (c == '\r' && i + 1 < collapsed.size() && collapsed[i + 1] == '\n')
      ++i;
    out.push_back(c == '\r' || c == '\n' ? ' ' : c);
  }
  return out;
}

}  // namespace

bool IsSecretParamName(std::string_view name) {
  const std::string upper = Upper(name);
  for (const char* word : {"PASS", "TOKEN", "KEY", "SECRET"}) {
    if (upper.find(word) != std::string::npos)
      return true;
  }
  return false;
}

std::string FormatStatementLog(const fb::ExecuteEvent& event) {
  std::string line = "EXECUTING SQL: " + OneLine(FillIn(event)) + ". PARAMS: ";
  for (std::size_t i = 0; i < event.param_names.size() && i < event.param_values.size(); ++i) {
    const std::string& name = event.param_names[i];
    const fb::Value& value = event.param_values[i];
    line += value.IsNull() ? name + " IS NULL;" : name + "=" + PlainText(name, value) + ";";
  }
  return line;
}

void AttachStatementLog(fb::Transaction& transaction, TAppLog& log) {
  transaction.SetBeforeExecute([&log](const fb::ExecuteEvent& event) {
    // Formatting is skipped when the line would be dropped anyway.
    if (log.AppLogLevel() >= kStatementLogLevel)
      log.WriteToLog(FormatStatementLog(event), kStatementLogLevel);
  });
}

}  // namespace common
