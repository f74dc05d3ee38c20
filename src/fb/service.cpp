#include "fb/service.h"

#include <chrono>
#include <thread>

#include <firebird/Interface.h>

#include "fb/client.h"
#include "fb/core.h"

namespace fb {

DatabaseLocation SplitDatabaseName(std::string_view database_name) {
  const std::size_t colon = database_name.find(':');
  if (database_name.empty() || database_name.front() == '/' || colon == std::string_view::npos) {
    return {"", std::string(database_name)};
  }
  return {std::string(database_name.substr(0, colon)), std::string(database_name.substr(colon + 1))};
}

ServiceRequest& ServiceRequest::AddString(unsigned char tag, std::string value) {
  if (value.size() > 0xFFFF) {
    throw Error("service parameter longer than 65535 bytes");
  }
  items_.push_back({tag, std::move(value)});
  return *this;
}

ServiceRequest& ServiceRequest::AddInt(unsigned char tag, std::uint32_t value) {
  items_.push_back({tag, value});
  return *this;
}

ServiceRequest& ServiceRequest::AddByte(unsigned char tag, std::uint8_t value) {
  items_.push_back({tag, value});
  return *this;
}

ServiceRequest& ServiceRequest::AddTag(unsigned char tag) {
  items_.push_back({tag, Tag{}});
  return *this;
}

namespace {

// The start block is the action followed by its items; numbers are little-endian, texts carry a
// two-byte length.
std::vector<unsigned char> StartBlock(const ServiceRequest& request) {
  std::vector<unsigned char> block{request.action()};
  auto put_le = [&block](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      block.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
  };
  for (const auto& item : request.items()) {
    block.push_back(item.tag);
    if (const auto* text = std::get_if<std::string>(&item.value)) {
      put_le(static_cast<std::uint32_t>(text->size()), 2);
      block.insert(block.end(), text->begin(), text->end());
    } else if (const auto* number = std::get_if<std::uint32_t>(&item.value)) {
      put_le(*number, 4);
    } else if (const auto* byte = std::get_if<std::uint8_t>(&item.value)) {
      block.push_back(*byte);
    }
  }
  return block;
}

std::vector<unsigned char> AttachBlock(const Client& client, const ConnectionParams& params) {
  XpbBuilder spb(client, Firebird::IXpbBuilder::SPB_ATTACH);
  const struct {
    std::string_view name;
    unsigned char tag;
  } kCredentials[] = {{"user_name", isc_spb_user_name},
                      {"password", isc_spb_password},
                      {"sql_role_name", isc_spb_sql_role_name}};
  for (const auto& [name, tag] : kCredentials) {
    if (const auto value = params.Get(name); value && !value->empty()) {
      spb->insertString(spb.status().get(), tag, value->c_str());
      spb.status().Check();
    }
  }
  const unsigned char* data = spb.data();
  return std::vector<unsigned char>(data, data + spb.length());
}

struct OutputChunk {
  std::vector<std::string> lines;
  bool finished = false;
};

// One answer to isc_info_svc_line: a line of output, or an empty line once the service has ended.
OutputChunk ParseLineAnswer(const std::vector<unsigned char>& answer) {
  OutputChunk chunk;
  std::size_t at = 0;
  bool waiting = false;
  while (at < answer.size() && answer[at] != isc_info_end) {
    const unsigned char tag = answer[at++];
    if (tag == isc_info_svc_line) {
      if (at + 2 > answer.size()) {
        throw Error("service answer cut short");
      }
      const std::size_t length = answer[at] | (answer[at + 1] << 8);
      at += 2;
      if (at + length > answer.size()) {
        throw Error("service answer cut short");
      }
      if (length > 0) {
        chunk.lines.emplace_back(reinterpret_cast<const char*>(answer.data() + at), length);
      }
      at += length;
    } else if (tag == isc_info_truncated || tag == isc_info_data_not_ready || tag == isc_info_svc_timeout) {
      waiting = true;
    } else {
      throw Error("unexpected item " + std::to_string(tag) + " in a service answer");
    }
  }
  chunk.finished = chunk.lines.empty() && !waiting;
  return chunk;
}

enum class ActionState { kRunning, kEnded, kUnknown };

// A failed action can report its error before its server thread has ended, and a new start then
// meets "service is busy". The query that asks may itself carry that earlier error once more.
ActionState PreviousActionState(Client& client, Firebird::IService& service) {
  const unsigned char items[] = {isc_info_svc_running};
  unsigned char answer[16] = {};
  Status status(client);
  service.query(status.get(), 0, nullptr, sizeof items, items, sizeof answer, answer);
  if ((status.get()->getState() & Firebird::IStatus::STATE_ERRORS) != 0 ||
      answer[0] != isc_info_svc_running) {
    return ActionState::kUnknown;
  }
  const std::uint32_t running =
      answer[1] | (answer[2] << 8) | (answer[3] << 16) | (static_cast<std::uint32_t>(answer[4]) << 24);
  return running != 0 ? ActionState::kRunning : ActionState::kEnded;
}

void WaitForPreviousAction(Client& client, Firebird::IService& service) {
  using namespace std::chrono_literals;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  int unknown_answers = 0;
  for (;;) {
    const ActionState state = PreviousActionState(client, service);
    if (state == ActionState::kEnded || std::chrono::steady_clock::now() >= deadline) {
      return;
    }
    // A manager that keeps failing to answer is left to the start, which reports its own error.
    if (state == ActionState::kUnknown && ++unknown_answers > 3) {
      return;
    }
    std::this_thread::sleep_for(10ms);
  }
}

}  // namespace

struct ServiceManager::Handle {
  std::shared_ptr<Client> client;
  Firebird::IService* service = nullptr;

  ~Handle() {
    if (service != nullptr) {
      Status status(*client);
      service->detach(status.get());
      if (status.get()->getState() & Firebird::IStatus::STATE_ERRORS) {
        service->release();
      }
    }
  }
};

ServiceManager::ServiceManager(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
ServiceManager::ServiceManager(ServiceManager&&) noexcept = default;
ServiceManager& ServiceManager::operator=(ServiceManager&&) noexcept = default;
ServiceManager::~ServiceManager() = default;

ServiceManager ServiceManager::Attach(const std::string& server, const ConnectionParams& params,
                                      std::string_view client_library) {
  auto handle = std::make_unique<Handle>();
  handle->client = Client::Load(client_library);
  const std::vector<unsigned char> spb = AttachBlock(*handle->client, params);
  const std::string name = server.empty() ? "service_mgr" : server + ":service_mgr";
  Status status(*handle->client);
  handle->service = handle->client->provider()->attachServiceManager(
      status.get(), name.c_str(), static_cast<unsigned>(spb.size()), spb.data());
  status.Check();
  return ServiceManager(std::move(handle));
}

std::vector<std::string> ServiceManager::Run(const ServiceRequest& request) {
  if (!handle_ || handle_->service == nullptr) {
    throw Error("the service manager is not attached");
  }
  WaitForPreviousAction(*handle_->client, *handle_->service);
  Status status(*handle_->client);
  const std::vector<unsigned char> start = StartBlock(request);
  handle_->service->start(status.get(), static_cast<unsigned>(start.size()), start.data());
  status.Check();
  // The action runs on the server; reading its output to the end waits for it and brings its error.
  const unsigned char items[] = {isc_info_svc_line};
  std::vector<unsigned char> answer(32 * 1024);
  std::vector<std::string> output;
  for (;;) {
    handle_->service->query(status.get(), 0, nullptr, sizeof items, items,
                            static_cast<unsigned>(answer.size()), answer.data());
    status.Check();
    OutputChunk chunk = ParseLineAnswer(answer);
    output.insert(output.end(), std::make_move_iterator(chunk.lines.begin()),
                  std::make_move_iterator(chunk.lines.end()));
    if (chunk.finished) {
      return output;
    }
  }
}

void ServiceManager::Detach() {
  if (!handle_ || handle_->service == nullptr) {
    return;
  }
  Status status(*handle_->client);
  handle_->service->detach(status.get());
  status.Check();
  handle_->service = nullptr;
}

void ShutdownDatabase(ServiceManager& service, const std::string& database_path, ShutdownMode mode,
                      std::uint32_t wait_seconds) {
  ServiceRequest request(isc_action_svc_properties);
  request.AddString(isc_spb_dbname, database_path);
  if (mode == ShutdownMode::kLegacy) {
    request.AddInt(isc_spb_prp_shutdown_db, wait_seconds);
  } else {
    const std::uint8_t kModes[] = {isc_spb_prp_sm_normal, isc_spb_prp_sm_multi, isc_spb_prp_sm_single,
                                   isc_spb_prp_sm_full};
    request.AddByte(isc_spb_prp_shutdown_mode, kModes[static_cast<int>(mode)]);
    request.AddInt(isc_spb_prp_force_shutdown, wait_seconds);
  }
  service.Run(request);
}

void BringDatabaseOnline(ServiceManager& service, const std::string& database_path) {
  ServiceRequest request(isc_action_svc_properties);
  request.AddString(isc_spb_dbname, database_path);
  request.AddInt(isc_spb_options, isc_spb_prp_db_online);
  service.Run(request);
}

}  // namespace fb
