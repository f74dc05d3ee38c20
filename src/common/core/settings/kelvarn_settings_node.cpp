// The hardware service's client sits below the settings tree, so the tree's reading of its node
// lives here, with the other readers of settings nodes.
#include "common/core/settings/settings_node.h"
#include "kelvarn/kelvarn_settings.h"

namespace kelvarn {

// Copies the "kelvarn" node under the host root into a settings object, giving a fallback in the
// call for flags and numbers. The key spellings, "scaner" and "stornchecktemplate" among them, are
// part of the configuration format and must match the stored files.
TKelvarnSettings TKelvarnSettings::LoadFromNode(const common::TSettingsNode& host_root) {
  TKelvarnSettings s;
  const common::TSettingsNode node = host_root.Node("kelvarn");
  // Without the node the object goes back as constructed, so its own member defaults apply and not
  // the fallbacks below.
  if (node.IsNil()) {
    return s;
  }
  s.Enabled = node.GetBool("enabled", false);
  s.URL = node.GetStr("url");
  const common::TSettingsNode rro = node.Node("rro");
  s.RROEnabled = rro.GetBool("enabled", false);
  s.RROTestmode = rro.GetBool("testmode", false);
  s.RROType = rro.GetStr("type");
  s.RROID = rro.GetInt("id", 0);
  s.RROName = rro.GetStr("name");
  // Template numbers fall back to -1 rather than 0, which keeps an absent key distinct from a
  // configured 0.
  s.RROReceiptTemplate = rro.GetInt("checktemplate", -1);
  s.RROStReceiptTemplate = rro.GetInt("stornchecktemplate", -1);
  s.RROPaymentTemplate = rro.GetInt("paymenttemplate", -1);
  s.RROXReportTemplate = rro.GetInt("xreptemplate", -1);
  s.RROZReportTemplate = rro.GetInt("zreptemplate", -1);
  s.RROTaxreportTemplate = rro.GetInt("taxreptemplate", -1);
  s.RROQRCodeURL = rro.GetStr("qrcodeurl");
  s.RROExciseEnabled = rro.GetBool("excise", false);
  s.PrinterEnabled = node.GetBoolByPath("printer.enabled", false);
  s.PrinterName = node.GetStrByPath("printer.name");
  s.ScanerEnabled = node.GetBoolByPath("scaner.enabled", false);
  s.ScanerName = node.GetStrByPath("scaner.name");
  s.ScalesEnabled = node.GetBoolByPath("scales.enabled", false);
  s.ScalesName = node.GetStrByPath("scales.name");
  return s;
}

}  // namespace kelvarn
