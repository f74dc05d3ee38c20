/*
 * Tests the goods and counterparty pickers, the counterparty card and the history and serial
 * dialogs against the demo shop's data. Expected lists are mostly queried from the same database,
 * so they follow the demo data, while tests that need exact numbers insert their own rows. The
 * goods picker gets its rows from a worker thread: a test has to wait with WaitLoaded before it
 * reads them, and rows inserted after that need RefreshList to appear in the list. Prompter
 * answers are queued before the call that asks for them.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include <gtest/gtest.h>

#include "common/ui/counterparties/counterparty_card.h"
#include "common/ui/counterparties/counterparty_picker.h"
#include "common/ui/documents/document_history_dialog.h"
#include "common/ui/goods/goods_history_dialog.h"
#include "common/ui/goods/goods_picker.h"
#include "common/ui/goods/serial_rests_dialog.h"
#include "data/data_error.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "program_window_test.h"

namespace common {
namespace {

// Goods of the demo shop used below.
constexpr int kMilk = 1;  // stock 24 in the hall, 36 in the store room
// Leads to kMilk when scanned as goods. The card test uses the same digits as a code to refuse,
// because they do not begin with 99.
constexpr const char* kMilkCode = "2000000000015";
// The archiving test writes this id out as 2 in its SQL, so both have to change together.
constexpr int kBread = 2;       // no stock in the hall
// The group test repeats this id inside its group_path pattern, which has to change with it.
constexpr int kDairyGroup = 2;  // "Молочні продукти" and its subgroups

class PickersTest : public ProgramWindowTest {
 protected:
  // Returns a picker whose rows have arrived. It lives on the heap because a Qt dialog can be
  // neither copied nor moved. The caller's pointer destroys it before the fixture's main window
  // goes, and Qt then takes it off its parent's child list.
  std::unique_ptr<TdlgSelTovar> LoadedPicker() {
    auto picker = std::make_unique<TdlgSelTovar>(main_.get());
    picker->WaitLoaded();
    return picker;
  }
};

// Collects the ids of the rows that pass the current filter. ValueAt reads by row number, so the
// picker's current row stays where it is. Sorting makes the result independent of the display
// order, but a goods item listed twice still appears twice and fails a comparison.
std::vector<int> ShownGoods(TdlgSelTovar& picker) {
  std::vector<int> ids;
  data::SqlDataSet& goods = picker.fdsGroupTovar();
  for (int row = 0; row < goods.RecordCount(); ++row) {
    ids.push_back(static_cast<int>(goods.ValueAt(row, goods.FieldByName("TOVAR_ID").index()).AsInt64()));
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Turns single-column query rows into sorted ids that compare with ShownGoods. std::stoi stops at
// the first character that is not a digit, so a joined row such as 12|3 would silently become 12.
std::vector<int> Ids(const std::vector<std::string>& rows) {
  std::vector<int> ids;
  for (const std::string& row : rows) {
    ids.push_back(std::stoi(row));
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

TEST_F(PickersTest, GoodsPickerLoadsOnItsThreadAndFiltersByGroup) {
  const auto picker = LoadedPicker();
  // Type 3 marks archived goods, which the picker does not list.
  const std::vector<int> live = Ids(Rows("select id from r_tovar where ttype <> 3"));
  // Without a lower bound the comparison would also pass with two empty lists.
  ASSERT_GT(live.size(), 200u);
  EXPECT_EQ(ShownGoods(*picker), live);

  // A group shows its goods and those of its subgroups.
  picker->SelectGroup(kDairyGroup);
  EXPECT_EQ(picker->GroupID(), kDairyGroup);
  // The tildes around the number keep group 2 apart from 12 or 20, whose paths contain ~12~ or
  // ~20~. Distinct is needed because one goods item may belong to several groups of the branch.
  const std::vector<int> dairy =
      Ids(Rows("select distinct cg.tovar_id from c_grouptovar cg join r_groups g on g.id = cg.group_id "
               "join r_tovar t on t.id = cg.tovar_id where t.ttype <> 3 and g.group_path like '%~2~%'"));
  ASSERT_GT(dairy.size(), 20u);
  EXPECT_EQ(ShownGoods(*picker), dairy);

  // Goods hidden by the group are found all the same: the filter goes.
  picker->SetTovarID(Ids(Rows("select tovar_id from c_grouptovar where group_id = 11")).front());
  EXPECT_EQ(ShownGoods(*picker), live);

  // Group 0 means no group filter.
  picker->SelectGroup(0);
  EXPECT_EQ(ShownGoods(*picker), live);
}

// The picker is there at once: its list stays disabled until the worker's rows arrive, and the goods
// asked for meanwhile is the current row once they have.
TEST_F(PickersTest, GoodsPickerOpensBeforeItsRowsAndPositionsWhenTheyCome) {
  TdlgSelTovar picker(main_.get());
  // The rows come through the event loop, which has not run yet.
  EXPECT_TRUE(picker.Loading());
  // Until the rows are there the list cannot be used, but SetTovarID may already be called.
  EXPECT_FALSE(picker.edbSelectTovar()->isEnabled());
  picker.SetTovarID(kBread);
  // Asking for a goods item neither waits for the rows nor ends the loading; the request is kept
  // until they come.
  EXPECT_TRUE(picker.Loading());
  picker.WaitLoaded();
  EXPECT_TRUE(picker.edbSelectTovar()->isEnabled());
  EXPECT_EQ(picker.TovarID(), kBread);
}

TEST_F(PickersTest, GoodsPickerReturnsTheChosenRowAndFindsScannedCodes) {
  const auto picker = LoadedPicker();
  // The scan makes the goods item the current row, and the getters below read from that row.
  picker->ScanBarcode(QString::fromLatin1(kMilkCode));
  EXPECT_EQ(picker->TovarID(), kMilk);
  EXPECT_EQ(picker->TovarName(), QStringLiteral("Молоко 2,5% 900 г"));
  EXPECT_EQ(picker->TovarCode(), QString::fromLatin1(kMilkCode));
  EXPECT_DOUBLE_EQ(picker->TovarPrice(), 38.5);
  EXPECT_DOUBLE_EQ(picker->TovarIncPrice(), 32.4);
  // The stock of the workstation's storage.
  EXPECT_EQ(picker->fdsGroupTovar().FieldByName("TOTAL_AMOUNT").AsFloat(), 24.0);

  // A second code of the same goods, and a serial number, find the goods item too.
  Execute("insert into c_aggrtovar (tovar_id, tovar_code, sll_price) values (3, '4820000000019', 189)");
  const std::string serial = Value("select first 1 ser_numb from c_eansn order by id");
  // Both queries start from the lowest id in c_eansn, so they speak of the same serial number as
  // long as its ean13 is present in c_aggrtovar.
  const int serial_goods = std::stoi(Value(
      "select first 1 a.tovar_id from c_eansn e join c_aggrtovar a on a.tovar_code = e.ean13 order by e.id"));
  picker->ScanBarcode(QStringLiteral("4820000000019"));
  EXPECT_EQ(picker->TovarID(), 3);
  picker->ScanOtherCode(QString::fromStdString(serial));
  EXPECT_EQ(picker->TovarID(), serial_goods);
  // An unknown code leaves the cursor.
  picker->ScanBarcode(QStringLiteral("2999999999999"));
  picker->ScanOtherCode(QStringLiteral("NO-SUCH-SERIAL"));
  EXPECT_EQ(picker->TovarID(), serial_goods);

  // A goods item without price or code.
  Execute("insert into r_tovar (id, name) values (9000, 'Без коду')");
  // Item 9000 was inserted after loading, so the list has to be read again before SetTovarID can
  // reach it.
  picker->RefreshList();
  picker->SetTovarID(9000);
  EXPECT_EQ(picker->TovarID(), 9000);
  // There is no c_aggrtovar row for this item; the missing code reads as an empty string and the
  // missing price as 0.
  EXPECT_EQ(picker->TovarCode(), QString());
  EXPECT_EQ(picker->TovarPrice(), 0.0);
}

TEST_F(PickersTest, GoodsPickerMarksRowsFromStockAndDates) {
  // Stock in the hall only; expiry and price dates relative to today.
  Execute("insert into r_tovar (id, name, term_good) values (9001, 'Кефір свіжий', 7)");
  Execute("insert into c_aggrtovar (tovar_id, tovar_code, sll_price) values (9001, '2000000090019', 30)");
  // Delivered seven days ago with a shelf life of seven days, the goods expire exactly today, the
  // edge of the rule. The five pieces go to storage 1, the hall, so the row is not marked for zero
  // stock instead.
  Execute(
      "insert into m_tovar (doc_type, doc_id, doc_date, tovar_id, tovar_code, rcv_storage, amount) "
      "values (1, 1, current_date - 7, 9001, '2000000090019', 1, 5)");
  const auto picker = LoadedPicker();
  data::SqlDataSet& goods = picker->fdsGroupTovar();
  picker->SetTovarID(kBread);
  // RowMarks takes a row number, so SetTovarID has to move the cursor to the goods first.
  EXPECT_EQ(picker->RowMarks(goods.RecNo()).text, GoodsText::kZeroStock);
  picker->SetTovarID(kMilk);
  // Milk has stock in the hall and no date to warn about, so its marks equal the default ones.
  EXPECT_EQ(picker->RowMarks(goods.RecNo()), GoodsMarks{});
  picker->SetTovarID(9001);
  EXPECT_EQ(goods.FieldByName("TOTAL_AMOUNT").AsFloat(), 5.0);
  EXPECT_EQ(picker->RowMarks(goods.RecNo()).text, GoodsText::kExpiring);  // best before today
}

TEST_F(PickersTest, GoodsPickerArchivesInsteadOfDeleting) {
  auto picker = LoadedPicker();
  picker->SetAllowEdits(true);
  const std::size_t before = ShownGoods(*picker).size();
  picker->SetTovarID(kBread);
  // Answering No has to leave the type at 1; only the Yes below sets it to 3 and takes the row off
  // the list.
  prompter_->Queue(gui::Answer::kNo);
  picker->DeleteTovar();
  EXPECT_EQ(Value("select ttype from r_tovar where id = 2"), "1");
  prompter_->Queue(gui::Answer::kYes);
  picker->DeleteTovar();
  EXPECT_EQ(Value("select ttype from r_tovar where id = 2"), "3");
  EXPECT_EQ(ShownGoods(*picker).size(), before - 1);

  // A new item whose card is cancelled stays archived; one whose card is saved is the choice.
  int shown_in_card = 0;
  // The card callback captures this by reference, so setting it to true later makes the same
  // callback report a saved card.
  bool save = false;
  // Takes the place of the goods card: it notes the id it is opened for and returns whether the
  // card was saved.
  picker->SetGoodsCard([&](int id) {
    shown_in_card = id;
    return save;
  });
  picker->SelectGroup(3);
  // Has to be read before NewTovar, because the new item copies the name of the current row.
  const std::string copied_name = picker->TovarName().toStdString();
  picker->NewTovar();
  ASSERT_GT(shown_in_card, 0);
  // The row is created as archived before the card gets its id. A cancelled card therefore needs
  // no clean-up: the item simply stays at type 3.
  EXPECT_EQ(Value("select ttype || '|' || name from r_tovar where id = " + std::to_string(shown_in_card)),
            "3|" + copied_name);
  save = true;
  picker->NewTovar();
  EXPECT_EQ(picker->TovarID(), shown_in_card);
  EXPECT_EQ(picker->result(), QDialog::Accepted);
  // Saving the card turns type 3 into 1. The item lands in group 3 because that was the selected
  // group.
  EXPECT_EQ(Value("select ttype || '|' || g.group_id from r_tovar t join c_grouptovar g on g.tovar_id = t.id "
                  "where t.id = " +
                  std::to_string(shown_in_card)),
            "1|3");
}

TEST_F(PickersTest, WebSearchSendsTheCodeAsOneEncodedValue) {
  const auto picker = LoadedPicker();
  // Every sign here means something in a URL: & would start another parameter, # would cut the
  // query off and + would be read as a space. Encoded, they all stay part of the code, and the
  // only real tbm is the one at the end.
  picker->SetQueryCode(QStringLiteral("48 2&tbm=x#y+1"));
  EXPECT_EQ(picker->WebSearchUrl(),
            QStringLiteral("https://www.google.com/search?q=48%202%26tbm%3Dx%23y%2B1&tbm=bks"));
}

TEST_F(PickersTest, CounterpartyCardCreatesEditsAndBooksTheOpeningDebt) {
  TdlgAddCAgent card(main_.get());
  // -1 asks for a new counterparty. After a successful save the same field holds the id of the
  // stored row.
  card.NewID = -1;
  card.SetCType(4);
  card.show();
  EXPECT_FALSE(card.btnOK()->isEnabled());
  // The name is copied to the alias while it is typed, but only until the alias is edited itself.
  // That is why " Group" below no longer reaches it.
  QTest::keyClicks(card.edtName(), QStringLiteral("Alpha"));
  EXPECT_EQ(card.edtAlias()->text(), QStringLiteral("Alpha"));
  EXPECT_TRUE(card.btnOK()->isEnabled());
  QTest::keyClicks(card.edtAlias(), QStringLiteral(" Ltd"));
  QTest::keyClicks(card.edtName(), QStringLiteral(" Group"));
  EXPECT_EQ(card.edtAlias()->text(), QStringLiteral("Alpha Ltd"));
  // A phone of -1 stands for none and is stored as null, which the query below shows as <null>.
  card.edtPhone()->setText(QStringLiteral("-1"));
  // An opening debt of a new counterparty becomes a posted outgoing payment: 150,5 is stored as
  // 150.5000 with incoming 0.
  card.edtDebt()->setText(QStringLiteral("150,5"));
  card.ScanBarcode(QStringLiteral("9900000000501"));
  EXPECT_EQ(card.lblInfo()->text(), QStringLiteral("Реєструється картка постійного клієнта №9900000000501"));
  card.btnOKClick();
  // Showing a widget that is already visible raises no new show event in Qt, and the second show()
  // has to bring up the stored row.
  card.hide();
  const int id = card.NewID;
  ASSERT_GT(id, 0);
  const std::string where = " where id = " + std::to_string(id);
  EXPECT_EQ(Value("select name || '|' || alias || '|' || ctype || '|' || coalesce(phone, '<null>') || '|' || "
                  "code_ean8 from r_contragents" +
                  where),
            "Alpha Group|Alpha Ltd|4|<null>|9900000000501");
  EXPECT_EQ(Rows("select pay_summ, pay_form, incoming, pay_type, commited, destination from m_money "
                 "where ext_contragent = " +
                 std::to_string(id)),
            std::vector<std::string>{"150.5000|2|0|4|1|Початкова заборгованість"});

  // Editing keeps the stored photo and books no debt without one.
  Execute("update r_contragents set photo = x'FFD8FF' where id = " + std::to_string(id));
  // The id has to be set before show(), since the fields are expected to be filled once the card
  // is visible.
  card.NewID = id;
  card.show();
  EXPECT_EQ(card.edtName()->text(), QStringLiteral("Alpha Group"));
  EXPECT_EQ(card.lblInfo()->text(), QStringLiteral("Редагуються дані про існуючого покупця"));
  card.edtPhone()->setText(QStringLiteral("+380501234567"));
  card.btnOKClick();
  card.hide();
  EXPECT_EQ(card.NewID, id);
  // Three bytes are the length of the photo written above. The card was not given a photo, so
  // saving must leave that column alone.
  EXPECT_EQ(Value("select phone || '|' || octet_length(photo) from r_contragents" + where),
            "+380501234567|3");
  // The one payment is the debt of 150,5 from the first save; the edit must not book it again.
  EXPECT_EQ(Value("select count(*) from m_money where ext_contragent = " + std::to_string(id)), "1");
}

TEST_F(PickersTest, CounterpartyCardRefusesWhatItCannotStore) {
  TdlgAddCAgent card(main_.get());
  card.NewID = -1;
  card.show();
  // Loyalty codes: only 13 characters beginning with 99.
  for (const char* refused : {"2000000000015", "99000001"}) {
    prompter_->Queue(gui::Answer::kOk);
    card.ScanBarcode(QString::fromLatin1(refused));
    EXPECT_EQ(card.edtCodeEAN8()->text(), QString()) << refused;
  }
  EXPECT_EQ(prompter_->asked().back().question.text,
            QStringLiteral("Коди карток постійних клієнтів мусять починатись з 99"));

  // Without a name nothing is saved.
  const std::string count = Value("select count(*) from r_contragents");
  // Taken after the count, so the check below covers this refusal as well as the failing save.
  prompter_->Queue(gui::Answer::kOk);
  EXPECT_THROW(card.btnOKClick(), AbortError);
  // A debt that is no number books nothing; a failing save stores neither row.
  card.edtName()->setText(QStringLiteral("Beta"));
  card.edtAlias()->setText(QStringLiteral("Beta"));
  card.edtPDVPercent()->setText(QStringLiteral("двадцять"));
  card.edtDebt()->setText(QStringLiteral("100"));
  // The VAT percent is no number, so the save fails. The debt of 100 is valid, yet it must not be
  // booked for a counterparty that was never stored.
  EXPECT_ANY_THROW(card.btnOKClick());
  EXPECT_EQ(Value("select count(*) from r_contragents"), count);
  EXPECT_EQ(Value("select count(*) from m_money where pay_summ = 100"), "0");
  // The percent has to go first, or this save would fail as well. An empty percent is accepted.
  card.edtPDVPercent()->clear();
  card.edtDebt()->setText(QStringLiteral("сто"));
  // Unlike a bad percent, a bad debt does not stop the save: the counterparty gets its id and only
  // the payment is left out.
  card.btnOKClick();
  EXPECT_EQ(Value("select count(*) from m_money where ext_contragent = " + std::to_string(card.NewID)), "0");
  card.hide();
}

TEST_F(PickersTest, CounterpartyPickerFiltersByTypesAndFindsTheNewOne) {
  TdlgSelCAgent picker(main_.get());
  // Reads the list in display order, so the comparison below also checks the sorting. The loop
  // moves the picker's cursor to the end, which is why CAlias is checked before the first call.
  const auto aliases = [&] {
    std::vector<std::string> rows;
    data::SqlDataSet& list = picker.fdsSelCAgent();
    for (list.First(); !list.Eof(); list.Next()) {
      rows.push_back(list.FieldByName("CTYPE").AsString() + "|" + list.FieldByName("ALIAS").AsString());
    }
    return rows;
  };
  picker.SetCID(2);
  EXPECT_EQ(picker.CAlias(), QStringLiteral("Молочний світ"));
  EXPECT_EQ(aliases().size(), std::stoul(Value("select count(*) from r_contragents where deleted = 0")));
  // Takes several types as a list of numbers separated by commas; any other text is refused with
  // data::Error.
  picker.SetCType(QStringLiteral("0,4"));
  EXPECT_EQ(aliases(), Rows("select ctype || '|' || alias from r_contragents where ctype in (0, 4) "
                            "and deleted = 0 order by ctype, alias"));
  EXPECT_THROW(picker.SetCType(QStringLiteral("0) or (1=1")), data::Error);

  // A new counterparty from the picker is a regular client and becomes current.
  WithDialog<TdlgAddCAgent>([&] { picker.AddCAgent(); },
                            [](TdlgAddCAgent& card) {
                              // The card opens with type 4 even though the picker was showing
                              // types 0 and 4.
                              EXPECT_EQ(card.CType(), 4);
                              card.edtName()->setText(QStringLiteral("Гнатюк Ольга"));
                              card.edtAlias()->setText(QStringLiteral("Гнатюк О."));
                              card.btnOK()->click();
                            });
  EXPECT_EQ(picker.CAlias(), QStringLiteral("Гнатюк О."));
  EXPECT_EQ(picker.CType(), QStringLiteral("4"));

  // Ticked rows collect in CList in ticking order; unticking removes them.
  data::SqlDataSet& list = picker.fdsSelCAgent();
  // Works as a click in the tick column would: it moves to the counterparty, changes MULTICHECK
  // and posts. The three calls take the list from 18 to 18, 17 and then to 17 alone.
  const auto tick = [&](int id, int value) {
    picker.SetCID(id);
    list.Edit();
    list.FieldByName("MULTICHECK").SetAsInteger(value);
    list.Post();
  };
  tick(18, 1);
  tick(17, 1);
  tick(18, 0);
  // An assertion that ends the test is needed, because the next line reads element 0.
  ASSERT_EQ(picker.CList().size(), 1u);
  EXPECT_EQ(picker.CList()[0], std::make_pair(QStringLiteral("Литвиненко О."), 17));
}

// A picker opens ready for typing into its list, never with the focus on a button; a second opening
// comes up where the first did.
TEST_F(PickersTest, PickersOpenWithTheFocusInTheListAndStayInPlace) {
  TdlgSelCAgent picker(main_.get());
  QPoint first_place;
  for (int opening = 0; opening < 2; ++opening) {
    picker.show();
    QApplication::setActiveWindow(&picker);
    // focusWidget() names the widget that holds the focus within this window, even if the window
    // itself is not active.
    QWidget* focus = picker.focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(qobject_cast<QPushButton*>(focus), nullptr) << focus->objectName().toStdString();
    EXPECT_NE(qobject_cast<QAbstractItemView*>(focus), nullptr) << focus->objectName().toStdString();
    if (opening == 0) {
      // The first round only notes the position; the second compares with it after the picker was
      // hidden and shown again.
      first_place = picker.pos();
    } else {
      EXPECT_EQ(picker.pos(), first_place);
    }
    picker.hide();
  }
}

TEST_F(PickersTest, DocumentHistoryShowsVersionsNewestFirstWithTheirLines) {
  // Version n is dated the n-th of March and gets n lines, so the line count alone tells which
  // version is shown.
  for (int version = 1; version <= 3; ++version) {
    const std::string moment = "'2024-03-0" + std::to_string(version) + " 10:00:00'";
    Execute(
        "insert into h_docum (doc_id, doc_type, doc_number, doc_extcagent, change_timestamp) values "
        "(5, 1, 'ПН-5/" +
        std::to_string(version) + "', 2, " + moment + ")");
    for (int line = 0; line < version; ++line) {
      // The lines of a version are saved 0, 100 and 200 milliseconds after its header, the number
      // being built from the index followed by "00". They belong to it although their times are
      // not equal.
      Execute(
          "insert into h_tovar (doc_id, doc_type, tovar_id, tovar_code, amount, change_timestamp) values "
          "(5, 1, 1, '2000000000015', " +
          std::to_string(line + 1) + ", dateadd(" + std::to_string(line) + "00 millisecond to timestamp " +
          moment + "))");
    }
    // A line saved two seconds later belongs to no version.
    Execute(
        "insert into h_tovar (doc_id, doc_type, tovar_id, tovar_code, amount, change_timestamp) values "
        "(5, 1, 2, '2000000000022', 9, dateadd(2 second to timestamp " +
        moment + "))");
  }
  TdlgDocHistory history(main_.get());
  history.SetDocumentType(1);
  history.SetDocumentID(5);
  data::SqlDataSet& headers = history.fdsHeadersHistory();
  data::SqlDataSet& lines = history.fdsContentsHistory();
  ASSERT_EQ(headers.RecordCount(), 3);
  EXPECT_EQ(headers.FieldByName("DOC_NUMBER").AsString(), "ПН-5/3");
  EXPECT_EQ(headers.FieldByName("EXTCAGENT_NAME").AsString(), "ПП \"Молочний світ\"");
  // Version 3 shows its own three lines; a fourth would be the one saved two seconds late.
  EXPECT_EQ(lines.RecordCount(), 3);
  // Versions are sorted newest first, so the last row is version 1. Its lines are read again with
  // a delay, and until the event loop has run the line count may still be that of version 3.
  headers.Last();
  // The lines follow the header; the minute only keeps a reopen that never comes from hanging the test.
  ASSERT_TRUE(QTest::qWaitFor([&lines] { return !lines.ReopenPending(); }, 60000));
  EXPECT_EQ(headers.FieldByName("DOC_NUMBER").AsString(), "ПН-5/1");
  EXPECT_EQ(lines.RecordCount(), 1);
  EXPECT_EQ(lines.FieldByName("TOVAR_NAME").AsString(), "Молоко 2,5% 900 г");
}

TEST_F(PickersTest, GoodsHistoryFollowsStockMovementsAndSerialNumbers) {
  // A delivery of two serial numbers to the store room, a move of one to the hall, a sale of it.
  Execute("insert into r_tovar (id, name) values (9100, 'Фен \"Бриз\"')");
  Execute("insert into c_aggrtovar (tovar_id, tovar_code) values (9100, '2000000091009')");
  // Each serial number has a movement row of its own with amount 1. The purchase prices differ,
  // 500 and 510, so that the rests dialog can show which of the two is left.
  Execute(
      "insert into m_tovar (doc_type, doc_id, doc_date, tovar_id, tovar_code, rcv_storage, amount, ser_numb, "
      "inc_price, sll_price, ext_cagent, operator) values "
      "(1, 70, '2024-03-01 09:00', 9100, '2000000091009', 2, 1, 'SN-A', 500, 650, 14, 3)");
  Execute(
      "insert into m_tovar (doc_type, doc_id, doc_date, tovar_id, tovar_code, rcv_storage, amount, ser_numb, "
      "inc_price, sll_price) values (1, 70, '2024-03-01 09:00', 9100, '2000000091009', 2, 1, 'SN-B', 510, "
      "650)");
  Execute(
      "insert into m_tovar (doc_type, doc_id, doc_date, tovar_id, tovar_code, snd_storage, rcv_storage, "
      "amount, "
      "ser_numb) values (11, 71, '2024-03-02 09:00', 9100, '2000000091009', 2, 1, 1, 'SN-A')");
  // A sale has only a sending storage, just as the deliveries above have only a receiving one.
  // Storage 1 thus ends at 1 - 1 = 0 and storage 2 at 2 - 1 = 1.
  Execute(
      "insert into m_tovar (doc_type, doc_id, doc_date, tovar_id, tovar_code, snd_storage, amount, ser_numb) "
      "values (3, 72, '2024-03-03 12:00', 9100, '2000000091009', 1, 1, 'SN-A')");
  // The database keeps the stock by storage.
  EXPECT_EQ(
      Rows("select storage_id || '|' || tovar_amount from m_tovar_agg where tovar_code = '2000000091009' "
           "order by storage_id"),
      (std::vector<std::string>{"1|0.000", "2|1.000"}));

  TdlgTovarHistory history(main_.get());
  history.SetTovarID(9100);
  history.SetTovarName(QStringLiteral("Фен 'Бриз'"));
  // The title puts the name in single quotes and doubles those inside it. It uses the name it was
  // given, since the database spells this one with double quotes.
  EXPECT_EQ(history.windowTitle(), QStringLiteral("Історія руху товару 'Фен ''Бриз'''"));
  data::SqlDataSet& rows = history.fdsTovarHistory();
  ASSERT_EQ(rows.RecordCount(), 4);
  // Row numbers count from 0, so 3 is the last of the four rows.
  EXPECT_EQ(rows.RecNo(), 3);  // the newest row
  EXPECT_EQ(rows.FieldByName("DOC_NAME").AsString(), "Товарний чек");
  EXPECT_EQ(rows.FieldByName("SEND_STORAGE").AsString(), "Торговий зал");
  // The amount covers all storages: two delivered, one moved, one sold leaves 1, while the hall
  // alone would have 0.
  EXPECT_EQ(rows.FieldByName("CURRENT_AMOUNT").AsFloat(), 1.0);

  history.ScanOtherCode(QStringLiteral("SN-A"));
  // Delivery, move and sale of SN-A remain; only the delivery of SN-B drops out.
  EXPECT_EQ(rows.RecordCount(), 3);
  EXPECT_EQ(history.TovarSerial(), QStringLiteral("SN-A"));
  history.SetTovarID(9100);  // the serial stays until reset
  EXPECT_EQ(rows.RecordCount(), 3);
  history.ResetSerial();
  EXPECT_EQ(rows.RecordCount(), 4);
  EXPECT_EQ(rows.RecNo(), 3);

  // A delivery line's code finds its goods.
  history.ScanBarcode(
      QString::fromStdString(Value("select first 1 int_ean13 from inc_deliverybody order by id")));
  // Both queries order by id, so the scanned code and the expected goods come from the same
  // delivery line.
  EXPECT_EQ(history.TovarID(), std::stoi(Value("select first 1 tovar_id from inc_deliverybody order by id")));

  // Serial rests: what is left of each serial number; SN-A is sold.
  TdlgRestSerial rests(main_.get());
  // No serial number is chosen here; SN-B becomes current because it is the only row.
  rests.SetTovarID(9100);
  data::SqlDataSet& serials = rests.fdsRestSerial();
  ASSERT_EQ(serials.RecordCount(), 1);
  EXPECT_EQ(rests.TovarSerial(), QStringLiteral("SN-B"));
  EXPECT_EQ(serials.FieldByName("TOVAR_AMOUNT").AsFloat(), 1.0);
  // The purchase price is that of SN-B itself, not the 500 of the serial number already sold.
  EXPECT_EQ(serials.FieldByName("TOVAR_INC").AsFloat(), 510.0);
}

}  // namespace
}  // namespace common
