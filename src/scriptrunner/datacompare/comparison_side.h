#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "fb/attachment.h"
#include "fb/blob.h"
#include "fb/charsets.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace qvs {

class BlobPieces;

// One side of a comparison run: an attachment of its own, cloned from the caller's, with one
// transaction in which every pair of the run is read, so that all pairs see one moment. The reader
// thread of the pair being compared and the thread that compares share it, one call at a time,
// under Lock().
class ComparisonSide {
 public:
  ComparisonSide(const fb::Attachment& database, const fb::TransactionParams& params);
  ComparisonSide(const ComparisonSide&) = delete;
  ComparisonSide& operator=(const ComparisonSide&) = delete;
  ~ComparisonSide();

  fb::Attachment& Database() { return database_; }
  fb::Transaction& Transaction() { return transaction_; }
  std::mutex& Lock() { return lock_; }

  // The whole content of a blob of `column` when its stored length is at most `limit` bytes, else
  // nothing: text blobs as UTF-8 text, others as bytes. Call under the lock.
  std::optional<fb::Value> ReadBlobUpTo(const fb::BlobId& id, const fb::ColumnInfo& column,
                                        std::uint64_t limit);
  // The content piece by piece, as ReadBlobUpTo gives it; each step takes the lock.
  std::unique_ptr<BlobPieces> OpenBlob(const fb::BlobId& id, const fb::ColumnInfo& column);

  // For a link that broke; never throws.
  void CloseByForce() noexcept { database_.Close(); }

 private:
  friend class BlobPieces;

  // The set text of `charset_id` arrives in: NONE stands for the connection's.
  const fb::CharsetInfo& SourceCharset(unsigned charset_id) const;
  fb::Value Decoded(std::string bytes, const fb::ColumnInfo& column) const;

  fb::Attachment database_;
  fb::Transaction transaction_;
  std::mutex lock_;
};

// The pieces of one blob of a side, decoded as the side decodes them.
class BlobPieces {
 public:
  BlobPieces(ComparisonSide& side, const fb::BlobId& id, const fb::ColumnInfo& column);
  BlobPieces(const BlobPieces&) = delete;
  BlobPieces& operator=(const BlobPieces&) = delete;
  ~BlobPieces();

  // The next piece; nullopt at the end.
  std::optional<std::string> Next();

 private:
  ComparisonSide& side_;
  fb::ColumnInfo column_;
  std::optional<fb::BlobReader> reader_;
  // A character of a multi-byte set may straddle two pieces: such text is decoded whole.
  bool whole_ = false;
};

}  // namespace qvs
