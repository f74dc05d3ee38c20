/*
 * Keeps a list of database keys and answers the client library's key requests from it. The public
 * class forwards to Impl, which does the work under one mutex, because keys can be added while a
 * request is being answered.
 */
#include "fb/crypt_keys.h"

#include <firebird/Interface.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace fb {

unsigned AnswerKeyRequest(const std::vector<CryptKey>& keys, std::string_view request, void* buffer,
                          unsigned capacity) {
  if (keys.empty()) {
    return 0;
  }
  // An empty request matches no key, not even one with an empty name, and so falls to the first
  // key.
  const auto named = std::find_if(keys.begin(), keys.end(), [request](const CryptKey& key) {
    return !request.empty() && key.name == request;
  });
  const CryptKey& key = named != keys.end() ? *named : keys.front();
  // A key of 32 bytes with a capacity of 16 gives 16. A null buffer copies nothing but still
  // returns this length.
  const auto length = static_cast<unsigned>(std::min<std::size_t>(key.data.size(), capacity));
  if (buffer != nullptr && length > 0) {
    std::memcpy(buffer, key.data.data(), length);
  }
  return length;
}

class CryptKeyCallback::Impl
    : public Firebird::ICryptKeyCallbackImpl<CryptKeyCallback::Impl, Firebird::CheckStatusWrapper> {
 public:
  // Called by the client library, possibly on a thread of its own.
  unsigned callback(unsigned data_length, const void* data, unsigned buffer_length, void* buffer) override {
    const std::string_view request(static_cast<const char*>(data), data != nullptr ? data_length : 0);
    const std::lock_guard lock(mutex_);
    return AnswerKeyRequest(keys_, request, buffer, buffer_length);
  }

  bool Add(CryptKey key) {
    const std::lock_guard lock(mutex_);
    // Name, data and library must all be equal: a second key with the same name but other data is
    // added, though a request by name finds the earlier one.
    if (std::find(keys_.begin(), keys_.end(), key) != keys_.end()) {
      return false;
    }
    keys_.push_back(std::move(key));
    return true;
  }

  std::vector<CryptKey> Keys() const {
    const std::lock_guard lock(mutex_);
    return keys_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<CryptKey> keys_;
};

CryptKeyCallback::CryptKeyCallback() : impl_(std::make_unique<Impl>()) {}

CryptKeyCallback::~CryptKeyCallback() = default;

bool CryptKeyCallback::Add(CryptKey key) {
  return impl_->Add(std::move(key));
}

std::vector<CryptKey> CryptKeyCallback::Keys() const {
  return impl_->Keys();
}

Firebird::ICryptKeyCallback* CryptKeyCallback::Interface() {
  return impl_.get();
}

}  // namespace fb
