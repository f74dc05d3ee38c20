/*
 * Exports goods from the shop window to a loopback fake shop, and imports the shop's categories
 * into a goods parameter, all on a demo database. SetUp stores the address and user in the
 * settings and the key in s_tokens, then opens the window. The tests queue goods, call the button
 * handlers directly and compare the window's log, the products the fake holds and the database
 * rows. Shop ids live in cr_tovar_tags: an id written there by one export makes the next one
 * update that product.
 */
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <fstream>

#include <gtest/gtest.h>

#include "common/ui/goods/goods_card.h"
#include "common/ui/online/magento_options_dialog.h"
#include "demo_tarvo.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/grid_proxy.h"
#include "gui/grid/grid_view.h"
#include "magento_fake.h"
#include "warehouse/shop/online_shop_window.h"

namespace warehouse {
namespace {

// Main codes of the demo goods 1, 2 and 3, which the tests pass to AddTovar along with those ids;
// the shop knows the products by these codes as sku.
constexpr const char* kMilk = "2000000000015";
constexpr const char* kBread = "2000000000022";
constexpr const char* kCoffee = "2000000000039";

// The window opened from the menu, its options pointing at a loopback shop.
class OnlineShopWindowTest : public testing::DemoTarvoTest {
 protected:
  void SetUp() override {
    // Has to run first: the settings, the database and the menu used below come from the base
    // fixture.
    DemoTarvoTest::SetUp();
    // Builds the chain 2, 3, 15, each category below the one before it; 2 is the shop's top level.
    shop_.AddCategory(2, 1, "Default Category");
    shop_.AddCategory(3, 2, "Продукти");
    shop_.AddCategory(15, 3, "Кава і чай");
    // The shop as its owner configures it.
    const common::TSettingsNode shop = main_->CurrentSettings()->BehaviourNode().Node("magento");
    shop.SetValue("url", shop_.DescriptionUrl());
    shop.SetValue("user", "tornel");
    // The key is a secret: among the tokens of outside services, not in the settings.
    Execute("insert into s_tokens (user_id, service_name, service_url, token) values (-1, 'magento', '" +
            shop_.DescriptionUrl() + "', 'api-key-7')");
    // Starts without export rows, because a test counts the processed ones.
    Execute("delete from s_exportecommerce");
    // Opened last, when the settings and the key are already in place.
    window_ = &OpenFromMenu<TfrmEcommMagento>("mniExtMagento");
  }

  // A goods parameter of the kind with the goods' value.
  void Parameter(int tag_id, const std::string& name, int type, int tovar_id, const std::string& value) {
    // Matching on the key columns lets a repeated call replace the name or the value instead of
    // adding a second row.
    Execute("update or insert into tag_names (id, name, ttype) values (" + std::to_string(tag_id) + ", '" +
            name + "', " + std::to_string(type) + ") matching (id)");
    Execute("update or insert into cr_tovar_tags (tovar_id, tag_id, tag_value) values (" +
            std::to_string(tovar_id) + ", " + std::to_string(tag_id) + ", '" + value +
            "') matching (tovar_id, tag_id)");
  }
  QString Log() const { return window_->mmoLog()->toPlainText(); }
  std::vector<fakes::MagentoFake::Product> Products() const { return shop_.Products(); }
  // Empty when the shop has no product under the code, for example after it refused one.
  std::optional<fakes::MagentoFake::Product> ProductOf(const std::string& sku) const {
    for (const auto& product : shop_.Products()) {
      if (product.sku == sku) {
        return product;
      }
    }
    return std::nullopt;
  }
  // Queues the goods with its main code.
  void Queue(int tovar_id) {
    // Takes the code with the lowest id. The goods must have at least one code, since front()
    // needs a row.
    window_->AddTovar(tovar_id,
                      QString::fromStdString(Rows("select first 1 tovar_code from c_aggrtovar where "
                                                  "tovar_id = " +
                                                  std::to_string(tovar_id) + " order by id")
                                                 .front()));
  }

  fakes::MagentoFake shop_{"tornel", "api-key-7"};
  TfrmEcommMagento* window_ = nullptr;
};

TEST_F(OnlineShopWindowTest, GoodsAreExportedAndTheShopsIdsKeptForTheNextExport) {
  EXPECT_EQ(window_->DocumentType, TfrmEcommMagento::kDocumentType);
  // Milk is in the shop beforehand and its id is stored as parameter 50, so it takes the update
  // path; bread and coffee have no such row and are created.
  const int milk_in_shop = shop_.AddProduct(kMilk, "Молоко");
  Parameter(50, "ІД у базі Magento", 2, 1, std::to_string(milk_in_shop));
  Parameter(51, "Група у базі Magento", 3, 3, "15");
  Parameter(52, "Кількість сторінок", 2, 2, "12");
  // For this parameter the goods row holds the id of a tag_values row, not the text: 530 leads to
  // 'Хлібний дім', which is what the shop receives as book_house. The page count of parameter 52
  // is stored directly.
  Execute("insert into tag_names (id, name, ttype) values (53, 'Видавництво', 1)");
  Execute("insert into tag_values (id, tag_id, tag_value) values (530, 53, 'Хлібний дім')");
  Execute("insert into cr_tovar_tags (tovar_id, tag_id, tag_value) values (2, 53, '530')");
  const auto picture = program_dir_.path() / "book.jpg";
  // The bytes need not form a real image. There must just be enough of them, as the export module
  // takes 100 characters or fewer for no picture.
  std::ofstream(picture, std::ios::binary) << std::string(300, '\xFF');
  main_->CurrentSettings()->BehaviourNode().Node("magento").SetValue("defaultimage", picture.string());
  // Used for goods without parameter 51: bread goes to category 3, while coffee keeps its own 15.
  window_->SetDefaultGroupID(3);

  window_->AddTovar(1, QString::fromLatin1(kMilk));
  window_->AddTovar(2, QString::fromLatin1(kBread));
  window_->AddTovar(3, QString::fromLatin1(kCoffee));
  window_->AddTovar(1, QString::fromLatin1(kMilk));
  EXPECT_EQ(window_->fdsExportTovarList().RecordCount(), 3) << "a goods item is queued once";

  window_->btnDoExportClick();
  const QString log = Log();
  EXPECT_TRUE(log.startsWith(QStringLiteral("Розпочато експорт даних у інтернет-магазин.\nСтворено сесію")))
      << log.toStdString();
  EXPECT_TRUE(log.endsWith(QStringLiteral("Експорт даних завершено."))) << log.toStdString();
  EXPECT_NE(log.indexOf(QStringLiteral("Інформацію про товар \"Молоко 2,5% 900 г\" оновлено; зовнішній ІД ") +
                        QString::number(milk_in_shop)),
            -1)
      << log.toStdString();
  EXPECT_EQ(log.indexOf(QStringLiteral("session")), -1) << "the session id is not shown";

  const auto bread = ProductOf(kBread);
  const auto coffee = ProductOf(kCoffee);
  // Stops here if either product is missing, because both optionals are dereferenced below.
  ASSERT_TRUE(bread && coffee);
  EXPECT_EQ(bread->fields.at("name"), "Хліб житній 700 г");
  EXPECT_EQ(bread->fields.at("price"), "29.9");
  EXPECT_EQ(bread->attributes,
            (std::map<std::string, std::string>{{"book_pages", "12"}, {"book_house", "Хлібний дім"}}));
  EXPECT_EQ(bread->categories, std::vector<int>{3}) << "the default category";
  EXPECT_EQ(coffee->categories, std::vector<int>{15}) << "its own category";
  EXPECT_EQ(bread->pictures.size(), 1u) << "the default picture for goods without a photo";
  // Milk, which was there before, plus the two created now.
  EXPECT_EQ(Products().size(), 3u);
  // The ids the shop gave to bread and coffee were written back as parameter 50, and milk's row
  // kept its id. The second export below relies on these rows.
  EXPECT_EQ(
      Rows("select tovar_id || ':' || tag_value from cr_tovar_tags where tag_id = 50 order by tovar_id"),
      (std::vector<std::string>{"1:" + std::to_string(milk_in_shop), "2:" + std::to_string(bread->id),
                                "3:" + std::to_string(coffee->id)}));

  // Again: every product is known now and updated, nothing is created twice.
  window_->btnDoExportClick();
  EXPECT_EQ(Products().size(), 3u);
  EXPECT_EQ(Rows("select count(*) from cr_tovar_tags where tag_id = 50"), std::vector<std::string>{"3"});
}

TEST_F(OnlineShopWindowTest, AFailedProductIsLoggedAndAnAbortLeavesTheRestChosen) {
  for (int tovar = 10; tovar <= 14; ++tovar) {
    Queue(tovar);
  }
  ASSERT_EQ(window_->fdsExportTovarList().RecordCount(), 5);
  data::SqlDataSet& queue = window_->fdsExportTovarList();
  // The first queued row is the first to go out, so refusing its code makes the failure come
  // before the abort.
  const std::string first_code = queue.ValueAt(0, queue.FieldByName("TOVAR_CODE").index()).AsString();
  shop_.RefuseSku(first_code);
  // The selection shows what is still to be exported; goods already handled drop out of it.
  window_->egrExportTovarList()->view()->selectAll();
  // The abort button is pressed while the second product goes out.
  int products = 0;
  QObject::connect(window_->mmoLog(), &QPlainTextEdit::textChanged, window_, [&] {
    // Counts the products announced in the whole log, since the signal comes with any change of
    // the text and not once for each product. The export runs inside btnDoExportClick, so this
    // handler is the way to act in the middle of it.
    products =
        static_cast<int>(window_->mmoLog()->toPlainText().count(QStringLiteral("Експортується товар")));
    if (products == 2) {
      window_->btnDoAbortExportClick();
    }
  });
  window_->btnDoExportClick();
  const QString log = Log();
  // The fields of the shop's fault go into the log by name; detail and actor are empty here and
  // leave blanks.
  EXPECT_NE(log.indexOf(QStringLiteral("Code = 1, Detail = , Actor = , Reason = The value of attribute")), -1)
      << log.toStdString();
  EXPECT_TRUE(log.endsWith(QStringLiteral("Експорт даних перервано."))) << log.toStdString();
  // Five queued less two handled leaves three. The refused product counts as processed, and the
  // second is still finished after the abort, which takes effect before the third.
  EXPECT_EQ(window_->egrExportTovarList()->SelectedRows().size(), 3u);
  EXPECT_EQ(Rows("select count(*) from s_exportecommerce where processed = 1"),
            std::vector<std::string>{"2"});
  EXPECT_EQ(Products().size(), 1u) << "the refused product is skipped";
}

TEST_F(OnlineShopWindowTest, ARefusedLoginExportsNothing) {
  window_->AddTovar(2, QString::fromLatin1(kBread));
  // The window is already open, so the refusal also shows that the key is read when the export
  // starts and not when the window is created.
  Execute("update s_tokens set token = 'wrong' where service_name = 'magento'");
  // The answer is queued beforehand, because the message about the refusal comes up while the
  // click is still running.
  prompter_->Queue(gui::Answer::kOk);
  window_->btnDoExportClick();
  // The login is the sole call: the queued goods are not tried without a session.
  EXPECT_EQ(shop_.Calls(), std::vector<std::string>{"login"});
  EXPECT_NE(Log().indexOf(QStringLiteral("Access denied.")), -1) << Log().toStdString();
  EXPECT_TRUE(Products().empty());
  // A failed start must clear the exporting state too, not just a completed run.
  EXPECT_FALSE(window_->Exporting());
}

// A key an older configuration keeps in the settings, which every workstation reads, moves to the
// database's tokens, which the back office alone gets, and logs in from there.
TEST_F(OnlineShopWindowTest, AKeyLeftInTheSettingsMovesToTheTokens) {
  // Removes the row SetUp added, which leaves the settings as the one place holding a key.
  Execute("delete from s_tokens where service_name = 'magento'");
  main_->CurrentSettings()->BehaviourNode().Node("magento").SetValue("apikey", "api-key-7");
  window_->AddTovar(2, QString::fromLatin1(kBread));
  window_->btnDoExportClick();
  ASSERT_FALSE(shop_.Calls().empty());
  EXPECT_EQ(shop_.Calls().front(), "login");
  EXPECT_EQ(Products().size(), 1u) << Log().toStdString();
  // The row is stored under user -1, the same owner SetUp uses for the shop's key.
  EXPECT_EQ(Rows("select token from s_tokens where user_id = -1 and service_name = 'magento'"),
            std::vector<std::string>{"api-key-7"});
  // Moved and not copied: the settings no longer have the entry.
  EXPECT_FALSE(main_->CurrentSettings()->BehaviourNode().Node("magento").Contains("apikey"));
}

// The goods card's tree parameter takes the shop's categories below its top level, chosen through
// the shop's options; a second import updates them.
TEST_F(OnlineShopWindowTest, TheShopsCategoriesAreImportedIntoATreeParameter) {
  Execute("insert into tag_names (id, name, ttype) values (60, 'Категорія магазину', 3)");
  // Stands in for the user when a dialog opens. Any dialog other than the shop's options gets
  // false; for the options, the categories must be fetched first, because the result depends on
  // the tree having at least one top-level item.
  answer = [](QDialog& dialog) {
    auto* options = dynamic_cast<common::TdlgMagentoOptions*>(&dialog);
    if (options == nullptr) {
      return false;
    }
    options->btnRefreshGroupsClick();
    return options->trvMagentoGroups()->topLevelItemCount() > 0;
  };
  const auto import = [&] { dialogs_->dlgAddTovar->tshTags()->ImportShopCategoriesClick(60); };
  import();
  // tag_param1 keeps the shop's category id and tag_param2 its parent's: 'Кава і чай' is 15 below
  // 3. Category 2 is missing because the top level is left out, though 3 still names it as parent.
  EXPECT_EQ(Rows("select tag_value || '|' || tag_param1 || '|' || tag_param2 from tag_values where tag_id = "
                 "60 order "
                 "by id"),
            (std::vector<std::string>{"Продукти|3|2", "Кава і чай|15|3"}));
  import();
  // Still two rows, not four: the second import finds the categories it stored before.
  EXPECT_EQ(Rows("select count(*) from tag_values where tag_id = 60"), std::vector<std::string>{"2"});
}

}  // namespace
}  // namespace warehouse
