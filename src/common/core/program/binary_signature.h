#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace common {

// The public key the programs check stored program files against (Base64 of the 32 bytes of an
// Ed25519 key), set by the build; empty when the build set none, and then no file is installed.
std::string_view BuiltInUpdateKey();

// What a release signs for a file of s_binaries (scripts/sign-binary makes the same bytes): the
// name and the build go in with the bytes, so a signed file cannot be stored as another file or
// build. A file without a build is installed when its row is newer than the file on disk, so its row's
// time of change ("YYYY-MM-DD HH:MM:SS") goes in instead: an older version cannot be stored as new.
std::string SignedBinaryMessage(std::string_view name, std::optional<int> build, std::string_view change,
                                std::string_view body);

class BinarySignatureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raises BinarySignatureError, saying why, unless `signature` (Base64, as BINARY_SIGNATURE holds
// it) is the signature of the file under `public_key` (Base64).
void CheckBinarySignature(std::string_view public_key, std::string_view signature, std::string_view name,
                          std::optional<int> build, std::string_view change, std::string_view body);

}  // namespace common
