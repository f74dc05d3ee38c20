#pragma once

#include <cstddef>
#include <string_view>

namespace base {

constexpr std::size_t kEd25519PublicKeyBytes = 32;
constexpr std::size_t kEd25519SignatureBytes = 64;

// True when `signature` (64 raw bytes) is an Ed25519 signature of `message` under `public_key`
// (32 raw bytes). A key or signature of another length is simply not valid.
bool Ed25519Verify(std::string_view public_key, std::string_view message, std::string_view signature);

}  // namespace base
