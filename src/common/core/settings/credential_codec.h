#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace common {

// Raised for a stored credential that is not in the stored form.
class CredentialCodecError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The stored form of the database user name and password in settings.ini. It is obfuscation, not
// protection: every UTF-16 code unit of the text is complemented, the result is written as UTF-8 and
// then as standard Base64 in lines of 76 characters separated by CR LF. Complemented units that are
// lone surrogates are written in the generalised 3-byte form so that every text comes back intact.
std::string EncodeStoredCredential(std::string_view utf8);
// The text back from its stored form; line breaks inside the Base64 are ignored.
std::string DecodeStoredCredential(std::string_view stored);

}  // namespace common
