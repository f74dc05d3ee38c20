/*
 * Holds the states of an order line and the SQL texts of the service reports. The order window
 * fills its status column from the state table and takes its text colours from the lookup.
 */
#include "warehouse/clients/service_reports.h"

#include <array>

namespace warehouse {
namespace {

constexpr std::array<TServiceProcess, 5> kProcesses{{
    {0, "Ще ніхто не дивився", 0xFF0000},
    {1, "Замовлено у постачальника", 0x0000FF},
    {2, "Є на складі", 0x008000},
    {3, "Виконано", 0x000000},
    {4, "Виконано з заміною товару", 0x000000},
}};

}  // namespace

std::span<const TServiceProcess> ServiceProcesses() {
  return kProcesses;
}

// Key 3 gives 0x000000, a colour in its own right, while an unlisted key such as 9 gives the empty
// result.
std::optional<std::uint32_t> ServiceProcessColour(int key) {
  for (const TServiceProcess& process : kProcesses) {
    if (process.key == key) {
      return process.rgb;
    }
  }
  return std::nullopt;
}

const char* const kServicesSelect = "select * from GETINFO_BY_SERVICES(:START_DATE, :STOP_DATE, :SHOW_ALL)";
const char* const kServiceRefresh =
    "select * from GETINFO_BY_SERVICES(:START_DATE, :STOP_DATE, :SHOW_ALL) where SERVICE_ID = :SERVICE_ID";
const char* const kGuarantiesSelect = "select * from GETINFO_BY_GUARANTIES(:START_DATE, :STOP_DATE)";
const char* const kServiceHistorySelect = "select * from GET_SERVICEHISTORY(:SERIAL)";

}  // namespace warehouse
