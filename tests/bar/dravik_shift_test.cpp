/*
 * End-to-end tests of a bar desk: they drive its windows and dialogs the way a cashier would, then
 * read the results back from the database, fake printers and a fake scale. The usual path is to
 * configure, log in, leave answers ready for the dialogs to come, and call the action that opens
 * them. Answers have to be left beforehand, because a modal dialog runs inside the call that opens
 * it. Later steps build on rows written by earlier ones, so the order within a test matters.
 */
#include "dravik_shift_fixture.h"
#include "lpd_fake.h"
#include "scale_fake.h"

#include <tuple>

namespace bar {
namespace {

// The touch test expects no checks on this table at first and later reads the same number back as
// the new check's table_id.
constexpr int kFreeTable = 114;
constexpr int kBorscht = 2004;   // cooked in the kitchen
constexpr int kEspresso = 2001;  // made at the bar counter

TEST_F(DravikShiftTest, ATouchOrderGoesToTheKitchenAndTheBarAndIsPaidWithADiscount) {
  // One fake server stands in for both printers; the part of the address after the slash names the
  // queue, which is how the jobs are told apart below.
  fakes::LpdFake printers;
  const std::string server = "127.0.0.1:" + std::to_string(printers.port());
  // The touch flag and the ticket printers are set before Login, since what the login opens is
  // checked against them.
  Configure([&](const common::TSettingsNode& behaviour) {
    behaviour.SetValue("using_touch_interface", true);
    const common::TSettingsNode tickets = behaviour.AddOrSetMapping("printclient");
    tickets.SetValue("kitchen", server + "/kitchen");
    tickets.SetValue("bar", server + "/bar");
  });
  // Tarvo takes the espresso off today's menu and puts it back: the picker offers what the menu holds.
  warehouse::TCafeStore cafe(db_);
  // BuildMenu is called after each change of the menu, so the buttons are compared with the stored
  // menu; a dish that has left it has no button and DishButton gives null.
  cafe.RemoveFromMenu(kEspresso, fb::Value(), "2000000020015");
  dialogs_->dlgSelTovarTouch->BuildMenu();
  EXPECT_EQ(dialogs_->dlgSelTovarTouch->DishButton(kEspresso), nullptr);
  ASSERT_NE(dialogs_->dlgSelTovarTouch->DishButton(kBorscht), nullptr);
  cafe.AddToMenu(kEspresso, "2000000020015");
  dialogs_->dlgSelTovarTouch->BuildMenu();
  ASSERT_NE(dialogs_->dlgSelTovarTouch->DishButton(kEspresso), nullptr);

  main_->Login();
  EXPECT_TRUE(main_->OrderWindows().empty()) << "the touch screen replaces the order window";
  TfrmTouchBar* touch = main_->TouchBar();
  ASSERT_NE(touch, nullptr);
  touch->SelectTable(kFreeTable, QStringLiteral("Столик 4"));
  EXPECT_EQ(touch->fdsHeaders().RecordCount(), 0);

  // Two borscht and an espresso, tapped on the menu's buttons.
  Answer<TdlgSelTovarTouch>([](TdlgSelTovarTouch& picker) {
    // The increment follows the borscht's click and so raises the borscht to 2; pressed after the
    // espresso it would be expected to raise that instead.
    picker.DishButton(kBorscht)->click();
    picker.btnIncrClick();
    picker.DishButton(kEspresso)->click();
    // Two positions although three portions were tapped: the label counts the different dishes,
    // not their amounts.
    EXPECT_EQ(picker.lblOrderInfo()->text(), QStringLiteral("Замовлено 2 позиції."));
    picker.accept();
  });
  touch->AddDish();
  // Nobody called for a new check: the table had none, so AddDish had to create one, and its
  // positive id shows that it did.
  const int check = touch->CheckID();
  ASSERT_GT(check, 0);
  // The text ends inside the where clause on purpose, so that a further condition can be appended
  // to it after printing.
  const std::string lines =
      "select count(*) from cbr_order_body where deleted = 0 and head_id = " + std::to_string(check);
  // Two rows for three portions: the second borscht raises the amount of its row instead of adding
  // another.
  EXPECT_EQ(Number(lines), 2);
  EXPECT_EQ(Number("select sum(tovar_amount) from cbr_order_body where tovar_id = 2004 and head_id = " +
                   std::to_string(check)),
            2);
  EXPECT_EQ(Number("select table_id from cbr_order_head where id = " + std::to_string(check)), kFreeTable);

  // The kitchen gets the borscht, the bar the espresso; both lines count as sent, and the waiter is
  // told where each went.
  prompter_->Queue(gui::Answer::kOk);
  // The message about the sent dishes is modal too, so its OK is queued before the order is
  // printed.
  touch->PrintOrder();
  ASSERT_FALSE(prompter_->asked().empty());
  EXPECT_EQ(prompter_->asked().back().question.text.toStdString(), "Надіслано на кухню (принтер " + server +
                                                                       "/kitchen): Борщ з пампушками x 2.\r\n"
                                                                       "Надіслано на бар (принтер " +
                                                                       server + "/bar): Еспресо x 1.");
  const std::vector<fakes::LpdFake::Job> jobs = printers.Jobs();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].queue, "kitchen");
  // The ticket's bytes are in CP1251 and must be converted before they can be compared with the
  // UTF-8 literals here.
  const std::string kitchen = base::ToUtf8(jobs[0].data, "CP1251");
  EXPECT_NE(kitchen.find("Борщ з пампушками  x 2"), std::string::npos) << kitchen;
  // Each ticket is checked for its own dish; the kitchen's must also leave out what goes to the
  // bar.
  EXPECT_EQ(kitchen.find("Еспресо"), std::string::npos);
  EXPECT_EQ(jobs[1].queue, "bar");
  EXPECT_NE(base::ToUtf8(jobs[1].data, "CP1251").find("Еспресо  x 1"), std::string::npos);
  // No live line may remain below state 2 after printing; the second PrintOrder then finds nothing
  // new and the job count stays at two.
  EXPECT_EQ(Number(lines + " and pos_state < 2"), 0);
  prompter_->Queue(gui::Answer::kOk);
  touch->PrintOrder();
  EXPECT_EQ(printers.Jobs().size(), 2u) << "what was sent is not sent again";
  EXPECT_EQ(prompter_->asked().back().question.text.toStdString(),
            "Нових страв для друку немає: усе з цього чека вже надіслано.");

  // 10 % off 285,00, confirmed by the senior cashier; a seller may not give it by hand.
  const double full = Number("select out_summ from cbr_order_head where id = " + std::to_string(check));
  // Two borscht at 120 and an espresso at 45 make 285.
  EXPECT_DOUBLE_EQ(full, 285);
  Answer<TdlgMakeDiscount>([](TdlgMakeDiscount& dialog) {
    dialog.findChild<QPushButton*>(QStringLiteral("btnPercent10"))->click();
    // Login and password are right here; the refusal comes from the seller's rights, not from a
    // mistyped login.
    LogIn(dialog, "taras", "prodavets");
  });
  prompter_->Queue(gui::Answer::kOk);
  touch->MakeDiscount();
  EXPECT_EQ(prompter_->asked().back().question.text, QStringLiteral("Ви не можете робити ручну знижку."));
  Answer<TdlgMakeDiscount>([](TdlgMakeDiscount& dialog) {
    dialog.findChild<QPushButton*>(QStringLiteral("btnPercent10"))->click();
    LogIn(dialog, "oksana", "kasa-2024");
  });
  // No answer is queued this time, as an accepted discount is expected to ask nothing.
  touch->MakeDiscount();
  // 10 % of 285 is 28.5, which leaves 256.5. The discounted sum is read from sll_summ, while the
  // full one above came from out_summ.
  EXPECT_DOUBLE_EQ(Number("select sll_summ from cbr_order_head where id = " + std::to_string(check)), 256.5);

  // Paid with 300,00: the change is shown and the check is closed.
  Answer<TdlgCloseOrder>([](TdlgCloseOrder& dialog) {
    EXPECT_EQ(dialog.edtOrderSumm()->text(), QStringLiteral("256,5"));
    dialog.edtPayedSumm()->setText(QStringLiteral("300"));
    // Setting the text from code does not send Qt's textEdited signal as typing does, so the typed
    // amount is passed on by hand; the rest is then 300 - 256.5 = 43.5.
    dialog.PayedTyped(QStringLiteral("300"));
    EXPECT_EQ(dialog.edtRestSumm()->text(), QStringLiteral("43,5"));
    LogIn(dialog, "oksana", "kasa-2024");
  });
  touch->CloseOrRollbackCheck();
  // State 5 is what the day report and the day close below select as paid orders.
  EXPECT_EQ(Number("select order_state from cbr_order_head where id = " + std::to_string(check)), 5);
  EXPECT_EQ(touch->fdsHeaders().RecordCount(), 0) << "closed checks are hidden";
}

TEST_F(DravikShiftTest, WeighedGoodsTakeTheirAmountFromTheScale) {
  fakes::ScaleFake scale("@B\r 00.350");
  // Measure 2 makes these goods weighed ones; it has to be stored before their barcode is scanned.
  Exec("update r_tovar set measure_id = 2 where id = 2002");
  Configure([&](const common::TSettingsNode& behaviour) {
    const common::TSettingsNode scales = behaviour.AddOrSetMapping("cashdesk").AddOrSetMapping("scales");
    scales.SetValue("enabled", true);
    scales.SetValue("port", scale.Port());
  });
  main_->Login();
  TfrmBar* bar = main_->Bar();
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(bar->Scale(), nullptr);
  EXPECT_FALSE(bar->btnRefreshWeight()->isHidden());
  bar->NewOrder();
  // Built after NewOrder, because the order's id goes into the text. The order gets a single line,
  // so the query yields one amount.
  const std::string amount =
      "select tovar_amount from cbr_order_body where head_id = " + std::to_string(bar->OrderID());
  bar->ScanBarcode(QStringLiteral("2000000020022"));
  // The weight arrives some time after the scan, so the stored amount is polled until 00.350 from
  // the scale has become 0.35.
  EXPECT_TRUE(WaitFor([&] { return Number(amount) == 0.35; })) << Number(amount);

  // Weighed again on request; goods sold by the piece ask the scale nothing.
  scale.SetReply("@B\r 00.420");
  // The new weight replaces the amount of the line already there, 0.35 becoming 0.42, without
  // another scan.
  bar->RefreshWeight();
  EXPECT_TRUE(WaitFor([&] { return Number(amount) == 0.42; })) << Number(amount);
  // The request count is taken before the piece goods are scanned, so any request they caused
  // would show as a difference.
  const int asked = scale.Requests();
  bar->NewOrder();
  bar->ScanBarcode(QStringLiteral("2000000020015"));
  // The condition is never true, so this waits out the full time; comparing at once would miss a
  // request sent a little later.
  WaitFor([] { return false; }, 800);  // longer than a poll
  EXPECT_EQ(scale.Requests(), asked);
}

TEST_F(DravikShiftTest, TheStockCountOfTheDayIsCountedWeighedAndPosted) {
  fakes::ScaleFake scale("@B\r 01.200");
  Exec("update r_tovar set measure_id = 2 where id = 10");
  Configure([&](const common::TSettingsNode& behaviour) {
    const common::TSettingsNode scales = behaviour.AddOrSetMapping("cashdesk").AddOrSetMapping("scales");
    scales.SetValue("enabled", true);
    scales.SetValue("port", scale.Port());
  });
  main_->show();
  main_->Login();
  // The button opens the stock count as a child window, which then is the active form; the cast
  // gives null if some other form is active.
  main_->ToolButton(QStringLiteral("tbtInventory"))->trigger();
  auto* count = qobject_cast<TfrmInventory*>(main_->MdiArea()->ActiveForm());
  ASSERT_NE(count, nullptr);
  const int id = count->InvID();
  ASSERT_GT(id, 1);
  EXPECT_EQ(Number("select storage from int_revision where id = " + std::to_string(id)), 1);
  // The goods of the last count are listed to count again.
  data::SqlDataSet& lines = count->fdsInventory();
  EXPECT_GT(lines.RecordCount(), 0);
  // The weight goes to the current row, so the cursor must stand on goods 10 before the scale is
  // read.
  ASSERT_TRUE(lines.Locate("TOVAR_ID", 10));
  ASSERT_NE(count->Scale(), nullptr) << "the order window's scale is the stock count's too";
  count->btnRefreshClick();
  // The wait looks at the stored row rather than the grid, so it ends when 01.200 has reached the
  // database as 1.2.
  EXPECT_TRUE(WaitFor([&] {
    return Number("select amount from int_revisionbody where revision_id = " + std::to_string(id) +
                  " and tovar_id = 10") == 1.2;
  }));
  ASSERT_TRUE(lines.Locate("TOVAR_ID", 11));
  lines.Edit();
  lines.FieldByName("AMOUNT").SetAsFloat(7);
  // There is no call to post the row: setting the field must itself end the edit and store the 7,
  // which is read back after the count is closed.
  EXPECT_FALSE(lines.IsEditing()) << "an amount is stored at once";

  // Posted once the user says the count is over; the same day's count is opened again later.
  prompter_->Queue(gui::Answer::kYes);
  count->btnOKClick();
  EXPECT_EQ(Number("select commited from int_revision where id = " + std::to_string(id)), 1);
  EXPECT_EQ(Number("select amount from int_revisionbody where revision_id = " + std::to_string(id) +
                   " and tovar_id = 11"),
            7);
  // A new TStockCount knows nothing of the open window, so it must find the posted count in the
  // database and give back its id instead of starting another.
  EXPECT_EQ(TStockCount(db_, 1).OpenToday(4), id);
}

TEST_F(DravikShiftTest, CashOutAContainerTheDayReportAndTheDayClose) {
  Configure([](const common::TSettingsNode&) {});
  main_->Login();
  // Cash out, confirmed by a login: a money row of the cash desk.
  MoveCashAtNoon();
  // The change for the day first: the container's deposit below is more than the day's takings.
  for (const auto& [out, sum, reason] :
       {std::tuple{false, "1000", "Розмін"}, std::tuple{true, "150", "Інкасація"}}) {
    // The init captures copy the loop's values into the handler, so it does not depend on the
    // loop's variables.
    Answer<common::TdlgTakeMoney>([out = out, sum = sum, reason = reason](common::TdlgTakeMoney& dialog) {
      (out ? dialog.rbnCashOut() : dialog.rbnCashIn())->setChecked(true);
      dialog.edtSumm()->setText(QString::fromUtf8(sum));
      dialog.edeReason()->setText(QString::fromUtf8(reason));
      dialog.edtUser()->setText(QStringLiteral("oksana"));
      dialog.edtPassword()->setText(QStringLiteral("kasa-2024"));
      dialog.btnOK()->click();
    });
    main_->ToolButton(QStringLiteral("tbtCash"))->trigger();
  }
  // Exactly one row must match, so a movement written twice fails here as well; operator 2 is the
  // user oksana who confirmed it.
  EXPECT_EQ(
      Number(
          "select count(*) from m_money where destination = 'Інкасація' and incoming = 0 and pay_summ = 150 "
          "and cachedesk = 3 and operator = 2 and cast(pay_date as date) = current_date"),
      1);

  // A returned container: the deposit goes back out of the cash desk, the container into stock.
  login_ = TBarLogin{4, 1};
  Answer<TdlgContainers>([](TdlgContainers& dialog) {
    ASSERT_TRUE(dialog.fdsContainers().Locate("T_CONTAINER", 2201));
    dialog.accept();
  });
  main_->ToolButton(QStringLiteral("tbtTakeContainer"))->trigger();
  EXPECT_EQ(Number("select count(*) from cbr_container_returns where container_id = 2201 and cachedesk = 3 "
                   "and worker_id = 4"),
            1);
  EXPECT_EQ(Number("select count(*) from m_tovar where doc_type = 41 and tovar_id = 2201"), 1);
  // The deposit is read from the stored return and not fixed here, because the report and the
  // hand-over below must both take off the same sum.
  const double deposit = Number("select deposit from cbr_container_returns where container_id = 2201");
  EXPECT_GT(deposit, 0);

  // An order paid at the bar.
  TfrmBar* bar = main_->Bar();
  bar->NewOrder();
  bar->ScanBarcode(QStringLiteral("2000000020046"));
  prompter_->Queue(gui::Answer::kYes);
  bar->MarkOrderPaid();

  // The day report: its first row is the paid orders of the day, the cash rows follow.
  const double paid = Number(
      "select sum(sll_summ) from cbr_order_head where order_state = 5 and deleted = 0 and "
      "shift_date = (select max(p_date) from s_cash)");
  // A lower bound is enough: the sum covers every paid order of the shift, not just the one paid
  // here.
  ASSERT_GE(paid, 120);
  Answer<TdlgBarDailyReport>([&](TdlgBarDailyReport& dialog) {
    data::SqlDataSet& report = dialog.fdsReport();
    ASSERT_TRUE(report.Active());
    report.First();
    EXPECT_EQ(report.FieldByName("OUT_STR").AsString(), "Оплачено замовлень");
    EXPECT_DOUBLE_EQ(report.FieldByName("OUT_MON").AsFloat(), paid);
    // Without this flag a report lacking the cash-out row would pass, as the loop would simply
    // compare nothing.
    bool cash_out = false;
    for (; !report.Eof(); report.Next()) {
      if (report.FieldByName("OUT_STR").AsString() == "Видано готівки") {
        cash_out = true;
        // The collection and the container's deposit are added up in one row; the 1000 put in is
        // no part of it.
        EXPECT_DOUBLE_EQ(report.FieldByName("OUT_MON").AsFloat(), 150 + deposit);
      }
    }
    EXPECT_TRUE(cash_out);
    dialog.accept();
  });
  main_->ToolButton(QStringLiteral("tbtShowReport"))->trigger();

  // Handed over: the day's paid orders leave the stock and count as closed; a refused hand-over closes
  // nothing.
  Exec("update s_cash set p_time = current_timestamp");
  // The last hand-over is set to the present hour above, so that the dialog does not ask about an
  // unusual time and use up an answer.
  bool stayed = false;
  Answer<common::TdlgPassCash>([&stayed](common::TdlgPassCash& dialog) {
    dialog.edtLogin()->setText(QStringLiteral("oksana"));
    dialog.edtPassword()->setText(QStringLiteral("wrong"));
    dialog.btnOK()->click();
    // The refused login stays in the open dialog for the cashier to mend.
    stayed = dialog.isVisible();
    // A dialog left open would keep the button's trigger from returning, so it is put away once
    // its state has been noted.
    if (stayed) {
      dialog.reject();
    }
  });
  prompter_->Queue(gui::Answer::kOk);
  main_->ToolButton(QStringLiteral("tbtPassCash"))->trigger();
  EXPECT_TRUE(stayed);
  const std::string open_paid =
      "select count(*) from cbr_order_head where order_state = 5 and day_closed = 0 and deleted = 0 and "
      "shift_date = (select max(p_date) from s_cash)";
  // This shows that the refused hand-over closed nothing, and also gives the later check for zero
  // something to prove.
  EXPECT_GT(Number(open_paid), 0);
  // With paid orders of 120, for example, the proposal is 120 + 1000 - 150 = 970, less the
  // deposit.
  Answer<common::TdlgPassCash>([paid, deposit](common::TdlgPassCash& dialog) {
    // The bar's takings are its paid orders, not cash checks: the hand-over proposes them, with the
    // cash put in, less the cash paid out (the default settings count the day's money documents).
    EXPECT_DOUBLE_EQ(dialog.PassSumm().ToDouble(), paid + 1000 - (150 + deposit));
    dialog.edtLogin()->setText(QStringLiteral("oksana"));
    dialog.edtPassword()->setText(QStringLiteral("kasa-2024"));
    dialog.btnOK()->click();
  });
  main_->ToolButton(QStringLiteral("tbtPassCash"))->trigger();
  EXPECT_EQ(Number(open_paid), 0);
  // Closing the day writes its own stock rows, of type 46, apart from the type 41 of the returned
  // container.
  EXPECT_GT(Number("select count(*) from m_tovar where doc_type = 46"), 0);
  EXPECT_EQ(Number("select operator from s_cash where cachedesk = 3 and p_date = current_date"), 2);
}

TEST_F(DravikShiftTest, TheGuestBillPrintsFromTheDemoTemplate) {
  Configure([](const common::TSettingsNode&) {});
  main_->Login();
  TfrmBar* bar = main_->Bar();
  // The report prints the current order, so the cursor is put on the one whose number and sum are
  // read back below.
  ASSERT_TRUE(bar->fdsHeaders().Locate("ID", 3));
  Answer<common::TdlgSelReport>([](common::TdlgSelReport& dialog) {
    ASSERT_TRUE(dialog.fdsReportList().Locate("R_NAME", fb::Value("Рахунок")));
    dialog.accept();
  });
  std::string text;
  // The shower takes the prepared report in place of a preview window; it must be set before the
  // button is pressed and collects the text of every page.
  main_->ReportPrinting().SetPreviewShower([&](report::PreviewWindow& preview) {
    for (const report::PreparedPage& page : preview.Report().pages) {
      for (const auto& item : page.items) {
        // Page items are of several kinds; get_if gives null for those that are not text, and they
        // are passed over.
        if (const auto* line = std::get_if<report::TextItem>(&item)) {
          text += line->text + "\n";
        }
      }
    }
  });
  main_->ToolButton(QStringLiteral("tbtPreview"))->trigger();
  const std::string number = Query("select order_number from cbr_order_head where id = 3").AsString();
  const double total = Number("select sll_summ from cbr_order_head where id = 3");
  // The total is expected with two decimals and a comma, so 285 would be looked for as 285,00.
  for (const std::string& expected :
       {"Рахунок № " + number, std::string("Офіціант: Оксана Мельник"),
        QString::number(total, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')).toStdString()}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
}

// The order list's filtered data source is the current order's check divided among its guests.
TEST_F(DravikShiftTest, ATemplatePrintsTheCurrentOrdersDividedCheck) {
  Configure([](const common::TSettingsNode&) {});
  main_->Login();
  Exec(
      "update cbr_order_body set part_id = 1 where id = (select max(id) from cbr_order_body "
      "where head_id = 3 and deleted = 0)");
  common::StoreReportTemplateRow(
      main_->ftrWrite(),
      {-1, "Розділений рахунок",
       R"(<report version="1"><page margins="10"><band type="master" dataset="frdFiltered" height="6">)"
       R"(<text left="0" top="0" width="190" height="6">Гість [frdFiltered.PART_ID]: )"
       R"([frdFiltered.TOVAR_NAME] x [frdFiltered.TOVAR_AMOUNT]</text></band></page></report>)",
       TfrmBar::kDocumentType});
  // By now the order's last line belongs to guest 1 and the template is stored, so both are there
  // when the report is chosen and printed.
  TfrmBar* bar = main_->Bar();
  ASSERT_TRUE(bar->fdsHeaders().Locate("ID", 3));
  Answer<common::TdlgSelReport>([](common::TdlgSelReport& dialog) {
    ASSERT_TRUE(dialog.fdsReportList().Locate("R_NAME", fb::Value("Розділений рахунок")));
    dialog.accept();
  });
  // The texts are kept apart here, because their number and their order are checked, not just
  // their presence.
  std::vector<std::string> printed;
  main_->ReportPrinting().SetPreviewShower([&](report::PreviewWindow& preview) {
    for (const report::PreparedPage& page : preview.Report().pages) {
      for (const auto& item : page.items) {
        if (const auto* line = std::get_if<report::TextItem>(&item)) {
          printed.push_back(line->text);
        }
      }
    }
  });
  main_->ToolButton(QStringLiteral("tbtPreview"))->trigger();
  // One row per guest and goods, the first guest's first; the last line went to the second guest.
  const std::string last =
      Query(
          "select t.name from cbr_order_body b join r_tovar t on t.id = b.tovar_id "
          "where b.id = (select max(id) from cbr_order_body where head_id = 3 and deleted = 0)")
          .AsString();
  // This must stop the test: front and back of an empty vector are undefined.
  ASSERT_FALSE(printed.empty());
  // Lines with the same guest, goods and price print as one row, and a line without a guest counts
  // as guest 0. Two equal borscht lines of guest 0 give one row; moving one to guest 1 gives two.
  EXPECT_EQ(printed.size(),
            static_cast<std::size_t>(Number(
                "select count(*) from (select distinct coalesce(part_id, 0) as part, tovar_id, sll_price "
                "from cbr_order_body where head_id = 3 and deleted = 0)")));
  EXPECT_TRUE(printed.front().starts_with("Гість 0: ")) << printed.front();
  EXPECT_TRUE(printed.back().starts_with("Гість 1: " + last + " x ")) << printed.back();
}

}  // namespace
}  // namespace bar
