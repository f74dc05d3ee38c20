/*
 * Runs the main window of the warehouse program, turning menu clicks, toolbar clicks and document
 * requests into MDI child windows, dialogs and reports. Tables of entries are built into actions
 * that end in RunCommand, which acts on the active child or opens a window class through the
 * factories held in windows_. RegisterWindow fills that map, so a class has to be registered
 * before a menu entry, a button or ShowDocument can open it. Signals of the MDI area keep the
 * window bar in step with the open forms. After loading, a token login is tried first and the
 * login dialog second; the rights obtained decide which interface is applied and whether writes
 * become read-only.
 */
#include "warehouse/shell/tarvo_main.h"
#include <QDate>
#include <QGuiApplication>
#include <QKeySequence>
#include "common/core/program/platform_info.h"
#include "common/core/settings/app_settings.h"
#include "common/core/shop/shop_codes.h"
#include "common/ui/mail/mail_dialog.h"
#include "common/ui/reports/report_printing.h"
#include "gui/app/prompter.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <filesystem>

#include "common/ui/documents/conversion_choice_dialog.h"
#include "common/ui/documents/document_window.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/mdi/mdi_child_base.h"
#include "common/ui/shell/main_window_base.h"
#include "common/ui/windows/window_base.h"
#include "fb/statement.h"
#include "gui/app/icons.h"
#include "gui/app/mdi_area.h"
#include "gui/app/status_bar.h"
#include "gui/keys/key_hints.h"
#include "warehouse/documents/sales_check_window.h"
#include "warehouse/reports/composite_dialog.h"
#include "warehouse/reports/export_reports_dialog.h"
#include "warehouse/reports/report_templates.h"
#include "warehouse/shell/default_config.h"
#include "warehouse/shell/doc_dispatch.h"
#include "warehouse/shell/form_button_bar.h"
#include "warehouse/shell/worker_login.h"

namespace warehouse {
namespace {

// Where letters to the developers go unless the host settings name another mailbox (mail/support).
constexpr const char* kSupportMailbox = "support@tornel.example";
// The window class a window was opened as, so that the menu can find it again.
constexpr const char* kWindowClassProperty = "tornelWindowClass";

// The length is passed along because a string_view need not end in a zero byte. The bytes are
// taken as UTF-8, which the Ukrainian captions need.
QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// The cast drops the time of day, which a serial carries as its fraction: 45292.75 becomes 45292
// days after the base date, that is 2024-01-01. Zero gives the base date itself, so callers that
// use 0 for "no date" have to test for it first.
QDate DateOfSerial(double serial) {
  return QDate(1899, 12, 30).addDays(static_cast<qint64>(serial));
}

// Only the last extension is replaced: "act.xml" becomes "act.json", "act.2024.xml" becomes
// "act.2024.json", and "act" without an extension gains one.
std::string JsonDocumentFileName(const std::string& file_name) {
  return std::filesystem::path(file_name).replace_extension(".json").string();
}

// The window bar has to exist before the MDI signals are connected, because the three form
// handlers use window_bar_ without a null check.
TfrmTarvoMain::TfrmTarvoMain(TStartPlace place, QWidget* parent) : TfrmParentMain(std::move(place), parent) {
  setObjectName(QStringLiteral("frmTarvoMain"));
  SetAppCodeName("app_tarvo");
  SetAppHumanName("Торнель: склад");
  // The templates' fiscal functions read the receipt of the sales check window printed.
  ReportPrinting().SetFiscalReceiptSource(
      [](const common::TfrmParentChild* printed) -> const kelvarn::TFiscalReceiptParams* {
        // The cast gives null for a null pointer and for windows of another kind, so the templates
        // get a receipt only when a sales check window is printed.
        const auto* check = qobject_cast<const TfrmDOCheck*>(printed);
        return check != nullptr ? &check->FiscalReceipt() : nullptr;
      });

  // The window bar sits between the MDI area and the status bar.
  QWidget* area = takeCentralWidget();
  // The MDI area has been taken out of the main window first, because setCentralWidget would
  // otherwise schedule the old central widget for deletion. Adding it to the layout gives it its
  // new parent.
  auto* centre = new QWidget(this);
  auto* layout = new QVBoxLayout(centre);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The stretch of 1 hands the spare height to the MDI area, so the window bar below keeps its own
  // height.
  layout->addWidget(area, 1);
  window_bar_ = new TFormButtonBar(centre);
  layout->addWidget(window_bar_);
  setCentralWidget(centre);

  BuildMenu();
  BuildToolbar();

  connect(MdiArea(), &gui::MdiArea::FormAdded, this, &TfrmTarvoMain::AddFormButton);
  connect(MdiArea(), &gui::MdiArea::FormActivated, this, &TfrmTarvoMain::ActFormButton);
  connect(MdiArea(), &gui::MdiArea::FormClosed, this, &TfrmTarvoMain::DelFormButton);
  // The bar knows forms, while the MDI area activates sub-windows. The sub-window is the form's
  // direct parent, and a form without one is left alone.
  connect(window_bar_, &TFormButtonBar::FormClicked, this, [this](QWidget* form) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) {
      MdiArea()->setActiveSubWindow(sub);
    }
  });
  // CloseAllChildren emits this same signal, so a change to this handler also changes how windows
  // are closed at login.
  connect(window_bar_, &TFormButtonBar::FormMiddleClicked, this, [](QWidget* form) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) {
      sub->close();
    } else {
      form->close();
    }
  });
}

TfrmTarvoMain::~TfrmTarvoMain() = default;

// --- menu and toolbar ------------------------------------------------------------------------

void TfrmTarvoMain::BuildMenu() {
  // The keys are views of the entries' names, not copies, so those names have to stay alive while
  // the menus are built. Top-level menus go in here as they are met.
  std::map<std::string_view, QMenu*> menus;
  for (const TMenuEntry& entry : MainMenuEntries()) {
    if (entry.parent.empty()) {
      QMenu* menu = menuBar()->addMenu(Q(entry.caption));
      menu->menuAction()->setObjectName(Q(entry.name));
      menus[entry.name] = menu;
      continue;
    }
    // A parent has to be a top-level entry listed before its children, since at() throws
    // std::out_of_range for a name that is not in the map yet.
    AddMenuEntry(menus.at(entry.parent), entry);
  }
  windows_menu_ = menus.at("mniWindows");
  // The list of open windows is rebuilt each time the menu is about to show, so opening or closing
  // a window needs no update here.
  connect(windows_menu_, &QMenu::aboutToShow, this, &TfrmTarvoMain::FillWindowList);
}

// Separators get their object name too. FillWindowList deletes unnamed actions from the windows
// menu, so an entry there without a name would vanish when the menu is first opened.
QAction* TfrmTarvoMain::AddMenuEntry(QMenu* menu, const TMenuEntry& entry) {
  QAction* action =
      entry.command == TCommand::kSeparator ? menu->addSeparator() : menu->addAction(Q(entry.caption));
  action->setObjectName(Q(entry.name));
  action->setEnabled(entry.enabled);
  action->setVisible(entry.visible);
  if (entry.command != TCommand::kSeparator) {
    const TCommand command = entry.command;
    // The lambda keeps this view for as long as the action lives, so the entry's text must outlive
    // the action. The command is copied.
    const std::string_view window_class = entry.window_class;
    connect(action, &QAction::triggered, this,
            [this, command, action, window_class] { RunCommand(command, action, window_class, true); });
  }
  return action;
}

void TfrmTarvoMain::BuildToolbar() {
  toolbar_ = addToolBar(QStringLiteral("tlbMain"));
  toolbar_->setObjectName(QStringLiteral("tlbMain"));
  toolbar_->setFixedHeight(36);
  toolbar_->setMovable(true);
  toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  for (const TToolEntry& entry : ToolbarEntries()) {
    if (entry.command == TCommand::kSeparator) {
      toolbar_->addSeparator();
      continue;
    }
    QAction* action = toolbar_->addAction(gui::ThemeIcon(entry.icon), Q(entry.hint));
    action->setObjectName(Q(entry.name));
    action->setToolTip(Q(entry.hint));
    if (!entry.key.empty()) {
      // Only the first combination of the sequence is used, so "Ctrl+K, Ctrl+C" would show Ctrl+K.
      // PortableText reads the key names the same way in any interface language.
      gui::ShowKey(*action, QKeySequence(Q(entry.key), QKeySequence::PortableText)[0]);
    }
    const TCommand command = entry.command;
    const std::string_view window_class = entry.window_class;
    connect(action, &QAction::triggered, this,
            [this, command, action, window_class] { RunCommand(command, action, window_class, false); });
  }
}

// The menu bar is searched first, so its action wins when another object of the window has the
// same name. The second search covers the whole window, and null means that neither found it.
QAction* TfrmTarvoMain::MenuItem(const QString& name) const {
  for (QAction* action : menuBar()->findChildren<QAction*>(name)) {
    return action;
  }
  return findChild<QAction*>(name);
}

QAction* TfrmTarvoMain::ToolButton(const QString& name) const {
  for (QAction* action : toolbar_->actions()) {
    if (action->objectName() == name) {
      return action;
    }
  }
  return nullptr;
}

// When the area reports no active form, its current sub-window is used instead. The result is null
// when there is neither, so callers have to check it.
QWidget* TfrmTarvoMain::ActiveChild() const {
  if (QWidget* form = MdiArea()->ActiveForm()) {
    return form;
  }
  QMdiSubWindow* current = MdiArea()->currentSubWindow();
  return current != nullptr ? current->widget() : nullptr;
}

// Menu and toolbar actions both end here. The active window is looked up once at the start, and
// commands that need a document window do nothing when there is none or it is of another type.
void TfrmTarvoMain::RunCommand(TCommand command, QAction* action, std::string_view window_class,
                               bool from_menu) {
  auto* child = dynamic_cast<common::TfrmParentChild*>(ActiveChild());
  switch (command) {
    case TCommand::kOpenWindow: {
      // The menu and the tool bar bring an open window of the class forward instead of another copy.
      if (RaiseWindow(window_class)) {
        return;
      }
      // The window is not created yet: the factory is handed to the opening method together with
      // the action. CreateWindow may return null, and the factory passes that on.
      const FormFactory create = [this, window_class] { return CreateWindow(std::string(window_class)); };
      if (from_menu) {
        OpenFormFromMenu(create, action);
      } else {
        OpenFormFromButton(create, action);
      }
      return;
    }
    // close() goes through the window's close event, so exiting from the menu follows the same
    // path as the window's own close button.
    case TCommand::kExit:
      close();
      return;
    case TCommand::kLogin:
      Login();
      return;
    case TCommand::kFileSave:
      SaveDocumentFile();
      return;
    case TCommand::kFileOpen:
      OpenDocumentFile();
      return;
    case TCommand::kFileImport:
      if (child != nullptr) {
        child->ImportDocument();
      }
      return;
    case TCommand::kExportTemplates:
      ExportTemplates();
      return;
    case TCommand::kImportTemplates:
      ImportTemplates();
      return;
    case TCommand::kCompositeReport:
      CompositeReport();
      return;
    case TCommand::kCascade:
      MdiArea()->cascadeSubWindows();
      return;
    case TCommand::kTileHorizontal:
      MdiArea()->TileHorizontally();
      return;
    case TCommand::kTileVertical:
      MdiArea()->TileVertically();
      return;
    case TCommand::kReloadForm:
      // The cast is to TfrmParentBase and not to the child type used by the other commands, so a
      // window that is only a TfrmParentBase can be reloaded too.
      if (auto* form = dynamic_cast<common::TfrmParentBase*>(ActiveChild())) {
        form->ReloadForm();
      }
      return;
    case TCommand::kShowOptions:
      if (child != nullptr) {
        child->ShowOptions();
      }
      return;
    case TCommand::kPreviewReport:
      if (child != nullptr) {
        ReportPrinting().PreviewDocument(child->DocumentType);
      }
      return;
    case TCommand::kPrintReport:
      if (child != nullptr) {
        ReportPrinting().PrintDocument(0);
      }
      return;
    case TCommand::kDesignReport:
      if (child != nullptr) {
        ReportPrinting().DesignDocument(child->DocumentType);
      }
      return;
    case TCommand::kExportReport:
      // The export's own options only while Ctrl is held.
      if (child != nullptr) {
        ReportPrinting().ExportDocument(child->DocumentType, 1,
                                        QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
      }
      return;
    case TCommand::kMailReport:
      if (child != nullptr) {
        ReportPrinting().MailDocument(child->DocumentType);
      }
      return;
    case TCommand::kSendMail:
      LetterToDevelopers();
      return;
    case TCommand::kAbout:
      if (dlg_about_ != nullptr) {
        RunModal(*dlg_about_);
      }
      return;
    case TCommand::kWhatsNew:
      if (dlg_whats_new_ != nullptr) {
        RunModal(*dlg_whats_new_);
      }
      return;
    case TCommand::kConvertDocument:
      ConvertActiveDocument();
      return;
    // These values are named instead of being left to a default label, so a compiler that checks
    // enum switches can point out a command added later without a case.
    case TCommand::kSubmenu:
    case TCommand::kSeparator:
    case TCommand::kNone:
      return;
  }
}

// The action is traced back to its table entry by object name, the menu table before the toolbar
// table. An action found in neither counts as available.
bool TfrmTarvoMain::ActionAvailable(const QAction& action) const {
  const std::string name = action.objectName().toStdString();
  for (const TMenuEntry& entry : MainMenuEntries()) {
    if (entry.name == name) {
      return CommandAvailable(entry.command, entry.window_class);
    }
  }
  for (const TToolEntry& entry : ToolbarEntries()) {
    if (entry.name == name) {
      return CommandAvailable(entry.command, entry.window_class);
    }
  }
  return true;
}

bool TfrmTarvoMain::CommandAvailable(TCommand command, std::string_view window_class) const {
  switch (command) {
    case TCommand::kOpenWindow:
      // The map compares with std::less<>, so the view is looked up directly without building a
      // std::string.
      return windows_.find(window_class) != windows_.end();
    case TCommand::kNone:
      return false;
    default:
      return true;
  }
}

// The unnamed items of the previous opening are removed before new ones are added; without this,
// three open windows would be listed six times at the second opening. The named entries from the
// menu table stay.
void TfrmTarvoMain::FillWindowList() {
  // The open windows follow the last separator of the menu.
  const QList<QAction*> actions = windows_menu_->actions();
  for (QAction* action : actions) {
    if (action->objectName().isEmpty()) {
      windows_menu_->removeAction(action);
      // removeAction only detaches the action from the menu, so it has to be deleted as well. The
      // deletion waits for the event loop.
      action->deleteLater();
    }
  }
  for (QMdiSubWindow* sub : MdiArea()->subWindowList()) {
    QAction* item = windows_menu_->addAction(sub->windowTitle());
    item->setCheckable(true);
    item->setChecked(sub == MdiArea()->currentSubWindow());
    connect(item, &QAction::triggered, this, [this, sub] { MdiArea()->setActiveSubWindow(sub); });
  }
}

// --- windows and dispatch --------------------------------------------------------------------

void TfrmTarvoMain::RegisterWindow(const std::string& class_name, WindowFactory factory) {
  // Registering a class name again replaces its factory.
  windows_[class_name] = std::move(factory);
  // Whether an opening action is available depends on windows_, so the actions are gone over again
  // after each registration.
  DisableUnavailableActions();
}

// This creates a new window on each call, even when one of the class is open. RunCommand therefore
// tries RaiseWindow first, while ShowDocument creates one for each document.
QWidget* TfrmTarvoMain::CreateWindow(const std::string& class_name) {
  const auto found = windows_.find(class_name);
  if (found == windows_.end()) {
    LogNotInThisProgram("Window " + class_name);
    return nullptr;
  }
  QWidget* form = found->second();
  if (form != nullptr) {
    // FindWindow recognises a window by this property alone, so a form that did not come through
    // here cannot be raised by its class name.
    form->setProperty(kWindowClassProperty, QString::fromStdString(class_name));
    // A form that placed itself in a sub-window while it was being created is not added a second
    // time.
    if (qobject_cast<QMdiSubWindow*>(form->parentWidget()) == nullptr) {
      MdiArea()->AddChild(form);
    }
  }
  return form;
}

// When several windows of the class are open, the first in the order of Forms() is returned.
QWidget* TfrmTarvoMain::FindWindow(std::string_view class_name) const {
  const QString wanted = Q(class_name);
  for (QWidget* form : MdiArea()->Forms()) {
    if (form->property(kWindowClassProperty).toString() == wanted) {
      return form;
    }
  }
  return nullptr;
}

// A form that is found but has no sub-window also gives false, and RunCommand then opens another
// window.
bool TfrmTarvoMain::RaiseWindow(std::string_view class_name) {
  QWidget* form = FindWindow(class_name);
  auto* sub = form != nullptr ? qobject_cast<QMdiSubWindow*>(form->parentWidget()) : nullptr;
  if (sub == nullptr) {
    return false;
  }
  // A minimized window comes back maximized, not at its earlier size.
  if (sub->isMinimized()) {
    sub->showMaximized();
  }
  MdiArea()->setActiveSubWindow(sub);
  return true;
}

// The document type selects a window class and what to hand over to it. A type without a mapping
// ends here, while a mapping with an empty class name opens nothing and goes on to the active
// window.
void TfrmTarvoMain::ShowDocument(int id, int doc_type, double start_date, double stop_date, int storage_id) {
  TfrmParentMain::ShowDocument(id, doc_type, start_date, stop_date, storage_id);
  const std::optional<TTarvoWindow> window = DocWindowOf(doc_type);
  if (!window) {
    return;
  }
  if (!window->class_name.empty()) {
    QWidget* form = CreateWindow(std::string(window->class_name));
    // Without this return, the window that was active before would be maximized and given the
    // dates of a document that did not open.
    if (form == nullptr) {
      return;
    }
    auto* target = dynamic_cast<TWarehouseWindow*>(form);
    // The document windows both programs share know their document without Tarvo's interface.
    auto* document = dynamic_cast<common::TfrmParentDoc*>(form);
    if (window->sets == TDispatchSets::kDocumentID && (target != nullptr || document != nullptr)) {
      // A window that has both interfaces gets the id through TWarehouseWindow only.
      target != nullptr ? target->SetDocumentID(id) : document->SetDocumentID(id);
    } else if (window->sets == TDispatchSets::kAccountPeriod) {
      if (auto* child = dynamic_cast<common::TfrmParentChild*>(form)) {
        // The period is set before the account, so it is already in place when SetAccID runs.
        child->SetStartDate(DateOfSerial(start_date));
        child->SetStopDate(DateOfSerial(stop_date));
      }
      if (target != nullptr) {
        target->SetAccID(id);
      }
    }
  }
  // The active window is read again here, since it may be the one just created or, with an empty
  // class name, the one that was active before.
  QWidget* active = ActiveChild();
  if (auto* sub = active != nullptr ? qobject_cast<QMdiSubWindow*>(active->parentWidget()) : nullptr) {
    sub->showMaximized();
  }
  auto* child = dynamic_cast<common::TfrmParentChild*>(active);
  // A start date of 0 means that no period was given, and the window keeps its own.
  // CompositeReport relies on this when it opens windows with zeros.
  if (child != nullptr && start_date != 0) {
    child->SetStartDate(DateOfSerial(start_date));
    child->SetStopDate(DateOfSerial(stop_date));
  }
}

// --- window bar ------------------------------------------------------------------------------

void TfrmTarvoMain::AddFormButton(QWidget* form) {
  // A child window announces itself while it is created, before it is in the MDI area.
  if (window_bar_->ButtonOf(form) != nullptr) {
    // Leaving here keeps one button per form and avoids a second call of the base method for the
    // same form.
    return;
  }
  TfrmParentMain::AddFormButton(form);
  window_bar_->AddButton(form);
  // The count is taken after adding, so 1 means the bar was empty before. The timer starts with
  // the first window and is not restarted by the second.
  if (window_bar_->Buttons().size() == 1) {
    tmrDBMessage().start();
  }
}

void TfrmTarvoMain::DelFormButton(QWidget* form) {
  if (window_bar_->ButtonOf(form) == nullptr) {
    return;
  }
  // The count is taken before the removal, so 1 means that the last window is going and the timer
  // can stop. With two buttons it keeps running.
  if (window_bar_->Buttons().size() <= 1) {
    tmrDBMessage().stop();
  }
  TfrmParentMain::DelFormButton(form);
  window_bar_->RemoveButton(form);
}

void TfrmTarvoMain::ActFormButton(QWidget* form) {
  TfrmParentMain::ActFormButton(form);
  window_bar_->Activate(form);
}

// Forms are closed from the last button to the first through the bar's own signal, the same way as
// a middle click. The list is a copy because closing a form takes its button out of the bar. A
// form that refuses to close stays open and the loop goes on.
void TfrmTarvoMain::CloseAllChildren() {
  const std::vector<QPushButton*> buttons = window_bar_->Buttons();
  for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
    if (QWidget* form = TFormButtonBar::FormOf(*it)) {
      Q_EMIT window_bar_->FormMiddleClicked(form);
    }
  }
}

// --- default configuration -------------------------------------------------------------------

std::unique_ptr<common::TAppSettings> TfrmTarvoMain::MakeUnregisteredConfig() {
  return MakeUnregisteredSettings();
}

void TfrmTarvoMain::CustomizeDefaultConfig(common::TAppSettings& settings) {
  // The base class fills in its part first, so the warehouse changes below work on top of it.
  TfrmParentMain::CustomizeDefaultConfig(settings);
  KeepHiddenMenuEntries(settings);
  RestrictAdministrativeEntries(settings);
  CustomizeBehaviour(settings, ProgramDir());
}

// --- login -----------------------------------------------------------------------------------

void TfrmTarvoMain::ApplyUnregisteredInterface() {
  LoadSettingsManager();
  ApplyInterfaceSettings();
}

// The order matters: the default and the user's blocks are loaded, the current settings start from
// the default, and only then are they assembled and applied. The user's block is found by the id
// as text, so user 42 reads block "user" with key "42".
void TfrmTarvoMain::LoadUserInterface(int user_id) {
  common::TSettingsManager* manager = SettingsManager();
  const std::string defaults = LoadSettingsBlock("default", "");
  manager->LoadDefault(defaults);
  manager->LoadUser(LoadSettingsBlock("user", std::to_string(user_id)));
  manager->InitCurrentFromDefault(defaults);
  manager->AssembleCurrentSettings();
  ApplyInterfaceSettings();
}

void TfrmTarvoMain::MakeWritesReadOnly() {
  // The new parameters apply from the next start; what the closed windows wrote stays.
  if (ftrWrite().IsActive()) {
    ftrWrite().Commit();
  }
  ftrWrite().SetParams(ReadOnlyWriteParams());
}

void TfrmTarvoMain::Login() {
  if (!login_dialog_) {
    LogNotInThisProgram("The login dialog");
    return;
  }
  const std::optional<TLoginResult> login = login_dialog_();
  if (login) {
    // Cancelling the dialog while someone is logged in changes nothing: the user, the windows and
    // the interface stay. A negative user id means that nobody has logged in yet.
    ApplyLogin(*login);
  } else if (UserID() < 0) {
    // An empty window with one button left: say which.
    DrawStatusMessage(
        QStringLiteral("Щоб почати роботу, натисніть «Зареєструватись» на панелі інструментів"));
  }
}

void TfrmTarvoMain::ApplyLogin(const TLoginResult& login) {
  // The windows close before the user changes and before the write transaction may be switched, so
  // what they write on closing still belongs to the previous session. MakeWritesReadOnly then
  // commits it.
  CloseAllChildren();
  SetUser(login.user_id, login.rights);
  // This is an exact match and not a threshold, so other rights, higher or lower, leave the write
  // parameters as they are.
  if (login.rights == kAnalystRights) {
    MakeWritesReadOnly();
  }
  if (const std::optional<std::string> text = RightsStatusText(login.rights)) {
    DrawStatusMessage(Q(*text));
  }
  // Below operator rights nobody keeps the interface of whoever logged in before.
  if (login.rights < kOperatorRights) {
    ApplyUnregisteredInterface();
    return;
  }
  LoadUserInterface(login.user_id);
  UpdateCurrencyCourses();
}

// The updater is created at the first call and kept, while the import settings are read anew each
// time. Without current settings nothing is started.
void TfrmTarvoMain::UpdateCurrencyCourses() {
  if (!course_updater_) {
    course_updater_ =
        std::make_unique<TCourseUpdater>([this](const QString& text) { DrawStatusMessage(text); },
                                         [this](int percent) { StatusBar()->DrawStatusPercent(percent); });
  }
  if (const common::TAppSettings* settings = CurrentSettings()) {
    course_updater_->Start(ReadCourseImport(settings->BehaviourNode()), fdbMain(), UserID());
  }
}

// Unlike ApplyLogin, this closes no windows, starts no currency update and leaves the interface as
// it is when the rights are below operator. False makes DoStuffAfterLoad fall back to the dialog.
bool TfrmTarvoMain::LoginByToken() {
  const std::optional<TTokenWorker> worker = FindTokenWorker(ftrRead(), AuthToken());
  if (!worker) {
    return false;
  }
  SetUser(worker->id, worker->rights);
  if (worker->rights == kAnalystRights) {
    MakeWritesReadOnly();
  }
  if (worker->rights >= kOperatorRights) {
    LoadUserInterface(worker->id);
  }
  // The worker's name, never the token itself.
  DrawStatusMessage(QStringLiteral("Зареєстровано по токену %1").arg(Q(worker->name)));
  return true;
}

void TfrmTarvoMain::DoStuffAfterLoad() {
  TfrmParentMain::DoStuffAfterLoad();
  // The base class may have decided to end the program while loading, and no login dialog should
  // appear then.
  if (Terminating()) {
    return;
  }
  if (!LoginByToken()) {
    Login();
  }
}

void TfrmTarvoMain::ConvertActiveDocument() {
  // The dialog is a shared instance that may hold values of an earlier use, so the user, the list,
  // the id and the type are set again before it is shown.
  auto& convert = common::SharedDialog<common::TdlgSelConvert>(this);
  convert.SetUserID(UserID());
  auto* document = dynamic_cast<common::TfrmParentDoc*>(ActiveChild());
  if (document == nullptr) {
    return;
  }
  convert.SetVisibled(ConvertList());
  convert.SetDocID(document->DocumentID());
  convert.SetDocType(document->DocumentType);
  RunModal(convert);
}

// --- document files --------------------------------------------------------------------------

bool TfrmTarvoMain::RunModal(QDialog& dialog) {
  return modal_runner_ ? modal_runner_(dialog) : dialog.exec() == QDialog::Accepted;
}

void TfrmTarvoMain::SaveDocumentFile() {
  auto* child = dynamic_cast<common::TfrmParentChild*>(ActiveChild());
  if (child == nullptr) {
    return;
  }
  const common::TAppSettings* settings = CurrentSettings();
  std::string folder = settings != nullptr ? settings->BehaviourNode().GetStrByPath("export.TargetDir") : "";
  // The program folder stands in both when there are no current settings and when the setting is
  // empty.
  if (folder.empty()) {
    folder = ProgramDir().string();
  }
  const std::optional<QString> name =
      gui::CurrentPrompter().SaveFile({QString(), QStringLiteral("Файли JSON|*.json"), Q(folder), QString()});
  if (name) {
    // Whatever extension was typed, the document is saved as JSON: "invoice.txt" is written as
    // "invoice.json".
    child->SaveDocument(QString::fromStdString(JsonDocumentFileName(name->toStdString())));
  }
}

void TfrmTarvoMain::OpenDocumentFile() {
  auto* child = dynamic_cast<common::TfrmParentChild*>(ActiveChild());
  if (child == nullptr) {
    return;
  }
  const std::optional<QString> name =
      gui::CurrentPrompter().OpenFile({QString(), QStringLiteral("Файли JSON|*.json"), QString(), QString()});
  if (name) {
    // The file is loaded into the window that is already active; no new one is opened for it.
    child->LoadDocument(*name);
  }
}

// --- report templates ------------------------------------------------------------------------

void TfrmTarvoMain::ExportTemplates() {
  if (dlg_export_reports_ == nullptr) {
    LogNotInThisProgram("The template export dialog");
    return;
  }
  QStringList names;
  for (const TReportTemplate& report : ReadReportTemplates(ftrRead())) {
    names << Q(report.name);
  }
  dlg_export_reports_->SetReportList(names);
  if (!RunModal(*dlg_export_reports_)) {
    return;
  }
  std::vector<std::string> selected;
  for (const QString& name : dlg_export_reports_->SelectedRepList()) {
    selected.push_back(name.toStdString());
  }
  std::filesystem::path folder = dlg_export_reports_->ExportDir().toStdString();
  if (folder.empty()) {
    folder = ProgramDir();
  }
  const auto written = ExportReportTemplates(ftrRead(), selected, folder);
  // The number logged is that of the templates written, which is not taken from the number
  // selected.
  WriteToLog("Exported " + std::to_string(written.size()) + " report templates to " + folder.string(),
             common::LogLevel::kNormal);
}

void TfrmTarvoMain::ImportTemplates() {
  const gui::FileQuestion question{QString(), QStringLiteral("Шаблони звітів (*.fr3)|*.fr3"), QString(),
                                   QString()};
  const QStringList files = open_files_ ? open_files_(question)
                                        : QFileDialog::getOpenFileNames(this, QString(), QString(),
                                                                        gui::QtFileFilter(question.filter));
  // The document type is taken once and applies to each chosen file. Without an active document
  // window the templates are imported with no type.
  auto* child = dynamic_cast<common::TfrmParentChild*>(ActiveChild());
  const std::optional<int> doc_type =
      child != nullptr ? std::optional<int>(child->DocumentType) : std::nullopt;
  for (const QString& file : files) {
    // This question is for a template that chooses its own database connection. It joins the
    // attributes into one line, such as "A (база «X»), B (база «Y»)", and the answer goes back to
    // ImportReportTemplate.
    const auto keep = [&file](const std::vector<report::OwnConnectionAttribute>& own) {
      QString named;
      for (const report::OwnConnectionAttribute& attribute : own) {
        named += (named.isEmpty() ? QString() : QStringLiteral(", ")) +
                 QString::fromStdString(attribute.attribute) + QStringLiteral(" (база «") +
                 QString::fromStdString(attribute.database) + QStringLiteral("»)");
      }
      return gui::CurrentPrompter().ConfirmYesNo(
          QStringLiteral("Шаблон «") + QFileInfo(file).completeBaseName() +
              QStringLiteral("» сам обирає підключення до бази даних: ") + named +
              QStringLiteral(
                  ". Шаблон із бази даних так не друкується, доки цього не прибрати. Імпортувати його?"),
          true);
    };
    // Each file is handled separately, so declining one template does not stop the ones after it.
    if (ImportReportTemplate(ftrWrite(), file.toStdString(), doc_type, keep)) {
      WriteToLog("Imported report template " + file.toStdString(), common::LogLevel::kNormal);
    } else {
      WriteToLog("Report template " + file.toStdString() + " not imported: it sets a connection of its own",
                 common::LogLevel::kNormal);
    }
  }
}

void TfrmTarvoMain::CompositeReport() {
  if (dlg_composite_ == nullptr) {
    LogNotInThisProgram("The composite report dialog");
    return;
  }
  // The period covers the last ten days up to today unless an active document window supplies its
  // own. It is read before the dialog runs.
  QDate start = QDate::currentDate().addDays(-10);
  QDate stop = QDate::currentDate();
  if (const auto* child = dynamic_cast<common::TfrmParentChild*>(ActiveChild())) {
    start = child->StartDate();
    stop = child->StopDate();
  }
  if (!RunModal(*dlg_composite_)) {
    return;
  }
  std::vector<common::TReportPrinting::TCompositeEntry> entries;
  for (const QString& line : dlg_composite_->Composites()) {
    const QStringList parts = line.split(QLatin1Char('='));
    // Each line should hold two numbers around "=": "12=2" gives the entry {12, 2}. Lines such as
    // "12" or "1=2=3" split into one or three parts and are skipped, while text that is not a
    // number reads as 0.
    if (parts.size() == 2) {
      entries.push_back({parts[0].toInt(), parts[1].toInt()});
    }
  }
  ReportPrinting().PreviewComposite(entries, start, stop, [this](int doc_type) -> common::TfrmParentChild* {
    // ShowDocument returns nothing, so a newly opened window is recognised by comparing the active
    // window before and after the call.
    QWidget* before = ActiveChild();
    ShowDocument(0, doc_type, 0, 0, 0);
    QWidget* opened = ActiveChild();
    // A type that opens no window leaves the active one as it was: that entry is skipped.
    return opened != before ? dynamic_cast<common::TfrmParentChild*>(opened) : nullptr;
  });
}

// The dialog is kept in two places, here for letters to the developers and in the report printing
// for mailed reports, so it should be replaced only through this method.
void TfrmTarvoMain::SetMailDialog(common::TdlgSendMail* dialog) {
  dlg_send_mail_ = dialog;
  ReportPrinting().SetMailDialog(dialog);
}

void TfrmTarvoMain::LetterToDevelopers() {
  if (dlg_send_mail_ == nullptr) {
    return;
  }
  // Without host settings an empty node is used. The built-in mailbox serves both for a nil node
  // and as the default for a missing "support" value.
  const common::TSettingsNode mail =
      HostSettings() ? HostSettings()->Root().Node("mail") : common::TSettingsNode();
  dlg_send_mail_->SetMailReceiver(
      QString::fromStdString(mail.IsNil() ? kSupportMailbox : mail.GetStr("support", kSupportMailbox)));
  // Cancelling leaves the subject and text in the dialog, since they are cleared only after the
  // letter has been handed to SendMail.
  if (!RunModal(*dlg_send_mail_)) {
    return;
  }
  std::string footer = "<hr /> Користувач: ";
  {
    // The block ends this statement before the next query begins. When no worker has the current
    // id, the footer keeps only its label.
    fb::Statement worker(ftrRead(), "select name, surname from r_workers where id = :id");
    worker.SetParam("id", UserID());
    worker.Execute();
    if (worker.Fetch()) {
      footer += (worker.IsNull(0) ? "" : worker.Get(0).AsString()) + " " +
                (worker.IsNull(1) ? "" : worker.Get(1).AsString());
      worker.Close();
    }
  }
  footer += "<br />Програма: " + AppHumanName() + " в." + common::ProgramVersion() + "<br />";
  fb::Statement facts(
      ftrRead(),
      "select db_name, db_version, db_build, db_uuid, rdb$get_context('SYSTEM', 'ENGINE_VERSION'), "
      "rdb$get_context('SYSTEM', 'CLIENT_ADDRESS') from s_dbsettings");
  facts.Execute();
  if (facts.Fetch()) {
    // Null columns become empty text, so one missing value does not spoil the rest of the footer.
    const auto text = [&](std::size_t i) {
      return facts.IsNull(i) ? std::string() : facts.Get(i).AsString();
    };
    footer += "База даних: " + text(0) + " в." + text(1) + "." + text(2) + "<br />UUID: " + text(3) +
              "<br />Версія FB: " + text(4) + "<br />IP клієнта: " + text(5) + "<br />";
    facts.Close();
  }
  common::TSendMailArgs args;
  args.Host = dlg_send_mail_->MailServer().toStdString();
  args.Subject = dlg_send_mail_->MailSubject().toStdString();
  args.pTo = dlg_send_mail_->MailReceiver().toStdString();
  args.From = dlg_send_mail_->MailSenderLogin().toStdString();
  // The workstation details are added only now, after the dialog, so they are not part of the text
  // that the user edits.
  args.HTMLBody = dlg_send_mail_->MailHTMLBody().toStdString() + footer;
  args.login = args.From;
  args.password = dlg_send_mail_->MailSenderPassw().toStdString();
  args.attach = dlg_send_mail_->MailAttachFileName().toStdString();
  SendMail(args);
  // The same dialog object serves the next letter, which would otherwise open with this subject
  // and text.
  dlg_send_mail_->SetMailSubject(QString());
  dlg_send_mail_->SetMailHTMLBody(QString());
}

}  // namespace warehouse
