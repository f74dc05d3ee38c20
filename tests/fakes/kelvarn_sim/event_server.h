#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>
#include <functional>

#include <QTcpSocket>

namespace kelvarn_sim {

// The service's event socket: one JSON object per CR LF line to every connected program (status,
// scan, ping, shutdown), and the lines the programs send back (act, pong) kept for inspection.
class EventServer : public QObject {
  Q_OBJECT
 public:
  // `greeting` gives the line sent to each new connection (the current status).
  EventServer(std::function<QByteArray()> greeting, QObject* parent = nullptr);
  bool Listen(quint16 port);
  quint16 Port() const { return server_.serverPort(); }

  void Broadcast(const QByteArray& line);
  // 0 stops the pings.
  void SetPingInterval(int ms);
  int ClientCount() const;
  QStringList Received() const { return received_; }
  void ClearReceived() { received_.clear(); }

 private:
  void OnConnection();

  QTcpServer server_;
  QList<QPointer<QTcpSocket>> clients_;
  QStringList received_;
  QTimer ping_timer_;
  std::function<QByteArray()> greeting_;
};

}  // namespace kelvarn_sim
