/*
 * Polls a counter in the database for new user messages: SkipExisting sets the starting mark, and
 * Check hands a window the text between that mark and the counter's present value.
 */
#include "common/ui/host/database_messages.h"

#include "common/core/program/database_facts.h"
#include "common/core/program/main_services.h"

namespace common {

TDatabaseMessages::TDatabaseMessages() {
  timer_.setObjectName(QStringLiteral("tmrDBMessage"));
  timer_.setInterval(10000);
}

void TDatabaseMessages::SkipExisting(fb::Transaction& read) {
  prev_message_id_ = ReadMessagesGenerator(read);
}

void TDatabaseMessages::Check(fb::Transaction& read, TDBMessageTarget* target) {
  const std::int64_t last = ReadMessagesGenerator(read);
  // Without a target the mark stays, so messages wait for a later call.
  if (prev_message_id_ >= last || target == nullptr) {
    return;
  }
  const std::string text = CollectDatabaseMessages(read, prev_message_id_, last);
  if (QString::fromStdString(text).size() > 2) {
    prev_message_id_ = last;
    target->ShowDBMessage(QString::fromStdString(text));
  }
}

}  // namespace common
