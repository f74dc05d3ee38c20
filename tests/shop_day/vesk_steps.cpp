// A cash desk's part of the shop's day, worked through Vesk's windows as the cashier works them: the
// shift opened by the morning's change, sales by cash and by card (weighed goods from the service's
// scales), a return made from the sold check, service cash taken out, the Z report.
//
//   shop_day_vesk FOLDER day --ops=OP,OP,... [--cashier=LOGIN:PASSWORD:ID] [--sim=URL] dbname=...
//
// Operations: cash-in:KOP, cash-out:KOP or cash-out:all (the shift's cash, by a double click),
// sale:cash|card:ITEMS (ITEMS joined by "+": CODE, CODE*AMOUNT, or CODE@GRAMS for goods put on the
// scales), return:CHECK:CODE (that line of a sold check, from its receipt's barcode),
// fiscalise-open (the closed checks without a fiscal number, as after a restart), z-report.
#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "base/numbers/currency.h"
#include "cashdesk/sale/cashdesk_window.h"
#include "cashdesk/sale/check/check_bottom_panel.h"
#include "cashdesk/sale/closing/check_viewer_dialog.h"
#include "cashdesk/sale/devices/ecr_cash_dialog.h"
#include "cashdesk/sale/payment/payment_method_dialog.h"
#include "cashdesk/shell/vesk_dialogs.h"
#include "cashdesk/shell/vesk_main.h"
#include "common/ui/windows/option_choice_dialog.h"
#include "data/field.h"
#include "net/http_request.h"
#include "shop_database.h"
#include "step_options.h"
#include "workstation_step.h"

namespace shop_day {
namespace {

using nlohmann::json;

struct TCashier {
  std::string login;
  std::string password;
  int id = 0;
};

TCashier CashierOf(const std::string& text) {
  const std::vector<std::string> parts = Split(text, ':');
  if (parts.size() != 3) {
    throw std::invalid_argument("--cashier=LOGIN:PASSWORD:ID");
  }
  return {parts[0], parts[1], std::stoi(parts[2])};
}

class TVeskDesk {
 public:
  explicit TVeskDesk(TStep& step)
      : step_(step),
        cashier_(CashierOf(step.Option("cashier", "oksana:kasa-2024:2"))),
        sim_url_(step.Option("sim", "")),
        main_(step.Place()) {
    // Checks of earlier days not handed over stay on their day; the cashier hands that cash over
    // back-dated, and is reminded of it while today's list is empty.
    step_.dialogs().Allow(
        QStringLiteral("dlgSelOptions"),
        [](QDialog& dialog) {
          return dynamic_cast<common::TdlgSelOptions&>(dialog).rgrOptions()->title() ==
                 QStringLiteral("Що робити з вчорашніми чеками?");
        },
        [](QDialog& dialog) {
          auto& options = dynamic_cast<common::TdlgSelOptions&>(dialog);
          options.SetSelectedOption(1);  // "Не переміщувати чеки і здати касу заднім числом"
          options.btnOK()->click();
        });
    step_.prompter().Allow(QStringLiteral("Не забудьте здати вчорашню касу"), gui::Answer::kOk);
    StartProgram(main_, [this] {
      main_.FormCreateVesk();
      dialogs_ = cashdesk::CreateVeskDialogs(main_);
    });
    desk_ = main_.Cashdesk();
    step_.result()["checks"] = json::array();
    step_.result()["cash"] = json::array();
  }

  void Run(const std::string& operation) {
    const std::vector<std::string> parts = Split(operation, ':');
    const std::string& name = parts.at(0);
    if (name == "cash-in") {
      MoveCash(true, std::stoll(parts.at(1)));
    } else if (name == "cash-out") {
      MoveCash(false, parts.at(1) == "all" ? -1 : std::stoll(parts.at(1)));
    } else if (name == "sale") {
      Sale(parts.at(1) == "card", Split(parts.at(2), '+'));
    } else if (name == "return") {
      Return(std::stoi(parts.at(1)), parts.at(2));
    } else if (name == "fiscalise-open") {
      FiscaliseOpenChecks();
    } else if (name == "z-report") {
      ZReport();
    } else {
      throw std::invalid_argument("unknown operation " + operation);
    }
  }

  // The cashier ends the program: an open fiscal shift is left open on purpose.
  void Close() {
    if (main_.Hardware().PRROStatus().IsActiveShift) {
      ChooseOption(0);  // "Все одно закрити програму"
    }
    CloseProgram(main_);
  }

 private:
  void ExpectLogin() { ExpectLoginDialog(step_, cashier_.login, cashier_.password); }
  // A fiscal call goes with the token of the worker logged in: after a closed check nobody is, and
  // the cashier logs in first.
  void ExpectLoginWhileNobodyIs() {
    if (main_.UserID() <= 0) {
      ExpectLogin();
    }
  }
  void ChooseOption(int index) { ExpectOptionChoice(step_, index); }
  // The register asks for the cashier who opens a shift, or for one when nobody is logged in.
  void ExpectShiftOpening() {
    if (!main_.Hardware().PRROStatus().IsActiveShift || main_.UserID() <= 0) {
      ExpectLogin();
    }
  }
  QString StaffCard() const {
    return QString::fromStdString(testsupport::DemoStaffCard(main_.DatabaseUUID8(), cashier_.id));
  }
  QString Receipt(int check_id) const {
    return QString::fromStdString(main_.DatabaseUUID8()) + QStringLiteral("03") + QString::number(check_id);
  }
  QPushButton* Button(const char* name) const {
    auto* button = desk_->findChild<QPushButton*>(QString::fromLatin1(name));
    if (button == nullptr) {
      throw std::logic_error(std::string("the sale window has no button ") + name);
    }
    return button;
  }
  std::string Head(const char* field) const { return desk_->fdsHeaders().FieldByName(field).AsString(); }
  // Deleted checks and lines stay in sight while the window shows them.
  static bool Deleted(const data::SqlDataSet& rows) { return rows.FieldByName("DELETED").AsString() == "1"; }
  // Makes the first live line that matches the current one.
  bool LocateLine(const std::function<bool(const data::SqlDataSet&)>& matches) {
    data::SqlDataSet& lines = desk_->fdsContents();
    for (lines.First(); !lines.Eof(); lines.Next()) {
      if (!Deleted(lines) && matches(lines)) {
        return true;
      }
    }
    return false;
  }

  void MoveCash(bool incoming, std::int64_t kop) {
    const bool opens_shift = !main_.Hardware().PRROStatus().IsActiveShift;
    if (opens_shift) {
      ChooseOption(0);  // "Створити нову фіскальну зміну"
      ExpectLogin();
    }
    std::int64_t moved = kop;
    step_.dialogs().Expect<cashdesk::TdlgECRCash>("dlgECRCash", [&](cashdesk::TdlgECRCash& cash) {
      cash.SetOperation(incoming ? cashdesk::TdlgECRCash::kPutIn : cashdesk::TdlgECRCash::kTakeOut);
      if (kop < 0) {
        // The whole of the shift's cash, as the dialog offers it.
        DoubleClick(cash.lblCashToday());
        moved = cash.Summ().Raw() / 100;
      } else {
        cash.edtSumm()->clear();
        TypeText(cash.edtSumm(), QString::fromStdString(Typed(kop, 2)));
      }
      cash.btnOK()->click();
    });
    if (!opens_shift) {
      ExpectLoginWhileNobodyIs();  // once the sum is confirmed, for the register's call
    }
    step_.prompter().Expect(incoming ? QStringLiteral("Зареєструвати внесення готівки")
                                     : QStringLiteral("Зареєструвати видачу готівки"),
                            gui::Answer::kYes);
    main_.findChild<QAction*>(QStringLiteral("mniECRMoveCash"))->trigger();
    step_.result()["cash"].push_back({{"incoming", incoming}, {"kop", moved}});
  }

  // Goods scanned (weighed goods put on the scales first), paid, closed by the staff card, fiscalised.
  void Sale(bool by_card, const std::vector<std::string>& items) {
    for (const std::string& item : items) {
      const auto weight = item.find('@');
      const auto times = item.find('*');
      const std::string code = item.substr(0, std::min(weight, times));
      if (weight != std::string::npos) {
        PutOnScales(item.substr(weight + 1));
      }
      desk_->ScanInput(QString::fromStdString(code));
      if (times != std::string::npos) {
        data::SqlDataSet& lines = desk_->fdsContents();
        lines.Edit();
        lines.FieldByName("AMOUNT").SetText(item.substr(times + 1));
        QCoreApplication::processEvents();
      }
    }
    Pay(by_card);
    Finish(-1);
  }

  void PutOnScales(const std::string& grams) {
    const std::string body = json{{"name", "scales1"}, {"weight", grams}}.dump();
    if (!net::SendRestRequest("POST", sim_url_ + "/sim/scales", &body, 5000).Success) {
      throw std::runtime_error("the scales could not be loaded");
    }
  }

  void Pay(bool by_card) {
    step_.dialogs().Expect<cashdesk::TdlgBonusCalcs>(
        "dlgBonusCalcs", [by_card](cashdesk::TdlgBonusCalcs& pay) {
          // F3 pays all in cash, F6 all by card.
          QKeyEvent release(QEvent::KeyRelease, by_card ? Qt::Key_F6 : Qt::Key_F3, Qt::NoModifier);
          SendInput(&pay, release);
        });
    Button("btnPayWithBonus")->click();
    if (!by_card) {
      // The buyer's banknotes: the amount due rounded up to whole hundreds of hryvnias.
      const std::int64_t due = Kop(desk_->fdsHeaders().FieldByName("SLL_SUMM"));
      const std::int64_t given = due > 0 ? (due + 9999) / 10000 * 10000 : due;
      desk_->BottomPanel().edtPayed()->clear();
      TypeText(desk_->BottomPanel().edtPayed(), QString::fromStdString(Typed(given, 2)));
    }
  }

  // Closes the current check by the cashier's card and prints it on the fiscal register.
  void Finish(int return_of) {
    const int check = desk_->CheckID();
    desk_->ScanInput(StaffCard());
    if (Head("COMMITED") != "1") {
      throw std::runtime_error("check " + std::to_string(check) + " was not closed");
    }
    Fiscalise();
    Report(check, return_of);
  }

  void Fiscalise() {
    ExpectShiftOpening();
    step_.prompter().Expect(QStringLiteral("Ви справді хочете роздрукувати фіскальний чек?"),
                            gui::Answer::kYes);
    Button("btnPrintFiscalCheck")->click();
  }

  void Report(int check, int return_of) {
    data::SqlDataSet& lines = desk_->fdsContents();
    json reported = {{"id", check},
                     {"kop", Kop(desk_->fdsHeaders().FieldByName("SLL_SUMM"))},
                     {"pay_form", desk_->fdsHeaders().FieldByName("PAY_FORM").AsInteger()},
                     {"fiscal", Head("ORDERTAXNUM")},
                     {"lines", json::array()}};
    if (return_of > 0) {
      reported["return_of"] = return_of;
    }
    for (lines.First(); !lines.Eof(); lines.Next()) {
      if (Deleted(lines)) {
        continue;
      }
      reported["lines"].push_back({{"code", lines.FieldByName("TOVAR_CODE").AsString()},
                                   {"amount", Thousandths(lines.FieldByName("AMOUNT"))},
                                   {"price_kop", Kop(lines.FieldByName("SLL_PRICE"))},
                                   {"kop", Kop(lines.FieldByName("SLL_SUMM"))}});
    }
    step_.result()["checks"].push_back(std::move(reported));
  }

  // The buyer brings the receipt of an earlier sale back with one of its goods.
  void Return(int sale, const std::string& code) {
    step_.dialogs().Expect<cashdesk::TdlgShowCheck>(
        "dlgShowCheck", [](cashdesk::TdlgShowCheck& viewer) { viewer.btnReturn()->click(); });
    desk_->ScanInput(Receipt(sale));
    const int check = desk_->CheckID();
    if (check == sale) {
      throw std::runtime_error("no return was made of check " + std::to_string(sale));
    }
    if (!LocateLine([&](const data::SqlDataSet& lines) {
          return lines.FieldByName("TOVAR_CODE").AsString() == code;
        })) {
      throw std::runtime_error("the return made of check " + std::to_string(sale) + " shows no line of " +
                               code + " (its sum is " + Head("SLL_SUMM") + ")");
    }
    // Only the goods brought back stay on the return.
    while (LocateLine(
        [&](const data::SqlDataSet& lines) { return lines.FieldByName("TOVAR_CODE").AsString() != code; })) {
      Button("btnDelPos")->click();
    }
    // The money goes back in cash, the check's own form: no payment step.
    Finish(sale);
  }

  void FiscaliseOpenChecks() {
    data::SqlDataSet& heads = desk_->fdsHeaders();
    std::vector<int> open;
    for (heads.First(); !heads.Eof(); heads.Next()) {
      if (heads.FieldByName("COMMITED").AsString() == "1" && !Deleted(heads) &&
          heads.FieldByName("ORDERTAXNUM").AsString().empty()) {
        open.push_back(static_cast<int>(heads.FieldByName("ID").AsInteger()));
      }
    }
    for (int check : open) {
      heads.Locate("ID", fb::Value(check));
      Follow(*desk_, desk_->fdsContents());
      Fiscalise();
      Report(check, -1);
    }
  }

  void ZReport() {
    ExpectLoginWhileNobodyIs();
    main_.findChild<QAction*>(QStringLiteral("mniECRZReport"))->trigger();
    step_.result()["z_report"] = !main_.Hardware().PRROStatus().IsActiveShift;
  }

  TStep& step_;
  TCashier cashier_;
  std::string sim_url_;
  cashdesk::TfrmVeskMain main_;
  std::unique_ptr<cashdesk::TVeskDialogs> dialogs_;
  cashdesk::TfrmCashdesk* desk_ = nullptr;
};

void Day(TStep& step) {
  TVeskDesk desk(step);
  for (const std::string& operation : Split(step.Option("ops"), ',')) {
    desk.Run(operation);
    step.result()["done"] = operation;
  }
  desk.Close();
}

}  // namespace
}  // namespace shop_day

int main(int argc, char** argv) {
  return shop_day::RunStep(argc, argv, {{"day", shop_day::Day}}, {QStringLiteral("dlgServiceProgress")});
}
