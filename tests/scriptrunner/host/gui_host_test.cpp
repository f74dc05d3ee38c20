#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "block_fixture.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "host_block_text.h"
#include "scriptrunner/host/block_progress_window.h"
#include "scriptrunner/host/gui_block_host.h"
#include "temp_database.h"

namespace qvs {
namespace {

using Rows = std::vector<std::string>;

// Acts once, at the first turn of the event loop at which `ready` holds (the block turns it while
// it runs).
void WhenReady(std::function<bool()> ready, std::function<void()> act) {
  auto* timer = new QTimer;
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, [timer, ready = std::move(ready), act = std::move(act)] {
    if (ready()) {
      timer->stop();
      timer->deleteLater();
      act();
    }
  });
  timer->start();
}

// The window's place goes to settings of the test's own.
class GuiHost : public BlockTest {
 protected:
  void SetUp() override {
    BlockTest::SetUp();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(dir_.path().string()));
    QSettings().clear();
  }

  testsupport::TempDir dir_;
};

// With the switch on, the progress lines fill the window's log; an unhandled error shows the error
// page and waits for the user to close it.
TEST_F(GuiHost, ProgressLinesAndAnUnhandledErrorGoToTheWindow) {
  GuiBlockHost host(block_, nullptr);
  block_.Environment().show_progress = true;
  QString error_text;
  QString button_text;
  WhenReady([&] { return host.ProgressWindow() != nullptr && host.ProgressWindow()->ErrorPageShown(); },
            [&] {
              error_text = host.ProgressWindow()->ErrorText();
              button_text = host.ProgressWindow()->StopButton()->text();
              host.ProgressWindow()->StopButton()->click();
            });
  // The block has no connection: its INSERTs fail.
  Run(HostedBlock("",
                  "qvsc_Progress('one'); TRY INSERT INTO T VALUES (1); EXCEPT qvsc_Progress('handled'); END\n"
                  "qvsc_Progress('two'); INSERT INTO T VALUES (2);"));
  ASSERT_NE(host.ProgressWindow(), nullptr);
  EXPECT_EQ(host.ProgressWindow()->LogText(), "one\nhandled\ntwo");
  EXPECT_EQ(button_text, "Close");
  EXPECT_TRUE(error_text.startsWith("================ ERROR ======================\n"))
      << error_text.toStdString();
  EXPECT_TRUE(error_text.contains("There is no active connection.")) << error_text.toStdString();
  EXPECT_TRUE(error_text.contains("============== STATEMENT ====================\nINSERT"))
      << error_text.toStdString();
  EXPECT_TRUE(block_.EndedWithError());
}

// Without the switch no window appears, and the block's own handlers still hear the progress.
TEST_F(GuiHost, NoWindowWithoutTheSwitch) {
  std::vector<std::string> heard;
  block_.Events().on_progress = [&](TQVSBlock&, const std::string& text) { heard.push_back(text); };
  GuiBlockHost host(block_, nullptr);
  Run(HostedBlock("", "qvsc_Progress('quiet'); R = 'done'; SUSPEND;"));
  EXPECT_EQ(host.ProgressWindow(), nullptr);
  EXPECT_EQ(heard, Rows{"quiet"});
  EXPECT_EQ(rows_, Rows{"done"});
}

// Stop ends the block after the running statement; its place and size are kept for the next window.
TEST_F(GuiHost, StopEndsTheBlockBetweenStatements) {
  {
    GuiBlockHost host(block_, nullptr);
    block_.Environment().show_progress = true;
    QTimer::singleShot(0, [&] {
      ASSERT_NE(host.ProgressWindow(), nullptr);
      host.ProgressWindow()->setGeometry(40, 30, 500, 300);
      host.ProgressWindow()->StopButton()->click();
    });
    Run(HostedBlock("DECLARE VARIABLE I INTEGER = 0;",
                    "WHILE (I < 1000000) DO BEGIN I = I + 1; IF (I = 3) THEN qvsc_Progress('third'); END\n"
                    "R = I; SUSPEND;"));
    EXPECT_TRUE(rows_.empty());  // the block ended inside the loop
    EXPECT_FALSE(block_.EndedWithError());
    EXPECT_EQ(block_.Context()->FindVar("I", false)->Value(), Variant(std::int32_t{3}));
  }
  BlockProgressWindow again;
  EXPECT_EQ(again.geometry(), QRect(40, 30, 500, 300));
}

// A dialog built-in is answered through the Qt dialog of the host.
TEST_F(GuiHost, DialogBuiltinsAskThroughQtDialogs) {
  GuiBlockHost host(block_, nullptr);
  QStringList buttons;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* button : box->buttons()) {
      buttons << button->text();
      if (button->text() == "No") {
        QTimer::singleShot(0, [] {
          auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
          ASSERT_NE(input, nullptr);
          input->setTextValue(QStringLiteral("Олена"));
          input->accept();
        });
        button->click();
      }
    }
  });
  Run(HostedBlock("DECLARE VARIABLE NAME VARCHAR(40) = 'guest';",
                  "R = qvsc_MessageDlg('Save the changes?', 3, 3); qvsc_InputQuery('Who', 'Name', NAME);\n"
                  "R = R || ' ' || NAME; SUSPEND;"));
  EXPECT_EQ(buttons, (QStringList{"Yes", "No"}));
  EXPECT_EQ(rows_, Rows{"7 Олена"});
}

// Under a program with windows the clipboard is the desktop's: its text is imported as delimited
// text, and block code copies to it.
TEST_F(GuiHost, ClipboardTextIsImportedAndCopied) {
  testsupport::TempDatabase database;
  database.Execute({"CREATE TABLE GOODS (ID INTEGER, NAME VARCHAR(20))"});
  TQVSBlockHostEvents services;
  services.get_user_database = [&](TQVSBlock&) { return &database.attachment(); };
  GuiBlockHost host(block_, &services);
  QGuiApplication::clipboard()->setText(QStringLiteral("ID;NAME\r\n5;Клавіша\r\n6;Ґудзик\r\n"));
  Run(HostedBlock("",
                  "R = qvsc_ImportData(qvsc_GetUserDBConnection(), 'GOODS', 2, NULL, NULL, "
                  "'CSVDelimiter=SEMICOLON', NULL, NULL);\n"
                  "R = R || ' ' || qvsc_CopyToClipboard('скопійовано', 1); SUSPEND;"));
  EXPECT_TRUE(errors_.empty()) << errors_.front().message;
  EXPECT_EQ(rows_, Rows{"2 True"});
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("скопійовано"));
  fb::Transaction check(database.attachment());
  fb::Statement select(check, "SELECT ID || ' ' || NAME FROM GOODS ORDER BY ID");
  select.Execute();
  Rows goods;
  while (select.Fetch()) {
    goods.push_back(select.Get(0).AsString());
  }
  EXPECT_EQ(goods, (Rows{"5 Клавіша", "6 Ґудзик"}));
}

}  // namespace
}  // namespace qvs
