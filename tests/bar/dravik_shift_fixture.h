#pragma once

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "bar/day_dialogs.h"
#include "bar/dish_picker.h"
#include "bar/dravik_dialogs.h"
#include "bar/dravik_main.h"
#include "bar/inventory_window.h"
#include "bar/scale_poller.h"
#include "bar/stock_count.h"
#include "bar/touch_dialogs.h"
#include "base/text/codepage.h"
#include "base/time/date_serial.h"
#include "common/ui/money/pass_cash_dialog.h"
#include "common/ui/money/take_money_dialog.h"
#include "common/ui/reports/report_choice_dialog.h"
#include "common/ui/reports/report_printing.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "gui/app/mdi_area.h"
#include "program_test.h"
#include "report/ui/preview_window.h"
#include "warehouse/cafe/cafe_store.h"

namespace bar {

// A bartender's shift on the demo café's cash desk 3, with its printers and scale on loopback.
class DravikShiftTest : public common::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    setenv("TORNEL_SUBSTIP", "192.168.1.22", 1);
    // Without the demo company's touch screen and ticket files: each test sets what it needs.
    Exec("delete from s_blockyaml where block_type = 'app_dravik' and block_name = 'company'");
    StartProgram();
  }
  // The program (again) on the shop's database, its dialogs answered by the handlers.
  void StartProgram() {
    dialogs_.reset();
    main_.reset();
    main_ = std::make_unique<TfrmDravikMain>(Place());
    main_->FormCreate();
    dialogs_ = CreateDravikDialogs(*main_);
    main_->SetLoginDialog([this] { return login_; });
    main_->SetHourSource([] { return 10; });
    // Each dialog is shown for real and answered by the first handler of its class.
    main_->SetModalRunner([this](QDialog& dialog) {
      bool answered = false;
      QTimer::singleShot(0, &dialog, [&] {
        for (const auto& handler : handlers_) {
          if (handler(dialog)) {
            answered = true;
            return;
          }
        }
        dialog.reject();
      });
      const bool accepted = dialog.exec() == QDialog::Accepted;
      EXPECT_TRUE(answered) << "no answer for " << dialog.metaObject()->className();
      return accepted;
    });
  }
  void TearDown() override {
    dialogs_.reset();
    main_.reset();
    ProgramTest::TearDown();
  }

  template <class Dialog>
  void Answer(std::function<void(Dialog&)> answer) {
    handlers_.insert(handlers_.begin(), [answer](QDialog& dialog) {
      auto* typed = qobject_cast<Dialog*>(&dialog);
      if (typed == nullptr) {
        return false;
      }
      answer(*typed);
      return true;
    });
  }
  // Cash movements are dated at noon today, whatever the hour the suite runs at: before six in the
  // morning they go to yesterday, which today's hand-over does not count.
  void MoveCashAtNoon() {
    dialogs_->dlgTakeMoney->SetClock([] {
      const QDate today = QDate::currentDate();
      return base::EncodeDate(today.year(), today.month(), today.day()) + 0.5;
    });
  }
  // The default configuration with the workstation's devices, stored and read as after genconfig.
  void Configure(const std::function<void(const common::TSettingsNode&)>& devices) {
    const std::unique_ptr<common::TAppSettings> settings = main_->BuildDefaultSettings();
    main_->CustomizeDefaultConfig(*settings);
    devices(settings->BehaviourNode());
    main_->SaveSettingsBlock("default", "", settings->ToSerializedString());
    main_->LoadSettingsManager();
  }
  fb::Value Query(const std::string& sql) {
    fb::Transaction t(db_, fb::TransactionParams::ReadCommitted());
    fb::Statement s(t, sql);
    s.Execute();
    return s.Fetch() ? s.Get(std::size_t{0}) : fb::Value();
  }
  double Number(const std::string& sql) {
    const fb::Value value = Query(sql);
    return value.IsNull() ? 0 : value.AsDouble();
  }
  void Exec(const std::string& sql) {
    fb::Transaction t(db_, fb::TransactionParams::WriteReadCommitted());
    fb::Statement(t, sql).Execute();
    t.Commit();
  }
  // Runs the event loop until the condition holds or the time passes.
  static bool WaitFor(const std::function<bool()>& condition, int milliseconds = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < milliseconds) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return condition();
  }
  static void LogIn(common::TdlgLogin& dialog, const char* user, const char* password) {
    dialog.edtUsername()->setText(QString::fromUtf8(user));
    dialog.edtPassword()->setText(QString::fromUtf8(password));
    dialog.btnOK()->click();
  }

  std::unique_ptr<TfrmDravikMain> main_;
  std::unique_ptr<TDravikDialogs> dialogs_;
  std::vector<std::function<bool(QDialog&)>> handlers_;
  std::optional<TBarLogin> login_ = TBarLogin{4, 1};
};

}  // namespace bar
