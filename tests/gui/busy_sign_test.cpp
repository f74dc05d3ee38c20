#include "gui/app/busy_sign.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "fb/statement.h"
#include "fb/transaction.h"
#include "gui/app/status_bar.h"
#include "gui/keys/hot_keys.h"
#include "gui/keys/keypad_remap.h"
#include "temp_database.h"

namespace gui {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;

void PostClick(QWidget& target) {
  const QPointF inside = QRectF(target.rect()).center();
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QCoreApplication::postEvent(&target, new QMouseEvent(type, inside, target.mapToGlobal(inside),
                                                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  }
}

void PostKeys(QWidget& target, const QString& text) {
  for (const QChar c : text) {
    QCoreApplication::postEvent(&target, new QKeyEvent(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, c));
  }
}

// How the statement ran: the sign's threshold (zero for one kept past it, so that no test waits; an
// hour for a short one) and whether a BusyWork named it.
struct Case {
  const char* name;
  std::chrono::milliseconds after;
  bool named;
  bool sign_shown;
};

// A window with a button and an edit, and a stock row another connection holds locked until the
// window's statement waits on it; then a click and keys are queued and the lock is released.
class BusySignTest : public ::testing::TestWithParam<Case> {
 protected:
  BusySignTest() : layout_(new QVBoxLayout(&window_)) {
    database_.Execute({"create table stock (id integer not null primary key, amount integer)",
                       "insert into stock values (1, 10)"});
    button_ = new QPushButton(QStringLiteral("Провести"), &window_);
    edit_ = new QLineEdit(&window_);
    status_ = new StatusBar(&window_);
    layout_->addWidget(button_);
    layout_->addWidget(edit_);
    layout_->addWidget(status_);
    QObject::connect(button_, &QPushButton::clicked, [this] { ++clicks_; });
    status_->SetPanelText(StatusBar::kMessagePanel, QStringLiteral("Готово"));
    window_.show();
  }

  // Runs the waiting update; the other connection queues the input once the statement is under way.
  std::int64_t UpdateWhileLocked(BusySign& sign) {
    fb::Attachment other = database_.Attach();
    fb::Transaction holder(other, fb::TransactionParams::WriteReadCommitted());
    fb::Statement(holder, "update stock set amount = amount where id = 1").Execute();
    std::thread releaser([&] {
      while (!sign.InCall()) {
        std::this_thread::yield();
      }
      PostClick(*button_);
      PostKeys(*edit_, QStringLiteral("12"));
      holder.Rollback();
    });
    fb::Transaction waiter(database_.attachment(), {"write", "read_committed", "rec_version", "wait"});
    fb::Statement update(waiter, "update stock set amount = amount - 3 where id = 1 returning amount");
    update.Execute();
    releaser.join();
    const std::int64_t amount = update.Get(0).AsInt64();
    cursor_during_ = QGuiApplication::overrideCursor() != nullptr;
    message_during_ = status_->PanelText(StatusBar::kMessagePanel);
    waiter.Commit();
    return amount;
  }

  testsupport::TempDatabase database_;
  QWidget window_;
  QVBoxLayout* layout_;
  QPushButton* button_ = nullptr;
  QLineEdit* edit_ = nullptr;
  StatusBar* status_ = nullptr;
  int clicks_ = 0;
  bool cursor_during_ = false;
  QString message_during_;
};

TEST_P(BusySignTest, InputQueuedWhileTheSignShowsIsDroppedAndTheSignGoesAfterwards) {
  const Case& c = GetParam();
  const auto sign = std::make_shared<BusySign>(status_, c.after, milliseconds(0));
  database_.attachment().SetCallWatch(sign);
  std::optional<BusyWork> work;
  if (c.named) {
    work.emplace(sign.get(), QStringLiteral("Рух і залишок товару"));
  }

  // The statement runs from the event loop, as a click's handler runs it.
  std::int64_t amount = 0;
  QEventLoop loop;
  QTimer::singleShot(0, [&] {
    amount = UpdateWhileLocked(*sign);
    work.reset();
    loop.quit();
  });
  loop.exec();
  EXPECT_EQ(amount, 7);
  EXPECT_EQ(cursor_during_, c.sign_shown);
  EXPECT_EQ(message_during_, !c.sign_shown ? QStringLiteral("Готово")
                                           : QStringLiteral("Зачекайте, будь ласка: %1…")
                                                 .arg(c.named ? QStringLiteral("Рух і залишок товару")
                                                              : QStringLiteral("запит до бази даних")));
  QCoreApplication::processEvents();

  EXPECT_EQ(clicks_, c.sign_shown ? 0 : 1);
  EXPECT_EQ(edit_->text(), c.sign_shown ? QString() : QStringLiteral("12"));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(status_->PanelText(StatusBar::kMessagePanel), QStringLiteral("Готово"));
  EXPECT_EQ(testsupport::QueryRows(database_.path(), "select amount from stock"),
            std::vector<std::string>{"7"});

  // Input made once the thread is back reaches the controls.
  PostClick(*button_);
  QCoreApplication::processEvents();
  EXPECT_EQ(clicks_, c.sign_shown ? 1 : 2);
  database_.attachment().SetCallWatch(nullptr);
}

// A keypad key with NumLock off reaches the edit as the digit the remap sends on for it: a stale one
// is dropped as the key itself would be, and once the thread is back at its events it types again.
TEST(BusySignRemappedInput, AKeypadKeyOfTheWaitIsDroppedThoughTheRemapSendsItOn) {
  testsupport::TempDatabase database;
  QWidget window;
  auto* edit = new QLineEdit(&window);
  window.show();
  const auto sign = std::make_shared<BusySign>(nullptr, milliseconds(0), milliseconds(0));
  // Installed after the sign, as the main window does: the remap sees the key first.
  KeypadRemap remap;
  qApp->installEventFilter(&remap);
  database.attachment().SetCallWatch(sign);
  QEventLoop loop;
  QTimer::singleShot(0, [&] {
    fb::Transaction read(database.attachment());
    fb::Statement(read, "select 1 from rdb$database").Execute();
    EXPECT_FALSE(sign->TakesInput());
    QTest::keyClick(edit, Qt::Key_End, Qt::KeypadModifier);
    loop.quit();
  });
  loop.exec();
  QCoreApplication::processEvents();
  EXPECT_EQ(edit->text(), QString());
  EXPECT_TRUE(sign->TakesInput());
  QTest::keyClick(edit, Qt::Key_Down, Qt::KeypadModifier);
  EXPECT_EQ(edit->text(), QStringLiteral("2"));
  qApp->removeEventFilter(&remap);
  database.attachment().SetCallWatch(nullptr);
}

// A scan or a key made during a long wait was dropped without a word: the cashier saw nothing happen
// and could not tell whether it was taken. The status bar says it once the sign goes.
TEST(BusySignDroppedInput, APressDroppedDuringTheWaitIsSaidWhenTheSignGoes) {
  testsupport::TempDatabase database;
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* edit = new QLineEdit(&window);
  auto* status = new StatusBar(&window);
  layout->addWidget(edit);
  layout->addWidget(status);
  status->SetPanelText(StatusBar::kMessagePanel, QStringLiteral("Готово"));
  window.show();
  const auto sign = std::make_shared<BusySign>(status, milliseconds(0), milliseconds(0));
  database.attachment().SetCallWatch(sign);
  const auto wait = [&](bool type_meanwhile) {
    QEventLoop loop;
    QTimer::singleShot(0, [&] {
      fb::Transaction read(database.attachment());
      fb::Statement(read, "select 1 from rdb$database").Execute();
      if (type_meanwhile) {
        QTest::keyClicks(edit, QStringLiteral("4820"));
      }
      loop.quit();
    });
    loop.exec();
    QCoreApplication::processEvents();
  };
  wait(false);
  EXPECT_EQ(status->PanelText(StatusBar::kMessagePanel), QStringLiteral("Готово"));
  wait(true);
  EXPECT_EQ(edit->text(), QString());
  EXPECT_EQ(status->PanelText(StatusBar::kMessagePanel),
            QStringLiteral("Введене під час очікування не прийнято: повторіть, будь ласка."));
  QTest::keyClicks(edit, QStringLiteral("4820"));
  EXPECT_EQ(edit->text(), QStringLiteral("4820"));
  database.attachment().SetCallWatch(nullptr);
}

// The part of a window that a menu or a dialog covered until the work began.
class PaintCounter final : public QWidget {
 public:
  using QWidget::QWidget;
  int paints() const { return paints_; }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override { ++paints_; }

 private:
  int paints_ = 0;
};

// The thread goes from the menu's action to the database and not back to its events: the window the
// menu covered is painted once as the sign shows, not left with the closed menu drawn over it.
TEST(BusySignPaint, AWorkStartedFromAMenuPaintsTheWindowsOnceAsTheSignShows) {
  testsupport::TempDatabase database;
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* canvas = new PaintCounter(&window);
  canvas->setMinimumSize(200, 100);
  auto* status = new StatusBar(&window);
  layout->addWidget(canvas);
  layout->addWidget(status);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const auto sign = std::make_shared<BusySign>(status, hours(1), milliseconds(0));
  database.attachment().SetCallWatch(sign);

  QMenu menu(&window);
  QAction* report = menu.addAction(QStringLiteral("Залишки на поточний момент"));
  int paints_before = -1;
  int paints_during = -1;
  int paints_inner = -1;
  QString inner_message;
  bool menu_hidden = false;
  QObject::connect(report, &QAction::triggered, [&] {
    menu_hidden = menu.isHidden();
    paints_before = canvas->paints();
    const BusyWork work(sign.get(), QStringLiteral("Залишки на поточний момент"));
    fb::Transaction read(database.attachment());
    fb::Statement(read, "select 1 from rdb$database").Execute();
    paints_during = canvas->paints();
    // A work named inside it is said at once too.
    const BusyWork inner(sign.get(), QStringLiteral("Друк звіту"));
    paints_inner = canvas->paints();
    inner_message = status->PanelText(StatusBar::kMessagePanel);
  });
  menu.popup(window.mapToGlobal(QPoint(10, 10)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
  menu.setActiveAction(report);
  QEventLoop loop;
  QTimer::singleShot(0, [&] {
    QTest::keyClick(&menu, Qt::Key_Return);
    loop.quit();
  });
  loop.exec();

  EXPECT_TRUE(menu_hidden);
  ASSERT_GE(paints_before, 0);
  EXPECT_EQ(paints_during, paints_before + 1);
  EXPECT_EQ(paints_inner, paints_during + 1);
  EXPECT_TRUE(inner_message.contains(QStringLiteral("Друк звіту"))) << inner_message.toStdString();
  database.attachment().SetCallWatch(nullptr);
}

// The ways a hot key reaches its action: a form's key preview (an application filter installed after
// the sign, as every form comes after the main window), a window action's shortcut and a QShortcut
// (both dispatched by the shortcut map).
enum class HotKeyKind { kFormKey, kAction, kShortcut };

struct HotKeyCase {
  const char* name;
  HotKeyKind kind;
};

class BusySignHotKeyTest : public ::testing::TestWithParam<HotKeyCase> {};

TEST_P(BusySignHotKeyTest, AHotKeyOfTheWaitRunsNothingAndOneMadeAfterwardsRunsItsAction) {
  testsupport::TempDatabase database;
  const auto sign = std::make_shared<BusySign>(nullptr, milliseconds(0), milliseconds(0));
  QWidget window;
  auto* edit = new QLineEdit(&window);
  int runs = 0;
  switch (GetParam().kind) {
    case HotKeyKind::kFormKey:
      (new HotKeys(&window))->Bind(QKeyCombination(Qt::Key_F6), [&runs] { ++runs; });
      break;
    case HotKeyKind::kAction: {
      auto* action = new QAction(&window);
      action->setShortcut(Qt::Key_F6);
      action->setShortcutContext(Qt::ApplicationShortcut);
      window.addAction(action);
      QObject::connect(action, &QAction::triggered, [&runs] { ++runs; });
      break;
    }
    case HotKeyKind::kShortcut: {
      auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F6), &window);
      shortcut->setContext(Qt::ApplicationShortcut);
      QObject::connect(shortcut, &QShortcut::activated, [&runs] { ++runs; });
      break;
    }
  }
  window.show();
  edit->setFocus();
  // The shortcut map takes keys for a window once it is on the screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  database.attachment().SetCallWatch(sign);
  QEventLoop loop;
  QTimer::singleShot(0, [&] {
    fb::Transaction read(database.attachment());
    fb::Statement(read, "select 1 from rdb$database").Execute();
    QTest::keyClick(edit, Qt::Key_F6);
    loop.quit();
  });
  loop.exec();
  QCoreApplication::processEvents();
  EXPECT_EQ(runs, 0);
  ASSERT_TRUE(sign->TakesInput());
  QTest::keyClick(edit, Qt::Key_F6);
  EXPECT_EQ(runs, 1);
  database.attachment().SetCallWatch(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BusySignHotKeyTest,
                         ::testing::Values(HotKeyCase{"FormKey", HotKeyKind::kFormKey},
                                           HotKeyCase{"Action", HotKeyKind::kAction},
                                           HotKeyCase{"Shortcut", HotKeyKind::kShortcut}),
                         [](const auto& test) { return std::string(test.param.name); });

INSTANTIATE_TEST_SUITE_P(Statements, BusySignTest,
                         ::testing::Values(Case{"Long", milliseconds(0), false, true},
                                           Case{"Named", hours(1), true, true},
                                           Case{"Short", hours(1), false, false}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace gui
