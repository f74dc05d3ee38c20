#pragma once

#include <string>

namespace common {
class TSettingsNode;
}  // namespace common

namespace kelvarn {

// The hardware service's settings from the host block's node `kelvarn`. Template numbers are report
// template ids, -1 for none.
class TKelvarnSettings {
 public:
  TKelvarnSettings() = default;
  // `host_root` is the host block's root; without a `kelvarn` node everything stays zero, false or
  // empty (template numbers 0, the service disabled). Defined with the settings tree, in tornel_common.
  static TKelvarnSettings LoadFromNode(const common::TSettingsNode& host_root);
  // A redirect sub-client's settings: enabled, the URL, and the device name for every device.
  static TKelvarnSettings CreateForRedirect(const std::string& url, const std::string& device_name);

  // The fiscal register's name, else its id in decimal.
  std::string RRODeviceParam() const;

  bool Enabled = false;
  std::string URL;
  bool RROEnabled = false;
  bool RROTestmode = false;
  std::string RROType;
  int RROID = 0;
  std::string RROName;
  int RROReceiptTemplate = 0;
  int RROStReceiptTemplate = 0;
  int RROPaymentTemplate = 0;
  int RROXReportTemplate = 0;
  int RROZReportTemplate = 0;
  int RROTaxreportTemplate = 0;
  std::string RROQRCodeURL;
  bool RROExciseEnabled = false;
  bool PrinterEnabled = false;
  std::string PrinterName;
  bool ScanerEnabled = false;
  std::string ScanerName;
  bool ScalesEnabled = false;
  std::string ScalesName;
};

}  // namespace kelvarn
