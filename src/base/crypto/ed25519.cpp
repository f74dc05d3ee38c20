/*
 * Verifies a signature through OpenSSL's EVP interface: the lengths are checked, the raw key bytes
 * become an EVP_PKEY, and a single call judges the whole message. Every failure, from a key
 * OpenSSL does not accept to a failed allocation, comes out as false, so a caller cannot tell a
 * wrong signature from a library error.
 */
#include "base/crypto/ed25519.h"

#include <openssl/evp.h>

#include <memory>

namespace base {

bool Ed25519Verify(std::string_view public_key, std::string_view message, std::string_view signature) {
  if (public_key.size() != kEd25519PublicKeyBytes || signature.size() != kEd25519SignatureBytes) {
    return false;
  }
  const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                  reinterpret_cast<const unsigned char*>(public_key.data()),
                                  public_key.size()),
      EVP_PKEY_free);
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // Either pointer can be null here; whichever was made is freed by its unique_ptr.
  if (!key || !context) {
    return false;
  }
  // Ed25519 hashes the message itself: no digest is named, and the whole message goes in one call.
  return EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
         EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                          signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                          message.size()) == 1;
}

}  // namespace base
