#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace base {

class TStream64;

// Lower-case hex digests of the bytes.
std::string Md5Hex(std::string_view bytes);
std::string Sha1Hex(std::string_view bytes);
// MD5 of the stream's bytes from its position to its end; empty when `stopped`, asked between
// blocks, says to give up.
std::string Md5HexOfStream(TStream64& stream, const std::function<bool()>& stopped = {});

// SHA-1 of bytes that arrive piece by piece; the digest of what came so far can be read at any time,
// so that a growing prefix is never read twice.
class Sha1Accumulator {
 public:
  Sha1Accumulator();
  void Add(std::string_view bytes);
  std::string Hex() const;

 private:
  std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st*)> context_;
};

}  // namespace base
