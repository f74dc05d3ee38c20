#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "common/core/shop/goods_tags.h"
#include "common/ui/windows/dialog_base.h"

class QLineEdit;
class QToolButton;
class QTreeWidget;

namespace common {

class TAppSettings;
class TdtmExportECommerce;

// Where the online shop is and how to log in to it, as the configuration gives them (Behaviour,
// "magento"). The API key is a secret: it comes from the tokens of outside services (service
// "magento", the shop's URL), which the database gives the back office alone; a key an older
// configuration still holds in the settings, which every workstation reads, is used when there is no
// such token. The key is never written anywhere.
struct TShopConnection {
  std::string url;
  std::string user;
  std::string api_key;
  std::string default_image;
};
using TShopTokenLookup = std::function<std::string(const std::string& url)>;
TShopConnection ShopConnectionOf(const TAppSettings* settings, const TShopTokenLookup& token);

// "Параметри роботи з інтернет-магазином": the connection for this use and the default category,
// chosen from the shop's category tree.
class TdlgMagentoOptions : public TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgMagentoOptions(QWidget* parent = nullptr);

  // The data module the category refresh logs in and reads through.
  void SetExportModule(TdtmExportECommerce* module) { module_ = module; }
  // The four connection values from the configuration, before the dialog is shown.
  void SetConnection(const TShopConnection& connection);

  QString SOAPURL() const;
  void SetSOAPURL(const QString& url);
  QString SOAPUser() const;
  void SetSOAPUser(const QString& user);
  QString APIKey() const;
  void SetAPIKey(const QString& key);
  QString DefaultImage() const;
  void SetDefaultImage(const QString& file);
  // The chosen category; 0 and empty without a choice.
  int DefaultGroupID() const;
  QString DefaultGroupName() const;

  // The categories of the tree, parents first, each with its depth (0: the top level).
  std::vector<TShopCategory> Categories() const;

  // Logs in to the shop and shows its category tree; a failure is shown and leaves the tree empty.
  void btnRefreshGroupsClick();
  void btnDefaultImageClick();

  QTreeWidget* trvMagentoGroups() const { return trv_groups_; }

 private:
  TdtmExportECommerce* module_ = nullptr;
  QLineEdit* edt_url_;
  QLineEdit* edt_soap_user_;
  QLineEdit* edt_api_key_;
  QLineEdit* edt_default_image_;
  QToolButton* btn_default_image_;
  QTreeWidget* trv_groups_;
  QToolButton* btn_refresh_groups_;
};

}  // namespace common
