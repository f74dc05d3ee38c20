/*
 * Computes MD5 and SHA-1 digests through OpenSSL's EVP interface and returns them as lowercase
 * hex. Bytes already in memory go through HexDigest in one call, a stream is fed block by block,
 * and Sha1Accumulator keeps a context open so that bytes can arrive over several Add calls. The
 * contexts sit in unique_ptr, so they are freed when an exception is thrown.
 */
#include "base/crypto/digest.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "base/files/stream64.h"

namespace base {
namespace {

std::string HexText(const unsigned char* digest, unsigned int size) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(size * 2);
  for (unsigned int i = 0; i < size; ++i) {
    // The high half goes first, so the byte 0x0A becomes "0a".
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xF];
  }
  return hex;
}

std::string HexDigest(const EVP_MD* type, std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, type, nullptr) != 1) {
    throw std::runtime_error("digest computation failed");
  }
  // EVP_Digest has set size to the real length: 16 bytes for MD5 make 32 characters, 20 for SHA-1
  // make 40.
  return HexText(digest, size);
}

}  // namespace

std::string Md5Hex(std::string_view bytes) {
  return HexDigest(EVP_md5(), bytes);
}

std::string Md5HexOfStream(TStream64& stream, const std::function<bool()>& stopped) {
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (context == nullptr || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) {
    throw std::runtime_error("digest computation failed");
  }
  std::vector<char> block(102400);  // whole files go through in blocks, never at once
  for (std::int64_t read = 0;
       (read = stream.Read(block.data(), static_cast<std::int64_t>(block.size()))) > 0;) {
    EVP_DigestUpdate(context.get(), block.data(), static_cast<std::size_t>(read));
    // Asked after each block, and an empty function is not called. The empty result marks a
    // stopped run, since a finished one gives 32 characters.
    if (stopped && stopped()) {
      return {};
    }
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(context.get(), digest, &size) != 1) {
    throw std::runtime_error("digest computation failed");
  }
  return HexText(digest, size);
}

std::string Sha1Hex(std::string_view bytes) {
  return HexDigest(EVP_sha1(), bytes);
}

Sha1Accumulator::Sha1Accumulator() : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
  if (context_ == nullptr || EVP_DigestInit_ex(context_.get(), EVP_sha1(), nullptr) != 1) {
    throw std::runtime_error("digest computation failed");
  }
}

void Sha1Accumulator::Add(std::string_view bytes) {
  if (EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) != 1) {
    throw std::runtime_error("digest computation failed");
  }
}

// May be called between Add calls: after Add("a"), Hex(), Add("b"), the next Hex() gives the
// digest of "ab".
std::string Sha1Accumulator::Hex() const {
  // Finishing a copy leaves this one open for more bytes.
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> copy(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (copy == nullptr || EVP_MD_CTX_copy_ex(copy.get(), context_.get()) != 1 ||
      EVP_DigestFinal_ex(copy.get(), digest, &size) != 1) {
    throw std::runtime_error("digest computation failed");
  }
  return HexText(digest, size);
}

}  // namespace base
