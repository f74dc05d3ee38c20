#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/core/settings/settings_node.h"
#include "common/core/settings/yaml_document.h"

namespace common {

// One settings document; its root is normally a mapping of sections ("Menu", "Panel",
// "Behaviour" and one layout per window class). Nodes taken from it live as long as it does.
class TAppSettings {
 public:
  // An empty document whose root is an empty mapping.
  TAppSettings();
  // Parses YAML text; an empty text gives an empty mapping. A parse error raises YamlError.
  static std::unique_ptr<TAppSettings> CreateFromString(std::string_view data);

  TAppSettings(const TAppSettings&) = delete;
  TAppSettings& operator=(const TAppSettings&) = delete;

  TSettingsNode Root() const { return TSettingsNode(root_.get()); }
  std::string ToSerializedString() const { return EmitYaml(*root_); }
  void ClearRoot() const { Root().Clear(); }
  int RootCount() const { return Root().Count(); }

  TSettingsNode FormNode(std::string_view form_class_name) const { return Root().Node(form_class_name); }
  TSettingsNode MenuNode() const { return Root().Node("Menu"); }
  TSettingsNode PanelNode() const { return Root().Node("Panel"); }
  TSettingsNode BehaviourNode() const { return Root().Node("Behaviour"); }

 private:
  explicit TAppSettings(std::unique_ptr<YamlNode> root) : root_(std::move(root)) {}

  std::unique_ptr<YamlNode> root_;
};

}  // namespace common
