#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "fb/crypt_keys.h"

namespace Firebird {
class IMaster;
class IProvider;
class IUtil;
class IStatus;
}  // namespace Firebird

namespace fb {

// A loaded Firebird client library. Several may live side by side; each is loaded once per process
// and stays loaded (the library keeps threads of its own).
class Client {
 public:
  // "", "gds32.dll", "fbclient.dll" and "libfbclient.so.2" give the system client library.
  static std::shared_ptr<Client> Load(std::string_view library = {});
  // Shuts every loaded library down (its attachments end, its threads stop), on the calling
  // thread: before the process ends, so that the library's own shutdown at exit, or one a signal
  // starts on a thread of its own, has nothing left to tear down while static objects go.
  static void ShutdownAll() noexcept;

  const std::string& library() const { return library_; }
  Firebird::IMaster* master() const { return master_; }
  Firebird::IProvider* provider() const { return provider_; }
  Firebird::IUtil* util() const { return util_; }

  // Adds a key for encrypted databases; every later attach through this library can hand it to the
  // server. False when the same key is there already.
  bool AddCryptKey(CryptKey key);
  std::vector<CryptKey> CryptKeys() const;

  // SQLCODE and SQLSTATE of a status vector, through the library's own routines.
  int SqlCode(const Firebird::IStatus& status) const;
  std::string SqlState(const Firebird::IStatus& status) const;

  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  ~Client();

 private:
  explicit Client(std::string library);

  std::string library_;
  void* handle_ = nullptr;
  Firebird::IMaster* master_ = nullptr;
  Firebird::IProvider* provider_ = nullptr;
  Firebird::IUtil* util_ = nullptr;
  void* sqlcode_fn_ = nullptr;
  void* sqlstate_fn_ = nullptr;
  std::once_flag crypt_callback_set_;
  CryptKeyCallback crypt_keys_;
};

}  // namespace fb
