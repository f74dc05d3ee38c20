#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "side_windows_fixture.h"

namespace cashdesk {
namespace {

// The demo's 1 h 10 min session of client 240 at 60 грн an hour becomes a check of 70 minutes, shown
// in the check viewer; the window closes.
TEST_F(SideWindowsTest, TheTimeWindowBillsASessionIntoTheCheckViewer) {
  main_->ToolButton(QStringLiteral("tbtTimeAcc"))->trigger();
  TfrmTimeAcc* time = main_->ActiveTimeAccounting();
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->windowTitle(), QStringLiteral("Облік часу"));
  data::SqlDataSet& sessions = time->fdsActiveClients();
  EXPECT_EQ(sessions.RecordCount(), 2);
  ASSERT_TRUE(sessions.Locate("CLIENT_ID", 240));
  EXPECT_EQ(time->ClientID(), 240);
  const int minutes = static_cast<int>(sessions.FieldByName("TIME_CALC").AsInteger() / 60);
  EXPECT_GE(minutes, 70);
  // The viewer's captions are whole.
  answer_ = [](QDialog& dialog) {
    const auto* lines = dialog.findChild<QTableWidget*>(QStringLiteral("grdLines"));
    EXPECT_NE(lines, nullptr);
    for (int column = 0; lines != nullptr && column < lines->columnCount(); ++column) {
      const QHeaderView* header = lines->horizontalHeader();
      EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column))
          << lines->horizontalHeaderItem(column)->text().toStdString();
    }
    return false;
  };
  time->btnMakeCheckClick();
  QCoreApplication::processEvents();
  ASSERT_FALSE(shown_.empty());
  EXPECT_EQ(shown_.back(), QStringLiteral("dlgShowCheck"));
  EXPECT_EQ(
      Row("select cast(b.amount as integer) || ' ' || c.sll_summ from out_check c join out_checkbody b on "
          "b.check_id = c.id where c.ext_contragent = 240"),
      std::to_string(minutes) + " " + std::to_string(minutes) + ".00");
  EXPECT_EQ(main_->ActiveTimeAccounting(), nullptr) << "the window closes after the check";
}

// A scanned card starts a session, a second one for the same client is refused; the bonus dialog puts
// hours on the card of the client it scans, for an administrator only.
TEST_F(SideWindowsTest, ACardStartsASessionAndTheBonusDialogPutsHoursOnIt) {
  TfrmTimeAcc* time = main_->OpenTimeAccounting();
  ASSERT_NE(time, nullptr);
  Scan(*time, QStringLiteral("9900000002411"));
  EXPECT_EQ(time->fdsActiveClients().RecordCount(), 3);
  EXPECT_THROW(time->ScanInput(QStringLiteral("9900000002411")), fb::Error);
  EXPECT_EQ(time->fdsActiveClients().RecordCount(), 3);
  EXPECT_FALSE(time->fdsActiveClients().IsEditing());

  std::vector<std::string> refusals;
  answer_ = [&](QDialog& dialog) {
    auto& bonus = dynamic_cast<TdlgAddTimeBonus&>(dialog);
    bonus.edtBonusHours()->setText(QStringLiteral("2"));
    bonus.edtAdminName()->setText(QStringLiteral("oksana"));
    bonus.edtAdminPass()->setText(QStringLiteral("kasa-2024"));
    for (int attempt = 0; attempt < 2; ++attempt) {
      prompter_->Queue(gui::Answer::kOk);
      try {
        bonus.btnOKClick();
        return true;
      } catch (const common::AbortError&) {
        refusals.push_back(LastMessage());
      }
      bonus.ScanBarcode(QStringLiteral("9900000002411"));
      EXPECT_EQ(bonus.ClientName(), QStringLiteral("Гаврилюк Д."));
    }
    return false;
  };
  time->btnAddBonusClick();
  EXPECT_EQ(refusals, std::vector<std::string>{"Проскануйте картку клієнта, якому нараховуються бонуси."});
  EXPECT_EQ(LastMessage(), "Бонуси успішно дораховано.");
  EXPECT_EQ(Row("select sum(amount) from time_accounting where client_id = 241"),
            std::to_string(18000 + 7200));

  // The next use starts empty: the last client is not kept.
  answer_ = [&](QDialog& dialog) {
    auto& bonus = dynamic_cast<TdlgAddTimeBonus&>(dialog);
    EXPECT_EQ(bonus.ClientID(), 0);
    EXPECT_TRUE(bonus.edtAdminName()->text().isEmpty());
    return false;
  };
  time->btnAddBonusClick();
}

// A clinic card brings its client with the earlier visits; the services scanned go into a new check of
// the client, an unknown code is refused, the kind of visit is kept and the doctor's button closes it.
TEST_F(SideWindowsTest, AVeterinaryVisitIsBilledIntoTheClientsCheck) {
  main_->ToolButton(QStringLiteral("tbtVetService"))->trigger();
  TfrmVetService* vet = main_->ActiveVetService();
  ASSERT_NE(vet, nullptr);
  EXPECT_TRUE(vet->fdsHeaders().IsEmpty()) << "no visit today yet";
  EXPECT_TRUE(vet->egrHistory()->isHidden());
  Scan(*vet, QStringLiteral("2220000002455"));
  EXPECT_EQ(vet->ClientID(), 245);
  EXPECT_EQ(vet->ClientPanel()->edtClientName()->text(), QStringLiteral("Ковальчук Ігор Васильович"));
  EXPECT_FALSE(vet->egrHistory()->isHidden());
  EXPECT_TRUE(vet->fdsHistory().Locate("ID", 245)) << "Rex's vaccination";
  // Its sum with its kopecks, as the day's checks show theirs.
  const gui::DataGrid& history = *vet->egrHistory();
  const QString summ =
      history.CellText(history.CurrentShownRow(), history.ColumnIndex(QStringLiteral("SLL_SUMM")));
  EXPECT_TRUE(summ.endsWith(QStringLiteral(",00"))) << summ.toStdString();

  Scan(*vet, QStringLiteral("2000000024516"));
  const int check = vet->CheckID();
  ASSERT_GT(check, 0);
  Scan(*vet, QStringLiteral("2901234004506"));
  prompter_->Queue(gui::Answer::kOk);
  Scan(*vet, QStringLiteral("2000000099996"));
  EXPECT_EQ(LastMessage(), "Код 2000000099996 в базі даних не зареєстрований.");
  EXPECT_EQ(Row("select list(tovar_id || 'x' || amount, ' ') from (select tovar_id, amount from "
                "out_checkbody where "
                "check_id = " +
                std::to_string(check) + " order by paper_pos)"),
            "2451x1.000 1234x0.450");

  vet->fdsHeaders().Edit();
  vet->fdsHeaders().FieldByName("CHECK_TYPE").SetAsInteger(1);
  EXPECT_EQ(Row("select type_id from cr_vet_checktypes where check_id = " + std::to_string(check)), "1");
  // 350 for the visit and 0.45 kg of cheese at 420, less the card holders' 3% on dairy products.
  EXPECT_EQ(vet->lblCheckSumm()->text().toStdString(), "Всього по чеку: 533,33 ₴");

  QPushButton* doctor = vet->findChild<QPushButton*>(QStringLiteral("btnWorker24"));
  ASSERT_NE(doctor, nullptr);
  doctor->click();
  EXPECT_EQ(Row("select coalesce(ext_contragent, '-') || ' ' || coalesce(operator, '-') || ' ' || commited "
                "|| ' ' || "
                "sll_summ from out_check where id = " +
                std::to_string(check)),
            "245 24 1 533.33");
  EXPECT_EQ(vet->ClientID(), -1);
}

// A name typed while no client is chosen makes a new client of the clinic, who becomes the client of
// the open check; the search finds a client from the third character.
TEST_F(SideWindowsTest, ANewClientTypedIntoTheCardTakesTheOpenCheck) {
  TfrmVetService* vet = main_->OpenVetService();
  ASSERT_NE(vet, nullptr);
  Scan(*vet, QStringLiteral("2000000024530"));
  const int check = vet->CheckID();
  ASSERT_GT(check, 0);
  TVetClientPanel* card = vet->ClientPanel();
  card->edtPhone()->setText(QStringLiteral("+380501234567"));
  Q_EMIT card->edtPhone()->editingFinished();
  EXPECT_EQ(Row("select count(*) from r_contragents where phone = '+380501234567'"), "0")
      << "no client without a name";
  card->edtClientName()->setText(QStringLiteral("Мельник Ольга"));
  Q_EMIT card->edtClientName()->editingFinished();
  const std::string client = Row("select id from r_contragents where name = 'Мельник Ольга'");
  ASSERT_FALSE(client.empty());
  EXPECT_EQ(Row("select ctype || ' ' || alias || ' ' || phone from r_contragents where id = " + client),
            "9 Мельник Ольга +380501234567");
  EXPECT_EQ(Row("select ext_contragent from out_check where id = " + std::to_string(check)), client);

  vet->SetClientID(-1);
  card->Search(QStringLiteral("Ко"));
  EXPECT_FALSE(card->PredictPanel()->isVisible());
  card->Search(QStringLiteral("кОВальч"));
  EXPECT_FALSE(card->PredictPanel()->isHidden());
  EXPECT_EQ(card->fdsPredictions().RecordCount(), 1);
  prompter_->Queue(gui::Answer::kNo);  // the open check stays Мельник's
  card->TakePrediction();
  EXPECT_EQ(vet->ClientID(), 245);
  EXPECT_EQ(Row("select ext_contragent from out_check where id = " + std::to_string(check)), client);
  EXPECT_TRUE(card->PredictPanel()->isHidden());
}

// "Відмінити поточний чек" in the veterinary window opens a closed check again after a login, but not
// a fiscal one before its storno.
TEST_F(SideWindowsTest, AClosedVisitOpensAgainUnlessItIsFiscal) {
  TfrmVetService* vet = main_->OpenVetService();
  ASSERT_NE(vet, nullptr);
  Scan(*vet, QStringLiteral("2000000024516"));
  const int check = vet->CheckID();
  vet->WorkerButtonClick(24);
  ASSERT_TRUE(vet->fdsHeaders().Locate("ID", check));
  main_->ToolButton(QStringLiteral("tbtDrop"))->trigger();
  EXPECT_EQ(Row("select commited from out_check where id = " + std::to_string(check)), "0");

  vet->WorkerButtonClick(24);
  Exec("update out_check set ordertaxnum = '4000123456-77' where id = " + std::to_string(check));
  vet->fdsHeaders().FullRefresh();
  ASSERT_TRUE(vet->fdsHeaders().Locate("ID", check));
  prompter_->Queue(gui::Answer::kOk);
  try {
    vet->DeleteCheck();
  } catch (const common::AbortError&) {
  }
  EXPECT_EQ(LastMessage(), "Чек фіскалізовано. Відкрити або видалити його можна лише після сторнування.");
  EXPECT_EQ(Row("select commited from out_check where id = " + std::to_string(check)), "1");
}

// The tool bar's client orders: at the cash desk "Застосувати" closes the window, and an order saved
// without operator takes the cashier of the desk's newest posted check.
TEST_F(SideWindowsTest, ClientOrdersTakeTheCashierOfTheDesksNewestCheck) {
  const std::string storage = std::to_string(main_->StorageID());
  const std::string desk = std::to_string(main_->CachedeskID());
  const std::string bar_desk = "3";
  ASSERT_NE(desk, bar_desk);
  const std::string check =
      "insert into out_check (id, int_contragent, ext_contragent, number, doc_date, doc_time, "
      "storage, cachedesk, sll_summ, operator) values ";
  // The newest check of another desk, and an open one of this desk, do not count.
  Exec(check + "(9001, 1, 3, '9001', '2099-01-01', '10:00:00', " + storage + ", " + desk + ", 0, 4)");
  Exec(check + "(9002, 1, 3, '9002', '2099-01-02', '10:00:00', " + storage + ", " + bar_desk + ", 0, 5)");
  Exec(check + "(9003, 1, 3, '9003', '2099-01-03', '10:00:00', " + storage + ", " + desk + ", 0, 6)");
  Exec("update out_check set commited = 1 where id in (9001, 9002)");

  main_->ToolButton(QStringLiteral("tbtOrder"))->trigger();
  QPointer<common::TfrmDIOrders> orders = qobject_cast<common::TfrmDIOrders*>(main_->ActiveChild());
  ASSERT_NE(orders, nullptr);
  EXPECT_EQ(orders->windowTitle(), QStringLiteral("Клієнтські замовлення"));
  EXPECT_TRUE(orders->btnOK()->isVisibleTo(orders));
  for (const char* given : {"null", "-1", "3"}) {
    data::SqlDataSet& heads = orders->fdsHeaders();
    heads.Insert();  // a new order is stored at once; its operator is changed afterwards
    if (!heads.IsEditing()) {
      heads.Edit();
    }
    if (std::string(given) == "null") {
      heads.FieldByName("OPERATOR").SetValue(fb::Value());
    } else {
      heads.FieldByName("OPERATOR").SetAsInteger(std::stoi(given));
    }
    heads.CheckBrowseMode();
    EXPECT_EQ(Row("select operator || '|' || cashdesk || '|' || storage from inc_order where id = " +
                  std::to_string(orders->DocumentID())),
              std::string(std::string(given) == "3" ? "3" : "4") + "|" + desk + "|" + storage)
        << given;
  }
  orders->btnOK()->click();
  QCoreApplication::processEvents();
  EXPECT_TRUE(orders.isNull() || !orders->isVisible());
}

}  // namespace
}  // namespace cashdesk
