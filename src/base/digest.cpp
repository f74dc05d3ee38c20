/*
 * Hashes a byte string in one OpenSSL call and spells the result in hex; the public functions
 * differ only in the algorithm they hand to the shared helper.
 */
#include "base/digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace base {
namespace {

std::string HexDigest(const EVP_MD* type, std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, type, nullptr) != 1) {
    throw std::runtime_error("digest computation failed");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(size * 2);
  for (unsigned int i = 0; i < size; ++i) {
    // High half first: 0xA7 gives 'a', then '7'.
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xF];
  }
  return hex;
}

}  // namespace

std::string Md5Hex(std::string_view bytes) {
  return HexDigest(EVP_md5(), bytes);
}

std::string Sha1Hex(std::string_view bytes) {
  return HexDigest(EVP_sha1(), bytes);
}

}  // namespace base
