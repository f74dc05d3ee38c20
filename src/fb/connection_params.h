#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fb {

// Database parameters as readable name=value lines. Names are the Firebird DPB names with or without
// the "isc_dpb_" prefix, case-insensitive ("user_name", "ISC_DPB_LC_CTYPE", "no_db_triggers"). A name
// given twice keeps its last value. Unknown names raise fb::Error.
class ConnectionParams {
 public:
  ConnectionParams() = default;

  // One "name=value" or bare "name" per line; blank lines are skipped.
  static ConnectionParams FromLines(std::string_view text);
  void AddLine(std::string_view line);

  void Set(std::string_view name, std::string value);
  // A bare name: a flag, or 1 for numeric items.
  void Set(std::string_view name);
  void Remove(std::string_view name);
  std::optional<std::string> Get(std::string_view name) const;

  ConnectionParams& SetUserName(std::string value) { return SetNamed("user_name", std::move(value)); }
  ConnectionParams& SetPassword(std::string value) { return SetNamed("password", std::move(value)); }
  ConnectionParams& SetRole(std::string value) { return SetNamed("sql_role_name", std::move(value)); }
  ConnectionParams& SetCharset(std::string value) { return SetNamed("lc_ctype", std::move(value)); }
  ConnectionParams& SetSqlDialect(int value) { return SetNamed("sql_dialect", std::to_string(value)); }
  ConnectionParams& SetPageSize(int value) { return SetNamed("page_size", std::to_string(value)); }

  std::string UserName() const { return Get("user_name").value_or(""); }
  std::string Role() const { return Get("sql_role_name").value_or(""); }
  // Upper case, "NONE" when not given.
  std::string Charset() const;
  // 3 when not given.
  int SqlDialect() const;

  // Normalised lines: lower-case names without prefix, in the order first given. The password is
  // included, so keep these out of logs; MaskedLines() is for showing.
  std::vector<std::string> Lines() const;
  std::vector<std::string> MaskedLines() const;

  const std::vector<std::pair<std::string, std::optional<std::string>>>& Items() const { return items_; }

 private:
  ConnectionParams& SetNamed(std::string_view name, std::string value) {
    Set(name, std::move(value));
    return *this;
  }

  // Normalised name and value; no value for bare names.
  std::vector<std::pair<std::string, std::optional<std::string>>> items_;
};

}  // namespace fb
