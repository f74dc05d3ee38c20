/*
 * Keeps database parameters as an ordered list of names and optional text values, checked against
 * a fixed table of known items. Text lines go through AddLine to one of the two Set overloads,
 * which normalise the name, check or fill in the value by the item's kind, and replace an earlier
 * entry in place. Since items_ changes only through Set and Remove, the readers can rely on known
 * names and on numeric items that parse.
 */
#include "fb/connection_params.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "fb/dpb_items.h"
#include "fb/error.h"

namespace fb {
namespace {

// The kind decides what Set does: a kInt value must be a number, and a bare name becomes "1" for
// kInt, an empty string for kString and no value for kFlag. Names here must be lower case and
// without prefix, as FindDpbItem compares them exactly.
constexpr std::array<DpbItem, 45> kDpbItems = {{
    {"page_size", 4, DpbKind::kInt},
    {"num_buffers", 5, DpbKind::kInt},
    {"garbage_collect", 8, DpbKind::kFlag},
    {"verify", 9, DpbKind::kInt},
    {"sweep", 10, DpbKind::kInt},
    {"dbkey_scope", 13, DpbKind::kInt},
    {"trace", 15, DpbKind::kFlag},
    {"no_garbage_collect", 16, DpbKind::kFlag},
    {"damaged", 17, DpbKind::kInt},
    {"sys_user_name", 19, DpbKind::kString},
    {"activate_shadow", 21, DpbKind::kFlag},
    {"sweep_interval", 22, DpbKind::kInt},
    {"delete_shadow", 23, DpbKind::kFlag},
    {"force_write", 24, DpbKind::kInt},
    {"no_reserve", 27, DpbKind::kInt},
    {"user_name", 28, DpbKind::kString},
    {"password", 29, DpbKind::kString},
    {"password_enc", 30, DpbKind::kString},
    {"lc_messages", 47, DpbKind::kString},
    {"lc_ctype", 48, DpbKind::kString},
    {"shutdown", 50, DpbKind::kInt},
    {"online", 51, DpbKind::kInt},
    {"shutdown_delay", 52, DpbKind::kInt},
    {"overwrite", 54, DpbKind::kInt},
    {"connect_timeout", 57, DpbKind::kInt},
    {"dummy_packet_interval", 58, DpbKind::kInt},
    {"sql_role_name", 60, DpbKind::kString},
    {"set_page_buffers", 61, DpbKind::kInt},
    {"working_directory", 62, DpbKind::kString},
    {"sql_dialect", 63, DpbKind::kInt},
    {"set_db_readonly", 64, DpbKind::kInt},
    {"set_db_sql_dialect", 65, DpbKind::kInt},
    {"set_db_charset", 68, DpbKind::kString},
    {"process_id", 71, DpbKind::kInt},
    {"no_db_triggers", 72, DpbKind::kInt},
    {"trusted_auth", 73, DpbKind::kFlag},
    {"process_name", 74, DpbKind::kString},
    {"trusted_role", 75, DpbKind::kFlag},
    {"org_filename", 76, DpbKind::kString},
    {"utf8_filename", 77, DpbKind::kFlag},
    {"host_name", 82, DpbKind::kString},
    {"os_user", 83, DpbKind::kString},
    {"auth_plugin_list", 85, DpbKind::kString},
    {"config", 87, DpbKind::kString},
    {"nolinger", 88, DpbKind::kFlag},
}};

std::string Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

// Lower-casing comes before the prefix test, so " ISC_DPB_LC_CTYPE " gives "lc_ctype".
std::string NormaliseDpbName(std::string_view name) {
  std::string lower = Trim(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  constexpr std::string_view kPrefix = "isc_dpb_";
  if (lower.starts_with(kPrefix)) {
    lower.erase(0, kPrefix.size());
  }
  // Called for its exception alone: an unknown name stops here, so Get and Remove reject misspelt
  // names too.
  FindDpbItem(lower);
  return lower;
}

const DpbItem& FindDpbItem(std::string_view normalised_name) {
  const auto it = std::find_if(kDpbItems.begin(), kDpbItems.end(), [normalised_name](const DpbItem& item) {
    return item.name == normalised_name;
  });
  if (it == kDpbItems.end()) {
    throw Error("unknown database parameter \"" + std::string(normalised_name) + "\"");
  }
  return *it;
}

ConnectionParams ConnectionParams::FromLines(std::string_view text) {
  ConnectionParams params;
  size_t start = 0;
  // What follows the last line end counts as a line too, and AddLine skips it when blank; end + 1
  // then passes text.size() and ends the loop. A CR before the line end goes in Trim.
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    params.AddLine(text.substr(start, end - start));
    start = end + 1;
  }
  return params;
}

void ConnectionParams::AddLine(std::string_view line) {
  const std::string trimmed = Trim(line);
  if (trimmed.empty()) {
    return;
  }
  // Only the first '=' splits, so "config=A=B" sets config to "A=B".
  const size_t eq = trimmed.find('=');
  if (eq == std::string::npos) {
    Set(trimmed);
  } else {
    // Values keep inner blanks; only the blanks around '=' and the line go.
    Set(std::string_view(trimmed).substr(0, eq), Trim(std::string_view(trimmed).substr(eq + 1)));
  }
}

void ConnectionParams::Set(std::string_view name, std::string value) {
  const std::string key = NormaliseDpbName(name);
  if (FindDpbItem(key).kind == DpbKind::kInt) {
    // The whole value must be an int: "8192" and "-1" pass; "8k", an empty value and one too large
    // for int throw. This runs before items_ is touched, so a failed Set changes nothing.
    int number = 0;
    const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (ec != std::errc() || ptr != value.data() + value.size()) {
      throw Error("database parameter " + key + " needs a number, not \"" + value + "\"");
    }
  }
  for (auto& item : items_) {
    if (item.first == key) {
      item.second = std::move(value);
      return;
    }
  }
  items_.emplace_back(key, std::move(value));
}

void ConnectionParams::Set(std::string_view name) {
  const std::string key = NormaliseDpbName(name);
  std::optional<std::string> value;
  if (FindDpbItem(key).kind == DpbKind::kInt) {
    value = "1";
  } else if (FindDpbItem(key).kind == DpbKind::kString) {
    value = "";
  }
  for (auto& item : items_) {
    if (item.first == key) {
      item.second = value;
      return;
    }
  }
  items_.emplace_back(key, value);
}

void ConnectionParams::Remove(std::string_view name) {
  const std::string key = NormaliseDpbName(name);
  std::erase_if(items_, [&key](const auto& item) { return item.first == key; });
}

// A flag without a value gives an empty string and only an absent item gives nullopt, so test
// has_value() to see whether a flag is set.
std::optional<std::string> ConnectionParams::Get(std::string_view name) const {
  const std::string key = NormaliseDpbName(name);
  for (const auto& item : items_) {
    if (item.first == key) {
      return item.second.value_or("");
    }
  }
  return std::nullopt;
}

std::string ConnectionParams::Charset() const {
  std::string charset = Get("lc_ctype").value_or("NONE");
  std::transform(charset.begin(), charset.end(), charset.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // An empty lc_ctype counts as not given.
  return charset.empty() ? "NONE" : charset;
}

int ConnectionParams::SqlDialect() const {
  const auto value = Get("sql_dialect");
  // std::stoi cannot fail here, as Set has checked the number. A bare sql_dialect gives 1, a
  // missing one 3.
  return value ? std::stoi(*value) : 3;
}

std::vector<std::string> ConnectionParams::Lines() const {
  std::vector<std::string> lines;
  for (const auto& [name, value] : items_) {
    lines.push_back(value ? name + "=" + *value : name);
  }
  return lines;
}

std::vector<std::string> ConnectionParams::MaskedLines() const {
  std::vector<std::string> lines;
  for (const auto& [name, value] : items_) {
    // Another item that holds a secret must be added here, or its value is shown. An empty
    // password is masked as well.
    if (name == "password" || name == "password_enc") {
      lines.push_back(name + "=***");
    } else {
      lines.push_back(value ? name + "=" + *value : name);
    }
  }
  return lines;
}

}  // namespace fb
