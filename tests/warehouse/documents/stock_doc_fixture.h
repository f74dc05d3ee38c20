#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fb/statement.h"
#include "fb/transaction.h"
#include "gui/app/mdi_area.h"
#include "program_window_test.h"
#include "warehouse/documents/order_windows.h"
#include "warehouse/documents/outgoing_documents.h"
#include "warehouse/documents/price_list_window.h"
#include "warehouse/documents/sales_check_window.h"
#include "warehouse/documents/stock_count_window.h"
#include "warehouse/documents/transfer_window.h"
#include "warehouse/shell/tarvo_window_factories.h"

namespace warehouse {

// The demo shop with the main window of the back office, logged in as a storekeeper, and what the
// tests of the stock document windows do with it.
class StockDocTest : public common::ProgramWindowTest {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    LogIn("petro", "sklad-2024");
  }
  void Run(const std::string& sql) {
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    fb::Statement statement(write, sql);
    statement.Execute();
    write.Commit();
  }
  double Stock(const char* code, int storage) {
    return std::stod(Value("select coalesce(sum(tovar_amount), 0) from m_tovar_agg where tovar_code = '" +
                           std::string(code) + "' and storage_id = " + std::to_string(storage)));
  }
  common::TfrmStockDoc* Open(std::string_view class_name) {
    auto* window = static_cast<common::TfrmStockDoc*>(CreateStockDocWindow(class_name));
    main_->MdiArea()->AddChild(window);
    window->fdsHeaders().SetWaitEndMasterScroll(false);
    if (window->Kind().needs_counterparty) {
      // the clerk chooses the supplier first: the "all" row names none
      window->fdsContragents().Locate("ID", fb::Value(10));
    }
    return window;
  }
  template <typename Window>
  Window* OpenAs(std::string_view class_name) {
    return static_cast<Window*>(Open(class_name));
  }
  // The window's period around today, where the documents a test makes are dated.
  static void AroundToday(common::TfrmStockDoc& window) {
    window.SetStartDate(QDate::currentDate().addDays(-1));
    window.SetStopDate(QDate::currentDate().addDays(1));
  }
  void Commit(common::TfrmParentDoc& window) {
    prompter_->Queue(gui::Answer::kYes);
    window.CommitCurrentDocument();
  }
  void Rollback(common::TfrmParentDoc& window) {
    prompter_->Queue(gui::Answer::kYes);
    window.RollbackCurrentDocument();
  }
  // A line of the goods, stored at once.
  static void AddLine(common::TfrmStockDoc& window, int tovar_id, double amount) {
    data::SqlDataSet& lines = window.fdsContents();
    lines.Append();
    lines.FieldByName("TOVAR_ID").SetAsInteger(tovar_id);  // a typed goods id is stored at once
    SetLine(window, "AMOUNT", amount);
  }
  static void SetLine(common::TfrmStockDoc& window, const char* field, double value) {
    data::SqlDataSet& lines = window.fdsContents();
    if (!lines.IsEditing()) {
      lines.Edit();
    }
    lines.FieldByName(field).SetAsFloat(value);
    if (lines.IsEditing()) {
      lines.Post();
    }
  }
  // What the program shows for an error that reaches the event loop.
  QString ShownError(const std::function<void()>& action) {
    try {
      action();
    } catch (...) {
      prompter_->Queue(gui::Answer::kOk);
      main_->HandleException(std::current_exception());
      return prompter_->asked().empty() ? QString() : prompter_->asked().back().question.text;
    }
    return QStringLiteral("<nothing refused>");
  }
};

}  // namespace warehouse
