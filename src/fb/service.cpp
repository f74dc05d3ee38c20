#include "fb/service.h"

#include <chrono>
#include <thread>

#include <firebird/Interface.h>

#include <algorithm>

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

std::vector<unsigned char> AttachBlock(const Client& client, const ConnectionParams& params,
                                       const ServiceAttachOptions& options) {
  XpbBuilder spb(client, Firebird::IXpbBuilder::SPB_ATTACH);
  // The texts of this and every later block are UTF-8 (names and file names with Cyrillic in
  // them); without the tag the server reads them in its own system character set.
  spb->insertTag(spb.status().get(), isc_spb_utf8_filename);
  spb.status().Check();
  const auto insert = [&spb](unsigned char tag, const std::string& value) {
    if (!value.empty()) {
      spb->insertString(spb.status().get(), tag, value.c_str());
      spb.status().Check();
    }
  };
  const struct {
    std::string_view name;
    unsigned char tag;
  } kCredentials[] = {{"user_name", isc_spb_user_name},
                      {"password", isc_spb_password},
                      {"sql_role_name", isc_spb_sql_role_name}};
  for (const auto& [name, tag] : kCredentials) {
    insert(tag, params.Get(name).value_or(""));
  }
  insert(isc_spb_expected_db, options.expected_db);
  insert(isc_spb_config, options.config);
  const unsigned char* data = spb.data();
  return std::vector<unsigned char>(data, data + spb.length());
}

// One answer to a service query: output lines, bytes of a data item, the size of input the server
// wants next, and whether the service may still have more.
struct Answer {
  std::vector<std::string> lines;
  std::vector<unsigned char> data;
  std::uint32_t input_wanted = 0;
  bool waiting = false;

  // An answer with nothing in it and no sign of more comes only once the action has ended.
  bool Finished() const { return lines.empty() && data.empty() && input_wanted == 0 && !waiting; }
};

Answer ParseAnswer(const std::vector<unsigned char>& answer, unsigned char data_item) {
  Answer result;
  std::size_t at = 0;
  const auto need = [&](std::size_t bytes) {
    if (at + bytes > answer.size()) {
      throw Error("service answer cut short");
    }
  };
  while (at < answer.size() && answer[at] != isc_info_end) {
    const unsigned char tag = answer[at++];
    if (tag == isc_info_svc_line || tag == data_item) {
      need(2);
      const std::size_t length = answer[at] | (answer[at + 1] << 8);
      at += 2;
      need(length);
      const auto* begin = answer.data() + at;
      if (tag == isc_info_svc_line && length > 0) {
        result.lines.emplace_back(reinterpret_cast<const char*>(begin), length);
      } else if (tag != isc_info_svc_line) {
        result.data.insert(result.data.end(), begin, begin + length);
      }
      at += length;
    } else if (tag == isc_info_svc_stdin) {
      need(4);
      result.input_wanted = answer[at] | (answer[at + 1] << 8) | (answer[at + 2] << 16) |
                            (static_cast<std::uint32_t>(answer[at + 3]) << 24);
      at += 4;
    } else if (tag == isc_info_truncated || tag == isc_info_data_not_ready || tag == isc_info_svc_timeout) {
      // Nothing follows these; the next query brings the rest.
      result.waiting = true;
      break;
    } else {
      throw Error("unexpected item " + std::to_string(tag) + " in a service answer");
    }
  }
  return result;
}

// The send block that hands the server the next piece of a restore's input; an empty piece tells
// it the input has ended.
std::vector<unsigned char> InputBlock(const ServiceStreams& streams, std::uint32_t wanted) {
  // The length field has two bytes.
  std::vector<char> buffer(std::min<std::uint32_t>(wanted, 32 * 1024));
  const std::size_t got = streams.read_input(buffer.data(), buffer.size());
  std::vector<unsigned char> block{isc_info_svc_line, static_cast<unsigned char>(got),
                                   static_cast<unsigned char>(got >> 8)};
  block.insert(block.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
  block.push_back(isc_info_end);
  return block;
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

constexpr std::size_t kAnswerSize = 32 * 1024;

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
                                      std::string_view client_library, const ServiceAttachOptions& options) {
  auto handle = std::make_unique<Handle>();
  handle->client = Client::Load(client_library);
  const std::vector<unsigned char> spb = AttachBlock(*handle->client, params, options);
  const std::string name = server.empty() ? "service_mgr" : server + ":service_mgr";
  Status status(*handle->client);
  handle->service = handle->client->provider()->attachServiceManager(
      status.get(), name.c_str(), static_cast<unsigned>(spb.size()), spb.data());
  status.Check();
  return ServiceManager(std::move(handle));
}

std::vector<std::string> ServiceManager::Run(const ServiceRequest& request) {
  std::vector<std::string> output;
  ServiceStreams streams;
  streams.on_line = [&output](const std::string& line) { output.push_back(line); };
  Run(request, streams);
  return output;
}

void ServiceManager::Run(const ServiceRequest& request, const ServiceStreams& streams) {
  if (!handle_ || handle_->service == nullptr) {
    throw Error("the service manager is not attached");
  }
  WaitForPreviousAction(*handle_->client, *handle_->service);
  Status status(*handle_->client);
  const std::vector<unsigned char> start = StartBlock(request);
  handle_->service->start(status.get(), static_cast<unsigned>(start.size()), start.data());
  status.Check();
  // The action runs on the server; reading its output to the end waits for it and brings its error.
  // A backup to this process comes as raw output (to_eof), without lines of text.
  std::vector<unsigned char> items{isc_info_svc_line};
  if (streams.on_data) {
    items = {isc_info_svc_to_eof};
  } else if (streams.read_input) {
    items = {isc_info_svc_stdin, isc_info_svc_line};
  }
  // The server keeps the answer's length in 16 bits.
  std::vector<unsigned char> answer(kAnswerSize);
  std::vector<unsigned char> send;
  for (;;) {
    handle_->service->query(status.get(), static_cast<unsigned>(send.size()),
                            send.empty() ? nullptr : send.data(), static_cast<unsigned>(items.size()),
                            items.data(), static_cast<unsigned>(answer.size()), answer.data());
    status.Check();
    const Answer parsed = ParseAnswer(answer, isc_info_svc_to_eof);
    for (const std::string& line : parsed.lines) {
      if (streams.on_line) {
        streams.on_line(line);
      }
    }
    if (!parsed.data.empty()) {
      streams.on_data(
          std::string_view(reinterpret_cast<const char*>(parsed.data.data()), parsed.data.size()));
    }
    send.clear();
    if (parsed.input_wanted > 0 && streams.read_input) {
      send = InputBlock(streams, parsed.input_wanted);
    }
    if (parsed.Finished()) {
      return;
    }
  }
}

std::vector<unsigned char> ServiceManager::RunForItem(const ServiceRequest& request, unsigned char item) {
  if (!handle_ || handle_->service == nullptr) {
    throw Error("the service manager is not attached");
  }
  Status status(*handle_->client);
  const std::vector<unsigned char> start = StartBlock(request);
  handle_->service->start(status.get(), static_cast<unsigned>(start.size()), start.data());
  status.Check();
  // The server keeps the answer's length in 16 bits.
  std::vector<unsigned char> answer(kAnswerSize);
  std::vector<unsigned char> result;
  // A long answer comes in pieces; the piece after the last one is empty.
  for (;;) {
    handle_->service->query(status.get(), 0, nullptr, 1, &item, static_cast<unsigned>(answer.size()),
                            answer.data());
    status.Check();
    const Answer parsed = ParseAnswer(answer, item);
    result.insert(result.end(), parsed.data.begin(), parsed.data.end());
    if (parsed.Finished()) {
      return result;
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
                      std::uint32_t wait_seconds, ShutdownKind kind) {
  ServiceRequest request(isc_action_svc_properties);
  request.AddString(isc_spb_dbname, database_path);
  // Without a mode the server takes the old items (a multi-user shutdown); with one it wants the
  // items that go with a mode, and refuses the old ones.
  const unsigned char kLegacyItems[] = {isc_spb_prp_shutdown_db, isc_spb_prp_deny_new_attachments,
                                        isc_spb_prp_deny_new_transactions};
  const unsigned char kModeItems[] = {isc_spb_prp_force_shutdown, isc_spb_prp_attachments_shutdown,
                                      isc_spb_prp_transactions_shutdown};
  const auto kind_index = static_cast<std::size_t>(kind);
  if (mode == ShutdownMode::kLegacy) {
    request.AddInt(kLegacyItems[kind_index], wait_seconds);
  } else {
    const std::uint8_t kModes[] = {0, isc_spb_prp_sm_multi, isc_spb_prp_sm_single, isc_spb_prp_sm_full,
                                   isc_spb_prp_sm_normal};
    request.AddByte(isc_spb_prp_shutdown_mode, kModes[static_cast<int>(mode)]);
    request.AddInt(kModeItems[kind_index], wait_seconds);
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
