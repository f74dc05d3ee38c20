#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

#include "demo_tarvo.h"
#include "gui/app/mdi_area.h"
#include "warehouse/books/counterparties_book.h"

namespace warehouse {
namespace {

// Typed key by key, as the user does (QTest's own typing knows Latin letters only).
void Type(QLineEdit* edit, const QString& text) {
  for (const QChar letter : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(letter));
    QCoreApplication::sendEvent(edit, &press);
  }
}

class ClosingTest : public testing::DemoTarvoTest {
 protected:
  int OpenWindows() const {
    int open = 0;
    for (const QMdiSubWindow* sub : main_->MdiArea()->subWindowList()) {
      open += sub->isHidden() ? 0 : 1;
    }
    return open;
  }
  std::string Stored(const QString& name) {
    const auto rows = Rows("select alias from r_contragents where name = '" + name.toStdString() + "'");
    return rows.empty() ? "<none>" : rows.front();
  }
  // A new counterparty typed into the book, not stored yet.
  TfrmRCagent& TypeNewCounterparty(const QString& name, const QString& alias) {
    auto& book = OpenFromMenu<TfrmRCagent>("mniRefCagents");
    book.NewCagent();
    Type(book.edtName(), name);
    Type(book.edtAlias(), alias);
    return book;
  }
  void CloseWithCtrlF4(QWidget& window) { QTest::keyClick(&window, Qt::Key_F4, Qt::ControlModifier); }
};

// Ctrl+F4 closed the counterparty book and dropped a new counterparty without a word. Closing a window
// with changes not stored asks: store them, drop them, or stay in the window.
TEST_F(ClosingTest, AWindowWithUnsavedChangesAsksBeforeItCloses) {
  struct Case {
    gui::Answer answer;
    bool with_type;
    int windows_left;
    const char* stored;
  };
  const Case cases[] = {
      {gui::Answer::kCancel, true, 1, "<none>"},
      {gui::Answer::kNo, true, 0, "<none>"},
      {gui::Answer::kYes, true, 0, "Калина"},
      // Stored only when the card is complete: the refusal is shown and the window stays with it.
      {gui::Answer::kYes, false, 1, "<none>"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const QString name = QStringLiteral("ТОВ \"Калина-%1\"").arg(++n);
    TfrmRCagent& book = TypeNewCounterparty(name, QStringLiteral("Калина"));
    if (c.with_type) {
      const int supplier = book.cmbType()->findData(2);
      book.cmbType()->setCurrentIndex(supplier);
      Q_EMIT book.cmbType()->activated(supplier);
    }
    const std::size_t asked = prompter_->asked().size();
    prompter_->Queue(c.answer);
    if (!c.with_type) {
      prompter_->Queue(gui::Answer::kOk);
    }
    CloseWithCtrlF4(*book.edtName());
    ASSERT_GT(prompter_->asked().size(), asked) << n;
    EXPECT_EQ(prompter_->asked()[asked].question.buttons, gui::Buttons::kYesNoCancel) << n;
    EXPECT_EQ(OpenWindows(), c.windows_left) << n;
    EXPECT_EQ(Stored(name), c.stored) << n;
    if (c.windows_left > 0) {
      EXPECT_EQ(book.edtName()->text(), name) << "what was typed stays: " << n;
      book.CancelChanges();
      book.close();
    }
    EXPECT_TRUE(prompter_->AllUsed()) << n;
  }
}

// A window with nothing typed, or whose edit is stored already, closes without a question.
TEST_F(ClosingTest, AWindowWithNothingPendingClosesAtOnce) {
  auto& book = OpenFromMenu<TfrmRCagent>("mniRefCagents");
  book.NewCagent();
  CloseWithCtrlF4(*book.edtName());
  EXPECT_EQ(OpenWindows(), 0);
  EXPECT_TRUE(prompter_->asked().empty());
}

// Ending the program closes its windows first: one whose changes the user keeps stops the end.
TEST_F(ClosingTest, TheProgramEndsOnlyWhenItsWindowsAgree) {
  TypeNewCounterparty(QStringLiteral("ТОВ \"Явір\""), QStringLiteral("Явір"));
  prompter_->Queue(gui::Answer::kCancel);
  EXPECT_FALSE(main_->close());
  EXPECT_EQ(OpenWindows(), 1);
  prompter_->Queue(gui::Answer::kNo);
  EXPECT_TRUE(main_->close());
  EXPECT_EQ(Stored(QStringLiteral("ТОВ \"Явір\"")), "<none>");
}

}  // namespace
}  // namespace warehouse
