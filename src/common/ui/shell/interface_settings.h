#pragma once

#include <functional>
#include <optional>
#include <string>

class QAction;
class QMainWindow;
class QMenuBar;
class QWidget;

namespace common {

class TAppSettings;
class TSettingsNode;

// How the main window's tool buttons and menu items follow the settings: titles and visibility from
// `Panel` and `Menu`, the entries this program does not serve disabled with a hint that says so,
// and the access rule (`Allowed`) checked before a window opens.
class TInterfaceSettings {
 public:
  using FormFactory = std::function<QWidget*()>;
  // The login asked for by a restricted window: the id of the user who logged in, or nothing when
  // cancelled.
  using LoginHandler = std::function<std::optional<int>(const std::string& info)>;

  // `available` tells whether an action does something in this program.
  TInterfaceSettings(QMainWindow& window, std::function<bool(const QAction&)> available,
                     std::function<void(const std::string& text, int level)> log)
      : window_(window), available_(std::move(available)), log_(std::move(log)) {}

  void Apply(const TAppSettings& settings);
  void DisableUnavailable();

  void SetLoginHandler(LoginHandler handler) { login_handler_ = std::move(handler); }
  std::optional<int> AskLogin(const std::string& info) const {
    return login_handler_ ? login_handler_(info) : std::nullopt;
  }
  // Creates the window after the check of `Allowed` of the button's (menu item's) node; null when
  // the check was cancelled or refused.
  QWidget* OpenFromButton(const FormFactory& create, const QAction& button, const TAppSettings* settings);
  QWidget* OpenFromMenu(const FormFactory& create, const QAction& menu_item, const TAppSettings* settings);

 private:
  void ApplyMenu(QMenuBar& bar, const TSettingsNode& menu);
  QWidget* OpenChecked(const FormFactory& create, const std::string& allowed);

  QMainWindow& window_;
  std::function<bool(const QAction&)> available_;
  std::function<void(const std::string& text, int level)> log_;
  LoginHandler login_handler_;
};

}  // namespace common
