#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

class QWidget;

namespace cashdesk {

// A barcode scanner that works as a keyboard types its code and Enter within milliseconds. Keys
// typed into the window outside an edit box are held for a moment: a fast run of at least
// `kMinLength` characters ended by Enter is a scan and goes to `scanned`; anything slower is given
// on to the control it was typed into, as if nothing had held it.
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
  void Replay();

  QWidget* window_;
  std::function<void(const QString&)> scanned_;
  QString buffer_;
  QPointer<QWidget> target_;
  QTimer gap_;
  QElapsedTimer since_last_;
  bool fast_ = true;
  bool replaying_ = false;
};

}  // namespace cashdesk
