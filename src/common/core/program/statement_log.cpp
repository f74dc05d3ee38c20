#include "common/core/program/statement_log.h"

#include <variant>
#include <vector>

#include "base/text/ascii_case.h"
#include "base/text/sql_scan.h"
#include "common/core/program/app_log.h"
#include "common/core/shop/shop_codes.h"
#include "common/core/text/string_utils.h"
#include "fb/sql_params.h"

namespace common {

namespace {

constexpr LogLevel kStatementLogLevel = LogLevel::kNormal;
constexpr const char* kMasked = "***";

bool IsNumber(const fb::Value& value) {
  return std::visit(
      [](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        return std::is_arithmetic_v<T> || std::is_same_v<T, fb::Numeric>;
      },
      value.storage());
}

// The value as the PARAMS list shows it.
std::string PlainText(bool secret, const fb::Value& value) {
  if (secret)
    return kMasked;
  if (value.Is<fb::Bytes>())
    return "<" + std::to_string(value.Get<fb::Bytes>().data.size()) + " bytes>";
  return value.AsString();
}

// The value as it stands in the statement text.
std::string SqlText(bool secret, const fb::Value& value) {
  if (value.IsNull())
    return "NULL";
  const std::string text = PlainText(secret, value);
  if (IsNumber(value) && !secret)
    return text;
  std::string quoted = "'";
  for (const char c : text) {
    quoted.push_back(c);
    if (c == '\'')
      quoted.push_back('\'');
  }
  return quoted + "'";
}

// A piece of statement text as far as finding the column of a "?" needs: names, marks and markers.
struct Token {
  char kind;  // 'n' name (quotes removed), '?' marker, or the punctuation character itself
  std::string text;
};

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// The name inside double quotes, a doubled quote made single.
std::string QuotedName(std::string_view quoted) {
  std::string name;
  for (std::size_t j = 1; j < quoted.size(); ++j) {
    if (quoted[j] == '"') {
      if (j + 1 < quoted.size() && quoted[j + 1] == '"') {
        name.push_back('"');
        ++j;
        continue;
      }
      break;
    }
    name.push_back(quoted[j]);
  }
  return name;
}

std::vector<Token> Tokenize(std::string_view sql) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (const std::size_t end = base::SkipSqlInert(sql, i); end != i) {
      // Comments leave no token; a literal is one, a quoted name keeps its text.
      if (c == '"')
        tokens.push_back({'n', QuotedName(sql.substr(i, end - i))});
      else if (c != '-' && c != '/')
        tokens.push_back({'s', {}});
      i = end;
    } else if (IsNameChar(c)) {
      std::size_t j = i;
      while (j < sql.size() && IsNameChar(sql[j]))
        ++j;
      tokens.push_back({'n', std::string(sql.substr(i, j - i))});
      i = j;
    } else {
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
        tokens.push_back({c, {}});
      ++i;
    }
  }
  return tokens;
}

// The column a marker stands for: the name it is set to or compared with ("PASS" = ?), or the
// name at its place in the column list of INSERT ... (columns) VALUES (?, ...). Empty when neither.
std::string MarkerColumn(const std::vector<Token>& tokens, std::size_t at) {
  std::size_t i = at;
  while (i > 0 && (tokens[i - 1].kind == '=' || tokens[i - 1].kind == '<' || tokens[i - 1].kind == '>' ||
                   tokens[i - 1].kind == '!'))
    --i;
  if (i < at)
    return i > 0 && tokens[i - 1].kind == 'n' ? tokens[i - 1].text : std::string();
  // Inside VALUES (...): count the commas before the marker at its own depth.
  std::size_t place = 0;
  int depth = 0;
  std::size_t open = at;
  while (open > 0) {
    const char kind = tokens[--open].kind;
    if (kind == ')') {
      ++depth;
    } else if (kind == '(') {
      if (depth == 0)
        break;
      --depth;
    } else if (kind == ',' && depth == 0) {
      ++place;
    }
  }
  if (open < 2 || tokens[open].kind != '(' || tokens[open - 1].kind != 'n' ||
      base::AsciiUpper(tokens[open - 1].text) != "VALUES" || tokens[open - 2].kind != ')')
    return {};
  // Back to the matching "(" of the column list, then forward to the place-th name.
  std::size_t start = open - 2;
  depth = 0;
  while (start > 0) {
    const char kind = tokens[--start].kind;
    if (kind == ')') {
      ++depth;
    } else if (kind == '(') {
      if (depth == 0)
        break;
      --depth;
    }
  }
  std::size_t column = 0;
  for (std::size_t k = start + 1; k < open - 2; ++k) {
    if (tokens[k].kind == ',')
      ++column;
    else if (column == place && tokens[k].kind == 'n')
      return tokens[k].text;
  }
  return {};
}

// Which parameters hold secrets: by their own name, or for a plain "?" by the column it stands for.
std::vector<bool> SecretParams(const fb::ExecuteEvent& event, const fb::ParsedSql& parsed) {
  std::vector<bool> secret(event.param_names.size());
  for (std::size_t i = 0; i < secret.size(); ++i)
    secret[i] = IsSecretParamName(event.param_names[i]);
  if (parsed.names.size() != secret.size())
    return secret;
  const std::vector<Token> tokens = Tokenize(parsed.sql);
  std::size_t marker = 0;
  for (std::size_t t = 0; t < tokens.size() && marker < parsed.slots.size(); ++t) {
    if (tokens[t].kind != '?')
      continue;
    const std::size_t index = parsed.slots[marker++];
    if (index < secret.size() && event.param_names[index].empty())
      secret[index] = IsSecretParamName(MarkerColumn(tokens, t));
  }
  return secret;
}

// The statement with every parameter marker replaced by its value. The markers are found by the
// client layer's own parser: a '?' of the positional text is a marker exactly when parsing the text
// up to it counts one more marker than before it.
std::string FillIn(const fb::ExecuteEvent& event, const fb::ParsedSql& parsed,
                   const std::vector<bool>& secret) {
  if (event.param_names.empty() || event.param_values.size() != event.param_names.size() ||
      parsed.names.size() != event.param_names.size())
    return std::string(event.sql);
  std::string out;
  std::size_t marker = 0;
  for (std::size_t i = 0; i < parsed.sql.size(); ++i) {
    const char c = parsed.sql[i];
    if (c == '?' && marker < parsed.slots.size() &&
        fb::ParseNamedParams(std::string_view(parsed.sql).substr(0, i + 1)).slots.size() == marker + 1) {
      const std::size_t index = parsed.slots[marker++];
      out += SqlText(secret[index], event.param_values[index]);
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

// Every string literal as '***' and every number as ***: names, keywords and comments stay.
std::string MaskLiterals(std::string_view sql) {
  std::string out;
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (const std::size_t end = base::SkipSqlInert(sql, i); end != i) {
      const bool literal = c != '"' && c != '-' && c != '/';
      out += literal ? std::string("'***'") : std::string(sql.substr(i, end - i));
      i = end;
    } else if (IsNameChar(c)) {
      std::size_t j = i;
      while (j < sql.size() && IsNameChar(sql[j]))
        ++j;
      out += c >= '0' && c <= '9' ? std::string("***") : std::string(sql.substr(i, j - i));
      i = j;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

}  // namespace

bool IsSecretParamName(std::string_view name) {
  const std::string upper = base::AsciiUpper(name);
  for (const char* word : {"PASS", "TOKEN", "KEY", "SECRET"}) {
    if (upper.find(word) != std::string::npos)
      return true;
  }
  return false;
}

std::string FormatStatementLog(const fb::ExecuteEvent& event) {
  const fb::ParsedSql parsed = fb::ParseNamedParams(event.sql);
  std::vector<bool> secret = SecretParams(event, parsed);
  if (event.typed_by_hand) {
    secret.assign(secret.size(), true);
  }
  const std::string text = event.typed_by_hand ? MaskLiterals(event.sql) : FillIn(event, parsed, secret);
  std::string line = "EXECUTING SQL: " + OneLine(text) + ". PARAMS: ";
  for (std::size_t i = 0; i < event.param_names.size() && i < event.param_values.size(); ++i) {
    const std::string& name = event.param_names[i];
    const fb::Value& value = event.param_values[i];
    line += value.IsNull() ? name + " IS NULL;" : name + "=" + PlainText(secret[i], value) + ";";
  }
  return line;
}

void AttachStatementLog(fb::Transaction& transaction, TAppLog& log) {
  transaction.SetBeforeExecute([&log](const fb::ExecuteEvent& event) {
    // Formatting is skipped when the line would be dropped anyway.
    if (log.AppLogLevel() >= CodeOf(kStatementLogLevel))
      log.WriteToLog(FormatStatementLog(event), kStatementLogLevel);
  });
}

}  // namespace common
