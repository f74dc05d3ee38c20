#include "common/ui/online/http_get.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <memory>

#include "base/numbers/format.h"
#include "net/http_request.h"

namespace common {
namespace {

constexpr int kTransferTimeoutMs = 30000;
constexpr qint64 kReadAheadBytes = 1024 * 1024;
constexpr std::size_t kMiB = 1024 * 1024;

std::string TooLargeError(const std::string& url, std::size_t max_reply_bytes) {
  const std::string limit = max_reply_bytes % kMiB == 0
                                ? base::Format("%d МБ", static_cast<long long>(max_reply_bytes / kMiB))
                                : base::Format("%d КБ", static_cast<long long>(max_reply_bytes / 1024));
  return "Відповідь сервера більша за " + limit + ", її не прийнято: " + url;
}

}  // namespace

THttpReply HttpGet(const std::string& url) {
  return HttpGetAtMost(url, net::kMaxHttpReplyBytes);
}

THttpReply HttpGetAtMost(const std::string& url, std::size_t max_reply_bytes) {
  QNetworkAccessManager manager;
  QNetworkRequest request(QUrl(QString::fromStdString(url)));
  // Redirects are the caller's: it counts them and keeps them within the origin.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setTransferTimeout(kTransferTimeoutMs);
  const std::unique_ptr<QNetworkReply> reply(manager.get(request));
  // The network thread reads ahead of this loop only this far, so a sender faster than the loop
  // fills the socket's buffers rather than this process's memory.
  reply->setReadBufferSize(kReadAheadBytes);

  // The body is taken as it comes so that a reply past the limit is never held whole.
  std::string body;
  bool too_large = false;
  auto refuse = [&] {
    too_large = true;
    reply->abort();
  };
  auto take_arrived = [&] {
    const QByteArray chunk = reply->readAll();
    if (static_cast<std::size_t>(chunk.size()) > max_reply_bytes - body.size()) {
      refuse();
      return;
    }
    body.append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
  };
  QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, [&] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toULongLong() > max_reply_bytes) {
      refuse();
    }
  });
  QObject::connect(reply.get(), &QNetworkReply::readyRead, take_arrived);
  if (!reply->isFinished()) {
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
  }
  THttpReply result;
  if (!too_large) {
    take_arrived();
  }
  if (too_large) {
    result.error = TooLargeError(url, max_reply_bytes);
    return result;
  }
  result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  result.location = reply->rawHeader("Location").toStdString();
  result.body = std::move(body);
  return result;
}

}  // namespace common
