#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

class QKeyEvent;
class QWidget;

namespace cashdesk {

// A barcode scanner that works as a keyboard types its code and Enter within milliseconds. Keys
// typed into the window outside an edit box are held for a moment: a fast run of at least
// `kMinLength` characters ended by Enter is a scan and goes to `scanned`; anything slower is given
// on to the control it was typed into, as if nothing had held it. Speed is judged by the times the
// window system stamps on its keys: a busy thread delivers keys late and bunched.
class TWedgeScanner : public QObject {
 public:
  static constexpr int kMinLength = 4;
  // Longest pause between two characters of a scan.
  static constexpr int kGapMs = 60;

  TWedgeScanner(QWidget* window, std::function<void(const QString& code)> scanned);
  ~TWedgeScanner() override;

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Watches(QObject* watched) const;
  // Milliseconds since the key before `key`, by their stamps where both have one.
  qint64 GapBefore(const QKeyEvent& key) const;
  // `key` closely follows a key the application dropped as stale: the run is the rest of a scan.
  static bool FollowsDroppedKey(const QKeyEvent& key);
  void Held(const QKeyEvent& key);
  void StartGap();
  void GapOver();
  void Replay();
  void Drop();

  QWidget* window_;
  std::function<void(const QString&)> scanned_;
  QString buffer_;
  QPointer<QWidget> target_;
  QTimer gap_;
  QElapsedTimer gap_started_;
  QElapsedTimer since_last_;
  unsigned long last_stamp_ = 0;
  bool fast_ = true;
  bool rest_of_dropped_ = false;
  bool replaying_ = false;
};

}  // namespace cashdesk
