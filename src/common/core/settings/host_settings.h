#pragma once

#include <string>

namespace common {

class TAppSettings;

// The keys of a workstation's host block that the main window keeps for the run.
struct THostLocation {
  int storage_id = 0;
  int cashdesk_id = 0;
  int contractor_id = 0;
  int rro_id = 0;
  int monitor_number = 0;
  int font_size = 12;
  bool syslog_enabled = false;
  std::string syslog_host;
  int syslog_port = 514;
};

// Reads location, screen and syslog of the host block. The monitor number is kept within the
// monitors present (0 .. monitor_count - 1).
THostLocation ReadHostLocation(const TAppSettings& host, int monitor_count);

// The client address that keys the host block: the substitute when one is given, else the address
// the server reports.
std::string EffectiveClientAddress(const std::string& subst_ip, const std::string& reported);

// The message shown when the workstation has no host block.
std::string UnregisteredHostMessage(const std::string& address);

}  // namespace common
