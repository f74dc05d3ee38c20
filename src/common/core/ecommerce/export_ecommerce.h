#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/numbers/currency.h"
#include "common/core/ecommerce/soap_message.h"
#include "common/core/shop/goods_tags.h"

namespace common {

// The online shop's SOAP API (v2): the service description at the shop's address names where the
// operations go. Every reply is read for a fault first; a fault or a failed transfer raises.
class TMagentoService {
 public:
  static constexpr std::string_view kNamespace = "urn:Magento";
  static constexpr int kTimeoutMs = 60000;

  void SetDescriptionUrl(std::string url);
  const std::string& DescriptionUrl() const { return description_url_; }
  soap::TSoapValue Call(std::string_view operation, const std::vector<soap::TSoapValue>& params);

 private:
  const std::string& Endpoint();

  std::string description_url_;
  std::string endpoint_;
};

// The export of one product at a time to the online shop and the shop's category tree. The caller
// sets the product's fields and calls ExportItem; what the shop said and did goes to the log, the
// session and the credentials never do.
class TdtmExportECommerce {
 public:
  // Text for the program's log (level 1).
  using LogSink = std::function<void(const std::string& text)>;

  static constexpr const char* kDefaultServicePath = "index.php/api/v2_soap/index/?wsdl=2";
  // A picture shorter than this is no picture.
  static constexpr std::size_t kMinPictureLength = 100;

  void SetLogSink(LogSink sink) { log_ = std::move(sink); }
  void SetShopURL(std::string url) { service_.SetDescriptionUrl(std::move(url)); }
  const std::string& ShopURL() const { return service_.DescriptionUrl(); }

  // The session id of a login with the SOAP user and API key.
  std::string StartNewSession(const std::string& login, const std::string& password);
  // Creates the product (ItemMagentoID below 0; it then holds the new id) or updates it, puts it into
  // GroupID and uploads a picture that is one. Nothing is caught: a fault ends the export at the
  // call that failed, after those already made.
  void ExportItem();
  // The shop's categories, "id TAB parent TAB name" each, parents before their children; read from
  // the shop the first time and kept after.
  const std::vector<std::string>& GroupList();

  std::string SessionStr;
  int ItemID = 0;
  base::Currency ItemQuantity;
  base::Currency ItemPrice;
  std::string ItemName;
  std::string ItemCode;
  std::string ItemDesc;
  std::string ItemPicture;  // Base64 of the JPEG bytes
  int ItemMagentoID = -1;
  std::string BookAuthor, BookPublisher, BookCover, BookFormat, BookPrintType;
  int BookPages = 0;
  int BookYear = 0;
  int GroupID = 0;

  // The product's fields as the shop takes them.
  soap::TSoapValue ProductData() const;

 private:
  soap::TSoapValue Call(std::string_view operation, const std::vector<soap::TSoapValue>& params);
  void LogSoap(const std::string& text) const;
  void AddCategoryLines(const soap::TSoapValue& category);

  TMagentoService service_;
  LogSink log_;
  std::vector<std::string> group_list_;
};

// A money amount or quantity as the shop reads numbers: a point before the decimals, none after the
// last digit that matters ("38.5", "12").
std::string ShopNumber(base::Currency value);

// One line of the category list split at its TABs: id, parent id, name (the level is left 0); nothing
// for a malformed line.
std::optional<TShopCategory> ParseCategoryLine(std::string_view line);

}  // namespace common
