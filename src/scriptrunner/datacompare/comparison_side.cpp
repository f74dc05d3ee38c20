/*
 * Reads one database of a comparison inside a single transaction and hands out blob content, whole
 * or in pieces, with text converted to UTF-8. Both ways end in Decoded, which finds the character
 * set through SourceCharset. One mutex guards the link: ReadBlobUpTo expects the caller to hold
 * it, while BlobPieces takes it at each step, so using the pieces with the lock already held would
 * deadlock.
 */
#include "scriptrunner/datacompare/comparison_side.h"

#include "base/text/codepage.h"
#include "fb/charsets.h"
#include "fb/error.h"

namespace qvs {
namespace {

bool IsTextBlob(const fb::ColumnInfo& column) {
  return column.type == fb::SqlType::kBlob && column.sub_type == fb::kBlobSubTypeText;
}

// Also true for a set without a conversion name, whose text is passed on unconverted.
bool IsUtf8(const fb::CharsetInfo& charset) {
  return charset.iconv_name.empty() || charset.iconv_name == "UTF-8";
}

}  // namespace

// database_ is declared ahead of transaction_, so the transaction starts on a finished clone and
// is destroyed before it.
ComparisonSide::ComparisonSide(const fb::Attachment& database, const fb::TransactionParams& params)
    : database_(database.Clone()),
      // Only reads happen here: without words of the caller, a read-only snapshot.
      transaction_(database_, params.empty() ? fb::TransactionParams{"read", "concurrency"} : params) {
  transaction_.Start();
}

ComparisonSide::~ComparisonSide() = default;

const fb::CharsetInfo& ComparisonSide::SourceCharset(unsigned charset_id) const {
  const int id = charset_id == fb::kCharsetNone ? database_.CharsetId() : static_cast<int>(charset_id);
  const fb::CharsetInfo* info = fb::FindCharset(id);
  if (info == nullptr) {
    throw fb::Error("unknown character set id " + std::to_string(id));
  }
  return *info;
}

fb::Value ComparisonSide::Decoded(std::string bytes, const fb::ColumnInfo& column) const {
  if (!IsTextBlob(column)) {
    return fb::Value(fb::Bytes{std::move(bytes)});
  }
  const fb::CharsetInfo& charset = SourceCharset(column.charset);
  if (IsUtf8(charset)) {
    return fb::Value(std::move(bytes));
  }
  try {
    return fb::Value(base::ToUtf8(bytes, charset.iconv_name));
  } catch (const base::CodePageError& e) {
    throw fb::Error(e.what());
  }
}

std::optional<fb::Value> ComparisonSide::ReadBlobUpTo(const fb::BlobId& id, const fb::ColumnInfo& column,
                                                      std::uint64_t limit) {
  fb::BlobReader reader(transaction_, id, column.sub_type);
  // The limit counts stored bytes; text converted to UTF-8 may come out longer.
  if (reader.StoredLength() > limit) {
    return std::nullopt;
  }
  return Decoded(reader.ReadAll(), column);
}

std::unique_ptr<BlobPieces> ComparisonSide::OpenBlob(const fb::BlobId& id, const fb::ColumnInfo& column) {
  return std::make_unique<BlobPieces>(*this, id, column);
}

BlobPieces::BlobPieces(ComparisonSide& side, const fb::BlobId& id, const fb::ColumnInfo& column)
    : side_(side), column_(column) {
  std::lock_guard lock(side_.lock_);
  reader_.emplace(side_.transaction_, id, column.sub_type);
  if (IsTextBlob(column)) {
    const fb::CharsetInfo& charset = side_.SourceCharset(column.charset);
    whole_ = !IsUtf8(charset) && charset.bytes_per_char > 1;
  }
}

BlobPieces::~BlobPieces() {
  // The reader works in the shared transaction, so it is released under the lock too.
  std::lock_guard lock(side_.lock_);
  reader_.reset();
}

std::optional<std::string> BlobPieces::Next() {
  if (!reader_) {
    return std::nullopt;
  }
  std::lock_guard lock(side_.lock_);
  std::optional<std::string> bytes = reader_->ReadPiece();
  // Here the first call returns the entire text, so all of it is in memory at once.
  if (whole_ && bytes) {
    while (std::optional<std::string> more = reader_->ReadPiece()) {
      *bytes += *more;
    }
  }
  if (!bytes) {
    // Without a reader, further calls return nullopt and leave the link alone.
    reader_.reset();
    return std::nullopt;
  }
  const fb::Value decoded = side_.Decoded(std::move(*bytes), column_);
  return decoded.Is<std::string>() ? decoded.Get<std::string>() : decoded.Get<fb::Bytes>().data;
}

}  // namespace qvs
