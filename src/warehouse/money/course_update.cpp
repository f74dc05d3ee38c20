/*
 * Runs an import of currency courses: Start has the page downloaded and read on a worker thread,
 * which then queues Store back to the thread this object lives in. Store writes the courses,
 * reports through the two sinks and ends with Finished. The worker touches neither running_ nor
 * the sinks, so they need no lock as long as Start is called on the object's own thread.
 */
#include "warehouse/money/course_update.h"

#include <QMetaObject>
#include <QPointer>

#include "fb/error.h"

namespace warehouse {
namespace {

constexpr int kFetchedPercent = 50;
constexpr int kDonePercent = 100;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

TCourseUpdater::TCourseUpdater(StatusSink status, PercentSink percent, QObject* parent)
    : QObject(parent), status_(std::move(status)), percent_(std::move(percent)) {}

// Destroying a joinable std::thread would end the program, so the destructor waits for the request
// to finish.
TCourseUpdater::~TCourseUpdater() {
  if (worker_ && worker_->joinable()) {
    worker_->join();
  }
}

void TCourseUpdater::Start(const TCourseImportSettings& settings, fb::Attachment& attachment,
                           int operator_id) {
  if (!settings.enabled) {
    return;
  }
  if (worker_ && worker_->joinable()) {
    worker_->join();
  }
  running_ = true;
  status_(QStringLiteral("Імпорт курсів валют з ") + Q(settings.url));
  percent_(0);
  QPointer<TCourseUpdater> self(this);
  // The settings are copied because the thread outlives this call; the attachment is only
  // referenced and must live until Store has run.
  worker_ = std::make_unique<std::thread>([self, settings, &attachment, operator_id, this] {
    TCourseDownload download = DownloadCourses(settings, kTimeoutMs);
    // The database and the status line belong to the main thread.
    QMetaObject::invokeMethod(
        this,
        [self, download = std::move(download), &attachment, operator_id] {
          if (self) {
            self->Store(download, attachment, operator_id);
          }
        },
        Qt::QueuedConnection);
  });
}

void TCourseUpdater::Store(const TCourseDownload& download, fb::Attachment& attachment, int operator_id) {
  // Cleared first, so a handler of Finished already sees Running() as false.
  running_ = false;
  if (!download.ok()) {
    percent_(0);
    status_(QStringLiteral("Курси валют не змінено: ") + Q(download.error));
    Q_EMIT Finished(false);
    return;
  }
  percent_(kFetchedPercent);
  try {
    StoreCourses(attachment, download.courses, operator_id);
  } catch (const fb::Error& e) {
    percent_(0);
    status_(QStringLiteral("Курси валют не змінено: ") + Q(e.what()));
    Q_EMIT Finished(false);
    return;
  }
  percent_(kDonePercent);
  status_(QStringLiteral("Імпорт курсів валют завершено."));
  Q_EMIT Finished(true);
}

}  // namespace warehouse
