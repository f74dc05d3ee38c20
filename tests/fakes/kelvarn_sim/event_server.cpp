#include "event_server.h"

#include <QTcpSocket>

namespace kelvarn_sim {

EventServer::EventServer(std::function<QByteArray()> greeting, QObject* parent)
    : QObject(parent), greeting_(std::move(greeting)) {
  connect(&server_, &QTcpServer::newConnection, this, &EventServer::OnConnection);
  connect(&ping_timer_, &QTimer::timeout, this, [this] { Broadcast(R"({"type":"ping"})"); });
}

bool EventServer::Listen(quint16 port) {
  return server_.listen(QHostAddress::LocalHost, port);
}

void EventServer::SetPingInterval(int ms) {
  if (ms > 0) {
    ping_timer_.start(ms);
  } else {
    ping_timer_.stop();
  }
}

int EventServer::ClientCount() const {
  int count = 0;
  for (const QPointer<QTcpSocket>& client : clients_) {
    count += client && client->state() == QAbstractSocket::ConnectedState ? 1 : 0;
  }
  return count;
}

void EventServer::Broadcast(const QByteArray& line) {
  clients_.removeIf([](const QPointer<QTcpSocket>& client) { return client.isNull(); });
  for (const QPointer<QTcpSocket>& client : clients_) {
    client->write(line + "\r\n");
    client->flush();
  }
}

void EventServer::OnConnection() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    clients_.append(socket);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
      while (socket->canReadLine()) {
        received_.append(QString::fromUtf8(socket->readLine().trimmed()));
      }
    });
    socket->write(greeting_() + "\r\n");
  }
}

}  // namespace kelvarn_sim
