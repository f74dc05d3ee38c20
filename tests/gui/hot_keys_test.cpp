/*
 * Checks that keys bound on a form are taken before the focused control sees them, while unbound
 * keys pass on to the control. Each test builds a shown form with a line edit, binds actions
 * through HotKeys and sends key clicks to the edit. The remaining tests cover a dialog opened over
 * the form and an action that closes its own form.
 */
#include "gui/keys/hot_keys.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace gui {
namespace {

// Members are initialised in declaration order, so the widget exists before the edit and the keys
// that take its address. The widget owns the edit as its Qt parent, and the keys are destroyed
// before the widget.
struct Form {
  Form() : edit(new QLineEdit(&widget)), keys(&widget) {
    auto* layout = new QVBoxLayout(&widget);
    layout->addWidget(edit);
    widget.show();
    edit->setFocus();
  }
  QWidget widget;
  QLineEdit* edit;
  HotKeys keys;
};

TEST(HotKeysTest, BoundKeysReachTheFormBeforeTheFocusedControl) {
  Form form;
  QStringList fired;
  const struct {
    QKeyCombination bound;
    Qt::Key typed;
    Qt::KeyboardModifiers modifiers;
  } cases[] = {
      {Qt::CTRL | Qt::Key_T, Qt::Key_T, Qt::ControlModifier},
      {Qt::CTRL | Qt::Key_A, Qt::Key_A, Qt::ControlModifier},  // the edit's own select-all loses
      {QKeyCombination(Qt::Key_F5), Qt::Key_F5, Qt::NoModifier},
      {Qt::ALT | Qt::Key_F12, Qt::Key_F12, Qt::AltModifier},
      // Both Enter keys are one key for the form.
      {Qt::CTRL | Qt::Key_Return, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier},
  };
  for (const auto& c : cases) {
    const QString name = QKeySequence(c.bound).toString();
    // The name is captured by value because it lives for one loop pass only, while the action runs
    // later.
    form.keys.Bind(c.bound, [&fired, name] { fired << name; });
  }
  form.edit->setText(QStringLiteral("abc"));
  // Starting without a selection makes the later hasSelectedText check meaningful: a selection
  // could then only come from Ctrl+A reaching the edit.
  form.edit->deselect();
  for (const auto& c : cases) {
    QTest::keyClick(form.edit, c.typed, c.modifiers);
  }
  EXPECT_EQ(fired.size(), static_cast<qsizetype>(std::size(cases)))
      << fired.join(QLatin1Char(',')).toStdString();
  EXPECT_FALSE(form.edit->hasSelectedText());

  // Unbound keys still type into the control.
  QTest::keyClicks(form.edit, QStringLiteral("t"));
  EXPECT_EQ(form.edit->text(), QStringLiteral("abct"));
}

TEST(HotKeysTest, DialogOverTheFormKeepsItsKeys) {
  Form form;
  int fired = 0;
  form.keys.Bind(Qt::CTRL | Qt::Key_B, [&] { ++fired; });
  // The dialog is a child object of the form but a window of its own, so Ctrl+B typed in it must
  // not fire the form's action.
  QDialog dialog(&form.widget);
  auto* edit = new QLineEdit(&dialog);
  dialog.show();
  QTest::keyClick(edit, Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(fired, 0);
  QTest::keyClick(form.edit, Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(fired, 1);
}

TEST(HotKeysTest, ActionMayCloseTheForm) {
  auto form = std::make_unique<Form>();
  // The window closes while its own key press is still being delivered. Closing only hides it
  // here, so the form can still be queried afterwards.
  form->keys.Bind(Qt::CTRL | Qt::Key_W, [&] { form->widget.close(); });
  QTest::keyClick(form->edit, Qt::Key_W, Qt::ControlModifier);
  EXPECT_FALSE(form->widget.isVisible());
}

}  // namespace
}  // namespace gui
