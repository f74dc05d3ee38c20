/*
 * Runs the sale window inside the main window on the test database, with its login, option and
 * favourite dialogs answered by the fixture. SetUp builds the main window first, since the sale
 * window needs its hardware, and then hands the sale window over to it. The dialog callbacks read
 * the fixture's fields when they are called, so a test may set option_ or picked_ after SetUp,
 * just before the action. Tests act on the window and read most results back by SQL.
 */
#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include "cashdesk/sale/cashdesk_window.h"
#include "cashdesk/sale/check/check_bottom_panel.h"
#include "cashdesk/sale/check/check_summary.h"
#include "cashdesk/shell/vesk_main.h"
#include "common/core/program/abort.h"
#include "fb/transaction.h"
#include "gui/app/mdi_area.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/grid_view.h"
#include "program_test.h"
#include "temp_database.h"

namespace cashdesk {

inline constexpr const char* kMilk = "2000000000015";  // goods 1, 38.50, not divisible
inline constexpr int kCashier = 2;

class SaleCheckTest : public common::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    main_ = std::make_unique<TfrmVeskMain>(Place());
    main_->FormCreate();
    main_->FormCreateVesk();
    TSaleDialogs dialogs;
    dialogs.login = [this]() -> std::optional<TLogin> {
      ++logins_;
      return TLogin{kCashier, 3};
    };
    dialogs.choose_option = [this](const QString& question, const QStringList&) {
      questions_.push_back(question);
      return option_;
    };
    dialogs.pick_favourite = [this] { return picked_; };
    window_ = new TfrmCashdesk(main_->Hardware(), std::move(dialogs));
    main_->MdiArea()->AddChild(window_);
    main_->SetCashdesk(window_);
  }
  // Releases the main window before the base TearDown, the reverse of SetUp; window_ is a plain
  // pointer and is not to be used after this.
  void TearDown() override {
    main_.reset();
    ProgramTest::TearDown();
  }

  void SetBehaviour(const char* key, bool value) {
    main_->CurrentSettings()
        ->Root()
        .AddOrSetMapping("Behaviour")
        .AddOrSetMapping("cashdesk")
        .SetValue(key, value);
    // The window takes the new value over by reading its behaviour again; writing the settings
    // tree is only the first half.
    window_->ReadBehaviour();
  }

  void Exec(std::initializer_list<std::string> statements) {
    fb::Transaction tx(db_);
    tx.Start();
    for (const std::string& sql : statements) {
      db_.ExecuteImmediate(tx, sql);
    }
    tx.Commit();
  }
  std::vector<std::string> Rows(const std::string& sql) { return testsupport::QueryRows(shop_.path(), sql); }
  std::string Row(const std::string& sql) {
    const auto rows = Rows(sql);
    // No row and an empty first value both give "", so an expected "" does not tell them apart.
    return rows.empty() ? "" : rows.front();
  }
  std::string CheckLines() {
    // The inner query sorts by paper_pos so that the list follows the order of the lines; one
    // piece of goods 1 reads "1x1.000".
    return Row(
        "select list(tovar_id || 'x' || amount, ' ') from (select tovar_id, amount from out_checkbody "
        "where check_id = " +
        std::to_string(window_->CheckID()) + " order by paper_pos)");
  }
  // Types into a cell of the current line as the grid does.
  void Type(const char* field, const std::string& text) {
    data::SqlDataSet& lines = window_->fdsContents();
    // A refused value may end in AbortError, swallowed here so that the test can check what was
    // left. Nothing is posted: saving the line is up to the window.
    try {
      lines.Edit();
      lines.FieldByName(field).SetText(text);
    } catch (const common::AbortError&) {
    }
    QCoreApplication::processEvents();
  }
  void Scan(const QString& code) {
    try {
      window_->ScanInput(code);
    } catch (const common::AbortError&) {
    }
    QCoreApplication::processEvents();
  }
  QString Internal(const char* type, int id) {
    // The id is not padded: type "07" with 228 gives a code ending in "07228".
    return QString::fromStdString(main_->DatabaseUUID8()) + QString::fromLatin1(type) + QString::number(id);
  }
  std::vector<QString> Messages() const {
    std::vector<QString> texts;
    for (const auto& asked : prompter_->asked()) {
      texts.push_back(asked.question.text);
    }
    return texts;
  }

  std::unique_ptr<TfrmVeskMain> main_;
  TfrmCashdesk* window_ = nullptr;
  int logins_ = 0;
  int option_ = -1;
  std::optional<TPickedGoods> picked_;
  std::vector<QString> questions_;
};

}  // namespace cashdesk
