#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/settings/app_settings.h"

namespace common {

using TLogCallback = std::function<void(const std::string& message, int log_level)>;

// The settings layers of a program: default (generated), company (edited by an administrator),
// user (what one user changed) and current, which the windows read: a copy of default overridden
// by company and then by user. Nodes taken from a layer die when that layer is reloaded.
class TSettingsManager {
 public:
  TAppSettings* DefaultSettings() const { return default_.get(); }
  TAppSettings* CompanySettings() const { return company_.get(); }
  TAppSettings* UserSettings() const { return user_.get(); }
  TAppSettings* CurrentSettings() const { return current_.get(); }

  void SetOnLog(TLogCallback callback) { on_log_ = std::move(callback); }

  // Each replaces its layer by the parsed text (empty text: empty mapping). On a parse error the
  // error passes on and the layer is left unset.
  void LoadDefault(std::string_view data) { Load(default_, data); }
  void LoadCompany(std::string_view data) { Load(company_, data); }
  void LoadUser(std::string_view data) { Load(user_, data); }
  void InitCurrentFromDefault(std::string_view data) { Load(current_, data); }

  // Overrides the paths that exist in current: scalars by company and then user scalars,
  // sequences replaced whole. Overrides of another kind and keys unknown to current are ignored.
  void AssembleCurrentSettings();

  // Rebuilds the user layer from what current holds that differs from both default and company;
  // returns its YAML text, or "" when nothing differs.
  std::string BuildUserSettingsDiff();

 private:
  using Keys = std::vector<std::string>;

  static void Load(std::unique_ptr<TAppSettings>& layer, std::string_view data);
  void Log(const std::string& message) const;
  void AssemblePath(const std::string& path);
  void OverrideScalar(const TSettingsNode& parent, const std::string& key, const std::string& path);
  void OverrideSequence(const TSettingsNode& parent, const std::string& key, const std::string& path);
  void DiffMapping(const TSettingsNode& mapping, const Keys& keys, const std::string& path);

  std::unique_ptr<TAppSettings> default_;
  std::unique_ptr<TAppSettings> company_;
  std::unique_ptr<TAppSettings> user_;
  std::unique_ptr<TAppSettings> current_;
  TLogCallback on_log_;
};

}  // namespace common
