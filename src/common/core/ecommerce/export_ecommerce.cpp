/*
 * Exports one product at a time to the shop over SOAP and reads the shop's category tree. Each
 * operation passes through TdtmExportECommerce::Call, which logs its name, into
 * TMagentoService::Call, which builds the envelope, posts it and parses the answer. The address to
 * post to comes from the service description, read on the first call and kept until another
 * description URL is set. SessionStr must be filled before ExportItem or GroupList runs, since
 * StartNewSession returns the session id without storing it.
 */
#include "common/core/ecommerce/export_ecommerce.h"

#include <charconv>
#include <stdexcept>

#include "net/http_request.h"

namespace common {
namespace {

using soap::TSoapValue;

// The one returned part of an RPC reply.
const TSoapValue& ReturnPart(const TSoapValue& response, std::string_view operation) {
  // front() on an empty vector is undefined, so an empty reply has to raise here. The reference
  // returned points into `response`, which the caller must keep alive while using it.
  if (response.children.empty()) {
    throw soap::TSoapError("the shop answered " + std::string(operation) + " with nothing");
  }
  return response.children.front();
}

// The whole text must be the number: from_chars skips no blanks and takes no plus sign, and the
// end check refuses leftovers, so "417" gives 417 while "417 " and "417a" raise. A value beyond
// int raises too.
int IntOf(const std::string& text, std::string_view what) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    throw soap::TSoapError("the shop gave " + std::string(what) + " '" + text + "', not a number");
  }
  return value;
}

// Names go into TAB-separated lines: their own TABs and line breaks become blanks.
std::string LineSafe(std::string text) {
  for (char& c : text) {
    if (c == '\t' || c == '\r' || c == '\n') {
      c = ' ';
    }
  }
  return text;
}

}  // namespace

void TMagentoService::SetDescriptionUrl(std::string url) {
  // Setting the same URL again keeps the known endpoint and spares another read of the
  // description.
  if (url != description_url_) {
    description_url_ = std::move(url);
    endpoint_.clear();
  }
}

// Fetches the description only while no endpoint is known. If the fetch or the parsing throws,
// endpoint_ stays empty and the next call tries again.
const std::string& TMagentoService::Endpoint() {
  if (endpoint_.empty()) {
    const net::THttpResponse description =
        net::SendTextRequest("GET", description_url_, nullptr, "", kTimeoutMs, {"Accept: text/xml"});
    if (!description.Success) {
      throw std::runtime_error(
          "the shop's service description at " + description_url_ + " could not be read: " +
          (description.ErrorString.empty() ? "HTTP " + std::to_string(description.StatusCode)
                                           : description.ErrorString));
    }
    endpoint_ = soap::ServiceLocation(description.Body);
  }
  return endpoint_;
}

TSoapValue TMagentoService::Call(std::string_view operation, const std::vector<TSoapValue>& params) {
  const std::string request = soap::BuildRequest(kNamespace, operation, params);
  // Endpoint() may send a GET of its own before this POST, so the first operation can fail on the
  // description rather than on the operation itself.
  const net::THttpResponse reply = net::SendTextRequest("POST", Endpoint(), &request, "text/xml; charset=utf-8",
                                              kTimeoutMs, {"SOAPAction: \"urn:Action\"", "Accept: text/xml"});
  // Status 0 is handled as no HTTP answer at all. Checking it before parsing reports the
  // transfer's own error instead of a complaint about an empty body.
  if (reply.StatusCode == 0) {
    throw std::runtime_error("the shop did not answer " + std::string(operation) + ": " + reply.ErrorString);
  }
  // A fault comes with an error status: its envelope says more than the status does.
  try {
    // TSoapFault does not derive from TSoapError, so a fault passes the catch below untouched.
    // Only an unreadable body is caught: with an unsuccessful status such as 502 the message names
    // that status, otherwise the parse error goes on.
    return soap::ParseResponse(reply.Body);
  } catch (const soap::TSoapError&) {
    if (!reply.Success) {
      throw std::runtime_error("the shop answered " + std::string(operation) + " with HTTP " +
                               std::to_string(reply.StatusCode));
    }
    throw;
  }
}

// Works on the raw integer, so no floating-point rounding creeps in. The digits come out right
// only while kScale is a power of ten; with a scale of 10000, raw 385000 splits into 38 and 5000
// and becomes "38.5".
std::string ShopNumber(base::Currency value) {
  const std::int64_t raw = value.Raw();
  // Negating the lowest 64-bit value directly would overflow, so one is added before the negation
  // and again after it: -5 becomes -(-4) + 1 = 5.
  const std::uint64_t magnitude =
      raw < 0 ? static_cast<std::uint64_t>(-(raw + 1)) + 1 : static_cast<std::uint64_t>(raw);
  // The sign is written apart from the whole part, otherwise an amount between -1 and 0 would lose
  // it.
  std::string text = (raw < 0 ? "-" : "") + std::to_string(magnitude / base::Currency::kScale);
  // Adding the scale keeps the leading zeros of the fraction: with a scale of 10000, a remainder
  // of 500 becomes "10500", and dropping the first digit leaves "0500".
  std::string fraction =
      std::to_string(magnitude % base::Currency::kScale + base::Currency::kScale).substr(1);
  while (!fraction.empty() && fraction.back() == '0') {
    fraction.pop_back();
  }
  if (!fraction.empty()) {
    text += '.' + fraction;
  }
  return text;
}

// Reads back the lines that AddCategoryLines writes. For "12", TAB, "3", TAB, "Books" the TABs are
// at 2 and 4, so the parent is the one character from position 3 and the name is all that follows
// the second TAB.
std::optional<TShopCategory> ParseCategoryLine(std::string_view line) {
  const std::size_t first = line.find('\t');
  // Without this test a missing first TAB would make first + 1 wrap round to 0 and start the
  // search over.
  const std::size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
  if (second == std::string_view::npos) {
    return std::nullopt;
  }
  TShopCategory category;
  const std::string_view id = line.substr(0, first);
  const std::string_view parent = line.substr(first + 1, second - first - 1);
  const auto id_end = std::from_chars(id.data(), id.data() + id.size(), category.id);
  const auto parent_end = std::from_chars(parent.data(), parent.data() + parent.size(), category.parent_id);
  // Both ids must be numbers to their last character; "12x" stops early at the x and the line is
  // refused.
  if (id.empty() || parent.empty() || id_end.ec != std::errc() || id_end.ptr != id.data() + id.size() ||
      parent_end.ec != std::errc() || parent_end.ptr != parent.data() + parent.size()) {
    return std::nullopt;
  }
  category.name = std::string(line.substr(second + 1));
  return category;
}

// The sink is optional: calling an empty std::function would throw, so without one the text is
// dropped.
void TdtmExportECommerce::LogSoap(const std::string& text) const {
  if (log_) {
    log_("SOAP " + text);
  }
}

// Logs the operation's name but not its parameters, which carry the session id or the login data.
// When the service call throws, the "Executed" line is not written, so a lone "Executing" line
// marks the operation that failed.
TSoapValue TdtmExportECommerce::Call(std::string_view operation, const std::vector<TSoapValue>& params) {
  LogSoap("Executing method " + std::string(operation));
  TSoapValue response = service_.Call(operation, params);
  LogSoap("Executed method " + std::string(operation));
  return response;
}

std::string TdtmExportECommerce::StartNewSession(const std::string& login, const std::string& password) {
  const TSoapValue response = Call("login", {soap::Text("username", login), soap::Text("apiKey", password)});
  return ReturnPart(response, "login").text;
}

// Numbers of 0 or below and empty texts are left out of the additional attributes, so clearing
// such a field here sends nothing for it. The name, description, price and stock fields are sent
// even when empty or zero.
TSoapValue TdtmExportECommerce::ProductData() const {
  std::vector<TSoapValue> attributes;
  const auto add_number = [&](const char* key, int value) {
    if (value > 0) {
      attributes.push_back(
          soap::Struct("item", "ns1:associativeEntity",
                       {soap::Text("key", key), soap::Text("value", std::to_string(value))}));
    }
  };
  const auto add_text = [&](const char* key, const std::string& value) {
    if (!value.empty()) {
      attributes.push_back(soap::Struct("item", "ns1:associativeEntity",
                                        {soap::Text("key", key), soap::Text("value", value)}));
    }
  };
  add_number("book_pages", BookPages);
  add_number("book_year", BookYear);
  add_text("book_author", BookAuthor);
  add_text("book_cover", BookCover);
  add_text("book_format", BookFormat);
  add_text("book_printtype", BookPrintType);
  add_text("book_house", BookPublisher);
  return soap::Struct(
      "productData", "ns1:catalogProductCreateEntity",
      {soap::Text("name", ItemName), soap::Text("description", ""), soap::Text("short_description", ItemDesc),
       soap::Text("visibility", "4"), soap::Text("price", ShopNumber(ItemPrice)), soap::Text("status", "1"),
       soap::Text("tax_class_id", "0"),
       soap::Struct("stock_data", "ns1:catalogInventoryStockItemUpdateEntity",
                    {soap::Text("qty", ShopNumber(ItemQuantity)), soap::Int("is_in_stock", 1)}),
       soap::Struct("additional_attributes", "ns1:catalogProductAdditionalAttributesEntity",
                    {soap::Array("single_data", "ns1:associativeArray", "ns1:associativeEntity",
                                 std::move(attributes))})});
}

// Runs in a fixed order: attribute set, create or update, category, picture. The last two steps
// need the product id that the second one settles.
void TdtmExportECommerce::ExportItem() {
  const TSoapValue sets = Call("catalogProductAttributeSetList", {soap::Text("sessionId", SessionStr)});
  const TSoapValue& set_list = ReturnPart(sets, "catalogProductAttributeSetList");
  if (set_list.children.empty()) {
    throw soap::TSoapError("the shop has no attribute set for a new product");
  }
  // The first attribute set listed is the one used. `set_list` refers into `sets`, which therefore
  // has to outlive it.
  const std::string set_id = set_list.children.front().ChildText("set_id");
  const TSoapValue product = ProductData();
  // Only a negative id means a new product; 0 already takes the update branch. Type, set and SKU
  // are sent on creation alone.
  if (ItemMagentoID < 0) {
    const TSoapValue created =
        Call("catalogProductCreate", {soap::Text("sessionId", SessionStr), soap::Text("type", "simple"),
                                      soap::Text("set", set_id), soap::Text("sku", ItemCode), product});
    // The id is stored at once, so if a later step throws, running the export again with the same
    // object updates this product instead of creating a second one.
    ItemMagentoID = IntOf(ReturnPart(created, "catalogProductCreate").text, "the new product's id");
    LogSoap("Додали книжку: " + ItemName + " з ІД = " + std::to_string(ItemMagentoID));
  } else {
    Call("catalogProductUpdate", {soap::Text("sessionId", SessionStr),
                                  soap::Text("product", std::to_string(ItemMagentoID)), product});
    LogSoap("Змінили інформацію про книжку: " + ItemName + " з ІД = " + std::to_string(ItemMagentoID));
  }
  const std::string product_id = std::to_string(ItemMagentoID);
  Call("catalogCategoryAssignProduct", {soap::Text("sessionId", SessionStr), soap::Int("categoryId", GroupID),
                                        soap::Text("product", product_id)});
  LogSoap("Засунули книжку з ІД = " + product_id + " у категорію " + std::to_string(GroupID));
  // The length counts Base64 characters, not image bytes, and exactly 100 characters is still
  // skipped.
  if (ItemPicture.size() > kMinPictureLength) {
    const TSoapValue media =
        soap::Struct("data", "ns1:catalogProductAttributeMediaCreateEntity",
                     {soap::Struct("file", "ns1:catalogProductImageFileEntity",
                                   {soap::Text("content", ItemPicture), soap::Text("mime", "image/jpeg")}),
                      soap::Text("label", ItemName),
                      soap::Array("types", "ns1:ArrayOfString", "xsd:string",
                                  {soap::Text("item", "small_image"), soap::Text("item", "image"),
                                   soap::Text("item", "thumbnail")}),
                      soap::Text("exclude", "0"), soap::Text("remove", "0")});
    Call("catalogProductAttributeMediaCreate",
         {soap::Text("sessionId", SessionStr), soap::Text("product", product_id), media});
    LogSoap("Змінили малюнок у книжки " + ItemName + " з ІД = " + product_id);
  }
}

// An empty list doubles as "not read yet", so a shop that returns no categories is asked again on
// each call.
const std::vector<std::string>& TdtmExportECommerce::GroupList() {
  if (group_list_.empty()) {
    const TSoapValue tree = Call(
        "catalogCategoryTree",
        {soap::Text("sessionId", SessionStr), soap::Text("parentId", "1"), soap::Text("storeView", "1")});
    AddCategoryLines(ReturnPart(tree, "catalogCategoryTree"));
  }
  return group_list_;
}

// Writes a category's descendants depth first: if A holds B and C follows A, the lines come out A,
// B, C. The category passed in gets no line itself, so the root of the tree is not listed.
void TdtmExportECommerce::AddCategoryLines(const TSoapValue& category) {
  const TSoapValue* children = category.Child("children");
  if (children == nullptr) {
    return;
  }
  for (const TSoapValue& child : children->children) {
    // Cleaning the name keeps each category on a single line; the two ids are written as the shop
    // gave them.
    group_list_.push_back(child.ChildText("category_id") + '\t' + child.ChildText("parent_id") + '\t' +
                          LineSafe(child.ChildText("name")));
    AddCategoryLines(child);
  }
}

}  // namespace common
