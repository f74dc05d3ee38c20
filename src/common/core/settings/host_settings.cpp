/*
 * Reads a workstation's host block into a plain structure, falling back to a default for each
 * absent key, and supplies the address choice and the error text that go with finding that block.
 */
#include "common/core/settings/host_settings.h"

#include <algorithm>

#include "common/core/settings/app_settings.h"

namespace common {

THostLocation ReadHostLocation(const TAppSettings& host, int monitor_count) {
  const TSettingsNode root = host.Root();
  const TSettingsNode location = root.Node("location");
  const TSettingsNode screen = root.Node("screen");
  const TSettingsNode syslog = root.Node("syslog");
  THostLocation result;
  result.storage_id = location.GetInt("storage", 0);
  result.cashdesk_id = location.GetInt("cashdesk", 0);
  result.contractor_id = location.GetInt("contractor", 0);
  result.rro_id = location.GetInt("rro", 0);
  // With two monitors a setting of 5 becomes 1 and -1 becomes 0. The inner max keeps the upper
  // bound at 0 when no monitor is reported, because std::clamp needs low <= high.
  result.monitor_number = std::clamp(screen.GetInt("monitor", 0), 0, std::max(monitor_count - 1, 0));
  result.font_size = screen.GetInt("fontsize", 12);
  result.syslog_enabled = syslog.GetBool("enabled", false);
  result.syslog_host = syslog.GetStr("host", "");
  result.syslog_port = syslog.GetInt("port", 514);
  return result;
}

std::string EffectiveClientAddress(const std::string& subst_ip, const std::string& reported) {
  // An empty substitute counts as not given.
  return !subst_ip.empty() ? subst_ip : reported;
}

std::string UnregisteredHostMessage(const std::string& address) {
  return "Адреса вашого комп'ютера (" + address +
         ") не зареєстрована в базі даних. Подальша робота програми неможлива.";
}

}  // namespace common
