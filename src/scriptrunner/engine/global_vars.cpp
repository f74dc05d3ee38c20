#include "scriptrunner/engine/global_vars.h"

#include <strings.h>
#include <algorithm>

namespace qvs {
namespace {

int CompareNames(std::string_view a, std::string_view b) {
  const std::size_t length = std::min(a.size(), b.size());
  const int order = strncasecmp(a.data(), b.data(), length);
  if (order != 0 || a.size() == b.size()) {
    return order;
  }
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

int TQVSGlobalVars::IndexOf(std::string_view name) const {
  const auto found = std::lower_bound(
      entries_.begin(), entries_.end(), name,
      [](const Entry& entry, std::string_view key) { return CompareNames(entry.name, key) < 0; });
  if (found == entries_.end() || CompareNames(found->name, name) != 0) {
    return -1;
  }
  return static_cast<int>(found - entries_.begin());
}

int TQVSGlobalVars::AddObject(std::string_view name, std::string value) {
  const auto at = std::lower_bound(
      entries_.begin(), entries_.end(), name,
      [](const Entry& entry, std::string_view key) { return CompareNames(entry.name, key) < 0; });
  const auto inserted = entries_.insert(at, Entry{std::string(name), std::move(value)});
  return static_cast<int>(inserted - entries_.begin());
}

}  // namespace qvs
