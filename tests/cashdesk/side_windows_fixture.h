/*
 * Runs the cash desk's main window in a test without a user. SetUp builds the window and its
 * dialogs on ProgramTest's environment, and replaces the login and the modal loop with callbacks.
 * A test sets answer_ before the step that opens a dialog, then checks shown_, the last message or
 * a database row.
 */
#pragma once

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include "cashdesk/clients/time_accounting_window.h"
#include "cashdesk/clients/time_bonus_dialog.h"
#include "cashdesk/shell/vesk_dialogs.h"
#include "cashdesk/shell/vesk_main.h"
#include "cashdesk/vet/vet_client_panel.h"
#include "cashdesk/vet/vet_window.h"
#include "common/core/program/abort.h"
#include "common/ui/documents/client_orders_window.h"
#include "fb/error.h"
#include "fb/transaction.h"
#include "gui/app/mdi_area.h"
#include "gui/grid/data_grid.h"
#include "program_test.h"
#include "temp_database.h"

namespace cashdesk {

// The cash desk's time accounting and veterinary windows, opened by their buttons on the demo shop.
class SideWindowsTest : public common::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    main_ = std::make_unique<TfrmVeskMain>(Place());
    main_->FormCreate();
    main_->FormCreateVesk();
    dialogs_ = CreateVeskDialogs(*main_);
    main_->SetLoginDialog([] { return std::optional<TLogin>(TLogin{2, 3}); });
    // Without answer_ a dialog counts as refused; its name is recorded either way.
    main_->SetModalRunner([this](QDialog& dialog) {
      shown_.push_back(dialog.objectName());
      return answer_ ? answer_(dialog) : false;
    });
  }
  void TearDown() override {
    // The dialogs were created from *main_, so they go before it, and both before the base's
    // environment.
    dialogs_.reset();
    main_.reset();
    ProgramTest::TearDown();
  }

  // Commits its own transaction, so that others can see the change.
  void Exec(const std::string& sql) {
    fb::Transaction tx(db_);
    tx.Start();
    db_.ExecuteImmediate(tx, sql);
    tx.Commit();
  }
  // Gives the first row only, and an empty string when there is none.
  std::string Row(const std::string& sql) {
    const auto rows = testsupport::QueryRows(shop_.path(), sql);
    return rows.empty() ? "" : rows.front();
  }
  // A scanned code as the main window passes it; a refusal's silent abort ends the scan.
  void Scan(common::TfrmParentBase& window, const QString& code) {
    // Only the silent abort is swallowed; any other exception, such as a database error, reaches
    // the test.
    try {
      window.ScanInput(code);
    } catch (const common::AbortError&) {
    }
    QCoreApplication::processEvents();
  }
  std::string LastMessage() const {
    return prompter_->asked().empty() ? "" : prompter_->asked().back().question.text.toStdString();
  }

  std::unique_ptr<TfrmVeskMain> main_;
  std::unique_ptr<TVeskDialogs> dialogs_;
  std::vector<QString> shown_;
  // Stays set for later dialogs until the test replaces it.
  std::function<bool(QDialog&)> answer_;
};

}  // namespace cashdesk
