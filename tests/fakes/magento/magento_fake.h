#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "loopback_listener.h"

namespace fakes {

// A loopback online shop that speaks its SOAP API (v2, RPC/encoded over HTTP/1.1): the service
// description at index.php/api/v2_soap/index/?wsdl=2 names the endpoint, and the endpoint answers
// login, the category tree, the attribute sets, product create and update, category assignment and
// picture upload, with SOAP faults for a refused login, an unknown session or product, and for the
// SKUs the test refuses.
class MagentoFake {
 public:
  struct Product {
    int id = 0;
    std::string sku;
    std::map<std::string, std::string> fields;      // name, price, short_description, ...
    std::map<std::string, std::string> attributes;  // additional_attributes single_data
    std::string qty;
    std::vector<int> categories;
    std::vector<std::string> pictures;  // the Base64 contents uploaded
  };
  struct Category {
    int id = 0;
    int parent_id = 0;
    std::string name;
  };

  MagentoFake(std::string user, std::string api_key);
  MagentoFake(const MagentoFake&) = delete;
  MagentoFake& operator=(const MagentoFake&) = delete;

  // The shop's description address, as the shop's configuration names it.
  std::string DescriptionUrl() const;
  // Categories below the root (1); the tree returned keeps this order.
  void AddCategory(int id, int parent_id, const std::string& name);
  // A product the shop has already (created by an earlier export).
  int AddProduct(const std::string& sku, const std::string& name);
  // Creating or updating a product of this SKU answers a fault.
  void RefuseSku(const std::string& sku);

  std::vector<std::string> Calls() const;  // operation names, in order
  std::vector<Product> Products() const;
  // Every request body as it came, for checks of what was sent.
  std::vector<std::string> Requests() const;

 private:
  void Session(int client);
  std::string Answer(const std::string& path, const std::string& method, const std::string& body,
                     int& status);
  std::string Wsdl() const;

  const std::string user_;
  const std::string api_key_;
  mutable std::mutex mutex_;
  std::vector<Category> categories_;
  std::vector<Product> products_;
  std::set<std::string> refused_skus_;
  std::set<std::string> sessions_;
  std::vector<std::string> calls_;
  std::vector<std::string> requests_;
  int next_product_ = 100;
  int next_session_ = 1;
  LoopbackListener listener_;  // last: its thread serves the state above
};

}  // namespace fakes
