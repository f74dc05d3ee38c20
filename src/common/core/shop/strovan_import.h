#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/core/settings/settings_node.h"
#include "common/core/settings/yaml_document.h"

namespace fb {
class Attachment;
}

namespace common {

// What the document window gives the import: messages, the status bar, the file dialog, the
// settings editor and its own refreshes.
class TImportWindow {
 public:
  virtual ~TImportWindow() = default;
  virtual void ShowMessage(const std::string& text) = 0;
  virtual void DrawStatusMessage(const std::string& text) = 0;
  virtual void DrawStatusPercent(int percent) = 0;
  // Empty when cancelled.
  virtual std::optional<std::filesystem::path> ChooseImportFile(const std::string& title,
                                                                const std::string& filter) = 0;
  // The edited configuration, or empty when cancelled.
  virtual std::optional<std::string> EditImportSettings(const std::string& config) = 0;
  // Lets the window handle its events while the import waits.
  virtual void ProcessMessages() = 0;
  virtual void RefreshHeaders() = 0;
  virtual void RefreshData() = 0;
};

// The document the import is for.
struct TImportTarget {
  int doc_type = 0;
  std::string document_name;  // shown when the type has no import
  int counterparty_id = -1;   // the selected counterparty
  int operator_id = -1;       // the logged-in user
  int int_counterparty_id = 0;
  int storage_id = 0;
};

struct TStrovanTiming {
  int poll_wait_ms = 500;
  int poll_timeout_ms = 10000;
  int upload_timeout_ms = 30000;
  std::function<void(int ms)> wait;  // empty: sleep
};

// The import configuration stored for a document type and counterparty, else the general one of
// the type, else the general one of all types; "" when there is none.
struct TImportSettings {
  std::string raw;
  std::unique_ptr<YamlNode> parsed;
};
TImportSettings LoadImportSettings(fb::Attachment& attachment, int doc_type, int counterparty_id);
// Stores the configuration as the one of that type and counterparty.
void StoreImportSettings(fb::Attachment& attachment, int doc_type, int counterparty_id,
                         const std::string& config);

// The content type of an import file by its extension.
std::string ImportContentType(const std::filesystem::path& file);

// Imports a supplier's invoice or price list through the import service: analysis when there is no
// configuration yet, upload, and the job followed until it ends. The service writes the document.
class TStrovanImport {
 public:
  using TokenFn = std::function<std::string(const std::string& service_url)>;

  // `host_root` is the host block (node `strovan`: enabled, url).
  TStrovanImport(const TSettingsNode& host_root, fb::Attachment& attachment, TokenFn get_token,
                 TImportWindow& window, TStrovanTiming timing = {});

  void ImportDocument(const TImportTarget& target);

 private:
  struct Endpoints {
    std::string upload;
    std::string analyse;
  };
  std::optional<Endpoints> EndpointsFor(int doc_type) const;
  std::optional<long long> FindBlockId(const TImportTarget& target) const;
  // Asks the service for a configuration, lets the user edit it and stores it; its id or nothing.
  std::optional<long long> Analyse(const TImportTarget& target, const Endpoints& endpoints,
                                   const std::string& file_name, const std::string& content_type,
                                   const std::string& bytes);
  // The job id, or empty when the upload failed (the user was told).
  std::string Upload(const TImportTarget& target, const Endpoints& endpoints, long long block_id,
                     const std::string& file_name, const std::string& content_type, const std::string& bytes);
  void FollowJob(const std::string& job_url, const std::string& file_name);
  void Wait(int ms) const;

  std::string base_url_;
  bool enabled_ = false;
  fb::Attachment& attachment_;
  TokenFn get_token_;
  TImportWindow& window_;
  TStrovanTiming timing_;
  std::string token_header_;
};

}  // namespace common
