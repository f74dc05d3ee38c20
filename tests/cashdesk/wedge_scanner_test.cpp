#include "cashdesk/sale/lines/wedge_scanner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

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

}  // namespace
}  // namespace cashdesk
