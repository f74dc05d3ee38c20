#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <thread>

#include "warehouse/money/course_download.h"

namespace fb {
class Attachment;
}  // namespace fb

namespace warehouse {

// The course download after a login: the page is fetched on a thread of its own, so a slow bank never
// holds the main window; the courses are stored and the status shown back on the main thread.
class TCourseUpdater : public QObject {
  Q_OBJECT
 public:
  static constexpr int kTimeoutMs = 15000;

  // Status texts and the progress percentage go through these.
  using StatusSink = std::function<void(const QString&)>;
  using PercentSink = std::function<void(int)>;

  TCourseUpdater(StatusSink status, PercentSink percent, QObject* parent = nullptr);
  ~TCourseUpdater() override;

  // Nothing happens unless the section is enabled. A download still running is awaited first.
  void Start(const TCourseImportSettings& settings, fb::Attachment& attachment, int operator_id);
  bool Running() const { return running_; }

 Q_SIGNALS:
  // After the courses were stored or refused; `ok` false with the reason in the status line.
  void Finished(bool ok);

 private:
  void Store(const TCourseDownload& download, fb::Attachment& attachment, int operator_id);

  StatusSink status_;
  PercentSink percent_;
  std::unique_ptr<std::thread> worker_;
  bool running_ = false;
};

}  // namespace warehouse
