/*
 * Runs the main window of the warehouse program against a demo database and checks its start,
 * login, menus, dispatch and window handling. A test usually has the program store its default
 * configuration first, starts it again on that, and then steers it through replaceable hooks for
 * login, modal dialogs and file choice. Where the opened window itself does not matter,
 * placeholders record what the dispatch hands them. The fixture owns the window and its dialogs,
 * and starting again destroys the previous pair.
 */
#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSet>
#include <QStatusBar>
#include <QToolBar>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include "common/core/settings/start_options.h"
#include "common/ui/mdi/mdi_child_base.h"
#include "common/ui/reports/report_printing.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "gui/app/mdi_area.h"
#include "gui/app/prompter.h"
#include "gui/app/status_bar.h"
#include "gui/grid/data_grid.h"
#include "report/ui/preview_window.h"
#include "shop_database.h"
#include "warehouse/shell/doc_dispatch.h"
#include "warehouse/shell/form_button_bar.h"
#include "warehouse/shell/tarvo_dialogs.h"
#include "warehouse/shell/tarvo_main.h"

namespace warehouse {
namespace {

// A child window standing in for the windows that later modules bring.
class PlaceholderWindow : public common::TfrmParentChild, public TWarehouseWindow {
 public:
  // The object name swaps the first four letters of the class for frm, so TfrmDIDelivery becomes
  // frmDIDelivery.
  PlaceholderWindow(const QString& window_class, const QString& caption, int doc_type)
      : TfrmParentChild(window_class, QStringLiteral("frm") + window_class.mid(4)),
        class_name(window_class),
        doc_type_(doc_type) {
    setWindowTitle(caption);
    FormCreate();
    // Read after FormCreate, so a test can later tell whether the dispatch changed the period the
    // window started with.
    own_start = StartDate();
  }
  // The type has to be in place before the base class initialises the child.
  void InitChild() override {
    DocumentType = doc_type_;
    TfrmParentChild::InitChild();
  }
  void SetDocumentID(int id) override { document_id = id; }
  void SetAccID(int id) override { acc_id = id; }

  const QString class_name;
  // -1 means the dispatch handed over no id; the dispatch test relies on it for type 15.
  int document_id = -1;
  int acc_id = -1;
  QDate own_start;

 private:
  int doc_type_;
};

// Binary mode keeps line ends as they are, so that files compare byte for byte.
std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test its own shop database and program folder, with a scripted prompter in place of
// real message boxes.
class TarvoMainTest : public ::testing::Test {
 protected:
  // The settings file must lie in the program folder before Start, since the program is pointed at
  // that folder.
  void SetUp() override {
    common::WriteDatabaseSettings(program_dir_.path() / common::kSettingsFileName, shop_.path(),
                                  testsupport::kDemoLogin, "unused-embedded");
    setenv("TORNEL_SUBSTIP", "192.168.1.21", 1);
    previous_prompter_ = gui::SetPrompter(prompter_);
  }
  // The dialogs were created from the main window, so they go first. The variables are
  // process-wide and are cleared so that a token does not reach the next test.
  void TearDown() override {
    dialogs_.reset();
    main_.reset();
    unsetenv("TORNEL_SUBSTIP");
    unsetenv("TORNEL_TOKEN");
    gui::SetPrompter(previous_prompter_);
  }

  // Destroys any running program before building the next, so a reference from an earlier call is
  // dead afterwards. Dialogs are made last because they need a window whose FormCreate has run.
  TfrmTarvoMain& Start(std::vector<std::string> arguments = {}) {
    dialogs_.reset();
    main_.reset();
    main_ = std::make_unique<TfrmTarvoMain>(
        TfrmTarvoMain::TStartPlace{program_dir_.path(), std::move(arguments), program_dir_.path()});
    main_->FormCreate();
    dialogs_ = CreateTarvoDialogs(*main_);
    return *main_;
  }
  // The program's genconfig run: stores the default and unregistered blocks and ends.
  void StoreDefaultConfig() {
    // The genconfig argument makes the run store its blocks and end, which the check below
    // confirms.
    Start({"genconfig"}).DoStuffAfterLoad();
    EXPECT_TRUE(main_->Terminating());
  }
  // Two starts are needed: the first writes the configuration, the second runs with it.
  TfrmTarvoMain& StartConfigured() {
    StoreDefaultConfig();
    return Start();
  }

  // Reads a stored block through the fixture's own attachment, so it sees what the program has
  // committed.
  std::string Block(const char* name, const char* param) {
    return common::TSettingsBlocks(db_, {}).Load("app_tarvo", name, param);
  }
  void Execute(std::string_view sql) {
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    write.ExecuteImmediate(sql);
    write.Commit();
  }
  TLoginResult LoginUser(const std::string& login, const std::string& password) {
    // On the program's own attachment, as its login dialog logs in: that makes the worker its acting one.
    fb::Transaction read(main_ ? main_->fdbMain() : db_, fb::TransactionParams::WriteReadCommitted());
    fb::Statement call(read, "EXECUTE PROCEDURE LOGIN_USER (:L, :P)");
    call.SetParam("L", login);
    call.SetParam("P", password);
    call.Execute();
    // The procedure returns the user id first and the rights second.
    return {static_cast<int>(call.Get(0).AsInt64()), static_cast<int>(call.Get(1).AsInt64())};
  }
  QString Status() const { return main_->StatusBar()->PanelText(gui::StatusBar::kMessagePanel); }

  // Names of the visible toolbar buttons and menu items (sub-items of visible menus only).
  QStringList VisibleButtons() const {
    QStringList names;
    for (QAction* action : main_->MainToolBar()->actions()) {
      if (!action->isSeparator() && action->isVisible()) {
        names << action->objectName();
      }
    }
    return names;
  }
  QStringList VisibleMenu() const {
    QStringList names;
    for (QAction* item : main_->menuBar()->actions()) {
      if (!item->isVisible()) {
        continue;
      }
      names << item->objectName();
      // Relies on each visible entry of the menu bar having a submenu.
      for (QAction* sub : item->menu()->actions()) {
        if (!sub->isSeparator() && sub->isVisible()) {
          names << sub->objectName();
        }
      }
    }
    return names;
  }

  // Every window class of the dispatch as a placeholder; the windows opened, newest last.
  void RegisterPlaceholders() {
    // Entries of the dispatch without a class name are skipped, as there is no window to stand in
    // for.
    for (const TTarvoWindow& window : DocWindows()) {
      if (window.class_name.empty()) {
        continue;
      }
      // The caption is a view without a promised terminating zero, so its length is passed along.
      const QString caption =
          QString::fromUtf8(window.caption.data(), static_cast<qsizetype>(window.caption.size()));
      const std::string class_name(window.class_name);
      // The factory runs long after this loop has ended, so it captures its values by copy; this
      // alone is shared with it.
      main_->RegisterWindow(class_name, [this, caption, window, class_name] {
        auto* form = new PlaceholderWindow(QString::fromStdString(class_name), caption, window.doc_type);
        // The pointers in opened_ do not own the windows. They serve to look at a form while it is
        // open.
        opened_.push_back(form);
        return form;
      });
    }
  }
  // Uses type 1, the type the template test later expects in its report ids.
  PlaceholderWindow* OpenPlaceholder(const QString& caption) {
    auto* form = new PlaceholderWindow(QStringLiteral("TfrmDIDelivery"), caption, 1);
    main_->MdiArea()->AddChild(form);
    return form;
  }

  // Members are built from the top: the database before its attachment. They are destroyed in
  // reverse, so main_ would go before the database even without TearDown.
  testsupport::ShopDatabase shop_;
  testsupport::TempDir program_dir_;
  fb::Attachment db_ = shop_.Attach();
  std::shared_ptr<gui::ScriptedPrompter> prompter_ = std::make_shared<gui::ScriptedPrompter>();
  std::shared_ptr<gui::Prompter> previous_prompter_;
  std::unique_ptr<TfrmTarvoMain> main_;
  std::unique_ptr<TTarvoDialogs> dialogs_;
  std::vector<PlaceholderWindow*> opened_;
};

TEST_F(TarvoMainTest, UnregisteredUserSeesLoginAndExitOnly) {
  TfrmTarvoMain& main = StartConfigured();
  // Sections 0 to 1 split at blanks are the first two words, so whatever follows them in the title
  // is not checked.
  EXPECT_EQ(main.windowTitle().section(' ', 0, 1), QStringLiteral("Торнель: склад"));
  EXPECT_EQ(VisibleButtons(), QStringList{QStringLiteral("tbtLogin")});
  EXPECT_EQ(VisibleMenu(), (QStringList{QStringLiteral("mniFile"), QStringLiteral("mniFileExit")}));
  // Every entry keeps its name for the settings.
  EXPECT_NE(main.MenuItem(QStringLiteral("wniRepWorktimes")), nullptr);
  EXPECT_NE(main.ToolButton(QStringLiteral("tlbMailReport")), nullptr);
  // The item is absent from the visible menu above and yet enabled: lack of a login hides entries,
  // it does not disable them.
  EXPECT_TRUE(main.MenuItem(QStringLiteral("mniRepSaleGraph"))->isEnabled());
}

// Compares the two generated settings blocks with files kept beside the tests, so a changed
// default shows up as a difference.
TEST_F(TarvoMainTest, DefaultConfigurationMatchesTheGoldenFiles) {
  StoreDefaultConfig();
  std::string generated = Block("default", "");
  const std::string folder = program_dir_.path().string() + "/";
  // The program folder is temporary and differs between runs, so it is exchanged for a fixed word
  // before comparing. Its first occurrence is replaced; a second one in the block would make the
  // comparison fail.
  const std::size_t at = generated.find(folder);
  ASSERT_NE(at, std::string::npos);
  generated.replace(at, folder.size(), "PROGRAM_DIR/");
  const std::string unregistered = Block("user", "unregistered");
  const std::filesystem::path golden = TARVO_GOLDEN_DIR;
  // With this variable set the golden files are rewritten first, and the comparison below then
  // reads what was just written. Such a run accepts the new output rather than testing it.
  if (std::getenv("TARVO_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden / "default.yaml", std::ios::binary) << generated;
    std::ofstream(golden / "unregistered.yaml", std::ios::binary) << unregistered;
  }
  EXPECT_EQ(generated, ReadFile(golden / "default.yaml"));
  EXPECT_EQ(unregistered, ReadFile(golden / "unregistered.yaml"));
}

// Loads each start-up dialog and checks its title and, where it has a grid, the columns shown by
// default. A null grid name limits the case to the title.
TEST_F(TarvoMainTest, StartUpDialogsShowTheirTitleAndDefaultColumns) {
  StartConfigured();
  struct Case {
    common::TfrmParentBase* dialog;
    const char* title;
    const char* grid;
    QStringList shown;
  };
  const Case cases[] = {
      {dialogs_->dlgCorPeriod.get(), "Задайте період", nullptr, {}},
      {dialogs_->dlgAddGroup.get(),
       "Інформація про групу",
       "edbGroupTags",
       {"Назва параметра", "Тип параметра"}},
      {dialogs_->dlgTagValues.get(), "Можливі значення тега", "edbTagValues", {"Значення", "Типово"}},
      {dialogs_->dlgAddTag.get(), "Новий параметр", nullptr, {}},
      {dialogs_->dlgSelOneGroup.get(), "Виберіть групу", nullptr, {}},
      {dialogs_->dlgSelTag.get(),
       "Виберіть тег",
       "edbTags",
       {"Назва параметра", "Обов'язковий", "Тип параметра"}},
  };
  for (const Case& c : cases) {
    // Loading comes before the checks, since title and columns are read as they stand after it.
    c.dialog->LoadYourself();
    EXPECT_EQ(c.dialog->windowTitle(), QString::fromUtf8(c.title));
    if (c.grid == nullptr) {
      continue;
    }
    const auto* grid = c.dialog->findChild<gui::DataGrid*>(QString::fromUtf8(c.grid));
    ASSERT_NE(grid, nullptr) << c.grid;
    QStringList shown;
    // Hidden columns are left out and the rest are taken in grid order, so a column in the wrong
    // place fails as well as a missing one.
    for (int column = 0; column < grid->ColumnCount(); ++column) {
      if (grid->ColumnVisible(column)) {
        shown << grid->ColumnTitle(column);
      }
    }
    EXPECT_EQ(shown, c.shown) << c.grid;
  }
}

TEST_F(TarvoMainTest, ToolbarButtonsHaveDistinctIcons) {
  TfrmTarvoMain& main = Start();
  QSet<QString> names;
  int buttons = 0;
  for (const QAction* action : main.MainToolBar()->actions()) {
    if (action->isSeparator()) {
      continue;
    }
    ++buttons;
    EXPECT_FALSE(action->icon().isNull()) << action->objectName().toStdString();
    names.insert(action->icon().name());
  }
  // A set drops repeats, so ten buttons of which two share an icon name would give nine names and
  // fail.
  EXPECT_EQ(names.size(), buttons);
}

TEST_F(TarvoMainTest, KeyboardAndStatusLineGuideTheUser) {
  TfrmTarvoMain& main = StartConfigured();
  // A cancelled first login leaves a window with one button: the status line names it.
  main.SetLoginDialog([] { return std::optional<TLoginResult>(); });
  main.Login();
  EXPECT_TRUE(Status().contains(QStringLiteral("Зареєструватись"))) << Status().toStdString();

  // The login runs when the program asks for it, so it is made on the program's own attachment.
  main.SetLoginDialog([this] { return std::optional<TLoginResult>(LoginUser("admin", "admin-demo")); });
  main.Login();
  // Every visible menu has its own underlined letter; items of one menu never share one (in a long
  // menu the last items may find every letter of their text taken).
  const auto letters_of = [](const QList<QAction*>& actions) {
    QStringList letters;
    int items = 0;
    for (const QAction* action : actions) {
      if (!action->isSeparator() && action->isVisible()) {
        ++items;
        // The text's ampersand marks its letter; a text without one gives an empty sequence and
        // adds no letter.
        const QString letter = QKeySequence::mnemonic(action->text()).toString();
        if (!letter.isEmpty()) {
          letters << letter;
        }
      }
    }
    return std::pair(letters, items);
  };
  const auto [top, top_items] = letters_of(main.menuBar()->actions());
  // The distinct letters are compared with the number of items, so a top menu with no letter fails
  // just like two that share one.
  EXPECT_EQ(QSet<QString>(top.begin(), top.end()).size(), top_items) << top.join(' ').toStdString();
  for (const QAction* item : main.menuBar()->actions()) {
    const auto [letters, items] = letters_of(item->menu()->actions());
    EXPECT_EQ(QSet<QString>(letters.begin(), letters.end()).size(), letters.size())
        << item->objectName().toStdString();
    // A menu of 8 items needs a letter for each of them, while one of 25 must reach 20 and may
    // leave five without.
    EXPECT_GE(letters.size(), std::min(items, 20)) << item->objectName().toStdString();
  }

  // The buttons whose action a window key does too name that key in their hint, stored titles or not.
  EXPECT_EQ(main.ToolButton(QStringLiteral("tbtShowOptions"))->toolTip(),
            QStringLiteral("Параметри (Ctrl+Q)"));
  EXPECT_EQ(main.ToolButton(QStringLiteral("tbtReloadForm"))->toolTip(), QStringLiteral("Оновити (F5)"));
  EXPECT_EQ(main.ToolButton(QStringLiteral("tbtPrintReport"))->toolTip(),
            QStringLiteral("Друкувати звіт (Ctrl+P)"));
  // Applying the stored settings rewrites titles, and the key must still be in the hint
  // afterwards.
  main.ApplyInterfaceSettings();
  EXPECT_EQ(main.ToolButton(QStringLiteral("tbtShowOptions"))->toolTip(),
            QStringLiteral("Параметри (Ctrl+Q)"));

  // Hovering a menu item shows no internal name in the status line.
  QAction* goods = main.MenuItem(QStringLiteral("mniRefTovar"));
  // Sends the same status event that hovering would, without moving a mouse.
  goods->showStatusText(main.menuBar());
  EXPECT_TRUE(main.statusBar()->currentMessage().isEmpty())
      << main.statusBar()->currentMessage().toStdString();
}

TEST_F(TarvoMainTest, RightsGiveTheirStatusAndInterface) {
  // Added before the program starts, to have a worker with rights 5 among the cases.
  Execute(
      "INSERT INTO R_WORKERS (NAME, SURNAME, RIGHTS, LOGIN, PASS) VALUES ('Анна', 'Шевчук', 5, 'anna', "
      "'analityk')");
  TfrmTarvoMain& main = StartConfigured();
  RegisterPlaceholders();
  // Built from the toolbar table itself, so a new entry there is expected without touching this
  // test. Entries without a name are not buttons to look for and are left out.
  const QStringList user_buttons = [&] {
    QStringList names;
    for (const TToolEntry& entry : ToolbarEntries()) {
      if (!entry.name.empty()) {
        names << QString::fromUtf8(entry.name.data(), static_cast<qsizetype>(entry.name.size()));
      }
    }
    return names;
  }();
  const QStringList unregistered{QStringLiteral("tbtLogin")};

  struct Case {
    const char* login;
    const char* password;
    int rights;
    const char* status;
  };
  // In this order: a failed or seller login after an operator's takes the operator's interface away.
  const Case cases[] = {
      {"admin", "admin-demo", 4, "Зареєстровано в системі з правами доступу \"Розробник\""},
      {"admin", "wrong", 0, "Невірне ім'я користувача або пароль"},
      {"oksana", "kasa-2024", 3, "Зареєстровано в системі з правами доступу \"Адміністратор\""},
      {"taras", "prodavets", 1, "Зареєстровано в системі з правами доступу \"Продавець\""},
      {"petro", "sklad-2024", 2, "Зареєстровано в системі з правами доступу \"Оператор\""},
      {"nobody", "x", 0, "Невірне ім'я користувача або пароль"},
      {"anna", "analityk", 5, "Зареєстровано в системі з правами доступу \"Аналітик\""},
  };
  for (const Case& c : cases) {
    // Two windows are opened before each login to show that a login, even a failed one, closes
    // what the previous user had open.
    main.ShowDocument(0, 1, 0, 0, 0);
    main.ShowDocument(0, 7, 0, 0, 0);
    ASSERT_EQ(main.WindowBar()->Buttons().size(), 2u);
    // The login is made here and its result passed on through the dialog hook, so the rights can
    // be checked before the program acts on them.
    const TLoginResult result = LoginUser(c.login, c.password);
    ASSERT_EQ(result.rights, c.rights) << c.login;
    main.SetLoginDialog([result] { return std::optional<TLoginResult>(result); });
    main.Login();
    // Closed windows are deleted by a posted event, and no event loop runs here, so those
    // deletions are carried out by hand before the counts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main.WindowBar()->Buttons().empty()) << c.login;
    EXPECT_TRUE(main.MdiArea()->Forms().isEmpty()) << c.login;
    EXPECT_EQ(main.UserID(), result.user_id) << c.login;
    EXPECT_EQ(main.UserRights(), c.rights) << c.login;
    EXPECT_EQ(Status(), QString::fromUtf8(c.status)) << c.login;
    // Rights 2 to 5 show the whole toolbar. A failed login, with rights 0, and a seller, with 1,
    // see the login button alone.
    EXPECT_EQ(VisibleButtons(), c.rights >= 2 ? user_buttons : unregistered) << c.login;
  }
  // The analyst's session refuses every write of the main write transaction.
  EXPECT_THROW(main.ftrWrite().ExecuteImmediate("UPDATE R_STORAGES SET NAME = 'Зал' WHERE ID = 1"),
               fb::Error);

  // A cancelled dialog changes nothing.
  main.SetLoginDialog([] { return std::optional<TLoginResult>(); });
  main.Login();
  // The last case logged in the analyst, so 5 shows that the cancelled dialog left that session as
  // it was.
  EXPECT_EQ(main.UserRights(), 5);
}

// A known token logs its worker in without a dialog; an unknown one falls back to asking.
TEST_F(TarvoMainTest, TokenLoginTakesTheWorkersRightsAndShowsTheName) {
  setenv("TORNEL_TOKEN", "sklad-token-demo", 1);
  StoreDefaultConfig();
  // Set again so that this start finds the token whatever the genconfig run did with the
  // environment.
  setenv("TORNEL_TOKEN", "sklad-token-demo", 1);
  TfrmTarvoMain& main = Start();
  int dialogs = 0;
  main.SetLoginDialog([&] {
    ++dialogs;
    return std::optional<TLoginResult>();
  });
  main.DoStuffAfterLoad();
  // The login hook was never called, so the user below can have come from the token alone.
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(main.UserID(), 3);
  EXPECT_EQ(main.UserRights(), 2);
  EXPECT_EQ(Status(), QStringLiteral("Зареєстровано по токену Петро Коваль"));
  EXPECT_TRUE(main.ToolButton(QStringLiteral("tbtRefTovar"))->isVisible());
  EXPECT_TRUE(main.MenuItem(QStringLiteral("mniExtComplects"))->isVisible());
  // The parameter pairs have no other way in than their menu entry.
  EXPECT_TRUE(main.MenuItem(QStringLiteral("mniExtTagOptions"))->isVisible());

  // A token of nobody asks for a login.
  setenv("TORNEL_TOKEN", "unknown-token", 1);
  // This destroys the window main refers to; from here on again is the one to use. The login hook
  // belonged to the old window and has to be set anew.
  TfrmTarvoMain& again = Start();
  again.SetLoginDialog([&] {
    ++dialogs;
    return std::optional<TLoginResult>();
  });
  again.DoStuffAfterLoad();
  // The counter is shared by both starts: none for the known token and one for the unknown.
  EXPECT_EQ(dialogs, 1);
  // -1 stands for nobody logged in, which is what the cancelled dialog leaves.
  EXPECT_EQ(again.UserID(), -1);
}

// Shows which window a document type opens and what it is given: the document, the account or the
// period, depending on the type.
TEST_F(TarvoMainTest, DispatchOpensTheWindowOfTheType) {
  TfrmTarvoMain& main = StartConfigured();
  RegisterPlaceholders();
  // These types lead to no window, even with a document and a period given.
  for (const int type : {0, 22, 71, 100, -3}) {
    main.ShowDocument(5, type, 46000, 46010, 1);
    EXPECT_TRUE(opened_.empty()) << type;
    EXPECT_TRUE(main.MdiArea()->Forms().isEmpty()) << type;
  }

  // Two requests for one delivery: two windows, each on the document.
  main.ShowDocument(42, 1, 0, 0, 0);
  main.ShowDocument(42, 1, 0, 0, 0);
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_NE(opened_[0], opened_[1]);
  for (const PlaceholderWindow* form : opened_) {
    EXPECT_EQ(form->class_name, QStringLiteral("TfrmDIDelivery"));
    EXPECT_EQ(form->document_id, 42);
    EXPECT_EQ(form->StartDate(), form->own_start);  // no period given: the window keeps its own
  }
  // Type 15 is the sales statistics; type 70 gets its period and account.
  main.ShowDocument(9, 15, 0, 0, 0);
  EXPECT_EQ(opened_.back()->class_name, QStringLiteral("TfrmRpSaleStat"));
  // The 9 that was passed does not reach the statistics window as a document, so the field keeps
  // its initial -1.
  EXPECT_EQ(opened_.back()->document_id, -1);
  main.ShowDocument(361, 70, 46000, 46030, 0);
  EXPECT_EQ(opened_.back()->class_name, QStringLiteral("TfrmRpBuhAccState"));
  EXPECT_EQ(opened_.back()->acc_id, 361);
  // The period travels as a count of days from 30 December 1899: 46000 is 9 December 2025, and
  // 46030, thirty days later, is 8 January 2026.
  EXPECT_EQ(opened_.back()->StartDate(), QDate(2025, 12, 9));
  EXPECT_EQ(opened_.back()->StopDate(), QDate(2026, 1, 8));
  // A form sits inside an MDI subwindow, so its parent is the widget that is maximised.
  EXPECT_TRUE(opened_.back()->parentWidget()->isMaximized());
  // Two deliveries, the statistics and the account state; the refused types added none.
  EXPECT_EQ(main.MdiArea()->Forms().size(), 4);

  // A window this build does not have opens nothing.
  auto bare = std::make_unique<TfrmTarvoMain>(
      TfrmTarvoMain::TStartPlace{program_dir_.path(), {}, program_dir_.path()});
  // Neither FormCreate nor RegisterWindow has been called on this window, and the caller gets null
  // rather than a failure.
  EXPECT_EQ(bare->CreateWindow("TfrmRTovar"), nullptr);
}

// Every menu item and tool button a developer sees either opens its window or is disabled with a
// hint that says so: none looks live and does nothing.
TEST_F(TarvoMainTest, EveryWindowEntryOpensItsWindowOrIsDisabled) {
  TfrmTarvoMain& main = StartConfigured();
  main.SetLoginDialog([this] { return std::optional<TLoginResult>(LoginUser("admin", "admin-demo")); });
  main.Login();
  int modal_runs = 0;
  // Stands in for running a dialog: it counts the request and returns false, as if the user had
  // cancelled, so no dialog blocks the walk.
  main.SetModalRunner([&modal_runs](QDialog&) {
    ++modal_runs;
    return false;
  });
  // The administrator's own windows ask for a fresh login, which he gives.
  main.SetLoginHandler([&modal_runs](const std::string&) -> std::optional<int> {
    ++modal_runs;
    return 1;
  });
  // Follows one entry as the user would. Hidden ones are passed over, a disabled one must have a
  // hint, and those without a window class are not triggered, so commands such as exit are not run
  // here.
  const auto walk = [&](QAction* action, std::string_view window_class) {
    const std::string name = action->objectName().toStdString();
    if (!action->isVisible()) {
      return;
    }
    if (!action->isEnabled()) {
      EXPECT_FALSE(action->toolTip().isEmpty()) << name;
      return;
    }
    if (window_class.empty()) {
      return;
    }
    // The state is taken before the trigger, because each accepted outcome is a change measured
    // against it.
    const auto forms_before = main.MdiArea()->Forms().size();
    const int runs_before = modal_runs;
    QWidget* open_before = main.FindWindow(window_class);
    action->trigger();
    // An entry opens its window, shows a dialog, or brings its window forward when it is open.
    const bool raised = open_before != nullptr && main.MdiArea()->ActiveForm() == open_before &&
                        main.MdiArea()->Forms().size() == forms_before;
    EXPECT_TRUE(main.MdiArea()->Forms().size() > forms_before || modal_runs > runs_before || raised) << name;
  };
  int disabled = 0;
  for (const TMenuEntry& entry : MainMenuEntries()) {
    // Entries without a parent are the menus of the bar, which open no window themselves.
    if (entry.parent.empty() || entry.command == TCommand::kSeparator) {
      continue;
    }
    QAction* item =
        main.MenuItem(QString::fromUtf8(entry.name.data(), static_cast<qsizetype>(entry.name.size())));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled() || !item->toolTip().isEmpty()) << entry.name;
    disabled += item->isEnabled() ? 0 : 1;
    // An empty class tells walk that the command is not one that opens a window.
    walk(item, entry.command == TCommand::kOpenWindow ? entry.window_class : std::string_view());
  }
  for (const TToolEntry& entry : ToolbarEntries()) {
    if (entry.name.empty()) {
      continue;
    }
    QAction* button =
        main.ToolButton(QString::fromUtf8(entry.name.data(), static_cast<qsizetype>(entry.name.size())));
    ASSERT_NE(button, nullptr);
    walk(button, entry.command == TCommand::kOpenWindow ? entry.window_class : std::string_view());
  }
  // Every window of the menu is built; an entry disabled later still shows its hint in the menu.
  EXPECT_EQ(disabled, 0);
  EXPECT_TRUE(main.MenuItem(QStringLiteral("mniRefTovar"))->isEnabled());
  // Qt does not show the hints of menu items unless the menu has this switched on.
  EXPECT_TRUE(
      qobject_cast<QMenu*>(main.MenuItem(QStringLiteral("mniExtPriceAnalyze"))->parent())->toolTipsVisible());
}

// The menu and the tool bar bring an open window forward instead of opening a second copy; the
// dispatch of a document still opens a window per request.
TEST_F(TarvoMainTest, AnOpenWindowIsBroughtForwardNotOpenedAgain) {
  TfrmTarvoMain& main = StartConfigured();
  main.SetLoginDialog([this] { return std::optional<TLoginResult>(LoginUser("admin", "admin-demo")); });
  main.Login();
  main.MenuItem(QStringLiteral("mniRefTovar"))->trigger();
  QWidget* goods = main.FindWindow("TfrmRTovar");
  ASSERT_NE(goods, nullptr);
  // Another window must take the front first, or the later check that goods is active would hold
  // without anything being raised.
  main.MenuItem(QStringLiteral("mniRefStorages"))->trigger();
  ASSERT_NE(main.MdiArea()->ActiveForm(), goods);
  const auto forms = main.MdiArea()->Forms().size();
  main.ToolButton(QStringLiteral("tbtRefTovar"))->trigger();
  // An unchanged count shows that no second copy was opened, and the next line that the first was
  // brought forward.
  EXPECT_EQ(main.MdiArea()->Forms().size(), forms);
  EXPECT_EQ(main.MdiArea()->ActiveForm(), goods);
  // Activating is not enough for a minimised window: it has to be restored as well, which the last
  // line of the test checks.
  goods->parentWidget()->showMinimized();
  main.MenuItem(QStringLiteral("mniRefTovar"))->trigger();
  EXPECT_EQ(main.MdiArea()->Forms().size(), forms);
  EXPECT_EQ(main.MdiArea()->ActiveForm(), goods);
  EXPECT_FALSE(goods->parentWidget()->isMinimized());
}

// The bar keeps one button per open window, and the message timer runs while there is at least
// one.
TEST_F(TarvoMainTest, WindowBarFollowsTheWindows) {
  TfrmTarvoMain& main = StartConfigured();
  std::vector<PlaceholderWindow*> forms;
  for (const QString& caption : {QStringLiteral("Перше"), QStringLiteral("Друге"), QStringLiteral("Третє"),
                                 QStringLiteral("Четверте"), QStringLiteral("П'яте")}) {
    forms.push_back(OpenPlaceholder(caption));
    EXPECT_TRUE(main.tmrDBMessage().isActive());
  }
  ASSERT_EQ(main.WindowBar()->Buttons().size(), 5u);
  // Bold marks the active window, here the last one opened.
  EXPECT_TRUE(main.WindowBar()->ButtonOf(forms[4])->font().bold());
  EXPECT_FALSE(main.WindowBar()->ButtonOf(forms[0])->font().bold());

  // Closing the third moves the fourth and fifth one place left.
  QMouseEvent middle(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::MiddleButton,
                     Qt::MiddleButton, Qt::NoModifier);
  // The press goes straight to the button, so the bar closes the window without a real pointer.
  QCoreApplication::sendEvent(main.WindowBar()->ButtonOf(forms[2]), &middle);
  const std::vector<QPushButton*> buttons = main.WindowBar()->Buttons();
  ASSERT_EQ(buttons.size(), 4u);
  // These short captions fit the 120 px minimum, so button i starts at 120 times i: the former
  // fourth moves from 360 to 240.
  const int lefts[] = {0, 120, 240, 360};
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    EXPECT_EQ(buttons[i]->geometry(), QRect(lefts[i], 0, 120, 22)) << i;
  }
  // The position alone would not prove the order, so the button is also traced back to its window.
  EXPECT_EQ(TFormButtonBar::FormOf(buttons[2]), forms[3]);
  EXPECT_EQ(TFormButtonBar::FormOf(buttons[3]), forms[4]);

  // A click brings its window to the front.
  buttons[0]->click();
  // The MDI area reports the frame, and its widget is the form.
  EXPECT_EQ(main.MdiArea()->currentSubWindow()->widget(), forms[0]);

  // The last window to close stops the message timer.
  for (QPushButton* button : main.WindowBar()->Buttons()) {
    QCoreApplication::sendEvent(button, &middle);
  }
  EXPECT_TRUE(main.WindowBar()->Buttons().empty());
  EXPECT_FALSE(main.tmrDBMessage().isActive());
}

// "Прихідні накладн" and "алишки товару н." were cut at both ends of their 120 px buttons at the
// program's font: a button is as wide as its caption in bold (the active window's), 120 px at least.
TEST_F(TarvoMainTest, WindowButtonsShowTheirCaptionsWhole) {
  TfrmTarvoMain& main = StartConfigured();
  for (const QString& caption :
       {QStringLiteral("Прихідні накладні"), QStringLiteral("Залишки товару на даний момент"),
        QString(22, QChar(0x0416)), QStringLiteral("Перше")}) {
    OpenPlaceholder(caption);
  }
  const std::vector<QPushButton*> buttons = main.WindowBar()->Buttons();
  ASSERT_EQ(buttons.size(), 4u);
  int left = 0;
  for (const QPushButton* button : buttons) {
    // A separate button in bold is asked how much room the caption needs. The size in the button's
    // own font could be too small, as its font is bold only while its window is active.
    QPushButton probe(button->text());
    QFont bold = button->font();
    bold.setBold(true);
    probe.setFont(bold);
    const std::string caption = button->text().toStdString();
    // The wider of the minimum and the bold size applies, so long captions widen their button and
    // short ones keep 120 px.
    EXPECT_GE(button->width(), std::max(TFormButtonBar::kButtonWidth, probe.sizeHint().width())) << caption;
    EXPECT_EQ(button->x(), left) << caption << " next to the one before";
    // QRect counts its right edge as the last pixel inside, so the neighbour starts one further: a
    // button at 0 with width 120 ends at 119 and the next starts at 120.
    left = button->geometry().right() + 1;
  }
  EXPECT_EQ(buttons.back()->width(), TFormButtonBar::kButtonWidth) << "a short caption keeps 120 px";
}

TEST_F(TarvoMainTest, TilingMakesRowsOrColumns) {
  TfrmTarvoMain& main = StartConfigured();
  // The window is given a size and shown so that the MDI area is laid out before it is measured.
  main.resize(900, 700);
  main.show();
  const PlaceholderWindow* first = OpenPlaceholder(QStringLiteral("Перше"));
  const PlaceholderWindow* second = OpenPlaceholder(QStringLiteral("Друге"));
  const QRect area = main.MdiArea()->viewport()->rect();
  // Tiling moves the subwindow around the form, so the parent's geometry is compared.
  const auto frame = [](const QWidget* form) { return form->parentWidget()->geometry(); };

  main.MenuItem(QStringLiteral("mniHTile"))->trigger();
  EXPECT_EQ(frame(first), QRect(0, 0, area.width(), area.height() / 2));
  // The second window takes what is left after the halving, so an odd height leaves no gap: of 601
  // pixels the first gets 300 and the second 301.
  EXPECT_EQ(frame(second), QRect(0, area.height() / 2, area.width(), area.height() - area.height() / 2));

  main.MenuItem(QStringLiteral("mniVTile"))->trigger();
  EXPECT_EQ(frame(first), QRect(0, 0, area.width() / 2, area.height()));
  // The same rule across the width: the odd pixel goes to the right-hand window.
  EXPECT_EQ(frame(second), QRect(area.width() / 2, 0, area.width() - area.width() / 2, area.height()));
}

// Up to 22 characters stay whole. From 23 on, the first 16 are kept and three dots follow, which
// makes 19. An empty caption stays empty.
TEST(FormButtonCaptionTest, LongCaptionsAreShortened) {
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("Прихідні накладні"), QStringLiteral("Прихідні накладні")},
      {QString(22, QChar(0x0416)), QString(22, QChar(0x0416))},
      {QString(23, QChar(0x0416)), QString(16, QChar(0x0416)) + QStringLiteral("...")},
      {QString(), QString()},
  };
  for (const auto& [caption, shown] : cases) {
    EXPECT_EQ(FormButtonCaption(caption), shown) << caption.toStdString();
  }
}

// The last extension of the file name is replaced, or one is added when there is none. The dot in
// the folder v1.2 is not taken for an extension, and doc.tar.gz loses just its .gz.
TEST(JsonDocumentFileNameTest, SavedDocumentsAreJson) {
  const std::pair<const char*, const char*> cases[] = {
      {"/tmp/doc.txt", "/tmp/doc.json"},
      {"/tmp/doc", "/tmp/doc.json"},
      {"/tmp/doc.json", "/tmp/doc.json"},
      {"/tmp/v1.2/doc.tar.gz", "/tmp/v1.2/doc.tar.json"},
  };
  for (const auto& [chosen, saved] : cases) {
    EXPECT_EQ(JsonDocumentFileName(chosen), saved) << chosen;
  }
}

// Takes one template from a file into the database, out to another folder and then into a
// composite report. Each part depends on the one before it.
TEST_F(TarvoMainTest, TemplatesGoToFilesAndBack) {
  Execute("DELETE FROM S_REPORTS");  // only this test's template, not the demo's
  TfrmTarvoMain& main = StartConfigured();
  const std::filesystem::path folder = program_dir_.path() / "export";
  std::filesystem::create_directory(folder);
  const std::string body = "<report version=\"1\"><page/></report>\n";
  std::ofstream(folder / "Касовий ордер.fr3", std::ios::binary) << body;

  // Imported with the active window's document type.
  OpenPlaceholder(QStringLiteral("Платежі"));
  // Replaces the file dialog: it checks the filter offered and returns the one file written above.
  main.SetOpenFiles([&](const gui::FileQuestion& question) {
    EXPECT_TRUE(question.filter.endsWith(QStringLiteral("*.fr3")));
    return QStringList{QString::fromStdString((folder / "Касовий ордер.fr3").string())};
  });
  main.ImportTemplates();

  // The export dialog lists it; the ticked one is written to the chosen folder.
  const std::filesystem::path out = program_dir_.path() / "out";
  std::filesystem::create_directory(out);
  // Plays the user in the export dialog, and true means it was accepted. The cast to a reference
  // throws if some other dialog is run.
  main.SetModalRunner([&](QDialog& dialog) {
    auto& choice = dynamic_cast<TdlgExportReports&>(dialog);
    EXPECT_EQ(choice.ReportList(), QStringList{QStringLiteral("Касовий ордер")});
    choice.SetChecked(QStringLiteral("Касовий ордер"), true);
    choice.SetExportDir(QString::fromStdString(out.string()));
    return true;
  });
  main.ExportTemplates();
  // The body must survive the way through the database byte for byte, including its last line end.
  EXPECT_EQ(ReadFile(out / "Касовий ордер.fr3"), body);

  // The composite dialog offers it by document type and template id.
  main.SetModalRunner([&](QDialog& dialog) {
    auto& composite = dynamic_cast<TdlgComposite&>(dialog);
    composite.show();
    EXPECT_EQ(composite.IDs().size(), 1);
    // The id begins with document type 1, which the template took from the active placeholder at
    // import.
    EXPECT_TRUE(composite.IDs().at(0).startsWith(QStringLiteral("1=")));
    composite.btnOK()->click();
    // OK with nothing ticked leaves the choice empty. The dialog is then shown again, as the click
    // has ended the first round.
    EXPECT_TRUE(composite.Composites().isEmpty());
    composite.show();
    composite.SetChecked(0, true);
    composite.btnOK()->click();
    return composite.result() == QDialog::Accepted;
  });
  // The chosen reports come in one preview; the windows opened for them are closed again.
  int previews = 0;
  // Replaces showing the preview on screen, so the test can count previews and read the title.
  main.ReportPrinting().SetPreviewShower([&](report::PreviewWindow& preview) {
    ++previews;
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("Композитний звіт"));
  });
  // Counted beforehand because building the report opens windows of its own for a while.
  const auto windows_before = main.MdiArea()->Forms().size();
  main.CompositeReport();
  // There was a single id and it was ticked, so the chosen list equals the offered one.
  EXPECT_EQ(dialogs_->dlgComposite->Composites(), dialogs_->dlgComposite->IDs());
  EXPECT_EQ(previews, 1);
  // Lets pending events run before the windows are counted again.
  QCoreApplication::processEvents();
  EXPECT_EQ(main.MdiArea()->Forms().size(), windows_before);
}

TEST_F(TarvoMainTest, WhatsNewListsTheNewestFirstOnce) {
  // The versions are given oldest first and come out reversed, with a blank line between two
  // entries and none after the last.
  EXPECT_EQ(
      WhatsNewText(
          {{"1.0", "01.09.2026", "Перша"}, {"1.1", "15.11.2026", "Друга"}, {"1.2", "01.12.2026", "Третя"}}),
      QStringLiteral("  Версія 1.2 від 01.12.2026\nТретя\n\n  Версія 1.1 від 15.11.2026\nДруга\n\n"
                     "  Версія 1.0 від 01.09.2026\nПерша"));
  EXPECT_EQ(WhatsNewText({}), QString());
  TfrmTarvoMain& main = StartConfigured();
  // Shows and hides the dialog instead of running it, so that whatever it does on being shown
  // still happens without blocking the test.
  main.SetModalRunner([](QDialog& dialog) {
    dialog.show();
    dialog.hide();
    return true;
  });
  main.ToolButton(QStringLiteral("tbtWhatsNew"))->trigger();
  // Opened twice on purpose: if the text were appended at each showing, the older version would be
  // counted twice below.
  main.ToolButton(QStringLiteral("tbtWhatsNew"))->trigger();
  const QString text = dialogs_->dlgWhatsNew->memWhatsNew()->toPlainText();
  EXPECT_TRUE(text.startsWith(QStringLiteral("  Версія 1.1 від 15.11.2026\n"))) << text.toStdString();
  EXPECT_EQ(text.count(QStringLiteral("Версія 1.0")), 1);
}

}  // namespace
}  // namespace warehouse
