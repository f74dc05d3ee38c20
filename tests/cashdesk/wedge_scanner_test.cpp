#include "cashdesk/sale/lines/wedge_scanner.h"

#include <gtest/gtest.h>

#include <QtTest/qtestspontaneevent.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "fb/statement.h"
#include "fb/transaction.h"
#include "gui/app/busy_sign.h"
#include "temp_database.h"

namespace cashdesk {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;

// The check's grid as the scanner sees it: no edit box, so what is typed there is held for a scan.
class KeyLog : public QWidget {
 public:
  KeyLog() { setFocusPolicy(Qt::StrongFocus); }
  const QString& typed() const { return typed_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override { typed_ += event->text(); }

 private:
  QString typed_;
};

// Keys as the window system hands them over: to the window, which gives them to its focus widget,
// each stamped with the time it was typed, however late it is delivered.
class StampedKeys {
 public:
  // Into the window of `widget`, shown by then.
  explicit StampedKeys(QWidget* widget) : widget_(widget) {}

  // Keys `step` ms apart by their stamps, the last followed by Enter when `enter`.
  void Deliver(const QString& keys, unsigned long step, bool enter) {
    for (const QChar character : keys) {
      Key(character.toUpper().unicode(), QString(character));
      stamp_ += step;
    }
    if (enter) {
      Key(Qt::Key_Return, QStringLiteral("\r"));
    }
  }
  void Pause(unsigned long ms) { stamp_ += ms; }

 private:
  void Key(int key, const QString& text) {
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent event(type, key, Qt::NoModifier, text);
      event.setTimestamp(stamp_);
      // Spontaneous, as the window system's are: the application drops those that are stale.
      QSpontaneKeyEvent::setSpontaneous(&event);
      QCoreApplication::instance()->notify(widget_->windowHandle(), &event);
    }
  }

  QWidget* widget_;
  unsigned long stamp_ = 1000;
};

// The busy sign comes before the window and its scanner, as the main window comes before the cash
// desk's window. `during` runs in the same turn of the event loop as a statement kept past the
// sign's threshold, and `before` ahead of the statement.
class WedgeScannerBusyTest : public ::testing::Test {
 protected:
  explicit WedgeScannerBusyTest(milliseconds grace = milliseconds(0))
      : sign_(std::make_shared<gui::BusySign>(nullptr, milliseconds(0), grace)),
        scanner_(&log_, [this](const QString& code) { scans_ << code; }) {
    log_.show();
    log_.setFocus();
    database_.attachment().SetCallWatch(sign_);
  }
  ~WedgeScannerBusyTest() override { database_.attachment().SetCallWatch(nullptr); }

  void LongTurn(const std::function<void()>& before, const std::function<void()>& during) {
    QEventLoop loop;
    QTimer::singleShot(0, [&] {
      before();
      fb::Transaction read(database_.attachment());
      fb::Statement(read, "select 1 from rdb$database").Execute();
      during();
      loop.quit();
    });
    loop.exec();
    QCoreApplication::processEvents();
  }

  void Scan(const QString& code) {
    QTest::keyClicks(&log_, code);
    QTest::keyClick(&log_, Qt::Key_Return);
  }

  std::string Scans() const { return scans_.join(QLatin1Char(',')).toStdString(); }

  testsupport::TempDatabase database_;
  std::shared_ptr<gui::BusySign> sign_;
  KeyLog log_;
  TWedgeScanner scanner_;
  QStringList scans_;
};

// A code scanned while the window waited on its database is as stale as a typed key: no scan, and
// nothing of it left held to spoil the next one.
TEST_F(WedgeScannerBusyTest, ACodeScannedDuringTheWaitIsDroppedAndTheNextScanCounts) {
  LongTurn([] {}, [this] { Scan(QStringLiteral("4820000000017")); });
  EXPECT_EQ(Scans(), "");
  ASSERT_TRUE(sign_->TakesInput());
  Scan(QStringLiteral("4820000000024"));
  EXPECT_EQ(Scans(), "4820000000024");
  EXPECT_EQ(log_.typed().toStdString(), "");
}

// The wait ends while a scan is being typed: its head is dropped, and its tail alone is the code of
// other goods or of none. It is no scan and goes nowhere; the next scan counts.
TEST_F(WedgeScannerBusyTest, TheTailOfAScanWhoseHeadWasDroppedIsNoScan) {
  StampedKeys keys(&log_);
  LongTurn([] {}, [&] { keys.Deliver(QStringLiteral("48200"), 1, false); });
  ASSERT_TRUE(sign_->TakesInput());
  keys.Deliver(QStringLiteral("00000017"), 1, true);
  EXPECT_EQ(Scans(), "");
  EXPECT_EQ(log_.typed().toStdString(), "");
  keys.Pause(1000);
  keys.Deliver(QStringLiteral("4820000000024"), 1, true);
  EXPECT_EQ(Scans(), "4820000000024");
}

class WedgeScannerHeldKeysTest : public WedgeScannerBusyTest {
 protected:
  // Input stays stale long after the wait: the held keys come back well within it.
  WedgeScannerHeldKeysTest() : WedgeScannerBusyTest(hours(1)) {}
};

// Keys typed before the wait are held by the scanner and given on after it: they reach the control
// as if nothing had held them, while the keys of the wait are dropped.
TEST_F(WedgeScannerHeldKeysTest, KeysTypedBeforeTheWaitReachTheControlAfterIt) {
  LongTurn([this] { QTest::keyClicks(&log_, QStringLiteral("12")); },
           [this] { QTest::keyClicks(&log_, QStringLiteral("34")); });
  EXPECT_FALSE(sign_->TakesInput());
  EXPECT_TRUE(QTest::qWaitFor([this] { return !log_.typed().isEmpty(); }, 20000));
  EXPECT_EQ(log_.typed().toStdString(), "12");
  EXPECT_EQ(Scans(), "");
}

// Keys delivered late, or bunched, by a thread that was kept from its events.
class WedgeScannerDeliveryTest : public ::testing::Test {
 protected:
  WedgeScannerDeliveryTest() : scanner_(&log_, [this](const QString& code) { scans_ << code; }) {
    log_.show();
    log_.activateWindow();
    log_.setFocus();
  }

  void Deliver(const QString& keys, unsigned long step, bool enter) { keys_.Deliver(keys, step, enter); }
  std::string Scans() const { return scans_.join(QLatin1Char(',')).toStdString(); }

  KeyLog log_;
  TWedgeScanner scanner_;
  QStringList scans_;
  StampedKeys keys_{&log_};
};

// The thread is kept from its events in the middle of a scan (a long redraw, a status check): the
// scanner's keys wait in the queue and come after the scanner's pause has run out. They are one
// scan, not a few keys for the grid and a scan of the code's tail.
TEST_F(WedgeScannerDeliveryTest, AScanWhoseKeysWaitedBehindABusyThreadIsOneScan) {
  ASSERT_NE(log_.windowHandle(), nullptr);
  Deliver(QStringLiteral("4820"), 1, false);
  QEventLoop loop;
  QTimer::singleShot(0, [&] {
    std::this_thread::sleep_for(milliseconds(4 * TWedgeScanner::kGapMs));
    // Due after the scanner's pause, so it runs after the pause in the turn that ends the wait: as
    // the window system's events do, after the timers.
    QTimer::singleShot(1, Qt::PreciseTimer, [&] {
      Deliver(QStringLiteral("000000017"), 1, true);
      loop.quit();
    });
  });
  loop.exec();
  QCoreApplication::processEvents();
  EXPECT_EQ(Scans(), "4820000000017");
  EXPECT_EQ(log_.typed().toStdString(), "");
}

// Keys typed one by one while the thread was busy come together: they were not fast, so they are
// no scan and reach the control with their Enter.
TEST_F(WedgeScannerDeliveryTest, KeysTypedSlowlyAreNoScanThoughDeliveredAtOnce) {
  Deliver(QStringLiteral("1234"), 5 * TWedgeScanner::kGapMs, true);
  EXPECT_EQ(Scans(), "");
  EXPECT_EQ(log_.typed().toStdString(), "1234\r");
}

}  // namespace
}  // namespace cashdesk
