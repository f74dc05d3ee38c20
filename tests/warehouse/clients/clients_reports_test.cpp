/*
 * Checks three client windows on the demo database: the guarantee cards, the regular clients'
 * turnover report and the report on order states. Documents are mostly inserted by SQL, then a
 * window is opened from the menu, given a period, and its datasets are compared with the expected
 * rows. Detail lists are refreshed by the Follow methods after the cursor has been placed, so
 * locating a row comes first. The guarantee dialog is answered by a callback that fills it in and
 * presses OK only when the dialog allows it.
 */
#include <QCheckBox>
#include <QColor>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "common/ui/documents/guaranty_dialog.h"
#include "demo_tarvo.h"
#include "gui/app/mdi_area.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/grid_proxy.h"
#include "warehouse/clients/clients_reports.h"
#include "warehouse/clients/service_report_windows.h"
#include "warehouse/documents/order_windows.h"
#include "warehouse/documents/outgoing_documents.h"
#include "warehouse/documents/price_list_window.h"
#include "warehouse/documents/sales_check_window.h"
#include "warehouse/documents/stock_count_window.h"
#include "warehouse/documents/transfer_window.h"
#include "warehouse/shell/tarvo_window_factories.h"

namespace warehouse {
namespace {

// Collects one field from top to bottom as text, so a single comparison covers the number of rows,
// their order and their values.
std::vector<std::string> Column(data::DataSet& list, const char* field) {
  std::vector<std::string> values;
  for (int row = 0; row < list.RecordCount(); ++row) {
    values.push_back(list.ValueAt(row, list.FieldByName(field).index()).AsString());
  }
  return values;
}

class ClientsReportsTest : public testing::DemoTarvoTest {
 protected:
  // A closed check of the client dated `days` from today with `amount` breads at 29.90, paid by `form`.
  int Check(int id, int client, int days, int amount, int form) {
    Execute("insert into out_check (id, storage, cachedesk, ext_contragent, doc_date, pay_form) values (" +
            std::to_string(id) + ", 1, 1, " + std::to_string(client) + ", current_date + " +
            std::to_string(days) + ", " + std::to_string(form) + ")");
    Execute("insert into out_checkbody (check_id, tovar_code, amount) values (" + std::to_string(id) +
            ", '2000000000022', " + std::to_string(amount) + ")");
    Execute("update out_check set commited = 1 where id = " + std::to_string(id));
    return id;
  }
  // Returns the window it was given, so opening it and setting its period fit in one expression.
  template <typename Window>
  Window& ForPeriod(Window& window, const QDate& start, const QDate& stop) {
    window.SetStartDate(start);
    window.SetStopDate(stop);
    return window;
  }
};

// A new card starts with today's dates and OK off until serial, name and address are filled; it is
// listed by its check's date, and its extension is kept only while ticked.
TEST_F(ClientsReportsTest, GuaranteeCardsAreMadeEditedAndListedByTheirChecksDate) {
  // The demo's own cards are removed so that the exact lists and counts below hold.
  Execute("delete from s_guaranties");
  const int today = Check(9101, 18, 0, 1, 1);
  // At 400 days back this check lies well outside the 30-day period set below.
  const int old = Check(9102, 18, -400, 1, 1);
  common::TdlgGuaranty& card = *dialogs_->dlgGuaranty;
  int shown = 0;
  // Holds what to do with the next showing. The answer callback captures it by reference, so each
  // step only replaces this function.
  std::function<void(common::TdlgGuaranty&)> fill;
  answer = [&](QDialog& dialog) {
    auto& guaranty = dynamic_cast<common::TdlgGuaranty&>(dialog);
    guaranty.show();
    ++shown;
    fill(guaranty);
    // The state of OK is read after filling and also becomes the dialog's result, so an incomplete
    // card counts as cancelled and is not stored.
    const bool ok = guaranty.btnOK()->isEnabled();
    if (ok) {
      guaranty.btnOKClick();
    }
    guaranty.hide();
    return ok;
  };
  auto& window = ForPeriod(OpenFromMenu<TfrmGivenGuaranties>("mniGivenGuaranties"),
                           QDate::currentDate().addDays(-30), QDate::currentDate());
  EXPECT_EQ(window.DocumentType, TfrmGivenGuaranties::kDocumentType);

  // The check and the goods are set on the card beforehand, because the window's New button only
  // shows the dialog for what it already holds.
  card.SetCheckID(today);
  card.SetTovarID(2);
  card.SetTovarName(QStringLiteral("Хліб житній 700 г"));
  fill = [](common::TdlgGuaranty& g) {
    EXPECT_FALSE(g.btnOK()->isEnabled()) << "a new card waits for its serial, name and address";
    EXPECT_EQ(g.dtpEmited()->date(), QDate::currentDate());
    EXPECT_EQ(g.dtpBefore()->date(), QDate::currentDate().addDays(365));
    // The extension already proposes a date two years ahead, but the field stays disabled until
    // its box is ticked.
    EXPECT_EQ(g.dtpExtended()->date(), QDate::currentDate().addDays(730));
    EXPECT_FALSE(g.dtpExtended()->isEnabled());
    g.edtSerial()->setText(QStringLiteral("SN-4411"));
    g.edtClientName()->setText(QStringLiteral("Кравчук Андрій Сергійович"));
    // Serial and name alone are not enough. OK comes on only with the address, which is filled in
    // next.
    EXPECT_FALSE(g.btnOK()->isEnabled());
    g.edtClientAddress()->setText(QStringLiteral("м. Київ, вул. Лугова, 7"));
    g.chbExtended()->setChecked(true);
  };
  window.btnNewClick();
  EXPECT_EQ(card.GuarantyID(), -1) << "the next showing starts a new card";
  // The same check once more, but a card of a check outside the period and one without a check.
  card.SetCheckID(old);
  fill = [](common::TdlgGuaranty& g) {
    g.edtSerial()->setText(QStringLiteral("SN-0001"));
    g.edtClientName()->setText(QStringLiteral("Давній покупець"));
    g.edtClientAddress()->setText(QStringLiteral("с. Гора"));
  };
  window.btnNewClick();
  // This card bypasses the dialog and has no check, so it has no check date to be listed by. The
  // reload is needed because the window did not make the row itself.
  Execute("insert into s_guaranties (tovar_serial, client_name) values ('SN-NONE', 'Без чеку')");
  window.ReloadForm();
  ASSERT_EQ(Column(window.fdsGuaranties(), "TOVAR_SERIAL"), std::vector<std::string>{"SN-4411"});
  // The extension is stored as a date, so today's date is subtracted to get a fixed number: the
  // 730 days proposed by the dialog.
  EXPECT_EQ(Rows("select tovar_id || '|' || check_id || '|' || (guaranty_extended - current_date) from "
                 "s_guaranties where tovar_serial = 'SN-4411'"),
            std::vector<std::string>{"2|9101|730"});

  // Edited: the card comes back whole, and unticking the extension stores none.
  fill = [](common::TdlgGuaranty& g) {
    EXPECT_EQ(g.edtClientAddress()->text(), QStringLiteral("м. Київ, вул. Лугова, 7"));
    EXPECT_EQ(g.lblTovarName()->text(), QStringLiteral("Хліб житній 700 г"));
    EXPECT_TRUE(g.chbExtended()->isChecked());
    g.chbExtended()->setChecked(false);
    g.edtAddInfo()->setText(QStringLiteral("Подарунок"));
  };
  window.btnEditClick();
  // The dash stands for a null extension date, which is what unticking the box must leave behind.
  EXPECT_EQ(Rows("select coalesce(guaranty_extended, '-') || '|' || client_addinfo from s_guaranties where "
                 "tovar_serial = 'SN-4411'"),
            std::vector<std::string>{"-|Подарунок"});
  EXPECT_EQ(window.fdsGuaranties().FieldByName("CLIENT_ADDINFO").AsString(), "Подарунок");
  // Still three cards after the edit: two made in the dialog and one by SQL, so editing changed a
  // row and did not add one.
  EXPECT_EQ(Rows("select count(*) from s_guaranties"), std::vector<std::string>{"3"});
  EXPECT_EQ(shown, 3);

  // An id that does not exist clears the fields and shows a notice in place of the goods name,
  // instead of keeping the previous card's data.
  card.SetGuarantyID(987654);
  EXPECT_EQ(card.lblTovarName()->text(), QStringLiteral("Гарантійний талон не задано"));
  EXPECT_TRUE(card.edtSerial()->text().isEmpty());
}

// The client's turnover splits by how it was paid; its documents are those of the period and every
// goods credit whatever its date; the lines follow the document.
TEST_F(ClientsReportsTest, TheRegularClientsReportShowsTurnoverDocumentsAndLines) {
  // Leaves the credit inserted below as this client's only one, so the totals and the document
  // list are exact.
  Execute("delete from s_tovarcredyt where cagent_id = 19");
  Check(9201, 19, 0, 2, 1);   // 59.80 in cash
  Check(9202, 19, -1, 3, 3);  // 89.70 by terminal
  Execute(
      "insert into s_tovarcredyt (id, cagent_id, tovar_id, tovar_code, tovar_inc, tovar_out, tovar_sll, "
      "tovar_amount) values (9301, 19, 3, '2000000000039', 120, 189, 189, 1)");
  Execute("update s_tovarcredyt set tovar_date = '2019-01-01' where id = 9301");
  auto& window = ForPeriod(OpenFromMenu<TfrmRpClients>("mniRepClients"), QDate::currentDate().addDays(-7),
                           QDate::currentDate());
  EXPECT_EQ(window.DocumentType, TfrmRpClients::kDocumentType);
  data::SqlDataSet& clients = window.fdsClients();
  ASSERT_TRUE(clients.Locate("CLIENT_ID", fb::Value(19)));
  EXPECT_EQ(clients.FieldByName("CLIENT_CACHE").Value().AsString(), "59.80");
  EXPECT_EQ(clients.FieldByName("CLIENT_PERER").Value().AsString(), "89.70");
  EXPECT_EQ(clients.FieldByName("CLIENT_CREDYT").Value().AsString(), "0.00")
      << "the credit of 2019 is outside the period";
  // Moving the cursor alone does not fill the documents here, so the window is told to follow the
  // client just located.
  window.FollowClient();
  // The credit of 2019 comes first and has no number, although it was left out of the turnover.
  // The two checks follow, the one with the higher number first.
  EXPECT_EQ(Column(window.fdsDocuments(), "DOC_NUMBER"),
            (std::vector<std::string>{"Без номера", "9202", "9201"}));
  ASSERT_TRUE(window.fdsDocuments().Locate("DOC_ID", fb::Value(9201)));
  window.FollowDocument();
  // The check has one line of two loaves, and the amount is shown with three decimals.
  EXPECT_EQ(Column(window.fdsLines(), "AMOUNT"), std::vector<std::string>{"2.000"});
  EXPECT_EQ(Column(window.fdsLines(), "NAME"), std::vector<std::string>{"Хліб житній 700 г"});
}

// An order line goes from nobody having looked at it to done, and the order state report follows
// each state with its text and colour.
TEST_F(ClientsReportsTest, AClientOrderIsTakenThroughItsStates) {
  Execute(
      "insert into inc_order (id, int_contragent, ext_contragent, doc_date, storage) "
      "values (9401, 1, 17, current_timestamp, 1)");
  Execute(
      "insert into inc_orderbody (id, order_id, tovar_id, amount, price) values (94011, 9401, 3, 1, 189)");
  main_->ShowDocument(9401, 14, 0, 0, 0);
  // The order window is fetched before the report is opened, since the report would then become
  // the active child. The cast gives null if some other window is in front.
  auto* order = dynamic_cast<TfrmDIOrders*>(main_->ActiveChild());
  ASSERT_NE(order, nullptr);
  auto& report =
      ForPeriod(OpenFromMenu<TfrmServClients>("mniRepOrders"), QDate::currentDate(), QDate::currentDate());
  struct State {
    int process;
    const char* text;
    QColor colour;
  };
  const State states[] = {
      {0, "Ще ніхто не дивився", QColor(255, 0, 0)},
      {1, "Замовлено у постачальника", QColor(0, 0, 255)},
      {2, "Є на складі", QColor(0, 128, 0)},
      {3, "Виконано", QColor(0, 0, 0)},
  };
  // The same line goes through all the states in turn: it is changed in the order window, stored,
  // and then read again by the report, which does not refresh until it is reloaded.
  for (const State& state : states) {
    data::SqlDataSet& lines = order->fdsContents();
    ASSERT_TRUE(lines.Locate("ID", fb::Value(94011)));
    lines.Edit();
    lines.FieldByName("PROCESS").SetAsInteger(state.process);
    lines.Post();
    report.ReloadForm();
    data::SqlDataSet& services = report.fdsServices();
    ASSERT_TRUE(services.Locate("SERVICE_ID", fb::Value(94011))) << state.text;
    gui::DataGrid& grid = *report.edbServices();
    const int column = grid.ColumnIndex(QStringLiteral("SERVICE_PROCESS"));
    // The record number is a row of the source model, while the grid may show rows in another
    // order. It is mapped through the proxy first, and the text and colour are then read at the
    // displayed row.
    const QModelIndex index =
        grid.proxy()->mapFromSource(grid.source_model()->index(services.RecNo(), column));
    EXPECT_EQ(grid.CellText(index.row(), column), QString::fromUtf8(state.text));
    EXPECT_EQ(grid.proxy()->data(index, Qt::ForegroundRole).value<QColor>(), state.colour) << state.text;
  }
}

}  // namespace
}  // namespace warehouse
