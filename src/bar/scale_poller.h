#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <string>

#include "bar/serial_scale.h"

namespace bar {

// Asks the serial scale for the weight and waits for its answer on the main thread: every 100 ms
// it reads what arrived; a poll ends with the first valid reply, or half a second after it began.
class TScalePoller : public QObject {
  Q_OBJECT
 public:
  // Raises std::runtime_error when the port cannot be opened; a port another window has open is shared.
  explicit TScalePoller(const std::string& port, QObject* parent = nullptr);
  ~TScalePoller() override;

  // A new poll; a running one ends first.
  void Request();
  void Stop();
  bool Polling() const { return tmr_weight_.isActive(); }

 Q_SIGNALS:
  // The weight text of a valid reply.
  void Weighed(const QString& text);

 private:
  void PollTick();

  std::shared_ptr<TSerialScale> scale_;
  QTimer tmr_weight_;
  QTimer tmr_break_;
  bool in_process_ = false;
  std::string reply_;
};

}  // namespace bar
