/*
 * Reads and writes Firebird blobs in segments, passing the bytes through the filter of the blob's
 * sub-type when there is one. Reader and writer share BlobCore, which holds the server handle,
 * keeps the attachment and transaction cores alive and registers with the attachment as a child. A
 * reader delivers pieces until it returns nothing. A writer takes pieces and must be closed to
 * complete the blob and give its id; destroying it earlier cancels the blob.
 */
#include "fb/blob.h"

#include <algorithm>
#include <cstring>

#include "fb/core.h"
#include "fb/transaction.h"

namespace fb {

namespace {
// Segment lengths are 16-bit in Firebird, so this must stay below 65536.
constexpr unsigned kSegment = 32768;

ISC_QUAD ToQuad(BlobId id) {
  ISC_QUAD quad;
  quad.gds_quad_high = static_cast<ISC_LONG>(id.high);
  quad.gds_quad_low = id.low;
  return quad;
}
}  // namespace

struct BlobCore : AttachmentChild {
  // With `raw` set, or without a filter for the sub-type, `transform` stays null and the bytes
  // pass unchanged.
  BlobCore(const std::shared_ptr<TransactionCore>& tx, int sub_type, bool raw, bool reading)
      : attachment(tx->attachment), transaction(tx) {
    if (!raw) {
      if (auto filter = attachment->Filter(sub_type)) {
        transform = reading ? filter->Decoder() : filter->Encoder();
      }
    }
    // Registration comes last: if a step before it throws, the destructor does not run and could
    // not remove the pointer.
    attachment->AddChild(this);
  }
  ~BlobCore() override {
    DropHandle();
    attachment->RemoveChild(this);
  }
  // Safe to repeat, since the handle is null after the first call. A successful cancel releases
  // the interface itself; after a failed one the reference is still held and is released here.
  void DropHandle() noexcept override {
    if (handle != nullptr) {
      Status status(*attachment);
      handle->cancel(status.get());
      if (status.get()->getState() & Firebird::IStatus::STATE_ERRORS) {
        handle->release();
      }
      handle = nullptr;
    }
  }
  Firebird::IBlob* Handle() const {
    if (handle == nullptr) {
      throw Error("the blob is closed");
    }
    return handle;
  }
  // Splits the data to fit the segment size: 70000 bytes go out as 32768, 32768 and 4464. Empty
  // data sends nothing.
  void Put(std::string_view data) {
    Status status(*attachment);
    while (!data.empty()) {
      const unsigned size = static_cast<unsigned>(std::min<size_t>(data.size(), kSegment));
      Handle()->putSegment(status.get(), size, data.data());
      status.Check();
      data.remove_prefix(size);
    }
  }

  std::shared_ptr<AttachmentCore> attachment;
  std::shared_ptr<TransactionCore> transaction;
  Firebird::IBlob* handle = nullptr;
  std::unique_ptr<BlobTransform> transform;
  bool at_end = false;
  // For a reader this is the segment last fetched; for a writer it holds the raw bytes of the new
  // blob's id.
  std::string buffer;
};

BlobReader::BlobReader(Transaction& transaction, BlobId id, int sub_type, bool raw)
    : BlobReader(transaction.core(), id, sub_type, raw) {}

BlobReader::BlobReader(const std::shared_ptr<TransactionCore>& transaction, BlobId id, int sub_type, bool raw)
    : core_(std::make_unique<BlobCore>(transaction, sub_type, raw, true)) {
  Firebird::IAttachment* att = core_->attachment->Handle();
  Firebird::ITransaction* tr = core_->transaction->Active();
  ISC_QUAD quad = ToQuad(id);
  Status status(*core_->attachment);
  core_->handle = att->openBlob(status.get(), tr, &quad, 0, nullptr);
  // If opening failed, this throws and the destruction of `core_` takes the child off the
  // attachment's list again.
  status.Check();
}

BlobReader::BlobReader(BlobReader&&) noexcept = default;
BlobReader& BlobReader::operator=(BlobReader&&) noexcept = default;
BlobReader::~BlobReader() = default;

std::optional<std::string> BlobReader::ReadPiece() {
  Status status(*core_->attachment);
  std::string out;
  // A transform may take in a segment and give nothing out yet, so fetching goes on until there is
  // output or the blob ends. An empty piece is therefore not returned.
  while (out.empty() && !core_->at_end) {
    core_->buffer.resize(kSegment);
    unsigned got = 0;
    const int result = core_->Handle()->getSegment(status.get(), kSegment, core_->buffer.data(), &got);
    status.Check();
    core_->buffer.resize(got);
    // A segment longer than the buffer arrives in parts over several calls, so only this result
    // ends the reading. Finish may still yield a last piece; the call after that returns nullopt.
    if (result == Firebird::IStatus::RESULT_NO_DATA) {
      core_->at_end = true;
      if (core_->transform) {
        core_->transform->Finish(out);
      }
      break;
    }
    if (core_->transform) {
      core_->transform->Put(core_->buffer, out);
    } else {
      out.swap(core_->buffer);
    }
  }
  if (out.empty() && core_->at_end) {
    return std::nullopt;
  }
  return out;
}

std::string BlobReader::ReadAll() {
  std::string all;
  while (auto piece = ReadPiece()) {
    all += *piece;
  }
  return all;
}

// Counts the bytes as stored, before any decoding, so it can differ from the size of ReadAll's
// result. In the reply the item byte is followed by a two-byte length and the value, both lowest
// byte first: 0x10 0x27 0x00 0x00 is 10000.
std::uint64_t BlobReader::StoredLength() const {
  const unsigned char items[] = {isc_info_blob_total_length};
  unsigned char buffer[32] = {};
  Status status(*core_->attachment);
  core_->Handle()->getInfo(status.get(), sizeof(items), items, sizeof(buffer), buffer);
  status.Check();
  if (buffer[0] != isc_info_blob_total_length) {
    throw Error("blob length is not available");
  }
  const unsigned length = buffer[1] | (buffer[2] << 8);
  std::uint64_t value = 0;
  for (unsigned i = 0; i < length && i < 8; ++i) {
    value |= static_cast<std::uint64_t>(buffer[3 + i]) << (8 * i);
  }
  return value;
}

BlobWriter::BlobWriter(Transaction& transaction, int sub_type, bool raw)
    : BlobWriter(transaction.core(), sub_type, raw) {}

BlobWriter::BlobWriter(const std::shared_ptr<TransactionCore>& transaction, int sub_type, bool raw)
    : core_(std::make_unique<BlobCore>(transaction, sub_type, raw, false)) {
  Firebird::IAttachment* att = core_->attachment->Handle();
  Firebird::ITransaction* tr = core_->transaction->Active();
  ISC_QUAD quad{};
  Status status(*core_->attachment);
  core_->handle = att->createBlob(status.get(), tr, &quad, 0, nullptr);
  status.Check();
  // createBlob has filled in the id; it is kept here until Close returns it.
  core_->buffer.assign(reinterpret_cast<const char*>(&quad), sizeof(quad));
}

BlobWriter::BlobWriter(BlobWriter&&) noexcept = default;
BlobWriter& BlobWriter::operator=(BlobWriter&&) noexcept = default;
BlobWriter::~BlobWriter() = default;

void BlobWriter::Write(std::string_view piece) {
  if (core_->transform) {
    std::string out;
    core_->transform->Put(piece, out);
    core_->Put(out);
  } else {
    core_->Put(piece);
  }
}

// The transform's remaining output must be written before the handle is closed. If closing fails,
// the handle stays set and the destructor cancels the blob.
BlobId BlobWriter::Close() {
  if (core_->transform) {
    std::string out;
    core_->transform->Finish(out);
    core_->Put(out);
  }
  Status status(*core_->attachment);
  core_->Handle()->close(status.get());
  status.Check();
  // A successful close has released the interface, so the destructor must not find the pointer.
  core_->handle = nullptr;
  ISC_QUAD quad;
  std::memcpy(&quad, core_->buffer.data(), sizeof(quad));
  return BlobId{static_cast<std::uint32_t>(quad.gds_quad_high), quad.gds_quad_low};
}

}  // namespace fb
