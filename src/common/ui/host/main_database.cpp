#include "common/ui/host/main_database.h"

#include <QObject>

#include "common/core/program/database_facts.h"
#include "common/core/program/statement_log.h"
#include "fb/blob_filter.h"
#include "fb/error.h"

namespace common {

TMainDatabase::~TMainDatabase() = default;

void TMainDatabase::AttachDatabase(const std::string& name, const fb::ConnectionParams& params,
                                   const std::string& client_library, TAppLog& statement_log) {
  fdb_main_ = std::make_unique<fb::Attachment>(fb::Attachment::Attach(name, params, client_library));
  // A read never waits on a lock another transaction holds.
  ftr_read_ = std::make_unique<fb::Transaction>(*fdb_main_, fb::TransactionParams::ReadCommitted());
  ftr_write_ = std::make_unique<fb::Transaction>(
      *fdb_main_, fb::TransactionParams{"write", "read_committed", "nowait", "rec_version"});
  AttachStatementLog(*ftr_write_, statement_log);
  fdb_main_->RegisterBlobFilter(fb::kBzip2BlobSubType, std::make_shared<fb::Bzip2BlobFilter>());
}

void TMainDatabase::ReadDatabaseFacts() {
  doctypes_count_ = ReadDoctypesCount(*ftr_read_);
  database_uuid_ = ReadDatabaseIdentity(*ftr_read_).uuid;
  database_uuid8_ = common::DatabaseUUID8(database_uuid_);
  accounting_method_ = ReadAccountingMethod(*ftr_read_);
}

void TMainDatabase::ListenToEvents(std::vector<std::string> names, QObject& context,
                                   std::function<void(const std::string& name, int count)> alert) {
  // The client calls from its own thread; the events are taken on the context's thread.
  event_queue_ = std::make_unique<fb::EventQueue>([this, &context, alert = std::move(alert)] {
    QMetaObject::invokeMethod(
        &context,
        [this, alert] {
          for (const fb::EventCount& event : event_queue_->Take()) {
            alert(event.name, static_cast<int>(event.count));
          }
        },
        Qt::QueuedConnection);
  });
  fea_main_ = std::make_unique<fb::EventListener>(*fdb_main_, std::move(names), event_queue_->Handler(),
                                                  fb::kWorkstationEventPause);
}

void TMainDatabase::CloseDatabase() noexcept {
  // Work of other threads on the attachment ends first; what starts afterwards finds it closed.
  const std::unique_lock closing(database_sharers_);
  // The listener goes before the attachment it listens on.
  fea_main_.reset();
  for (fb::Transaction* transaction : {ftr_read_.get(), ftr_write_.get()}) {
    if (transaction != nullptr && transaction->IsActive()) {
      try {
        transaction->Rollback();
      } catch (const fb::Error&) {
        // A lost connection takes its handles with it.
      }
    }
  }
  if (fdb_main_) {
    fdb_main_->Close();
  }
}

}  // namespace common
