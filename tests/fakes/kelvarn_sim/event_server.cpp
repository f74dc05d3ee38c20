/*
 * Keeps a list of loopback clients and sends them text lines converted to CP1251: a greeting on
 * connecting, then broadcasts, including a ping when the timer runs. Complete lines from the
 * clients are gathered in one shared list in the order they are read, without noting the sender.
 */
#include "event_server.h"

#include <iconv.h>
#include <QTcpSocket>

#include <vector>

namespace kelvarn_sim {
namespace {

// The event socket speaks the ANSI code page (CP1251), as the service on a Ukrainian Windows does.
QByteArray ToAnsi(const QByteArray& utf8) {
  iconv_t cd = iconv_open("CP1251//TRANSLIT", "UTF-8");
  // Without a converter the text goes out unconverted.
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    return utf8;
  }
  QByteArray in = utf8;
  std::vector<char> out(static_cast<std::size_t>(in.size()) * 2 + 16);
  char* in_ptr = in.data();
  std::size_t in_left = static_cast<std::size_t>(in.size());
  char* out_ptr = out.data();
  std::size_t out_left = out.size();
  // iconv moves the pointers past what it has converted, so after a failure the loop resumes at
  // the character that stopped it.
  while (in_left > 0 && iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) {
    // A character without any CP1251 form becomes "?".
    ++in_ptr;
    --in_left;
    if (out_left > 0) {
      *out_ptr++ = '?';
      --out_left;
    }
  }
  iconv_close(cd);
  return QByteArray(out.data(), static_cast<qsizetype>(out.size() - out_left));
}

}  // namespace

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
    // Starting a running timer restarts it with the new interval.
    ping_timer_.start(ms);
  } else {
    ping_timer_.stop();
  }
}

int EventServer::ClientCount() const {
  int count = 0;
  for (const QPointer<QTcpSocket>& client : clients_) {
    // A socket that is closing or already deleted may still be listed, so the state is checked
    // too.
    count += client && client->state() == QAbstractSocket::ConnectedState ? 1 : 0;
  }
  return count;
}

void EventServer::Broadcast(const QByteArray& line) {
  // Deleted sockets leave null entries; removing them first lets the loop use the pointers
  // unchecked.
  clients_.removeIf([](const QPointer<QTcpSocket>& client) { return client.isNull(); });
  for (const QPointer<QTcpSocket>& client : clients_) {
    client->write(ToAnsi(line) + "\r\n");
    client->flush();
  }
}

void EventServer::OnConnection() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    clients_.append(socket);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
      // An unfinished line stays in the socket's buffer until its end arrives.
      while (socket->canReadLine()) {
        received_.append(QString::fromUtf8(socket->readLine().trimmed()));
      }
    });
    // The greeting is produced anew for each connection, so it reflects the state at that moment.
    socket->write(ToAnsi(greeting_()) + "\r\n");
  }
}

}  // namespace kelvarn_sim
