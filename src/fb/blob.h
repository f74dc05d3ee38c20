#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fb/value.h"

namespace fb {

class Transaction;
struct BlobCore;
struct TransactionCore;

// Reads a blob piece by piece; pieces come out of the sub-type's filter unless opened raw.
class BlobReader {
 public:
  // sub_type picks the filter; raw skips it.
  BlobReader(Transaction& transaction, BlobId id, int sub_type, bool raw = false);
  BlobReader(const std::shared_ptr<TransactionCore>& transaction, BlobId id, int sub_type, bool raw = false);
  BlobReader(BlobReader&&) noexcept;
  BlobReader& operator=(BlobReader&&) noexcept;
  ~BlobReader();

  // The next piece; nullopt at the end.
  std::optional<std::string> ReadPiece();
  std::string ReadAll();
  // Stored length in bytes (before the filter).
  std::uint64_t StoredLength() const;

 private:
  std::unique_ptr<BlobCore> core_;
};

// Writes a new blob piece by piece through the sub-type's filter; Close gives the id to bind as a
// parameter. A blob not closed is cancelled.
class BlobWriter {
 public:
  BlobWriter(Transaction& transaction, int sub_type, bool raw = false);
  BlobWriter(const std::shared_ptr<TransactionCore>& transaction, int sub_type, bool raw = false);
  BlobWriter(BlobWriter&&) noexcept;
  BlobWriter& operator=(BlobWriter&&) noexcept;
  ~BlobWriter();

  void Write(std::string_view piece);
  BlobId Close();

 private:
  std::unique_ptr<BlobCore> core_;
};

inline constexpr int kBlobSubTypeBinary = 0;
inline constexpr int kBlobSubTypeText = 1;

}  // namespace fb
