#pragma once

#include <span>
#include <string_view>

namespace warehouse {

// What a menu item or toolbar button does.
enum class TCommand {
  kSubmenu,
  kSeparator,
  kOpenWindow,  // a new window of `window_class`, after the access check
  kNone,        // shown but without action
  kFileOpen,
  kFileSave,
  kFileImport,
  kExit,
  kExportTemplates,
  kImportTemplates,
  kSendMail,
  kAbout,
  kCascade,
  kTileHorizontal,
  kTileVertical,
  kLogin,
  kShowOptions,
  kReloadForm,
  kPreviewReport,
  kCompositeReport,
  kPrintReport,
  kDesignReport,
  kConvertDocument,
  kExportReport,
  kMailReport,
  kWhatsNew,
};

// One entry of the main menu; `parent` is empty for the menu bar's own items. The names are the keys
// of the Menu settings node.
struct TMenuEntry {
  std::string_view parent;
  std::string_view name;
  std::string_view caption;
  std::string_view hint;  // an internal English name: never shown, the status line stays clear
  TCommand command;
  std::string_view window_class;
  bool enabled = true;
  bool visible = true;
};

// One toolbar button; the names are the keys of the Panel settings node.
struct TToolEntry {
  std::string_view name;  // empty for a separator
  std::string_view hint;
  TCommand command;
  std::string_view window_class;
  const char* icon = "";      // name in the programs' icon theme
  std::string_view key = {};  // the window key that does the same ("Ctrl+Q"), shown in the hint
};

std::span<const TMenuEntry> MainMenuEntries();
std::span<const TToolEntry> ToolbarEntries();

inline constexpr std::string_view kLoginButton = "tbtLogin";

}  // namespace warehouse
