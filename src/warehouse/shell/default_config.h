#pragma once

#include <filesystem>
#include <memory>

#include "common/core/settings/app_settings.h"

namespace warehouse {

// The settings of the user nobody has logged in as: only the login button and "Вихід" stay visible.
std::unique_ptr<common::TAppSettings> MakeUnregisteredSettings();

// Entries the window keeps hidden stay hidden in the generated default tree.
void KeepHiddenMenuEntries(const common::TAppSettings& settings);

// The database's service commands run any SQL and the configuration editor changes every
// workstation's settings: by default only the administrator opens them.
void RestrictAdministrativeEntries(const common::TAppSettings& settings);

// Replaces the Behaviour mapping of `settings` with the warehouse program's defaults; the export
// folder is `program_dir`.
void CustomizeBehaviour(const common::TAppSettings& settings, const std::filesystem::path& program_dir);

}  // namespace warehouse
