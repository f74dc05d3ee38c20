/*
 * Exercises the café windows on the demo database: production from recipes, the recipe book, the
 * menu, the halls, the day report, and the lists of orders and repairs. Windows built with
 * TCafeServices ask it for goods, a login, menu groups or a hand-over, and the fixture answers
 * from its own fields, so a test sets the field first and then calls the window. Outcomes are read
 * from the window's datasets and, independently, by SQL in short transactions. Where a window
 * finishes its work through queued events, Settle has to run before the result is checked.
 */
#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

#include "fb/statement.h"
#include "fb/transaction.h"
#include "gui/app/mdi_area.h"
#include "gui/grid/data_grid.h"
#include "program_window_test.h"
#include "warehouse/cafe/cafe_books.h"
#include "warehouse/cafe/cafe_documents.h"
#include "warehouse/cafe/cafe_reports.h"
#include "warehouse/cafe/recipe_book.h"

namespace warehouse {
namespace {

// Demo goods: the kitchen's raw materials and the dishes made of them.
constexpr int kDeruny = 2006;
constexpr int kVarenyky = 2005;
constexpr int kPotatoes = 2108;
constexpr int kEggs = 2105;
// Stock is looked up by goods code while recipes and documents refer to the numeric id, so both
// forms are kept.
constexpr const char* kPotatoesCode = "2000000021089";
constexpr const char* kDerunyCode = "2000000020060";

class CafeTest : public common::ProgramWindowTest {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    // The callbacks capture the fixture and read its fields when called, so a value assigned after
    // the window was opened still counts.
    services_.pick_goods = [this](bool, int) { return picked_; };
    services_.login = [this] { return login_; };
    // Records the ticked groups the window offers before answering, so a test can check both
    // directions of the exchange.
    services_.choose_groups = [this](const std::optional<std::vector<int>>& ticked) {
      offered_groups_ = ticked;
      return chosen_groups_;
    };
    // Keeps the proposed amount and day for checking. An empty answer stands for a cancelled
    // hand-over, -1 for a refused one, and the test that succeeds answers 2.
    services_.hand_over = [this](double amount, const QDate& day) {
      proposed_ = amount;
      proposed_day_ = day;
      return hand_over_rights_;
    };
  }

  // Returns the pointer with the type it came in, so a test can create a window, show it and use
  // its own methods in one statement.
  template <typename Window>
  Window* Open(Window* window) {
    main_->MdiArea()->AddChild(window);
    return window;
  }

  // Gives the first column of the first row, or a null value when the query finds nothing. Each
  // call opens a new transaction and so sees what the windows have committed by then.
  fb::Value Query(const std::string& sql) {
    fb::Transaction t(db_, fb::TransactionParams::ReadCommitted());
    fb::Statement s(t, sql);
    s.Execute();
    return s.Fetch() ? s.Get(std::size_t{0}) : fb::Value();
  }
  // A null and a missing row both count as 0, which lets sums over no rows be compared directly.
  double Number(const std::string& sql) {
    const fb::Value value = Query(sql);
    return value.IsNull() ? 0.0 : value.AsDouble();
  }
  // The commit makes the change visible to the window's own transactions, so the next reload or
  // action works with it.
  void Exec(const std::string& sql) {
    fb::Transaction t(db_, fb::TransactionParams::WriteReadCommitted());
    fb::Statement(t, sql).Execute();
    t.Commit();
  }
  // Sums the goods in storage 1 only, and gives 0 when there are none.
  double Stock(const std::string& code) {
    return Number(
        "select coalesce(sum(tovar_amount), 0) from m_tovar_agg where storage_id = 1 and tovar_code = '" +
        code + "'");
  }
  // One pass may not be enough, since a queued handler can post further events. Three rounds give
  // such follow-ups their turn.
  static void Settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
    }
  }

  TCafeServices services_;
  std::optional<TPickedGoods> picked_;
  std::optional<TCafeLogin> login_;
  std::optional<std::vector<int>> chosen_groups_;
  std::optional<std::vector<int>> offered_groups_;
  std::optional<int> hand_over_rights_;
  // Negative until a hand-over has been proposed, so an amount that was never offered cannot look
  // like a real one.
  double proposed_ = -1;
  QDate proposed_day_;
};

TEST_F(CafeTest, ADishProducedTakesItsRecipeOutOfStockWholeOrNotAtAll) {
  auto* sheet = Open(new TfrmDIProduce(services_));
  // The starting stock is remembered and later checks compare differences, so they do not depend
  // on the demo's exact quantities.
  const double potatoes = Stock(kPotatoesCode);
  const double eggs = Stock("2000000021058");
  const double deruny = Stock(kDerunyCode);

  // Two recipes of one goods item are no recipe to produce from.
  Exec("insert into cbr_receipt_head (tovar_id) values (2007)");
  Exec("insert into cbr_receipt_head (tovar_id) values (2007)");
  // The quotes in this name are deliberate: the expected message shows them doubled inside its own
  // quotes.
  picked_ = TPickedGoods{2007, QStringLiteral("Узвар 'домашній'"), QStringLiteral("2000000020077")};
  prompter_->Queue(gui::Answer::kOk);
  sheet->AddProduce();
  EXPECT_EQ(prompter_->asked().back().question.text,
            QStringLiteral("Товар 'Узвар ''домашній''' не є рецептом."));

  picked_ = TPickedGoods{kDeruny, QStringLiteral("Деруни зі сметаною"), QString::fromLatin1(kDerunyCode)};
  sheet->AddProduce();
  data::SqlDataSet& heads = sheet->fdsHeaders();
  EXPECT_TRUE(heads.IsEditing()) << "the product waits in the sheet until it is stored";
  // Posting stores the product line. The amount set next scales the recipe's components, and the
  // queued work must finish before the document's id and contents are read.
  heads.Post();
  sheet->SetAmount(10);
  Settle();
  const int id = sheet->DocumentID();
  ASSERT_GT(id, 0);
  EXPECT_EQ(sheet->fdsContents().RecordCount(), 4) << "the recipe's components";
  // The recipe takes 0.25 of potatoes for each portion, so 10 portions need 2.5. Eggs go at 0.5
  // each, which is the 5 taken from stock below.
  EXPECT_DOUBLE_EQ(Number("select tovar_amount from cbr_production_body where head_id = " +
                          std::to_string(id) + " and tovar_id = " + std::to_string(kPotatoes)),
                   2.5);

  prompter_->Queue(gui::Answer::kYes);
  sheet->CommitCurrentDocument();
  EXPECT_EQ(Number("select commited from cbr_production_head where id = " + std::to_string(id)), 1);
  EXPECT_DOUBLE_EQ(Stock(kPotatoesCode), potatoes - 2.5);
  EXPECT_DOUBLE_EQ(Stock("2000000021058"), eggs - 5);
  EXPECT_DOUBLE_EQ(Stock(kDerunyCode), deruny + 10);

  // A batch the kitchen has no potatoes for is refused, naming them, and moves nothing.
  picked_ = TPickedGoods{kDeruny, QStringLiteral("Деруни зі сметаною"), QString::fromLatin1(kDerunyCode)};
  sheet->AddProduce();
  heads.Post();
  sheet->SetAmount(1000);
  Settle();
  const int big = sheet->DocumentID();
  // The second product must open a document of its own, otherwise the checks below would look at
  // the batch already committed.
  ASSERT_NE(big, id);
  prompter_->Queue(gui::Answer::kYes);
  std::string refusal;
  // The refusal arrives as an exception. If none is thrown, the text stays empty and both searches
  // below fail.
  try {
    sheet->CommitCurrentDocument();
  } catch (const std::exception& error) {
    refusal = error.what();
  }
  EXPECT_NE(refusal.find("Недостатньо компонентів на місці виготовлення: "), std::string::npos) << refusal;
  // 1000 portions at 0.25 need 250 of potatoes. The first batch left 22.5, so the shortage is
  // measured against the current stock.
  EXPECT_NE(refusal.find("\"Картопля\" (потрібно 250.000, є 22.500)"), std::string::npos) << refusal;
  EXPECT_EQ(Number("select commited from cbr_production_head where id = " + std::to_string(big)), 0);
  // The expected stock is still that of the first batch: neither the components nor the finished
  // dish moved for the refused one.
  EXPECT_DOUBLE_EQ(Stock(kPotatoesCode), potatoes - 2.5);
  EXPECT_DOUBLE_EQ(Stock(kDerunyCode), deruny + 10);
}

TEST_F(CafeTest, RecipesShowNestedComponentsAndTakeTypedAmounts) {
  auto* book = Open(new TfrmRefReceipts(services_));
  data::SqlDataSet& recipes = book->fdsReceipts();
  data::SqlDataSet& components = book->fdsComponents();
  // The components dataset follows the current recipe, so the recipe is located before its
  // components are counted.
  ASSERT_TRUE(recipes.Locate("TOVAR_ID", kVarenyky));
  // The dough is a recipe of its own: its flour and eggs follow it one level deeper.
  ASSERT_EQ(components.RecordCount(), 5);
  EXPECT_EQ(components.ValueAt(1, components.FieldByName("REC_LEVEL").index()).AsInt64(), 2);
  // Rows count from 0, so this is the second row. A level-2 name is indented by four spaces in the
  // grid while the name itself is unchanged.
  const QModelIndex nested =
      book->edbComponents()->source_model()->index(1, components.FieldByName("COMPONENT_NAME").index());
  EXPECT_EQ(nested.data().toString(), QStringLiteral("    Борошно пшеничне"));
  // Only the direct components count: 0,15 kg of dough at 30,30, the cherries and the sugar.
  EXPECT_EQ(book->lblCakePrice()->text(),
            QStringLiteral("Поточна собівартість: н/д. Поточна ціна: н/д.\r\n"
                           "Собівартість компонентів: 21,12 Ціна компонентів: 29,72"));

  // +0,5 on the sugar's 0,015; "2*" is refused and the amount stays.
  ASSERT_TRUE(components.Locate("COMPONENT_ID", 2103));
  components.Edit();
  // A leading sign makes the text a change to the present amount: 0.015 + 0.5 = 0.515. The window
  // stores the result without an explicit Post here.
  components.FieldByName("COMPONENT_AMOUNT").SetText("+0,5");
  Settle();
  EXPECT_DOUBLE_EQ(
      Number("select component_amount from cbr_receipt_body where head_id = 5 and component_id = 2103"),
      0.515);
  ASSERT_TRUE(components.Locate("COMPONENT_ID", 2103));
  components.Edit();
  prompter_->Queue(gui::Answer::kOk);
  components.FieldByName("COMPONENT_AMOUNT").SetText("2*");
  EXPECT_TRUE(prompter_->asked().back().question.text.startsWith(
      QStringLiteral("Внутрішня помилка при розрахунку виразу \"2*\": ")));
  // The refused text leaves the row in edit mode, so the edit is dropped before the stored amount
  // is checked again.
  components.Cancel();
  EXPECT_DOUBLE_EQ(
      Number("select component_amount from cbr_receipt_body where head_id = 5 and component_id = 2103"),
      0.515);

  // A new component takes the type of the last one stored.
  picked_ = TPickedGoods{2109, QStringLiteral("Сметана 20%"), QString()};
  ASSERT_TRUE(components.Locate("COMPONENT_ID", 2107));
  // This row is posted with type 4 just before the new component is added, so 4 is the type the
  // new one has to inherit.
  components.Edit();
  components.FieldByName("COMPONENT_TYPE").SetAsInteger(4);
  components.Post();
  book->AddComponent();
  Settle();
  EXPECT_EQ(Number("select component_type from cbr_receipt_body where head_id = 5 and component_id = 2109"),
            4);

  // Deleting a recipe needs rights above 1.
  login_ = TCafeLogin{5, 1};
  book->DeleteReceipt();
  EXPECT_EQ(Number("select deleted from cbr_receipt_head where id = 5"), 0);
  login_ = TCafeLogin{1, 4};
  book->DeleteReceipt();
  EXPECT_EQ(Number("select deleted from cbr_receipt_head where id = 5"), 1);
}

TEST_F(CafeTest, MenuChangesAreKeptAsStateRowsTheBarReads) {
  auto* menu = Open(new TfrmCabareMenus(services_));
  const std::string menu_size = "select count(*) from cbr_showmenu(current_date, 1)";
  const double before = Number(menu_size);
  ASSERT_GT(before, 0) << "the demo's menu of today";

  // The groups are given in reverse order on purpose, because the new menu made at the end has to
  // keep the order of choice.
  chosen_groups_ = std::vector<int>{212, 211};
  menu->SelectGroups();
  EXPECT_EQ(offered_groups_, std::optional<std::vector<int>>(std::vector<int>{211, 212, 213}));
  EXPECT_EQ(
      Number("select count(*) from s_settings where key_name = 'CBR_MENU_GROUP' and key_comment is null"), 2);
  ASSERT_TRUE(menu->fdsMenu().Active()) << "the group choice reads the menu";

  ASSERT_TRUE(menu->fdsMenu().Locate("OUT_TID", 2001));
  menu->RemoveItem();
  EXPECT_EQ(Number(menu_size), before - 1);
  EXPECT_FALSE(menu->fdsMenu().Locate("OUT_TID", 2001));
  // Removal adds a second row that records the new state, so the earlier one survives and the menu
  // is read from the states.
  EXPECT_EQ(Number("select count(*) from cbr_menus where tovar_id = 2001"), 2) << "the earlier row stays";

  picked_ = TPickedGoods{2202, QStringLiteral("Пиво розливне світле"), QStringLiteral("2000000022024")};
  menu->AddItem();
  EXPECT_TRUE(menu->fdsMenu().Locate("OUT_TID", 2202));
  EXPECT_EQ(Number("select item_state from cbr_menus where tovar_id = 2202"), 2);

  // A new menu of the two groups chosen, in their order: the dessert and the beer are off it.
  chosen_groups_ = std::vector<int>{212, 211};
  menu->NewMenu(false);
  // The earlier call left a list in this field, so finding it empty shows that the window asked
  // again and passed no ticked groups.
  EXPECT_FALSE(offered_groups_) << "the group list as it was left";
  // The comment column holds the position in the choice, counted from 0. Group 212 was chosen
  // first and gets 0.
  EXPECT_EQ(
      Number("select key_comment from s_settings where key_name = 'CBR_MENU_GROUP' and key_value = '212'"),
      0);
  EXPECT_EQ(Number(menu_size), 7);
  EXPECT_FALSE(menu->fdsMenu().Locate("OUT_TID", 2202));
  EXPECT_FALSE(menu->fdsMenu().Locate("OUT_TID", 2008));
}

TEST_F(CafeTest, TablesTakeTheKindOfThePlaceTheyStandIn) {
  auto* places = Open(new TfrmCabarePlaces(services_));
  ASSERT_TRUE(places->fdsCafes().Locate("ID", 3));
  // Each entry is the hall, the kind chosen in the row, and the kind that must be stored. Hall 103
  // turns a chosen 3 into 5, hall 101 turns 5 into 3, and in hall 104 the two agree.
  for (const auto& [place, chosen, stored] :
       {std::tuple{103, 3, 5}, std::tuple{104, 5, 5}, std::tuple{101, 5, 3}}) {
    // The hall is selected before the append, because the new table takes its parent and its kind
    // from the current hall.
    ASSERT_TRUE(places->fdsHalls().Locate("ID", place));
    data::SqlDataSet& tables = places->fdsTables();
    tables.Append();
    tables.FieldByName("PLACE_NAME").SetAsString("Новий");
    tables.FieldByName("PLACE_TYPE").SetAsInteger(chosen);
    tables.Post();
    const int id = static_cast<int>(tables.FieldByName("ID").AsInteger());
    EXPECT_EQ(Number("select place_type from cbr_places where id = " + std::to_string(id)), stored) << place;
    EXPECT_EQ(Number("select place_parent from cbr_places where id = " + std::to_string(id)), place);
    EXPECT_EQ(Number("select place_cash from cbr_places where id = " + std::to_string(id)), 3)
        << "the bar of the café sees it";
  }
  picked_ = TPickedGoods{2003, QStringLiteral("Чай зелений"), QString()};
  // The loop ended on hall 101, so that is the place the product is attached to. Reordering the
  // entries above would change the expected place_id.
  places->AddProduct();
  EXPECT_EQ(Number("select count(*) from cbr_production_places where place_id = 101 and product_id = 2003"),
            1);
}

TEST_F(CafeTest, TheDayReportSumsTheDaysOrdersAndClosesTheShiftAfterAHandOver) {
  auto* report = Open(new TfrmRpCaffeeDay(services_));
  EXPECT_EQ(report->StartDate(), QDate::currentDate());
  // The expected takings are worked out straight from the orders: today's shift, state 5, not
  // deleted.
  const double paid = Number(
      "select sum(sll_summ) from cbr_order_head where shift_date = current_date and order_state = 5 and "
      "deleted = 0");
  ASSERT_GT(paid, 0);
  EXPECT_DOUBLE_EQ(report->DaySumm(), paid);
  data::SqlDataSet& rows = report->fdsReport();
  double sold = 0;
  for (int row = 0; row < rows.RecordCount(); ++row) {
    // The report mixes several kinds of lines. Those of goods sold are recognised by the start of
    // their first column, and their sum is in the third.
    if (rows.ValueAt(row, 0).AsString().rfind("Продано: ", 0) == 0) {
      sold += rows.ValueAt(row, 2).AsDouble();
    }
  }
  EXPECT_DOUBLE_EQ(sold, paid) << "the goods sold add up to the day's takings";
  EXPECT_EQ(report->lblStatus()->text(), QStringLiteral("Зміна не закрита"));
  EXPECT_FALSE(report->btnWarnChecks()->isEnabled());

  // A cancelled or refused hand-over closes nothing.
  hand_over_rights_ = std::nullopt;
  report->CloseShift();
  hand_over_rights_ = -1;
  report->CloseShift();
  EXPECT_EQ(Number("select count(*) from cbr_order_head where day_closed = 1 and shift_date = current_date"),
            0);
  EXPECT_DOUBLE_EQ(proposed_, paid);
  EXPECT_EQ(proposed_day_, QDate::currentDate());

  // The dishes are still in stock at this point, since they are deducted when the shift closes and
  // not when they are sold.
  const double deruny = Stock(kDerunyCode);
  Exec("update s_cash set pass_summ = 100 where p_date = current_date and storage = 1");
  hand_over_rights_ = 2;
  report->CloseShift();
  EXPECT_EQ(report->lblStatus()->text(), QStringLiteral("Зміну закрито"));
  EXPECT_EQ(Number("select count(*) from cbr_order_head where day_closed = 1 and shift_date = current_date"),
            3)
      << "the day's paid orders";
  EXPECT_DOUBLE_EQ(Stock(kDerunyCode), deruny - 3) << "the dishes sold leave the stock";
  // Closing again must pass over the orders already marked as closed, or the three portions would
  // leave the stock a second time.
  report->CloseShift();
  EXPECT_DOUBLE_EQ(Stock(kDerunyCode), deruny - 3) << "each order once";

  // A copy printed dearer than the order was sold arms the warning button.
  Exec("insert into h_docum (doc_id, doc_type, doc_date, doc_outprice) values (6, 46, current_date, 10000)");
  report->ReloadForm();
  EXPECT_TRUE(report->btnWarnChecks()->isEnabled());
}

TEST_F(CafeTest, TheOrdersAndRepairsOfThePeriodOpenAsDocuments) {
  auto* orders = static_cast<common::TfrmStockDoc*>(Open(CreateCheckOrderWindow()));
  EXPECT_EQ(orders->DocumentType, 46);
  // With the row -1 current the list is not narrowed to one client, which is why the control query
  // below has no client condition.
  ASSERT_TRUE(orders->fdsContragents().Locate("ID", fb::Value(-1)));
  orders->SetStartDate(QDate::currentDate().addDays(-1));
  orders->SetStopDate(QDate::currentDate());
  // Both ends of the period are included. The order time is cut down to its date, otherwise
  // today's orders after midnight would fall outside the upper bound.
  EXPECT_EQ(
      orders->fdsHeaders().RecordCount(),
      Number("select count(*) from cbr_order_head where deleted = 0 and cast(order_time as date) between "
             "current_date - 1 and current_date"));
  auto* repairs = static_cast<common::TfrmStockDoc*>(Open(CreateRepairWorksWindow()));
  EXPECT_EQ(repairs->DocumentType, 32);
  ASSERT_TRUE(repairs->fdsContragents().Locate("ID", fb::Value(-1)));
  repairs->SetStartDate(QDate::currentDate().addDays(-30));
  repairs->SetStopDate(QDate::currentDate());
  EXPECT_GT(repairs->fdsHeaders().RecordCount(), 0);
  // FindField gives null for a field that is absent, so this proves the repairs list does not even
  // load the client's password.
  EXPECT_EQ(repairs->fdsHeaders().FindField("CLIENT_PASSWORD"), nullptr);
}

}  // namespace
}  // namespace warehouse
