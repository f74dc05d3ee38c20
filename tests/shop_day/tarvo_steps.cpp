// The back office's part of the shop's day, worked through Tarvo's windows as the clerk works them.
//
//   shop_day_tarvo FOLDER delivery --login=LOGIN:PASSWORD --supplier=ID --lines=LINE,... dbname=...
//     A supplier's delivery received and posted, dated today. LINE is CODE:AMOUNT:PRICE:SELL (amount
//     in thousandths, prices in kopecks); CODE "new" is the goods item of --new-goods=NAME, made
//     weighed (kilograms, divisible) through its card in the goods book when the shop has no such
//     goods yet, and taken into the delivery from the goods picker.
//   shop_day_tarvo FOLDER reports --login=LOGIN:PASSWORD --storage=ID dbname=...
//     Today's sales checks, today's cash report of all departments, the café's day report, today's
//     repair works, the stock now at the storage and today's sales statistics, as their windows show
//     them.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/ui/goods/goods_card.h"
#include "common/ui/goods/goods_picker.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/mdi/head_lines_window.h"
#include "data/field.h"
#include "gui/app/application.h"
#include "step_options.h"
#include "warehouse/books/goods_book.h"
#include "warehouse/cafe/cafe_reports.h"
#include "warehouse/documents/incoming_delivery.h"
#include "warehouse/documents/order_windows.h"
#include "warehouse/documents/outgoing_documents.h"
#include "warehouse/documents/price_list_window.h"
#include "warehouse/documents/sales_check_window.h"
#include "warehouse/documents/stock_count_window.h"
#include "warehouse/documents/transfer_window.h"
#include "warehouse/money/money_reports.h"
#include "warehouse/reports/sales_reports.h"
#include "warehouse/reports/stock_now_report.h"
#include "warehouse/shell/tarvo_dialogs.h"
#include "warehouse/shell/tarvo_main.h"
#include "warehouse/shell/tarvo_window_factories.h"
#include "workstation_step.h"

namespace shop_day {
namespace {

using nlohmann::json;

class TTarvoOffice {
 public:
  explicit TTarvoOffice(TStep& step) : step_(step), main_(step.Place()) {
    const std::vector<std::string> login = Split(step.Option("login"), ':');
    ExpectLoginDialog(step_, login.at(0), login.at(1));
    StartProgram(main_, [this] { dialogs_ = warehouse::CreateTarvoDialogs(main_); });
    if (main_.UserID() < 0) {
      throw std::runtime_error("the login was refused");
    }
  }
  ~TTarvoOffice() { CloseProgram(main_); }

  // Opens the window of a menu item as the clerk does.
  template <typename Window>
  Window& Open(const char* menu_item) {
    main_.MenuItem(QString::fromLatin1(menu_item))->trigger();
    auto* window = dynamic_cast<Window*>(main_.ActiveChild());
    if (window == nullptr) {
      throw std::runtime_error(std::string("the menu item ") + menu_item + " opened no such window");
    }
    return *window;
  }

  // Today, through the period dialog of the window's period button.
  void PeriodToday(QWidget& window) {
    step_.dialogs().Expect<common::TdlgCorPeriod>("dlgCorPeriod", [](common::TdlgCorPeriod& period) {
      period.SetStartPeriod(QDate::currentDate());
      period.SetStopPeriod(QDate::currentDate());
      period.btnOK()->click();
    });
    Button(window, "btnPeriod").click();
  }

  static QPushButton& Button(QWidget& window, const char* name) {
    auto* button = window.findChild<QPushButton*>(QString::fromLatin1(name));
    if (button == nullptr) {
      throw std::logic_error(std::string("the window has no button ") + name);
    }
    return *button;
  }

  TStep& step() { return step_; }
  warehouse::TfrmTarvoMain& main() { return main_; }

 private:
  TStep& step_;
  warehouse::TfrmTarvoMain main_;
  std::unique_ptr<warehouse::TTarvoDialogs> dialogs_;
};

QPushButton& Button(QWidget& window, const char* name) {
  return TTarvoOffice::Button(window, name);
}

// The goods book's card of the new weighed goods, unless the book lists it already; gives its id.
int WeighedGoods(TTarvoOffice& office, const QString& name) {
  auto& book = office.Open<warehouse::TfrmRTovar>("mniRefTovar");
  data::SqlDataSet& goods = book.fdsGroupTovar();
  for (goods.First(); !goods.Eof(); goods.Next()) {
    if (QString::fromStdString(goods.FieldByName("TOVAR_NAME").AsString()) == name) {
      const int id = static_cast<int>(goods.FieldByName("TOVAR_ID").AsInteger());
      book.close();
      return id;
    }
  }
  int id = 0;
  office.step().dialogs().Expect<common::TdlgAddTovar>("dlgAddTovar", [&](common::TdlgAddTovar& card) {
    card.edtName()->setText(name);
    auto* unit = card.findChild<QComboBox*>(QStringLiteral("elcMeasure"));
    unit->setCurrentIndex(unit->findText(QStringLiteral("кілограм")));
    card.findChild<QCheckBox*>(QStringLiteral("chbDivisible"))->setChecked(true);
    card.chbAutoCode()->setChecked(true);
    for (int i = 0; i < card.clbGroup()->count(); ++i) {
      QListWidgetItem* group = card.clbGroup()->item(i);
      if (group->text().contains(QStringLiteral("Молочні"))) {
        group->setCheckState(Qt::Checked);
      }
    }
    card.btnOK()->click();
    id = card.TovarID();
  });
  Button(book, "btnNewTovar").click();
  book.close();
  if (id <= 0) {
    throw std::runtime_error("the goods card made no goods item");
  }
  return id;
}

// Types a cell of the line `id` (0: the line just added) as the grid stores it, and gives the line.
fb::Value TypeCell(data::SqlDataSet& lines, const fb::Value& id, const char* field, const std::string& text) {
  if (!id.IsNull() && !lines.Locate("ID", id)) {
    throw std::runtime_error("the delivery lost its line " + id.AsString());
  }
  lines.Edit();
  lines.FieldByName(field).SetText(text);
  if (lines.IsEditing()) {
    lines.Post();
  }
  const fb::Value line = lines.FieldByName("ID").Value();
  QCoreApplication::processEvents();
  return line;
}

void Delivery(TStep& step) {
  TTarvoOffice office(step);
  int new_goods = 0;
  if (!step.Option("new-goods", "").empty()) {
    new_goods = WeighedGoods(office, QString::fromStdString(step.Option("new-goods")));
  }
  auto& window = office.Open<warehouse::TfrmDIDelivery>("mniDocIncDelivery");
  office.PeriodToday(window);
  if (!window.fdsContragents().Locate("ID", fb::Value(std::stoi(step.Option("supplier"))))) {
    throw std::runtime_error("the supplier is not in the list");
  }
  window.fdsHeaders().Insert();
  if (window.fdsHeaders().IsEditing()) {
    window.fdsHeaders().Post();
  }
  data::SqlDataSet& lines = window.fdsContents();
  Follow(window, lines);
  json delivered = json::array();
  for (const std::string& line : Split(step.Option("lines"), ',')) {
    const std::vector<std::string> parts = Split(line, ':');
    if (parts.at(0) == "new") {
      step.dialogs().Expect<common::TdlgSelTovar>("dlgSelTovar", [new_goods](common::TdlgSelTovar& picker) {
        // The picker keeps the list it read at the start: the new card needs a refresh.
        Button(picker, "btnRefresh").click();
        picker.WaitLoaded();
        picker.SetTovarID(new_goods);
        picker.btnOK()->click();
      });
      Button(window, "btnSelectTovar").click();
    } else {
      window.ScanBarcode(QString::fromStdString(parts.at(0)));
    }
    const fb::Value id = TypeCell(lines, fb::Value(), "AMOUNT", Typed(std::stoll(parts.at(1)), 3));
    TypeCell(lines, id, "PRICE", Typed(std::stoll(parts.at(2)), 2));
    TypeCell(lines, id, "SELL_PRICE", Typed(std::stoll(parts.at(3)), 2));
    lines.Locate("ID", id);
    delivered.push_back({{"code", lines.FieldByName("INT_EAN13").AsString()},
                         {"amount", Thousandths(lines.FieldByName("AMOUNT"))},
                         {"price_kop", Kop(lines.FieldByName("PRICE"))},
                         {"sell_kop", Kop(lines.FieldByName("SELL_PRICE"))}});
  }
  step.prompter().Expect(QStringLiteral("Ви дійсно хочете провести документ?"), gui::Answer::kYes);
  Button(window, "btnCommitDoc").click();
  step.result() = {{"id", window.DocumentID()},
                   {"posted", window.fdsHeaders().FieldByName("COMMITED").AsString() == "1"},
                   {"lines", delivered}};
}

void Reports(TStep& step) {
  TTarvoOffice office(step);
  json checks = json::array();
  {
    auto& window = office.Open<warehouse::TfrmDOCheck>("mniDocOutChecks");
    office.PeriodToday(window);
    data::SqlDataSet& heads = window.fdsHeaders();
    for (heads.First(); !heads.Eof(); heads.Next()) {
      checks.push_back({{"id", heads.FieldByName("ID").AsInteger()},
                        {"cashdesk", heads.FieldByName("CACHEDESK").AsString()},
                        {"kop", Kop(heads.FieldByName("SLL_SUMM"))},
                        {"fiscal", heads.FieldByName("ORDERTAXNUM").AsString()}});
    }
  }
  json summary = json::object();
  json sold = json::array();
  {
    auto& window = office.Open<warehouse::TfrmRpCashdesk>("mniRepCashDesk");
    data::SqlDataSet& rows = window.fdsSummary();
    for (rows.First(); !rows.Eof(); rows.Next()) {
      summary[rows.FieldByName("OUT_NAME").AsString()] = Kop(rows.FieldByName("OUT_SUMM"));
    }
    data::SqlDataSet& goods = window.fdsSold();
    for (goods.First(); !goods.Eof(); goods.Next()) {
      sold.push_back({{"code", goods.FieldByName("TOVAR_CODE").AsString()},
                      {"cashdesk", goods.FieldByName("TOVAR_CACHEDESK").AsString()},
                      {"amount", Thousandths(goods.FieldByName("TOVAR_AMOUNT"))},
                      {"kop", Kop(goods.FieldByName("TOVAR_SUMM"))}});
    }
  }
  json cafe = json::object();
  {
    auto& window = office.Open<warehouse::TfrmRpCaffeeDay>("mniRpCaffeeDay");
    data::SqlDataSet& rows = window.fdsReport();
    json indicators = json::object();
    for (rows.First(); !rows.Eof(); rows.Next()) {
      indicators[rows.FieldByName("OUT_STR").AsString()] = Kop(rows.FieldByName("OUT_MON"));
    }
    cafe = {{"indicators", indicators},
            {"paid_kop", std::llround(window.DaySumm() * 100)},
            {"status", window.lblStatus()->text().toStdString()}};
  }
  // Today's repairs, as the back office's repair works list them.
  json repairs = json::array();
  {
    auto& window = office.Open<common::TfrmHeadLines>("mniDocIntRepair");
    office.PeriodToday(window);
    data::SqlDataSet& heads = window.fdsHeaders();
    for (heads.First(); !heads.Eof(); heads.Next()) {
      repairs.push_back({{"id", heads.FieldByName("ID").AsInteger()},
                         {"kop", Kop(heads.FieldByName("SLL_PRICE"))},
                         {"success", heads.FieldByName("SUCCESS").AsString() == "1"},
                         {"returned", heads.FieldByName("COMMITED").AsString() == "1"}});
    }
  }
  // The stock now of the goods of every group, at the shop's storage.
  json stock = json::object();
  {
    auto& window = office.Open<warehouse::TfrmRpRestsNow>("mniRepRestsNow");
    QComboBox& storages = *window.cmbStorage();
    const int storage = storages.findData(std::stoi(step.Option("storage")));
    if (storage < 0) {
      throw std::runtime_error("the stock now offers no storage " + step.Option("storage"));
    }
    storages.setCurrentIndex(storage);
    window.ChooseStorage(storage);
    data::SqlDataSet& rows = window.fdsRests();
    for (rows.First(); !rows.Eof(); rows.Next()) {
      stock[rows.FieldByName("TOVAR_CODE").AsString()] = Thousandths(rows.FieldByName("TOVAR_AMOUNT"));
    }
  }
  // Today's sales statistics of every group.
  json statistics = json::object();
  {
    auto& window = office.Open<warehouse::TfrmRpSaleStat>("mniRepSaleStat");
    window.SetStartDate(QDate::currentDate());
    window.SetStopDate(QDate::currentDate());
    data::SqlDataSet& rows = window.fdsSales();
    for (rows.First(); !rows.Eof(); rows.Next()) {
      const std::string code = rows.FieldByName("TOVAR_CODE").AsString();
      statistics[code] =
          statistics.value(code, std::int64_t{0}) + Thousandths(rows.FieldByName("SALE_AMOUNT"));
    }
  }
  step.result() = {{"checks", checks},  {"cash_report", summary}, {"sold", sold},
                   {"cafe_day", cafe},  {"stock_now", stock},     {"sales_statistics", statistics},
                   {"repairs", repairs}};
}

}  // namespace
}  // namespace shop_day

int main(int argc, char** argv) {
  return shop_day::RunStep(argc, argv, {{"delivery", shop_day::Delivery}, {"reports", shop_day::Reports}});
}
