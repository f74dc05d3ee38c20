#include "common/ui/online/http_get.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <memory>

namespace common {
namespace {

constexpr int kTransferTimeoutMs = 30000;

}  // namespace

THttpReply HttpGet(const std::string& url) {
  QNetworkAccessManager manager;
  QNetworkRequest request(QUrl(QString::fromStdString(url)));
  // Redirects are the caller's: it counts them.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setTransferTimeout(kTransferTimeoutMs);
  const std::unique_ptr<QNetworkReply> reply(manager.get(request));
  if (!reply->isFinished()) {
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
  }
  THttpReply result;
  result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  result.location = reply->rawHeader("Location").toStdString();
  result.body = reply->readAll().toStdString();
  return result;
}

}  // namespace common
