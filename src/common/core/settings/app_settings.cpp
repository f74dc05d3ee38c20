/*
 * Creates settings documents, either empty or parsed from YAML text.
 */
#include "common/core/settings/app_settings.h"

namespace common {

TAppSettings::TAppSettings() : root_(YamlNode::Mapping()) {}

std::unique_ptr<TAppSettings> TAppSettings::CreateFromString(std::string_view data) {
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<TAppSettings>(new TAppSettings(ParseYaml(data)));
}

}  // namespace common
