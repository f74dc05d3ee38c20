// The bar's part of the shop's day, worked through Dravik's touch screen as the waiter works it.
//
//   shop_day_dravik FOLDER orders --login=LOGIN:PASSWORD --orders=ORDER;ORDER... dbname=...
//     ORDER is TABLE:ITEMS, ITEMS joined by "+" (ID or ID*COUNT of the menu's goods): a new order
//     taken on the touch screen at a free table, its tickets sent to the kitchen and the bar, paid in
//     cash.
//   shop_day_dravik FOLDER close-day --login=LOGIN:PASSWORD dbname=...
//     The day's cash handed over and the day closed: its paid orders leave the stock.
#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "bar/dish_picker.h"
#include "bar/dravik_dialogs.h"
#include "bar/dravik_main.h"
#include "bar/touch_bar_window.h"
#include "bar/touch_dialogs.h"
#include "common/ui/money/pass_cash_dialog.h"
#include "data/field.h"
#include "step_options.h"
#include "workstation_step.h"

namespace shop_day {
namespace {

using nlohmann::json;

// The order's lines and sums as the touch window lists them, its closed orders shown.
json TouchOrderFigures(bar::TfrmTouchBar& touch, int id) {
  touch.ToggleClosedChecks();
  if (!touch.fdsHeaders().Locate("ID", fb::Value(id))) {
    throw std::runtime_error("the touch window lost order " + std::to_string(id));
  }
  touch.fdsContents().Close();
  touch.fdsContents().SetParam("ID", id);
  touch.fdsContents().Open();
  json lines = json::array();
  data::SqlDataSet& body = touch.fdsContents();
  for (body.First(); !body.Eof(); body.Next()) {
    lines.push_back({{"code", body.FieldByName("TOVAR_CODE").AsString()},
                     {"amount", Thousandths(body.FieldByName("TOVAR_AMOUNT"))},
                     {"kop", Kop(body.FieldByName("SLL_SUMM"))}});
  }
  json figures = {{"id", id},
                  {"table", touch.fdsHeaders().FieldByName("TABLE_ID").AsInteger()},
                  {"state", touch.CheckState()},
                  {"kop", Kop(touch.fdsHeaders().FieldByName("SLL_SUMM"))},
                  {"lines", lines}};
  touch.ToggleClosedChecks();
  return figures;
}

// One order on the touch screen: the table tapped on the plan, the dishes tapped on the menu (the
// waiter's login first), the tickets sent to the kitchen and the bar, the check closed and paid.
// ITEMS are goods ids of the menu: ID or ID*COUNT.
json TakeTouchOrder(TStep& step, bar::TfrmTouchBar& touch, const std::vector<std::string>& login,
                    const std::string& order) {
  const std::vector<std::string> parts = Split(order, ':');
  const QString table = QStringLiteral("Table") + QString::fromStdString(parts.at(0));
  auto* place = touch.findChild<QPushButton*>(table);
  if (place == nullptr) {
    throw std::runtime_error("the plan has no " + table.toStdString());
  }
  place->click();
  const std::vector<std::string> items = Split(parts.at(1), '+');
  ExpectLoginDialog(step, login.at(0), login.at(1));
  step.dialogs().Expect<bar::TdlgSelTovarTouch>("dlgSelTovarTouch", [items](bar::TdlgSelTovarTouch& menu) {
    for (const std::string& item : items) {
      const auto times = item.find('*');
      QPushButton* dish = menu.DishButton(std::stoi(item.substr(0, times)));
      if (dish == nullptr) {
        throw std::runtime_error("the menu has no dish " + item);
      }
      dish->click();
      for (int more = times == std::string::npos ? 1 : std::stoi(item.substr(times + 1)); more > 1; --more) {
        menu.findChild<QPushButton*>(QStringLiteral("btnIncr"))->click();
      }
    }
    menu.btnOK()->click();
  });
  touch.ActionButton(QStringLiteral("btnAddDish"))->click();
  const int id = touch.CheckID();
  if (id == 0) {
    throw std::runtime_error("the dishes made no order at " + table.toStdString());
  }
  // The waiter is told what went to which printer.
  step.prompter().Expect(QStringLiteral("Надіслано "), gui::Answer::kOk);
  touch.ActionButton(QStringLiteral("btnPrintOrder"))->click();
  const std::int64_t due = Kop(touch.fdsHeaders().FieldByName("SLL_SUMM"));
  // The guest pays with banknotes: the amount due rounded up to whole hundreds.
  const QString paid = QString::fromStdString(Typed((due + 9999) / 10000 * 10000, 2));
  step.dialogs().Expect<bar::TdlgCloseOrder>("dlgCloseOrder", [&](bar::TdlgCloseOrder& close) {
    close.edtPayedSumm()->setText(paid);
    close.PayedTyped(paid);
    close.edtUsername()->setText(QString::fromStdString(login.at(0)));
    close.edtPassword()->setText(QString::fromStdString(login.at(1)));
    close.btnOK()->click();
  });
  touch.ActionButton(QStringLiteral("btnCloseCheck"))->click();
  return TouchOrderFigures(touch, id);
}

void Orders(TStep& step) {
  bar::TfrmDravikMain main(step.Place());
  std::unique_ptr<bar::TDravikDialogs> dialogs;
  const std::vector<std::string> login = Split(step.Option("login"), ':');
  ExpectLoginDialog(step, login.at(0), login.at(1));
  StartProgram(main, [&] { dialogs = bar::CreateDravikDialogs(main); });
  json orders = json::array();
  bar::TfrmTouchBar* touch = main.TouchBar();
  if (touch == nullptr) {
    throw std::runtime_error("the login opened no touch screen");
  }
  for (const std::string& order : Split(step.Option("orders"), ';')) {
    orders.push_back(TakeTouchOrder(step, *touch, login, order));
  }
  step.result()["orders"] = orders;
  CloseProgram(main);
}

// The bar's day handed over: the day's cash by the bartender's login, the paid orders closed.
void CloseDay(TStep& step) {
  bar::TfrmDravikMain main(step.Place());
  std::unique_ptr<bar::TDravikDialogs> dialogs;
  const std::vector<std::string> login = Split(step.Option("login"), ':');
  ExpectLoginDialog(step, login.at(0), login.at(1));
  StartProgram(main, [&] { dialogs = bar::CreateDravikDialogs(main); });
  step.dialogs().Expect<common::TdlgPassCash>("dlgPassCash", [&login](common::TdlgPassCash& pass) {
    pass.edtLogin()->setText(QString::fromStdString(login.at(0)));
    pass.edtPassword()->setText(QString::fromStdString(login.at(1)));
    pass.btnOK()->click();
  });
  main.ToolButton(QStringLiteral("tbtPassCash"))->trigger();
  CloseProgram(main);
}

}  // namespace
}  // namespace shop_day

int main(int argc, char** argv) {
  return shop_day::RunStep(argc, argv, {{"orders", shop_day::Orders}, {"close-day", shop_day::CloseDay}});
}
