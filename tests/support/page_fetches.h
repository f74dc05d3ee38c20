#pragma once

#include <cstdint>
#include <string>

#include "fb/attachment.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace testsupport {

// The page fetches the engine has counted for this attachment so far.
inline std::int64_t AttachmentPageFetches(fb::Attachment& db) {
  fb::Transaction read(db, fb::TransactionParams::Parse("read, concurrency, nowait"));
  fb::Statement statement(read,
                          "select s.mon$page_fetches from mon$io_stats s join mon$attachments a on "
                          "a.mon$stat_id = s.mon$stat_id where a.mon$attachment_id = current_connection");
  statement.Execute();
  statement.Fetch();
  return statement.Get(0).AsInt64();
}

// The page fetches of running `work` on `db`, the reading of the counter itself taken off.
template <typename Work>
std::int64_t PageFetchesOf(fb::Attachment& db, Work&& work) {
  const std::int64_t start = AttachmentPageFetches(db);
  const std::int64_t reading = AttachmentPageFetches(db) - start;
  const std::int64_t before = AttachmentPageFetches(db);
  work();
  return AttachmentPageFetches(db) - before - reading;
}

}  // namespace testsupport
