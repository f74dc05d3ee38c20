#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fb/statement.h"
#include "scriptrunner/datacompare/comparison_side.h"

namespace qvs {

// Rows read ahead by a reader thread, cells of one row after another.
struct RowBatch {
  std::vector<fb::Value> cells;
  std::size_t rows = 0;
  std::size_t bytes = 0;
  bool last = false;
  std::exception_ptr error;
};

// The rows of one side of a pair, in the order of its SELECT. The statement is opened by the
// caller's thread; a reader thread then fetches the rows and hands them over in batches through a
// queue of bounded size, so that memory stays flat however large the table. Blobs of up to
// kInlineBlobBytes travel with their rows (text as UTF-8); larger ones, and every blob of a column
// marked lazy, stay in the database as their ids until someone asks for their content.
class RowReader {
 public:
  static constexpr std::uint64_t kInlineBlobBytes = 64 * 1024;

  // Opens the SELECT on the side; errors of the server propagate from here.
  RowReader(ComparisonSide& side, const std::string& select, std::vector<bool> lazy_blobs);
  RowReader(const RowReader&) = delete;
  RowReader& operator=(const RowReader&) = delete;
  // Stops and joins the thread.
  ~RowReader();

  const std::vector<fb::ColumnInfo>& Columns() const { return statement_.Columns(); }
  std::size_t Width() const { return Columns().size(); }

  void Start();
  // The cells of the next row, valid until the following call; nullptr after the last row.
  // Rethrows an error of the reader thread.
  const fb::Value* Next();

 private:
  void Run();
  void ReadRow(RowBatch& batch);
  // Waits for room; false when the consumer has gone.
  bool Push(RowBatch batch);
  void Stop();

  ComparisonSide& side_;
  fb::Statement statement_;
  std::vector<bool> lazy_blobs_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<RowBatch> queue_;
  bool stopping_ = false;
  std::thread thread_;

  RowBatch current_;
  std::size_t next_row_ = 0;
  bool finished_ = false;
};

}  // namespace qvs
