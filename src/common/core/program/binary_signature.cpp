/*
 * Checks that a program file carries a valid Ed25519 signature over its name, its build or time of
 * change, and its bytes. CheckBinarySignature decodes the key and signature, rebuilds the signed
 * bytes with SignedBinaryMessage and verifies them, throwing a different message for a missing
 * key, a missing signature and a mismatch.
 */
#include "common/core/program/binary_signature.h"

#include "base/crypto/base64.h"
#include "base/crypto/ed25519.h"

#ifndef TORNEL_UPDATE_KEY
#define TORNEL_UPDATE_KEY ""
#endif

namespace common {
namespace {

// Turns a decoding exception into an empty result, so that the caller can raise its own error.
std::optional<std::string> Decoded(std::string_view base64) {
  try {
    return base::Base64Decode(base64);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool HasControlCharacter(std::string_view text) {
  for (const char c : text) {
    // Without the cast, bytes of UTF-8 letters could be negative where char is signed and count as
    // control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string_view BuiltInUpdateKey() {
  return TORNEL_UPDATE_KEY;
}

// Name "a.bin" and build 12 give the lines "TORNEL-BINARY", "a.bin" and "12", then the body. The
// body comes last, so line breaks in it cannot shift the fields before it.
std::string SignedBinaryMessage(std::string_view name, std::optional<int> build, std::string_view change,
                                std::string_view body) {
  std::string message = "TORNEL-BINARY\n";
  message.append(name).append("\n");
  if (build) {
    message += std::to_string(*build);
  } else {
    // Never a number: a build cannot be taken for a time.
    message.append("@").append(change);
  }
  message.append("\n").append(body);
  return message;
}

void CheckBinarySignature(std::string_view public_key, std::string_view signature, std::string_view name,
                          std::optional<int> build, std::string_view change, std::string_view body) {
  const std::optional<std::string> key = Decoded(public_key);
  if (public_key.empty() || !key || key->size() != base::kEd25519PublicKeyBytes) {
    throw BinarySignatureError("this program has no key to check program files with");
  }
  if (signature.empty()) {
    throw BinarySignatureError("the file is not signed");
  }
  // A line break in the name could make two different files sign alike.
  const std::optional<std::string> raw = Decoded(signature);
  if (!raw || HasControlCharacter(name) || HasControlCharacter(change) ||
      !base::Ed25519Verify(*key, SignedBinaryMessage(name, build, change, body), *raw)) {
    throw BinarySignatureError("the file's signature does not match it");
  }
}

}  // namespace common
