/*
 * Packs and unpacks blob contents with bzip2, one piece at a time. One class serves both
 * directions: Put feeds a piece through Run, Finish ends the stream, and a single bz_stream
 * carries the state between calls. A transform handles one stream, so each blob needs a fresh one.
 */
#include <bzlib.h>

#include "fb/blob_filter.h"
#include "fb/error.h"

namespace fb {
namespace {

constexpr size_t kChunk = 65536;

class Bzip2Transform : public BlobTransform {
 public:
  explicit Bzip2Transform(bool compress) : compress_(compress) {
    const int rc = compress_ ? BZ2_bzCompressInit(&stream_, 9, 0, 0) : BZ2_bzDecompressInit(&stream_, 0, 0);
    if (rc != BZ_OK) {
      throw Error("cannot start bzip2 (code " + std::to_string(rc) + ")");
    }
  }
  ~Bzip2Transform() override {
    if (compress_) {
      BZ2_bzCompressEnd(&stream_);
    } else {
      BZ2_bzDecompressEnd(&stream_);
    }
  }

  void Put(std::string_view piece, std::string& out) override {
    // An empty piece must not reach Run: BZ_RUN without input makes no progress, which bzip2
    // reports as an error.
    if (piece.empty()) {
      return;
    }
    if (done_) {
      throw Error("bzip2 blob has data after its end");
    }
    Run(piece, out, BZ_RUN);
  }

  void Finish(std::string& out) override {
    // Compressing nothing still writes a valid empty stream. Decoding takes no input at all as an
    // empty blob; a stream begun but not ended is truncated.
    if (compress_) {
      Run({}, out, BZ_FINISH);
    } else if (!done_ && started_) {
      throw Error("bzip2 blob is truncated");
    }
  }

 private:
  void Run(std::string_view in, std::string& out, int action) {
    stream_.next_in = const_cast<char*>(in.data());
    stream_.avail_in = static_cast<unsigned>(in.size());
    started_ = true;
    char chunk[kChunk];
    for (;;) {
      stream_.next_out = chunk;
      stream_.avail_out = sizeof(chunk);
      const int rc = compress_ ? BZ2_bzCompress(&stream_, action) : BZ2_bzDecompress(&stream_);
      out.append(chunk, sizeof(chunk) - stream_.avail_out);
      if (compress_) {
        if (rc == BZ_STREAM_END) {
          done_ = true;
          return;
        }
        if (rc != BZ_RUN_OK && rc != BZ_FINISH_OK) {
          throw Error("bzip2 compression failed (code " + std::to_string(rc) + ")");
        }
        // Packed output may stay inside bzip2 until a later call; BZ_FINISH loops on until
        // BZ_STREAM_END.
        if (action == BZ_RUN && stream_.avail_in == 0) {
          return;
        }
      } else {
        if (rc == BZ_STREAM_END) {
          done_ = true;
          if (stream_.avail_in != 0) {
            throw Error("bzip2 blob has data after its end");
          }
          return;
        }
        if (rc != BZ_OK) {
          throw Error("bzip2 blob is damaged (code " + std::to_string(rc) + ")");
        }
        // A full chunk may hide more output: if a piece unpacks to 100000 bytes, the first pass
        // gives 65536 and the second 34464, which leaves room in the chunk and ends the loop.
        if (stream_.avail_in == 0 && stream_.avail_out != 0) {
          return;
        }
      }
    }
  }

  bz_stream stream_{};
  bool compress_;
  bool started_ = false;
  bool done_ = false;
};

}  // namespace

std::unique_ptr<BlobTransform> Bzip2BlobFilter::Encoder() const {
  return std::make_unique<Bzip2Transform>(true);
}

std::unique_ptr<BlobTransform> Bzip2BlobFilter::Decoder() const {
  return std::make_unique<Bzip2Transform>(false);
}

}  // namespace fb
