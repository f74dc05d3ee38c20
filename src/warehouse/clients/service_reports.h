#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace warehouse {

// How far a client order line went (INC_ORDERBODY.PROCESS), its text and the colour of its row.
struct TServiceProcess {
  int key;
  const char* text;
  std::uint32_t rgb;
};
std::span<const TServiceProcess> ServiceProcesses();
// The row's text colour for a state; nothing for a state without one (the grid's own colour).
std::optional<std::uint32_t> ServiceProcessColour(int key);

extern const char* const kServicesSelect;
extern const char* const kServiceRefresh;
extern const char* const kGuarantiesSelect;
extern const char* const kServiceHistorySelect;

}  // namespace warehouse
