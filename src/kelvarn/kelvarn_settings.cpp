/*
 * Builds the settings of a redirect sub-client and picks how the fiscal register is named in
 * requests, its name before its decimal id.
 */
#include "kelvarn/kelvarn_settings.h"

namespace kelvarn {

TKelvarnSettings TKelvarnSettings::CreateForRedirect(const std::string& url, const std::string& device_name) {
  TKelvarnSettings s;
  s.Enabled = true;
  s.URL = url;
  s.RROName = device_name;
  s.PrinterName = device_name;
  s.ScanerName = device_name;
  s.ScalesName = device_name;
  return s;
}

std::string TKelvarnSettings::RRODeviceParam() const {
  return RROName.empty() ? std::to_string(RROID) : RROName;
}

}  // namespace kelvarn
