/*
 * Answers a shop's SOAP calls from memory. Each connection carries one request: Session reads it,
 * Answer turns it into an envelope and a status, and Send writes both back. Answer serves the
 * description and rejects unparsable bodies without the lock, then holds the mutex for the rest of
 * the call, so a getter on the test's thread never sees a half-applied change. Every operation but
 * login needs a session id that an earlier login handed out.
 */
#include "magento_fake.h"

#include <sys/socket.h>

#include <functional>

#include "common/core/ecommerce/soap_message.h"

namespace fakes {
namespace {

using common::soap::TSoapValue;

constexpr const char* kServicePath = "/index.php/api/v2_soap/index/";

struct Fault {
  std::string code;
  std::string reason;
};

std::string FaultEnvelope(const Fault& fault) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
         "<SOAP-ENV:Fault><faultcode>" +
         fault.code + "</faultcode><faultstring>" + fault.reason +
         "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// The request builder serves for answers too, with the operation's name extended: "login" is
// answered by "loginResponse".
std::string Reply(const std::string& operation, std::vector<TSoapValue> parts) {
  return common::soap::BuildRequest("urn:Magento", operation + "Response", parts);
}

// Reads one request: its first line, its headers and the body by Content-Length.
bool ReadRequest(int client, std::string& method, std::string& path, std::string& body) {
  std::string data;
  std::size_t header_end = std::string::npos;
  std::size_t length = 0;
  for (;;) {
    // The head is parsed once, in the round where its blank line first shows up; later rounds only
    // wait for the rest of the body.
    if (header_end == std::string::npos) {
      header_end = data.find("\r\n\r\n");
      if (header_end != std::string::npos) {
        const std::string head = data.substr(0, header_end);
        const std::size_t space = head.find(' ');
        method = head.substr(0, space);
        // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 6 - 3 - 1 = 2
        // characters from 4, "/a".
        path = head.substr(space + 1, head.find(' ', space + 1) - space - 1);
        // Each round starts at the CR LF before a header, which skips the request line. The last
        // header has no CR LF after it within the head; the search then gives npos and substr cuts
        // the huge count down to what is left.
        for (std::size_t at = head.find("\r\n"); at != std::string::npos; at = head.find("\r\n", at + 2)) {
          std::string line = head.substr(at + 2, head.find("\r\n", at + 2) - at - 2);
          // Header names are case-insensitive, so the name is lowered up to the colon and the
          // value stays as sent.
          for (std::size_t i = 0; i < line.size() && line[i] != ':'; ++i) {
            line[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i])));
          }
          if (line.rfind("content-length:", 0) == 0) {
            length = std::stoul(line.substr(15));
          }
        }
      }
    }
    // The 4 is the blank line's CR LF CR LF: with the head ending at 100 and a length of 20, the
    // request is complete at 124 bytes. Without a Content-Length the length stays 0, so a GET is
    // complete at its blank line.
    if (header_end != std::string::npos && data.size() >= header_end + 4 + length) {
      body = data.substr(header_end + 4, length);
      return true;
    }
    if (!ReadMore(client, data)) {
      return false;
    }
  }
}

void Send(int client, int status, const std::string& body) {
  const std::string head =
      "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Internal Server Error") +
      "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\nConnection: close\r\n\r\n";
  const std::string all = head + body;
  ::send(client, all.data(), all.size(), MSG_NOSIGNAL);
}

std::string Param(const TSoapValue& call, std::string_view name) {
  return call.ChildText(name);
}

}  // namespace

MagentoFake::MagentoFake(std::string user, std::string api_key)
    : user_(std::move(user)),
      api_key_(std::move(api_key)),
      listener_("shop", [this](int client) { Session(client); }) {}

std::string MagentoFake::DescriptionUrl() const {
  return "http://127.0.0.1:" + std::to_string(listener_.port()) + kServicePath + "?wsdl=2";
}

void MagentoFake::AddCategory(int id, int parent_id, const std::string& name) {
  std::lock_guard lock(mutex_);
  categories_.push_back({id, parent_id, name});
}

int MagentoFake::AddProduct(const std::string& sku, const std::string& name) {
  std::lock_guard lock(mutex_);
  Product product;
  // Ids come from the same counter as those of catalogProductCreate, so products added by the test
  // and by the client never share one; the first is 100.
  product.id = next_product_++;
  product.sku = sku;
  product.fields["name"] = name;
  products_.push_back(product);
  return product.id;
}

void MagentoFake::RefuseSku(const std::string& sku) {
  std::lock_guard lock(mutex_);
  refused_skus_.insert(sku);
}

std::vector<std::string> MagentoFake::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<MagentoFake::Product> MagentoFake::Products() const {
  std::lock_guard lock(mutex_);
  return products_;
}

std::vector<std::string> MagentoFake::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void MagentoFake::Session(int client) {
  std::string method, path, body;
  if (!ReadRequest(client, method, path, body)) {
    return;
  }
  int status = 200;
  const std::string answer = Answer(path, method, body, status);
  Send(client, status, answer);
}

std::string MagentoFake::Wsdl() const {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" "
         "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" name=\"Magento\" "
         "targetNamespace=\"urn:Magento\">"
         "<service name=\"MagentoService\"><port name=\"Mage_Api_Model_Server_V2_HandlerPort\" "
         "binding=\"typens:Mage_Api_Model_Server_V2_HandlerBinding\"><soap:address "
         "location=\"http://127.0.0.1:" +
         std::to_string(listener_.port()) + kServicePath + "\"/></port></service></definitions>";
}

std::string MagentoFake::Answer(const std::string& path, const std::string& method, const std::string& body,
                                int& status) {
  // The description needs no login and is not recorded in the calls or requests.
  if (method == "GET" && path.find("wsdl") != std::string::npos) {
    return Wsdl();
  }
  TSoapValue call;
  try {
    call = common::soap::ParseResponse(body);
  } catch (const std::exception& error) {
    // A body that does not parse is answered with the parser's message and leaves no trace in the
    // calls or requests.
    status = 500;
    return FaultEnvelope({"Client", error.what()});
  }
  std::lock_guard lock(mutex_);
  // Both lists grow together and before the login and session checks, so refused calls appear as
  // well, and entry i of one belongs to entry i of the other.
  calls_.push_back(call.name);
  requests_.push_back(body);
  const auto fault = [&status](Fault f) {
    status = 500;
    return FaultEnvelope(f);
  };
  if (call.name == "login") {
    if (Param(call, "username") != user_ || Param(call, "apiKey") != api_key_) {
      return fault({"2", "Access denied."});
    }
    // Ids run "session1", "session2" and so on. None is ever removed, so a second login leaves the
    // first session valid.
    const std::string session = "session" + std::to_string(next_session_++);
    sessions_.insert(session);
    return Reply(call.name, {common::soap::Text("loginReturn", session)});
  }
  if (!sessions_.contains(Param(call, "sessionId"))) {
    return fault({"5", "Session expired. Try to relogin."});
  }
  // Ids are compared as text, so an empty or non-numeric one simply finds nothing. The pointer
  // refers into the vector and holds only until a product is added.
  const auto product_of = [&](const std::string& id) -> Product* {
    for (Product& product : products_) {
      if (std::to_string(product.id) == id) {
        return &product;
      }
    }
    return nullptr;
  };
  // Only the fields present in the data are overwritten, so an update that sends just a price
  // keeps the name and the rest.
  const auto take_data = [](Product& product, const TSoapValue& data) {
    for (const TSoapValue& field : data.children) {
      if (field.name == "stock_data") {
        product.qty = field.ChildText("qty");
      } else if (field.name == "additional_attributes") {
        if (const TSoapValue* single = field.Child("single_data")) {
          for (const TSoapValue& pair : single->children) {
            product.attributes[pair.ChildText("key")] = pair.ChildText("value");
          }
        }
      } else {
        product.fields[field.name] = field.text;
      }
    }
  };
  if (call.name == "catalogCategoryTree") {
    // Each category with its children, from the root the call names.
    std::function<TSoapValue(int, int, const std::string&, const std::string&)> node =
        [&](int id, int parent, const std::string& name, const std::string& element) {
          // The lambda calls itself for each child, which is why it is held in a std::function.
          // With category 2 under 1 and 3 under 2, asking for 1 nests 3 inside 2 inside 1. The
          // parent links must not form a loop, or the recursion would not end.
          std::vector<TSoapValue> children;
          for (const Category& category : categories_) {
            if (category.parent_id == id) {
              children.push_back(node(category.id, id, category.name, "item"));
            }
          }
          return common::soap::Struct(
              element, element == "item" ? "ns1:catalogCategoryEntity" : "ns1:catalogCategoryTree",
              {common::soap::Int("category_id", id), common::soap::Int("parent_id", parent),
               common::soap::Text("name", name),
               common::soap::Array("children", "ns1:ArrayOfCatalogCategoryEntities",
                                   "ns1:catalogCategoryEntity", std::move(children))});
        };
    return Reply(call.name, {node(std::stoi(Param(call, "parentId")), 0, "Root Catalog", "tree")});
  }
  if (call.name == "catalogProductAttributeSetList") {
    return Reply(
        call.name,
        {common::soap::Array(
            "result", "ns1:catalogProductAttributeSetEntityArray", "ns1:catalogProductAttributeSetEntity",
            {common::soap::Struct("item", "ns1:catalogProductAttributeSetEntity",
                                  {common::soap::Int("set_id", 4), common::soap::Text("name", "Default")}),
             common::soap::Struct("item", "ns1:catalogProductAttributeSetEntity",
                                  {common::soap::Int("set_id", 9), common::soap::Text("name", "Books")})})});
  }
  if (call.name == "catalogProductCreate") {
    const std::string sku = Param(call, "sku");
    // Set 4 is the one catalogProductAttributeSetList names "Default". A refused SKU, another set
    // and another type all get the same fault, and none of them uses up a product id.
    if (refused_skus_.contains(sku) || Param(call, "set") != "4" || Param(call, "type") != "simple") {
      return fault({"1", "The value of attribute \"sku\" must be unique"});
    }
    Product product;
    product.id = next_product_++;
    product.sku = sku;
    if (const TSoapValue* data = call.Child("productData")) {
      take_data(product, *data);
    }
    products_.push_back(product);
    return Reply(call.name, {common::soap::Int("result", product.id)});
  }
  if (call.name == "catalogProductUpdate") {
    Product* product = product_of(Param(call, "product"));
    if (product == nullptr) {
      return fault({"101", "Product not exists."});
    }
    // The call names the product by id, so the refusal is checked against the stored SKU.
    if (refused_skus_.contains(product->sku)) {
      return fault({"1", "The value of attribute \"sku\" must be unique"});
    }
    if (const TSoapValue* data = call.Child("productData")) {
      take_data(*product, *data);
    }
    return Reply(call.name, {common::soap::Text("result", "true")});
  }
  if (call.name == "catalogCategoryAssignProduct") {
    Product* product = product_of(Param(call, "product"));
    const int category = std::stoi(Param(call, "categoryId"));
    // The root category 1 is accepted without being in the list.
    bool known = category == 1;
    for (const Category& c : categories_) {
      known = known || c.id == category;
    }
    // When both are unknown, the product's fault wins.
    if (product == nullptr || !known) {
      return fault({product == nullptr ? "101" : "102",
                    product == nullptr ? "Product not exists." : "Category not exists."});
    }
    // Assigning the same category twice lists it twice, so a test can see the repetition.
    product->categories.push_back(category);
    return Reply(call.name, {common::soap::Text("result", "true")});
  }
  if (call.name == "catalogProductAttributeMediaCreate") {
    Product* product = product_of(Param(call, "product"));
    const TSoapValue* data = call.Child("data");
    const TSoapValue* file = data != nullptr ? data->Child("file") : nullptr;
    // An unknown product, a missing file and a type other than JPEG share one fault. On success
    // the answered path is fixed, whatever the picture.
    if (product == nullptr || file == nullptr || file->ChildText("mime") != "image/jpeg") {
      return fault({"101", "Product not exists."});
    }
    product->pictures.push_back(file->ChildText("content"));
    return Reply(call.name, {common::soap::Text("result", "/b/o/book.jpg")});
  }
  // Reached only with a valid session: an unknown operation without one gets fault 5, not 3.
  return fault({"3", "Invalid api path."});
}

}  // namespace fakes
