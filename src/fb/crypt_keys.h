#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Firebird {
class ICryptKeyCallback;
}

namespace fb {

// A key for an encrypted database, handed to the server's crypt plugin when it asks for it while
// the client attaches.
struct CryptKey {
  std::string name;
  std::string data;     // the raw key bytes
  std::string library;  // the crypt library the key was registered for
  bool operator==(const CryptKey&) const = default;
};

// The key the server asks for by name (the plugin's request data), or the first key when the
// request names none of them. Copies at most `capacity` bytes to `buffer` and returns how many
// it copied; 0 without keys.
unsigned AnswerKeyRequest(const std::vector<CryptKey>& keys, std::string_view request, void* buffer,
                          unsigned capacity);

// The client's answer to the key requests of every attach; keys may be added while connections
// are made on other threads.
class CryptKeyCallback {
 public:
  CryptKeyCallback();
  ~CryptKeyCallback();
  CryptKeyCallback(const CryptKeyCallback&) = delete;
  CryptKeyCallback& operator=(const CryptKeyCallback&) = delete;

  // False when the same key is there already.
  bool Add(CryptKey key);
  std::vector<CryptKey> Keys() const;
  Firebird::ICryptKeyCallback* Interface();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fb
