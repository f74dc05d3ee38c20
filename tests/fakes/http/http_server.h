#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <functional>

#include <QTcpSocket>

namespace fake_http {

struct HttpRequest {
  QByteArray method;
  QByteArray path;  // without the query
  QByteArray query;
  QMap<QByteArray, QByteArray> headers;  // names in lower case
  QByteArray body;
};

// Answers one request. Not answering at all is allowed: the connection then stays open until the
// client gives up, as a service that hangs would.
class HttpExchange {
 public:
  explicit HttpExchange(QTcpSocket* socket) : socket_(socket) {}
  void Reply(int status, const QByteArray& body, const QByteArray& content_type = "application/json",
             const QByteArray& extra_headers = {});
  // Closes the connection without a reply.
  void Drop();

 private:
  QPointer<QTcpSocket> socket_;
};

// A small HTTP/1.1 server on loopback: one request per connection, bodies by Content-Length.
class HttpServer : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<void(const HttpRequest&, HttpExchange&)>;

  HttpServer(Handler handler, QObject* parent = nullptr);
  bool Listen(quint16 port);
  quint16 Port() const { return server_.serverPort(); }

 private:
  void OnConnection();
  void OnReadable(QTcpSocket* socket);

  QTcpServer server_;
  Handler handler_;
};

}  // namespace fake_http
