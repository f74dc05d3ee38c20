// Finds named parameters in arbitrary SQL text. Every marker must have a slot and every slot a
// name; parsing the result again finds the same markers, all plain, and changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fb/sql_params.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) {
    return 0;
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const fb::ParsedSql parsed = fb::ParseNamedParams(text);
  std::vector<bool> used(parsed.names.size(), false);
  for (const std::size_t slot : parsed.slots) {
    FUZZ_CHECK(slot < parsed.names.size());
    used[slot] = true;
  }
  for (std::size_t i = 0; i < parsed.names.size(); ++i) {
    FUZZ_CHECK(used[i]);
    for (std::size_t j = 0; j < i; ++j) {
      FUZZ_CHECK(parsed.names[i].empty() || parsed.names[i] != parsed.names[j]);
    }
  }
  const fb::ParsedSql again = fb::ParseNamedParams(parsed.sql);
  FUZZ_CHECK(again.sql == parsed.sql);
  FUZZ_CHECK(again.slots.size() == parsed.slots.size());
  for (const std::string& name : again.names) {
    FUZZ_CHECK(name.empty());
  }
  return 0;
}
