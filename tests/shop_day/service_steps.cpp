// The repair desk's part of the shop's day, worked through Service's windows as the clerk works them.
//
//   shop_day_service FOLDER repair --login=LOGIN:PASSWORD --item=CODE --lines=CODE+CODE... dbname=...
//     An item accepted for repair with its defect and client, its works and parts added, the repair
//     finished successfully and the item handed back to the client, who pays in cash.
//   shop_day_service FOLDER day-report --login=LOGIN:PASSWORD dbname=...
//     The desk's day cash report: the repairs handed back today and what was paid for them.
#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "data/field.h"
#include "repair/accept_dialog.h"
#include "repair/closing_dialogs.h"
#include "repair/day_report_dialog.h"
#include "repair/repair_window.h"
#include "repair/service_dialogs.h"
#include "repair/service_main.h"
#include "step_options.h"
#include "workstation_step.h"

namespace shop_day {
namespace {

using nlohmann::json;

QPushButton& Button(QWidget& window, const char* name) {
  auto* button = window.findChild<QPushButton*>(QString::fromLatin1(name));
  if (button == nullptr) {
    throw std::logic_error(std::string("the repair window has no button ") + name);
  }
  return *button;
}

void Repair(TStep& step) {
  repair::TfrmServiceMain main(step.Place());
  std::unique_ptr<repair::TServiceDialogs> dialogs;
  const std::vector<std::string> login = Split(step.Option("login"), ':');
  ExpectLoginDialog(step, login.at(0), login.at(1));
  StartProgram(main, [&] { dialogs = repair::CreateServiceDialogs(main); });
  repair::TfrmRepair* window = main.Repair();
  if (window == nullptr) {
    throw std::runtime_error("the login opened no repair window");
  }

  const std::string item = step.Option("item");
  step.dialogs().Expect<repair::TdlgIncRepair>("dlgIncRepair", [&item](repair::TdlgIncRepair& accept) {
    accept.ScanBarcode(QString::fromStdString(item));
    TypeText(accept.Edit(QStringLiteral("edtSerial")), QStringLiteral("NX1-004711"));
    TypeText(accept.Edit(QStringLiteral("edtDefect")), QStringLiteral("Розбитий екран"));
    TypeText(accept.Edit(QStringLiteral("edtOwner")), QStringLiteral("Олена Гнатюк"));
    QLineEdit* phone = accept.Edit(QStringLiteral("mdtPhone"));
    phone->setFocus();
    phone->home(false);
    TypeText(phone, QStringLiteral("0674445566"));
    accept.btnOK()->click();
  });
  main.ToolButton(QStringLiteral("btnNew"))->trigger();
  const int id = window->RepairID();

  for (const std::string& code : Split(step.Option("lines"), '+')) {
    window->ScanInput(QString::fromStdString(code));
  }
  step.dialogs().Expect<repair::TdlgSubmitRepair>(
      "dlgSubmitRepair", [&login](repair::TdlgSubmitRepair& submit) {
        submit.SetSendSMS(false);
        submit.edtUsername()->setText(QString::fromStdString(login.at(0)));
        submit.edtPassword()->setText(QString::fromStdString(login.at(1)));
        submit.btnOK()->click();
      });
  Button(*window, "btnSuccess").click();

  // The client comes for the item and pays; the clerk's card hands it back.
  const std::int64_t due = Kop(window->fdsHeaders().FieldByName("SLL_PRICE"));
  QLineEdit* paid = window->findChild<QLineEdit*>(QStringLiteral("edtPayed"));
  TypeText(paid, QString::fromStdString(Typed((due + 9999) / 10000 * 10000, 2)));
  ExpectLoginDialog(step, login.at(0), login.at(1));
  main.ToolButton(QStringLiteral("btnApply"))->trigger();

  window->fdsHeaders().Locate("ID", fb::Value(id));
  json lines = json::array();
  data::SqlDataSet& body = window->fdsContents();
  for (body.First(); !body.Eof(); body.Next()) {
    lines.push_back({{"code", body.FieldByName("TOVAR_CODE").AsString()},
                     {"amount", Thousandths(body.FieldByName("TOVAR_AMOUNT"))},
                     {"kop", Kop(body.FieldByName("TOVAR_SLL"))}});
  }
  step.result() = {{"id", id},
                   {"success", window->Success()},
                   {"returned", window->Committed()},
                   {"kop", due},
                   {"lines", lines}};
  CloseProgram(main);
}

// The day's cash report of the desk, as the clerk reads it at the day's end: the repairs handed back
// today with what was paid for them.
void DayReport(TStep& step) {
  repair::TfrmServiceMain main(step.Place());
  std::unique_ptr<repair::TServiceDialogs> dialogs;
  const std::vector<std::string> login = Split(step.Option("login"), ':');
  ExpectLoginDialog(step, login.at(0), login.at(1));
  StartProgram(main, [&] { dialogs = repair::CreateServiceDialogs(main); });
  json rows = json::array();
  std::string results;
  step.dialogs().Expect<repair::TdlgReport>("dlgReport", [&](repair::TdlgReport& report) {
    data::SqlDataSet& lines = report.fdsReport();
    for (lines.First(); !lines.Eof(); lines.Next()) {
      rows.push_back({{"number", lines.FieldByName("REPAIR_NUMBER").AsString()},
                      {"kop", Kop(lines.FieldByName("REPAIR_SLL_SUMM"))}});
    }
    results = report.lblResults()->text().toStdString();
    report.accept();
  });
  main.ToolButton(QStringLiteral("tbtReport"))->trigger();
  step.result() = {{"rows", rows}, {"results", results}};
  CloseProgram(main);
}

}  // namespace
}  // namespace shop_day

int main(int argc, char** argv) {
  return shop_day::RunStep(argc, argv, {{"repair", shop_day::Repair}, {"day-report", shop_day::DayReport}});
}
