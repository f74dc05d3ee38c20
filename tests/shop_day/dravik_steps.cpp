// The bar's part of the shop's day, worked through Dravik's order window as the waiter works it.
//
//   shop_day_dravik FOLDER orders --login=LOGIN:PASSWORD --orders=ORDER;ORDER... dbname=...
//     ORDER is TABLE:ITEMS, ITEMS joined by "+" (CODE or CODE*AMOUNT): a new order taken at a free
//     table from the menu, sent to the kitchen, served and paid in cash.
#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "bar/bar_window.h"
#include "bar/dravik_dialogs.h"
#include "bar/dravik_main.h"
#include "data/field.h"
#include "step_options.h"
#include "workstation_step.h"

namespace shop_day {
namespace {

using nlohmann::json;

QPushButton& Button(QWidget& window, const char* name) {
  auto* button = window.findChild<QPushButton*>(QString::fromLatin1(name));
  if (button == nullptr) {
    throw std::logic_error(std::string("the order window has no button ") + name);
  }
  return *button;
}

// One order: taken, moved to its table, to the kitchen, served, paid.
json TakeOrder(TStep& step, bar::TfrmDravikMain& main, const std::string& order) {
  const std::vector<std::string> parts = Split(order, ':');
  const int table = std::stoi(parts.at(0));
  main.ToolButton(QStringLiteral("tbtNewOrder"))->trigger();
  bar::TfrmBar* window = main.Bar();
  const int id = window->OrderID();
  for (const std::string& item : Split(parts.at(1), '+')) {
    const auto times = item.find('*');
    window->ScanInput(QString::fromStdString(item.substr(0, times)));
    if (times != std::string::npos) {
      window->ChangeAmount(QString::fromStdString(item.substr(times + 1)));
    }
  }
  if (window->OrderID() != id) {
    throw std::runtime_error("the goods went to another order than the new one");
  }
  step.prompter().Expect(QStringLiteral("Поміняти столик для вибраного замовлення?"), gui::Answer::kYes);
  window->TablePanelClick(table, true);
  Button(*window, "btnKitchen").click();
  Button(*window, "btnReady").click();
  const std::int64_t due = Kop(window->fdsHeaders().FieldByName("SLL_SUMM"));
  // The guest pays with banknotes: the amount due rounded up to whole hundreds.
  QLineEdit* paid = window->findChild<QLineEdit*>(QStringLiteral("edtPayed"));
  TypeText(paid, QString::fromStdString(Typed((due + 9999) / 10000 * 10000, 2)));
  step.prompter().Expect(QStringLiteral("Підтверджуєте оплату замовлення?"), gui::Answer::kYes);
  Button(*window, "btnPaid").click();
  window->fdsHeaders().Locate("ID", fb::Value(id));
  json lines = json::array();
  data::SqlDataSet& body = window->fdsContents();
  for (body.First(); !body.Eof(); body.Next()) {
    lines.push_back({{"code", body.FieldByName("TOVAR_CODE").AsString()},
                     {"amount", Thousandths(body.FieldByName("TOVAR_AMOUNT"))},
                     {"kop", Kop(body.FieldByName("SLL_SUMM"))}});
  }
  return {{"id", id},
          {"table", window->fdsHeaders().FieldByName("TABLE_ID").AsInteger()},
          {"state", window->OrderState()},
          {"kop", Kop(window->fdsHeaders().FieldByName("SLL_SUMM"))},
          {"to_pay", window->lblToPay()->text().toStdString()},
          {"lines", lines}};
}

void Orders(TStep& step) {
  bar::TfrmDravikMain main(step.Place());
  std::unique_ptr<bar::TDravikDialogs> dialogs;
  const std::vector<std::string> login = Split(step.Option("login"), ':');
  ExpectLoginDialog(step, login.at(0), login.at(1));
  StartProgram(main, [&] { dialogs = bar::CreateDravikDialogs(main); });
  if (main.Bar() == nullptr) {
    throw std::runtime_error("the login opened no order window");
  }
  json orders = json::array();
  for (const std::string& order : Split(step.Option("orders"), ';')) {
    orders.push_back(TakeOrder(step, main, order));
  }
  step.result()["orders"] = orders;
  CloseProgram(main);
}

}  // namespace
}  // namespace shop_day

int main(int argc, char** argv) {
  return shop_day::RunStep(argc, argv, {{"orders", shop_day::Orders}});
}
