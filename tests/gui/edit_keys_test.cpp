/*
 * Exercises three keyboard helpers for line edits: cutting the word before the caret, capitalising
 * words while typing, and turning keypad navigation keys into digits. The cutting rule is checked
 * first as a plain function on text and caret, then through real key presses on a QLineEdit. The
 * first two helpers are installed on a single edit, while the keypad one filters events of the
 * whole application.
 */
#include "gui/keys/edit_keys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "gui/keys/keypad_remap.h"

namespace gui {
namespace {

// In "abc def ghi" with the caret at 6, "de" lies between the last blank and the caret, so it
// goes: "f ghi" stays behind "abc " and the caret lands at 4.
TEST(EditKeysTest, CtrlBackspaceCutsBackToTheNearestBlank) {
  const struct {
    const char* text;
    int caret;
    const char* result;
    int result_caret;
  } cases[] = {
      {"abc def", 7, "abc ", 4},           // the word before the caret
      {"abc def ghi", 6, "abc f ghi", 4},  // from inside a word
      {"abc def", 4, "abc def", 4},        // right after a blank: nothing
      {"abcdef", 3, "def", 0},             // inside the first word: everything before the caret
      {"", 0, "", 0},
  };
  for (const auto& c : cases) {
    const EditText result = DeleteWordBeforeCaret({QString::fromUtf8(c.text), c.caret});
    EXPECT_EQ(result, (EditText{QString::fromUtf8(c.result), c.result_caret})) << c.text << " @" << c.caret;
  }

  QLineEdit edit;
  EditKeys::Install(&edit);
  edit.show();
  edit.setText(QStringLiteral("Іван Петрович"));
  QTest::keyClick(&edit, Qt::Key_Backspace, Qt::ControlModifier);
  EXPECT_EQ(edit.text(), QStringLiteral("Іван "));
  EXPECT_EQ(edit.cursorPosition(), 5);
  // QLineEdit::setText clears the undo history, so this passes only if the cut was made as an
  // undoable edit.
  edit.undo();
  EXPECT_EQ(edit.text(), QStringLiteral("Іван Петрович"));
  edit.setCursorPosition(2);
  QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(edit.selectedText(), edit.text());
}

TEST(EditKeysTest, CapitalizeUpperCasesFirstLettersOfWords) {
  QLineEdit edit;
  CapitalizeKeys::Install(&edit);
  edit.show();
  // QTest types only ASCII; the key events carry the Cyrillic text themselves.
  for (const QChar ch : QStringLiteral("шевченко тарас")) {
    // Each letter is sent with the same key code, so the capitals must come from the event's text
    // and not from its key.
    QKeyEvent press(QEvent::KeyPress, ch == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_A, Qt::NoModifier,
                    QString(ch));
    QApplication::sendEvent(&edit, &press);
  }
  EXPECT_EQ(edit.text(), QStringLiteral("Шевченко Тарас"));
}

TEST(KeypadRemapTest, KeypadNavigationKeysTypeDigits) {
  KeypadRemap remap;
  qApp->installEventFilter(&remap);
  QLineEdit edit;
  edit.show();
  // The keys follow the keypad row by row: 7 8 9, 4 5 6, 1 2 3, then 0. Key_Clear is the middle
  // key, 5, and Insert is 0.
  for (const Qt::Key key : {Qt::Key_Home, Qt::Key_Up, Qt::Key_PageUp, Qt::Key_Left, Qt::Key_Clear,
                            Qt::Key_Right, Qt::Key_End, Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Insert}) {
    QTest::keyClick(&edit, key, Qt::KeypadModifier);
  }
  EXPECT_EQ(edit.text(), QStringLiteral("7894561230"));
  // The navigation block keeps its meaning.
  QTest::keyClick(&edit, Qt::Key_Home);
  EXPECT_EQ(edit.cursorPosition(), 0);
  qApp->removeEventFilter(&remap);
}

}  // namespace
}  // namespace gui
