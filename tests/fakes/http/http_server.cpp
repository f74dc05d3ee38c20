/*
 * Accepts loopback connections and turns the bytes of each into one HTTP request, which a handler
 * answers through an exchange object. Bytes collect in a property of the socket until the head and
 * the announced body are complete; then the handler is called directly from the read slot. Sockets
 * delete themselves after disconnecting, so the exchange holds a guarded pointer that may have
 * become null by the time of the answer.
 */
#include "http_server.h"

#include <QTcpSocket>

namespace fake_http {
namespace {

constexpr qsizetype kMaxRequestBytes = 16 * 1024 * 1024;

QByteArray ReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 302:
      return "Found";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

// The request when the buffer holds all of it.
bool TryParse(const QByteArray& buffer, HttpRequest& request) {
  const qsizetype head_end = buffer.indexOf("\r\n\r\n");
  if (head_end < 0) {
    return false;
  }
  const QList<QByteArray> lines = buffer.left(head_end).split('\n');
  // Missing parts come back from value() as empty arrays, so a short request line gives an empty
  // method or path instead of an out-of-range access.
  const QList<QByteArray> request_line = lines.value(0).trimmed().split(' ');
  request.method = request_line.value(0);
  const QByteArray target = request_line.value(1);
  // For the target '/a?b=1' the path becomes '/a' and the query 'b=1'.
  const qsizetype question = target.indexOf('?');
  request.path = question < 0 ? target : target.left(question);
  request.query = question < 0 ? QByteArray() : target.mid(question + 1);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    if (colon > 0) {
      // Inserting replaces an earlier value, so the last of several headers with the same name
      // counts.
      request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
  }
  const qsizetype length = request.headers.value("content-length", "0").toLongLong();
  // The 4 is the length of the blank-line separator. Without a Content-Length the body length is 0
  // and the request is complete once the head is.
  if (buffer.size() < head_end + 4 + length) {
    return false;
  }
  request.body = buffer.mid(head_end + 4, length);
  return true;
}

}  // namespace

void HttpExchange::Reply(int status, const QByteArray& body, const QByteArray& content_type,
                         const QByteArray& extra_headers) {
  if (!socket_) {
    return;
  }
  QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + " " + ReasonPhrase(status) + "\r\n";
  response += "Content-Type: " + content_type + "\r\n";
  response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  // Inserted as given, so each extra header must bring its own CR LF.
  response += extra_headers;
  response += "Connection: close\r\n\r\n";
  response += body;
  socket_->write(response);
  // Closes only after the pending response bytes are written, whereas abort() in Drop discards
  // them.
  socket_->disconnectFromHost();
}

void HttpExchange::Drop() {
  if (socket_) {
    socket_->abort();
  }
}

HttpServer::HttpServer(Handler handler, QObject* parent) : QObject(parent), handler_(std::move(handler)) {
  connect(&server_, &QTcpServer::newConnection, this, &HttpServer::OnConnection);
}

bool HttpServer::Listen(quint16 port) {
  return server_.listen(QHostAddress::LocalHost, port);
}

void HttpServer::OnConnection() {
  // One signal can stand for several waiting connections, so the queue is emptied.
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadable(socket); });
  }
}

void HttpServer::OnReadable(QTcpSocket* socket) {
  QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
  if (buffer.size() > kMaxRequestBytes) {
    socket->abort();
    return;
  }
  HttpRequest request;
  if (!TryParse(buffer, request)) {
    socket->setProperty("buffer", buffer);
    return;
  }
  socket->setProperty("buffer", QByteArray());
  // One request per connection: later bytes are not read.
  disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
  // The exchange ends with this function; a handler that wants to answer later has to keep a copy,
  // not the reference.
  HttpExchange exchange(socket);
  handler_(request, exchange);
}

}  // namespace fake_http
