#include "fb/client.h"

#include <dlfcn.h>
#include <firebird/Interface.h>

#include <map>
#include <mutex>

#include "fb/embedded_engine.h"
#include "fb/error.h"

namespace fb {
namespace {

constexpr std::string_view kSystemClient = "libfbclient.so.2";

using MasterFn = Firebird::IMaster* (*)();
using SqlCodeFn = int (*)(const intptr_t*);
using SqlStateFn = void (*)(char*, const intptr_t*);

std::string LibraryName(std::string_view library) {
  if (library.empty() || library == "gds32.dll" || library == "fbclient.dll" || library == "GDS32.DLL" ||
      library == "FBCLIENT.DLL") {
    return std::string(kSystemClient);
  }
  return std::string(library);
}

// One instance per library for the whole process: the library cannot be unloaded safely.
struct LoadedClients {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Client>> clients;
};

LoadedClients& Loaded() {
  static LoadedClients loaded;
  return loaded;
}

}  // namespace

std::shared_ptr<Client> Client::Load(std::string_view library) {
  const std::string name = LibraryName(library);
  LoadedClients& loaded = Loaded();
  const std::lock_guard lock(loaded.mutex);
  if (const auto found = loaded.clients.find(name); found != loaded.clients.end()) {
    return found->second;
  }
  // Kept only once loaded: a library that failed leaves nothing for ShutdownAll to call.
  std::shared_ptr<Client> client(new Client(name));
  loaded.clients.emplace(name, client);
  return client;
}

void Client::ShutdownAll() noexcept {
  LoadedClients& loaded = Loaded();
  const std::lock_guard lock(loaded.mutex);
  for (const auto& [name, client] : loaded.clients) {
    Firebird::CheckStatusWrapper status(client->master_->getStatus());
    client->provider_->shutdown(&status, 0, fb_shutrsn_app_stopped);
    status.dispose();
  }
}

Client::Client(std::string library) : library_(std::move(library)) {
  // Every program may open a local database; the engine reads its folders when the library loads.
  PrepareEmbeddedEngine();
  handle_ = dlopen(library_.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (handle_ == nullptr) {
    throw Error("cannot load the Firebird client library " + library_ + ": " + dlerror());
  }
  auto master_fn = reinterpret_cast<MasterFn>(dlsym(handle_, "fb_get_master_interface"));
  if (master_fn == nullptr) {
    throw Error(library_ + " is not a Firebird 3 client library (no fb_get_master_interface)");
  }
  sqlcode_fn_ = dlsym(handle_, "isc_sqlcode");
  sqlstate_fn_ = dlsym(handle_, "fb_sqlstate");
  master_ = master_fn();
  if (master_ == nullptr) {
    throw Error(library_ + " gave no Firebird master interface");
  }
  util_ = master_->getUtilInterface();
  provider_ = master_->getDispatcher();
}

// The library shuts its dispatcher down at process exit by itself, before static objects go;
// releasing it here would touch freed memory.
Client::~Client() = default;

bool Client::AddCryptKey(CryptKey key) {
  // The library asks the callback whenever a server wants a key; it is set once, with the first key.
  std::call_once(crypt_callback_set_, [this] {
    Firebird::CheckStatusWrapper status(master_->getStatus());
    provider_->setDbCryptCallback(&status, crypt_keys_.Interface());
    const bool failed = (status.getState() & Firebird::IStatus::STATE_ERRORS) != 0;
    status.dispose();
    if (failed) {
      throw Error("cannot set the database key callback of " + library_);
    }
  });
  return crypt_keys_.Add(std::move(key));
}

std::vector<CryptKey> Client::CryptKeys() const {
  return crypt_keys_.Keys();
}

int Client::SqlCode(const Firebird::IStatus& status) const {
  if (sqlcode_fn_ == nullptr) {
    return 0;
  }
  return reinterpret_cast<SqlCodeFn>(sqlcode_fn_)(const_cast<Firebird::IStatus&>(status).getErrors());
}

std::string Client::SqlState(const Firebird::IStatus& status) const {
  if (sqlstate_fn_ == nullptr) {
    return {};
  }
  char state[8] = {};
  reinterpret_cast<SqlStateFn>(sqlstate_fn_)(state, const_cast<Firebird::IStatus&>(status).getErrors());
  return std::string(state);
}

}  // namespace fb
