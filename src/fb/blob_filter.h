#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace fb {

// One pass of a filter over a stream of pieces.
class BlobTransform {
 public:
  virtual ~BlobTransform() = default;
  // Consumes a piece and appends whatever output it yields.
  virtual void Put(std::string_view piece, std::string& out) = 0;
  // End of input: appends the rest; throws fb::Error when the input was incomplete or damaged.
  virtual void Finish(std::string& out) = 0;
};

// Converts blob contents of one sub-type: Encoder() turns program data into the stored form (used on
// write), Decoder() turns the stored form back (used on read).
class BlobFilter {
 public:
  virtual ~BlobFilter() = default;
  virtual std::unique_ptr<BlobTransform> Encoder() const = 0;
  virtual std::unique_ptr<BlobTransform> Decoder() const = 0;
};

// bzip2 compression, the filter of blob sub-type -15.
class Bzip2BlobFilter : public BlobFilter {
 public:
  std::unique_ptr<BlobTransform> Encoder() const override;
  std::unique_ptr<BlobTransform> Decoder() const override;
};

inline constexpr int kBzip2BlobSubType = -15;

}  // namespace fb
