/*
 * Runs the export module against a fake shop that records the calls, requests and products it
 * receives, then checks the number formatter and the SOAP reply parser by themselves. SetUp gives
 * the module the shop's address first, since starting a session already talks to the shop, and
 * keeps the returned session id in the module for the calls that follow. The fake's records and
 * log_ grow through a test, so a count taken after a second export covers the first one too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/core/ecommerce/export_ecommerce.h"
#include "common/core/ecommerce/soap_message.h"
#include "magento_fake.h"

namespace common {
namespace {

int Count(const std::vector<std::string>& calls, const std::string& name) {
  return static_cast<int>(std::count(calls.begin(), calls.end(), name));
}

class ShopExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_.SetShopURL(shop_.DescriptionUrl());
    module_.SetLogSink([this](const std::string& text) { log_.push_back(text); });
    module_.SessionStr = module_.StartNewSession("tornel", "api-key-7");
  }

  // A book the shop does not have yet.
  void NewBook() {
    // -1 stands for a product without a shop id and makes ExportItem create it. After a successful
    // creation the module holds the new id, and the next ExportItem updates instead.
    module_.ItemMagentoID = -1;
    module_.ItemName = "Кобзар";
    module_.ItemCode = "2000000000503";
    // The raw value counts ten-thousandths: 3285000 / 10000 = 328.5.
    module_.ItemPrice = base::Currency::FromRaw(3285000);  // 328.50
    module_.ItemQuantity = base::Currency(7);
    module_.ItemDesc = "Поезії";
    module_.GroupID = 15;
  }

  fakes::MagentoFake shop_{"tornel", "api-key-7"};
  TdtmExportECommerce module_;
  std::vector<std::string> log_;
};

TEST_F(ShopExportTest, ANewProductIsCreatedPutIntoItsCategoryAndGetsItsPicture) {
  shop_.AddCategory(15, 2, "Поезія");
  NewBook();
  module_.BookPages = 320;
  module_.BookAuthor = "Т. Шевченко";
  // 101 characters is the shortest picture that is sent; the second export below tries 100.
  module_.ItemPicture = std::string(101, 'A');
  module_.ExportItem();

  // The order matters: the product has to exist in the shop before a category or a picture can be
  // attached to it. The login comes from SetUp.
  EXPECT_EQ(shop_.Calls(),
            (std::vector<std::string>{"login", "catalogProductAttributeSetList", "catalogProductCreate",
                                      "catalogCategoryAssignProduct", "catalogProductAttributeMediaCreate"}));
  const std::vector<fakes::MagentoFake::Product> products = shop_.Products();
  ASSERT_EQ(products.size(), 1u);
  const fakes::MagentoFake::Product& book = products[0];
  EXPECT_EQ(module_.ItemMagentoID, book.id);
  EXPECT_EQ(book.sku, "2000000000503");
  EXPECT_EQ(book.fields.at("name"), "Кобзар");
  EXPECT_EQ(book.fields.at("price"), "328.5") << "a point before the decimals, as the shop reads numbers";
  EXPECT_EQ(book.fields.at("visibility"), "4");
  EXPECT_EQ(book.qty, "7");
  EXPECT_EQ(book.attributes,
            (std::map<std::string, std::string>{{"book_pages", "320"}, {"book_author", "Т. Шевченко"}}))
      << "only the attributes given";
  EXPECT_EQ(book.categories, std::vector<int>{15});
  EXPECT_EQ(book.pictures, std::vector<std::string>{std::string(101, 'A')});
  EXPECT_NE(
      std::find(log_.begin(), log_.end(), "SOAP Додали книжку: Кобзар з ІД = " + std::to_string(book.id)),
      log_.end());
  EXPECT_NE(std::find(log_.begin(), log_.end(), "SOAP Executed method catalogProductCreate"), log_.end());
  // The log is shown to users, so neither the key nor the session id may appear in it.
  for (const std::string& line : log_) {
    EXPECT_EQ(line.find("api-key-7"), std::string::npos) << line;
    EXPECT_EQ(line.find(module_.SessionStr), std::string::npos) << line;
  }

  // Known to the shop: updated in place; a picture of 100 characters is no picture.
  module_.ItemPicture = std::string(100, 'A');
  // Zero pages and an empty author count as not given, so this export has no book attribute to
  // send.
  module_.BookPages = 0;
  module_.BookAuthor.clear();
  module_.ExportItem();
  // Totals over both exports: the first made the creation and the picture call, the second added
  // just the update.
  EXPECT_EQ(Count(shop_.Calls(), "catalogProductCreate"), 1);
  EXPECT_EQ(Count(shop_.Calls(), "catalogProductUpdate"), 1);
  EXPECT_EQ(Count(shop_.Calls(), "catalogProductAttributeMediaCreate"), 1);
  const std::vector<std::string> requests = shop_.Requests();
  const auto update = std::find_if(requests.begin(), requests.end(), [](const std::string& request) {
    return request.find("<ns1:catalogProductUpdate>") != std::string::npos;
  });
  ASSERT_NE(update, requests.end());
  // With no attributes the list still goes out, as an empty array whose declared length is 0.
  EXPECT_NE(update->find("<single_data xsi:type=\"ns1:associativeArray\" "
                         "SOAP-ENC:arrayType=\"ns1:associativeEntity[0]\"></single_data>"),
            std::string::npos)
      << "no book field, no pair";
}

TEST_F(ShopExportTest, FaultsReachTheCallerAfterTheCallsMade) {
  shop_.RefuseSku("2000000000503");
  NewBook();
  try {
    module_.ExportItem();
    // FAIL returns from the test and does not throw, so the handler below cannot mistake it for
    // the shop's fault.
    FAIL() << "the refused product went through";
  } catch (const soap::TSoapFault& fault) {
    EXPECT_EQ(fault.code, "1");
    EXPECT_NE(fault.reason.find("must be unique"), std::string::npos);
  }
  // The id is still -1, so another attempt would create the product again, and no category call
  // went out for a product that does not exist.
  EXPECT_EQ(module_.ItemMagentoID, -1);
  EXPECT_EQ(Count(shop_.Calls(), "catalogCategoryAssignProduct"), 0);

  // Fills the item afresh, then takes a code the shop accepts and a category it was never given,
  // so the creation succeeds and the assignment fails.
  NewBook();
  module_.ItemCode = "2000000000510";
  module_.GroupID = 999;
  EXPECT_THROW(module_.ExportItem(), soap::TSoapFault) << "no such category";
  // The one product is from this second attempt; the first was refused before anything was stored.
  EXPECT_EQ(shop_.Products().size(), 1u) << "created, then not assigned: left as the shop has it";

  TdtmExportECommerce stranger;
  stranger.SetShopURL(shop_.DescriptionUrl());
  // A wrong key is answered by the shop itself, hence a SOAP fault. The next address has no shop
  // behind it, so that failure comes from the connection and is expected as a std::runtime_error.
  EXPECT_THROW(stranger.StartNewSession("tornel", "wrong"), soap::TSoapFault);
  stranger.SetShopURL("http://127.0.0.1:1/index.php/api/v2_soap/index/?wsdl=2");
  EXPECT_THROW(stranger.StartNewSession("tornel", "api-key-7"), std::runtime_error);
}

TEST_F(ShopExportTest, TheCategoryListIsReadOnceParentsFirst) {
  shop_.AddCategory(2, 1, "Default Category");
  shop_.AddCategory(3, 2, "Книги");
  shop_.AddCategory(15, 3, "Поезія\tта вірші");
  shop_.AddCategory(4, 2, "Канцтовари");
  // Lines are id, parent id and name, parted by tabs, which is why the tab inside a name turns
  // into a space. The tree is walked depth first: 15 follows its parent 3 and comes before 4, the
  // sibling of 3.
  EXPECT_EQ(module_.GroupList(), (std::vector<std::string>{"2\t1\tDefault Category", "3\t2\tКниги",
                                                           "15\t3\tПоезія та вірші", "4\t2\tКанцтовари"}));
  module_.GroupList();
  EXPECT_EQ(Count(shop_.Calls(), "catalogCategoryTree"), 1);
  const auto line = ParseCategoryLine("15\t3\tПоезія та вірші");
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->id, 15);
  EXPECT_EQ(line->parent_id, 3);
  // Two fields instead of three, then an id that is not a number: both give no value.
  EXPECT_FALSE(ParseCategoryLine("15\tПоезія").has_value());
  EXPECT_FALSE(ParseCategoryLine("x\t3\tПоезія").has_value());
}

TEST(ShopNumberTest, NumbersAsTheShopReadsThem) {
  EXPECT_EQ(ShopNumber(base::Currency::FromRaw(3285000)), "328.5");
  EXPECT_EQ(ShopNumber(base::Currency(12)), "12");
  // The sign has to survive a whole part of zero: -5 / 10000 = -0.0005.
  EXPECT_EQ(ShopNumber(base::Currency::FromRaw(-5)), "-0.0005");
  // The lowest 64-bit raw value has no positive counterpart, so it cannot be formatted by negating
  // it first.
  EXPECT_EQ(ShopNumber(base::Currency::Min()), "-922337203685477.5808");
}

TEST(SoapMessageTest, RepliesAreReadAsTheyComeAndEntitiesNever) {
  // The prefixes are the sender's choice, so the element name comes back without its prefix, and
  // &amp; is decoded to a plain ampersand.
  const soap::TSoapValue reply = soap::ParseResponse(
      "<env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\"><env:Body><m:loginResponse "
      "xmlns:m=\"urn:Magento\"><loginReturn>abc&amp;1</loginReturn></m:loginResponse></env:Body></"
      "env:Envelope>");
  EXPECT_EQ(reply.name, "loginResponse");
  EXPECT_EQ(reply.ChildText("loginReturn"), "abc&1");
  try {
    // A SOAP 1.2 fault nests its code in Value and its reason in Text. The code keeps the prefix
    // e:, because it is text content and not an element name.
    soap::ParseResponse(
        "<e:Envelope "
        "xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body><e:Fault><e:Code><e:Value>e:Sender"
        "</e:Value></e:Code><e:Reason><e:Text>Bad</e:Text></e:Reason><e:Node>n</e:Node><e:Role>r</e:Role>"
        "</e:Fault></e:Body></e:Envelope>");
    FAIL();
  } catch (const soap::TSoapFault& fault) {
    EXPECT_EQ(fault.code, "e:Sender");
    EXPECT_EQ(fault.reason, "Bad");
    EXPECT_EQ(fault.node, "n");
    EXPECT_EQ(fault.role, "r");
  }
  EXPECT_THROW(soap::ParseResponse("<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaa\">]>"
                                   "<x:Envelope xmlns:x=\"http://schemas.xmlsoap.org/soap/envelope/\"/>"),
               soap::TSoapError);
  // An HTML error page, as a proxy may send, and an empty body are reported as TSoapError instead
  // of yielding an empty value.
  EXPECT_THROW(soap::ParseResponse("<html>502</html>"), soap::TSoapError);
  EXPECT_THROW(soap::ParseResponse(""), soap::TSoapError);
}

}  // namespace
}  // namespace common
