/*
 * Reads one side's rows on a thread of its own and hands them over in batches. Run() fills a batch
 * and Push() waits while the queue is full; Next() waits while it is empty and walks the cells of
 * the batch it took. mutex_ guards the queue and the stop flag, while the side's lock guards the
 * connection, and the two are not held together. The last batch, or one carrying an exception,
 * ends the stream.
 */
#include "scriptrunner/datacompare/row_reader.h"

namespace qvs {
namespace {

// A batch closes at whichever comes first; with kQueueBatches waiting, a side holds a few megabytes
// at most.
constexpr std::size_t kBatchRows = 512;
constexpr std::size_t kBatchBytes = 1 << 20;
constexpr std::size_t kQueueBatches = 4;

std::size_t PayloadBytes(const fb::Value& value) {
  if (const auto* text = std::get_if<std::string>(&value.storage())) {
    return text->size();
  }
  if (const auto* bytes = std::get_if<fb::Bytes>(&value.storage())) {
    return bytes->data.size();
  }
  return sizeof(fb::Value);
}

fb::Statement OpenSelect(ComparisonSide& side, const std::string& select) {
  std::lock_guard lock(side.Lock());
  fb::Statement statement(side.Transaction(), select, fb::StatementOptions{.named_params = false});
  statement.Execute();
  return statement;
}

}  // namespace

RowReader::RowReader(ComparisonSide& side, const std::string& select, std::vector<bool> lazy_blobs)
    : side_(side), statement_(OpenSelect(side, select)), lazy_blobs_(std::move(lazy_blobs)) {
  // Columns beyond the given flags count as not lazy, so ReadRow() can index the flags for every
  // column.
  lazy_blobs_.resize(statement_.ColumnCount(), false);
}

RowReader::~RowReader() {
  // The thread has to be joined before the statement closes, since it may still be fetching from
  // it.
  Stop();
  std::lock_guard lock(side_.Lock());
  statement_.Close();
}

void RowReader::Start() {
  thread_ = std::thread([this] { Run(); });
}

void RowReader::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) {
    thread_.join();
  }
}

bool RowReader::Push(RowBatch batch) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return stopping_ || queue_.size() < kQueueBatches; });
  if (stopping_) {
    return false;
  }
  queue_.push_back(std::move(batch));
  lock.unlock();
  changed_.notify_all();
  return true;
}

void RowReader::Run() {
  const std::size_t width = Width();
  try {
    RowBatch batch;
    batch.cells.reserve(kBatchRows * width);
    while (true) {
      {
        // The lock is taken anew for each row and is free during Push(), so key comparisons on the
        // same connection get their turn between rows.
        std::lock_guard lock(side_.Lock());
        if (!statement_.Fetch()) {
          break;
        }
        ReadRow(batch);
      }
      // Tested after a row is added, so a batch may exceed the byte limit by part of a row: rows
      // of 10 KB close it at the 103rd.
      if (batch.rows == kBatchRows || batch.bytes >= kBatchBytes) {
        if (!Push(std::move(batch))) {
          return;
        }
        batch = RowBatch();
        batch.cells.reserve(kBatchRows * width);
      }
    }
    batch.last = true;
    Push(std::move(batch));
  } catch (...) {
    // Rows of the unfinished batch are dropped; those queued earlier are still delivered before
    // Next() rethrows the error.
    RowBatch failed;
    failed.last = true;
    failed.error = std::current_exception();
    Push(std::move(failed));
  }
}

void RowReader::ReadRow(RowBatch& batch) {
  const std::vector<fb::ColumnInfo>& columns = Columns();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    fb::Value value;
    if (columns[i].type != fb::SqlType::kBlob) {
      value = statement_.Get(i);
    } else if (const std::optional<fb::BlobId> id = statement_.GetBlobId(i)) {
      std::optional<fb::Value> content;
      if (!lazy_blobs_[i]) {
        content = side_.ReadBlobUpTo(*id, columns[i], kInlineBlobBytes);
      }
      value = content ? std::move(*content) : fb::Value(*id);
    }
    batch.bytes += PayloadBytes(value);
    batch.cells.push_back(std::move(value));
  }
  ++batch.rows;
}

const fb::Value* RowReader::Next() {
  const std::size_t width = Width();
  // A loop, because the final batch may hold no rows, as when the row count is a multiple of 512.
  // After a rethrown error finished_ is set, so a further call returns nullptr instead of waiting.
  while (next_row_ >= current_.rows) {
    if (finished_) {
      return nullptr;
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !queue_.empty(); });
    current_ = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    changed_.notify_all();
    next_row_ = 0;
    finished_ = current_.last;
    if (current_.error) {
      std::rethrow_exception(current_.error);
    }
  }
  return current_.cells.data() + width * next_row_++;
}

}  // namespace qvs
