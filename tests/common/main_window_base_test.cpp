/*
 * Covers the shared main window of the programs from start to close: reading options and settings,
 * first administrator, login checks on menus, database messages, error handling and the saving of
 * user settings. A test prepares rows, files or environment variables, starts the window, and then
 * compares its state, the log, the questions asked and the stored blocks. Answers must be queued
 * on the prompter before the step that asks. Most tests stop after FormCreate, the part that
 * connects and loads settings; those that need the later stage call DoStuffAfterLoad themselves,
 * and two go through RunMainWindow to check its exit code.
 */
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "base/numbers/string_convert.h"

#include "base/text/codepage.h"
#include "common/core/program/abort.h"
#include "common/core/settings/start_options.h"
#include "common/ui/mail/mail_dialog.h"
#include "common/ui/shell/main_window_base.h"
#include "common/ui/windows/first_start_dialog.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "gui/app/mdi_area.h"
#include "gui/app/prompter.h"
#include "gui/app/status_bar.h"
#include "program_test.h"
#include "shop_database.h"
#include "test_main_window.h"

namespace common {
namespace {

// A child window that shows database messages.
class MessageChild : public QWidget, public TDBMessageTarget {
 public:
  // Keeps the texts in order of arrival, so a test can tell a message shown once from one
  // repeated.
  void ShowDBMessage(const QString& text) override { shown.push_back(text); }
  std::vector<QString> shown;
};

// Holds the helpers for changing rows, reading settings blocks and listing the questions asked,
// all on the fixture's own attachment rather than the window's.
class MainWindowTest : public ProgramTest {
 protected:
  // Stops after FormCreate. An aborted start leaves as an exception, and the half-built window is
  // then freed by its unique_ptr.
  std::unique_ptr<TestMain> Start(std::vector<std::string> arguments = {},
                                  std::string code_name = "app_tarvo") {
    auto main = std::make_unique<TestMain>(Place(std::move(arguments)), std::move(code_name));
    main->FormCreate();
    return main;
  }

  // Commits at once, because the window reads through another attachment and would not see pending
  // rows.
  void Execute(std::string_view sql) {
    fb::Transaction transaction(db_, fb::TransactionParams::WriteReadCommitted());
    transaction.ExecuteImmediate(sql);
    transaction.Commit();
  }
  // The text of one settings block, or an empty string if none is stored.
  std::string Block(const char* type, const char* name, const char* param) {
    return TSettingsBlocks(db_, {}).Load(type, name, param);
  }

  // Questions pile up over a whole test, which is why some checks look at the last entry and
  // others at the count.
  std::vector<QString> Shown() const {
    std::vector<QString> texts;
    for (const auto& asked : prompter_->asked()) {
      texts.push_back(asked.question.text);
    }
    return texts;
  }
};

// A new shop's database has nobody who can log in: the first program started makes the administrator,
// his password typed twice, and no program needs SQL for it.
TEST_F(MainWindowTest, AFirstStartWhereNobodyLogsInMakesTheAdministrator) {
  // Workers stay in the table but none can log in, which is the state that calls for a first
  // start.
  Execute("update r_workers set login = null");
  int shown = 0;
  {
    // A front desk's login may not make him: it says where he is made.
    const auto desk = Start({}, "app_vesk");
    // Counts its calls and reports success. It must not run here, so shown stays 0 and just the
    // message appears.
    desk->SetFirstStartRunner([&](QDialog&) { return ++shown > 0; });
    prompter_->Queue(gui::Answer::kOk);
    desk->DoStuffAfterLoad();
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(Shown().back(),
              QStringLiteral(
                  "У базі даних ще немає працівників. Першого адміністратора заводять у програмі Tarvo."));
  }
  const auto main = Start();
  // The runner takes the place of the modal loop: it receives the finished dialog, fills it in and
  // returns whether a worker was made.
  main->SetFirstStartRunner([&](QDialog& dialog) {
    ++shown;
    // A cast to a reference throws if some other dialog was passed, so a mix-up fails at once.
    auto& first = dynamic_cast<TdlgFirstStart&>(dialog);
    first.edtName()->setText(QStringLiteral("Ганна Шевчук"));
    first.edtLogin()->setText(QStringLiteral("hanna"));
    first.edtPassword()->setText(QStringLiteral("перший-вхід"));
    // One letter short of the first password, to provoke the mismatch.
    first.edtPasswordAgain()->setText(QStringLiteral("перший-вхд"));
    prompter_->Queue(gui::Answer::kOk);
    // The click reports the mismatch and then throws to abandon the action. The dialog keeps its
    // fields, so correcting the second password and clicking again is enough.
    EXPECT_THROW(first.btnOKClick(), AbortError);
    EXPECT_EQ(Shown().back(), QStringLiteral("Паролі не збігаються. Введіть пароль ще раз."));
    first.edtPasswordAgain()->setText(QStringLiteral("перший-вхід"));
    first.btnOKClick();
    return first.WorkerID() > 0;
  });
  main->DoStuffAfterLoad();
  EXPECT_EQ(shown, 1);
  fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
  // Logging in through the database's own procedure proves that the stored password is the one
  // typed.
  fb::Statement login(write, "execute procedure login_user('hanna', 'перший-вхід')");
  login.Execute();
  EXPECT_EQ(login.Get(1).AsInt64(), 4);
  // Once somebody logs in, no program asks again, and the database refuses another first start.
  const auto again = Start();
  again->SetFirstStartRunner([&](QDialog&) { return ++shown > 0; });
  again->DoStuffAfterLoad();
  // Still 1 from the first run: with a login present the runner is not called again.
  EXPECT_EQ(shown, 1);
  fb::Statement second(write, "execute procedure first_administrator('Інший', 'other', 'x')");
  EXPECT_THROW(second.Execute(), fb::Error);
}

// A database made without the demo has a barcode prefix of its own and nobody who can log in.
TEST(ShopSchema, ADatabaseWithoutTheDemoHasARandomBarcodePrefixAndNoWorker) {
  // A plain test without the fixture, since it needs an empty database of its own in a folder of
  // its own.
  testsupport::TempDir dir;
  const std::string path = (dir.path() / "shop.fdb").string();
  testsupport::CreateShopDatabase(path, false);
  const std::string uuid = testsupport::QueryRows(path, "select db_uuid from s_dbsettings").at(0);
  // A UUID written as text has 32 hexadecimal digits and 4 hyphens.
  EXPECT_EQ(uuid.size(), 36u) << uuid;
  EXPECT_NE(uuid, "5f3a9c2e-81d4-4b7a-9e60-2c1d7b84a913");  // the demo's
  EXPECT_EQ(testsupport::QueryRows(path, "select count(*) from r_workers").at(0), "0");
}

TEST_F(MainWindowTest, StartsAgainstTheShopDatabase) {
  // The token comes in through the environment. The window must take it over and then remove the
  // variable, as checked below, so that processes started later do not inherit it.
  setenv("TORNEL_TOKEN", "tok-7", 1);
  const auto main = Start({"showdbinfo", "loglevel=3"});
  // Log records put the level between tabs and end with a carriage return and a line feed.
  EXPECT_NE(LogText().find("\t1\tApplication initialised successfully.\r\n"), std::string::npos);
  // Listening starts with the start-up itself, not with the first window.
  EXPECT_TRUE(main->EventsRegistered());
  const std::vector<std::string>& read_words = main->ftrRead().params().Words();
  // With nowait a conflicting lock is reported at once instead of holding up the window.
  EXPECT_NE(std::find(read_words.begin(), read_words.end(), "nowait"), read_words.end());
  EXPECT_NE(LogText().find("Client address = '192.168.1.21'"), std::string::npos);
  EXPECT_EQ(ParentMainForm(), main.get());
  EXPECT_EQ(main->AuthToken(), "tok-7");
  EXPECT_EQ(std::getenv("TORNEL_TOKEN"), nullptr);
  // The first eight characters of the demo's UUID, 5f3a9c2e, in reverse order.
  EXPECT_EQ(main->DatabaseUUID8(), "e2c9a3f5");
  EXPECT_EQ(main->AccountingMethod(), 3);
  EXPECT_EQ(main->DoctypesCount(), 46);
  EXPECT_EQ(main->StorageID(), 1);
  EXPECT_EQ(main->CachedeskID(), 1);
  // No login has happened yet, and -1 stands for that.
  EXPECT_EQ(main->UserID(), -1);
  EXPECT_TRUE(main->windowTitle().startsWith(QStringLiteral("Тест в.")));
  EXPECT_TRUE(main->windowTitle().endsWith(
      QStringLiteral(". База даних: Крамниця \"Затишок\". Версія: 1.0. Білд: 1")));
  EXPECT_NE(main->CurrentSettings(), nullptr);
  // A normal start asks nothing.
  EXPECT_TRUE(Shown().empty());
}

TEST_F(MainWindowTest, HostSyslogOnlyWhenNoneIsGiven) {
  // Replaces the whole host block, so its other settings disappear along with the old syslog node.
  Execute(
      "update s_blockyaml set block_content = 'syslog: {enabled: true, host: 127.0.0.1, port: 5514}' "
      "where block_type = 'host' and block_name = '192.168.1.21'");
  struct Case {
    std::vector<std::string> arguments;
    const char* host;
    int port;
  };
  // The first case has no arguments and takes host and port from the block. The second gives both
  // on the command line, and they win over the block.
  for (const Case& c :
       {Case{{}, "127.0.0.1", 5514}, Case{{"sysloghost=127.0.0.2", "syslogport=6514"}, "127.0.0.2", 6514}}) {
    const auto main = Start(c.arguments);
    EXPECT_EQ(main->options().syslog_host, c.host);
    EXPECT_EQ(main->options().syslog_port, c.port);
    // The log must use the resolved host too, not just the options that hold it.
    EXPECT_EQ(main->AppGlobalLog()->SyslogHost(), c.host);
    EXPECT_EQ(main->FontSize(), 12);  // the block's other nodes are gone: defaults
  }
}

// The password an older host block kept, which every workstation reads, goes to the database's
// secrets at the start; the workstation gets it from there, no other one does.
TEST_F(MainWindowTest, TheHostsMailPasswordMovesToTheSecrets) {
  // The block is YAML, so its line breaks are built with ascii_char(10), and the password is
  // stored in the encoded form that older blocks used.
  Execute(
      "update s_blockyaml set block_content = 'mail:' || ascii_char(10) || '  sender: kasa@zatyshok.example' "
      "|| "
      "ascii_char(10) || '  password: " +
      EncodeMailPassword("поштовий секрет") + "' where block_type = 'host' and block_name = '192.168.1.21'");
  const auto main = Start();
  EXPECT_EQ(HostMailPassword(*main), "поштовий секрет");
  // The password line is gone while the sender stays, so the rewrite touches just that one key.
  EXPECT_EQ(Block("host", "192.168.1.21", ""), "mail:\n  sender: kasa@zatyshok.example\n");
  // The secret is filed under user -1, with the workstation's address as its service_url; that
  // address is what ties it to one workstation.
  EXPECT_EQ(Value("select token from s_tokens where user_id = -1 and service_name = 'mail' and service_url = "
                  "'192.168.1.21'"),
            "поштовий секрет");
}

TEST_F(MainWindowTest, UnregisteredWorkstationEnds) {
  setenv("TORNEL_SUBSTIP", "10.20.30.40", 1);
  prompter_->Queue(gui::Answer::kOk);
  TestMain main(Place({}));
  // RunMainWindow does the start itself, so the window is built without Start. The callback
  // belongs to a successful start and must not be reached; the exit code is 1.
  EXPECT_EQ(RunMainWindow(main, [] { FAIL() << "started without a host block"; }), 1);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].toStdString(),
            "Адреса вашого комп'ютера (10.20.30.40) не зареєстрована в базі даних. Подальша робота програми "
            "неможлива.");
}

TEST_F(MainWindowTest, OpenFailuresAreToldAndLogged) {
  // A recognisable password, so that the last check can prove it never got into the log.
  setenv("TORNEL_DBPASS", "secret-value", 1);
  const auto missing = (program_dir_.path() / "nowhere.fdb").string();
  prompter_->Queue(gui::Answer::kOk);
  // The quotes are part of the argument, yet the logged path below comes without them.
  EXPECT_THROW(Start({"dbname=\"" + missing + "\""}), TStartAborted);
  ASSERT_EQ(Shown().size(), 1u);
  // The user is told just that the database is unavailable; the path goes to the log.
  EXPECT_EQ(Shown()[0], QStringLiteral("База даних недоступна."));
  EXPECT_NE(LogText().find("Database " + missing + " unavailable"), std::string::npos);
  EXPECT_EQ(LogText().find("secret-value"), std::string::npos);
}

TEST_F(MainWindowTest, GeneralStartFailureLogsEnvironmentNamesOnly) {
  // The blank and the exclamation mark lie outside the Base64 alphabet, so decoding the password
  // fails before any connection is made with it.
  std::ofstream(program_dir_.path() / kSettingsFileName)
      << "[database]\nname=" << shop_.path() << "\nusername=U1lTREJB\npassword=not base64!\n";
  // Any variable may hold a secret, so the log has to list names without values: SHOP_API_KEY must
  // appear and k-123456 must not.
  setenv("SHOP_API_KEY", "k-123456", 1);
  prompter_->Queue(gui::Answer::kOk);
  EXPECT_THROW(Start(), TStartAborted);
  // The environment belongs to the whole process, so the variable is removed before later tests
  // run.
  unsetenv("SHOP_API_KEY");
  const std::string log = LogText();
  EXPECT_NE(log.find("General error happened: stored credential is not Base64."), std::string::npos);
  EXPECT_NE(log.find("Environment variables:"), std::string::npos);
  EXPECT_NE(log.find("\tSHOP_API_KEY\r\n"), std::string::npos);
  EXPECT_EQ(log.find("k-123456"), std::string::npos);
}

TEST_F(MainWindowTest, InterfaceSettingsAndAllowed) {
  // The default layer mixes the cases under test: an item open to all, one limited to user 12 by
  // the list '~12~', a hidden submenu, and no node at all for tbtNew.
  TSettingsBlocks(db_, {}).Save("app_tarvo", "default", "",
                                "Panel:\n"
                                "  tbtGoods: {Title: Товари, Visible: true, Allowed: all}\n"
                                "Menu:\n"
                                "  mnuRefs:\n"
                                "    Title: Довідники\n"
                                "    Visible: true\n"
                                "    mnuGoods: {Title: Товари, Visible: true, Allowed: all}\n"
                                "    mnuWorkers: {Title: Працівники, Visible: true, Allowed: '~12~'}\n"
                                "  mnuService:\n"
                                "    Title: Сервіс\n"
                                "    Visible: false\n"
                                "    mnuConfig: {Title: Налаштування, Visible: true}\n");
  const auto main = Start();
  EXPECT_TRUE(main->Action("tbtGoods")->isVisible());
  EXPECT_EQ(main->Action("tbtGoods")->toolTip(), QStringLiteral("Товари"));
  EXPECT_FALSE(main->Action("tbtNew")->isVisible());  // no node: hidden
  EXPECT_EQ(main->Action("tbtNew")->toolTip(),
            QStringLiteral("підказка"));  // no title: its own hint, not its key
  // The block's title has no ampersand, so the window puts the shortcut letter back.
  EXPECT_EQ(main->Action("mnuWorkers")->text(), QStringLiteral("&Працівники"));  // with its letter
  EXPECT_FALSE(main->Action("mnuService")->isVisible());
  EXPECT_EQ(main->Action("mnuConfig")->text(), QStringLiteral("mnuConfig"));  // under a hidden item: kept

  std::vector<int> logins;
  int login_as = 0;
  // A login of 0 plays a cancelled prompt and returns no value. Every call is recorded, so the
  // test can also prove when no login was asked for.
  main->SetLoginHandler([&](const std::string&) -> std::optional<int> {
    logins.push_back(login_as);
    return login_as == 0 ? std::nullopt : std::optional<int>(login_as);
  });
  const auto create = [] {
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("frmWorkers"));
    return form;
  };
  // The returned form has no parent here, so the unique_ptr frees it.
  std::unique_ptr<QWidget> opened(main->OpenFormFromMenu(create, main->Action("mnuGoods")));
  EXPECT_NE(opened, nullptr);
  EXPECT_TRUE(logins.empty());  // "all" asks no login
  // 0 cancels the login, 1 logs in but is not in '~12~', and 12 is. Three logins are asked for and
  // a single form opens.
  for (const int user : {0, 1, 12}) {
    login_as = user;
    std::unique_ptr<QWidget> form(main->OpenFormFromMenu(create, main->Action("mnuWorkers")));
    EXPECT_EQ(form != nullptr, user == 12) << user;
  }
  EXPECT_EQ(logins.size(), 3u);
  EXPECT_EQ(main->UserID(), -1);  // the check's login is not the program's
}

TEST_F(MainWindowTest, MessageTimerShowsNewRows) {
  // Stored before the start, so the window's starting mark must already lie past it.
  Execute("insert into s_messages (text) values ('Старе повідомлення')");
  const auto main = Start();
  main->DoStuffAfterLoad();
  auto* child = new MessageChild;
  // The window finds its message targets among the open MDI children.
  main->MdiArea()->AddChild(child);
  main->CheckDBMessages();
  EXPECT_TRUE(child->shown.empty());  // older messages are never shown

  // A text of blanks alone is fetched but shown to nobody.
  Execute("insert into s_messages (text) values ('  ')");
  main->CheckDBMessages();
  EXPECT_TRUE(child->shown.empty());
  const std::int64_t before = main->PrevMessageID();
  Execute("insert into s_messages (text) values ('Інвентаризація о 18:00')");
  main->CheckDBMessages();
  ASSERT_EQ(child->shown.size(), 1u);
  EXPECT_EQ(child->shown[0], QStringLiteral("Інвентаризація о 18:00"));
  // The mark rises by 2 although one row was added since it was read, which fits a blank row that
  // had left the mark where it was.
  EXPECT_EQ(main->PrevMessageID(), before + 2);
}

TEST_F(MainWindowTest, DatabaseErrorsShowTheirDynamicLine) {
  const auto main = Start();
  prompter_->Queue(gui::Answer::kOk);
  // Left active on purpose: handling the error must also end this transaction.
  main->ftrWrite().Start();
  try {
    // The exception text has two lines, the marker ERROR_DYNAMIC. and the message itself. The user
    // must see the second line without the marker.
    main->ftrWrite().ExecuteImmediate(
        "execute block as begin exception E_DYNAMIC 'ERROR_DYNAMIC.' || ascii_char(10) || 'Товар уже "
        "списано'; end");
    FAIL() << "no error";
  } catch (const fb::Error&) {
    // Called inside the catch block, where current_exception still refers to the database error.
    main->HandleException(std::current_exception());
  }
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], QStringLiteral("Товар уже списано"));
  EXPECT_FALSE(main->ftrWrite().IsActive());
  EXPECT_NE(LogText().find(" raised error; IBCode = 335544517; IBMessage = "), std::string::npos);
}

TEST_F(MainWindowTest, ExceptionPolicyAndLostConnection) {
  const auto main = Start();
  // An AbortError is a deliberate stop and goes by without a dialog. Other ordinary exceptions are
  // logged with type and text, also without bothering the user, and the program goes on.
  main->HandleException(std::make_exception_ptr(AbortError()));
  main->HandleException(std::make_exception_ptr(std::runtime_error("boom")));
  EXPECT_TRUE(Shown().empty());
  EXPECT_NE(LogText().find("\t1\tstd::runtime_error ### boom\r\n"), std::string::npos);
  EXPECT_FALSE(main->Terminating());

  // Through the event dispatch of the application, as from any event handler.
  QMetaObject::invokeMethod(
      main.get(), [] { throw std::out_of_range("from a handler"); }, Qt::QueuedConnection);
  // The queued call runs here, inside Qt's event delivery. The exception has to be caught there,
  // because Qt does not support throwing through its event loop.
  QCoreApplication::processEvents();
  EXPECT_NE(LogText().find("\t1\tAssert error. from a handler\r\n"), std::string::npos);

  prompter_->Queue(gui::Answer::kOk);
  // A lost connection cannot be worked around, so unlike the errors above it is told to the user
  // and sets the terminating state.
  main->HandleException(std::make_exception_ptr(fb::Error("connection lost", {335544726}, -902, "08006")));
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], QStringLiteral("Втрачено зв'язок з базою даних. Програму буде завершено.\r\n"
                                       "Перевірте роботу сервера та мережі і запусть програму знову."));
  EXPECT_TRUE(main->Terminating());
}

TEST_F(MainWindowTest, UserSettingsAreSavedAsTheirDifference) {
  TSettingsBlocks(db_, {}).Save("app_tarvo", "default", "", "Behaviour:\n  Sound: true\n  Rows: 10\n");
  {
    const auto main = Start();
    // The default says 10, so this is the one value that differs from it.
    main->CurrentSettings()->BehaviourNode().SetValue("Rows", 25);
    main->close();  // nobody logged in: nothing is stored
    EXPECT_EQ(Block("app_tarvo", "user", "3"), "");
    main->SetUser(3, 2);
    // Closing again, now with user 3 set, is what writes the layer.
    main->FormClose();
  }
  // Sound equals the default and is left out; storing just the difference lets later changes of
  // the default reach this user.
  EXPECT_EQ(Block("app_tarvo", "user", "3"), "Behaviour:\n  Rows: 25\n");
  // Layers are kept per program, so the other one has none for this user.
  EXPECT_EQ(Block("app_vesk", "user", "3"), "");

  // The cash desk keys its user layer by the workstation and saves without a login.
  const auto desk = Start({}, "app_vesk");
  // The default block saved above belongs to app_tarvo, so the node is created here if it is not
  // there yet.
  desk->CurrentSettings()->Root().AddOrSetMapping("Behaviour").SetValue("Sound", false);
  desk->FormClose();
  EXPECT_EQ(Block("app_vesk", "user", "192.168.1.21"), "Behaviour:\n  Sound: false\n");
}

TEST_F(MainWindowTest, GenconfigStoresTheDefaultTreeAndEnds) {
  TestMain main_window(Place({"genconfig"}));
  TestMain* main = &main_window;
  int dialogs_created = 0;
  // The dialogs are created once, so that the tree can be built from the window's actual items,
  // and 0 is returned without waiting for a user.
  EXPECT_EQ(RunMainWindow(main_window, [&] { ++dialogs_created; }), 0);  // no event loop
  EXPECT_EQ(dialogs_created, 1);
  // Generating the defaults does not load any settings, so code on this path must cope with a null
  // pointer.
  EXPECT_EQ(main->CurrentSettings(), nullptr);
  EXPECT_TRUE(main->Terminating());
  EXPECT_EQ(main->UserID(), 1);
  const auto tree = TAppSettings::CreateFromString(Block("app_tarvo", "default", ""));
  // Generated nodes are open to everybody and visible. Nested items are addressed by dotted paths
  // through their menus.
  for (const char* path : {"Panel.tbtGoods", "Panel.tbtNew", "Menu.mnuRefs", "Menu.mnuRefs.mnuWorkers",
                           "Menu.mnuService.mnuConfig"}) {
    const TSettingsNode node = tree->Root().NodeByPath(path);
    EXPECT_EQ(node.GetStr("Allowed"), "all") << path;
    EXPECT_TRUE(node.GetBool("Visible")) << path;
  }
  // Titles come from the menu items themselves.
  EXPECT_EQ(tree->Root().GetStrByPath("Menu.mnuRefs.Title"), "Довідники");
  // The user layer stored next to the defaults is an empty mapping, not a missing block.
  EXPECT_EQ(Block("app_tarvo", "user", "unregistered"), "{}\n");
}

TEST_F(MainWindowTest, ServicesOfTheMainWindow) {
  const auto main = Start();
  // The text is built from the name; the code does not appear in it.
  main->DrawStatusRest("2000000000022", "Хліб");
  EXPECT_EQ(main->StatusBar()->PanelText(gui::StatusBar::kMessagePanel),
            QStringLiteral("На залишку немає товару Хліб"));
  main->DrawStatusPercent(49);
  EXPECT_EQ(main->StatusBar()->PanelText(gui::StatusBar::kPercentPanel), QStringLiteral("49"));

  // The list is split at the comma. 0671234567 is stored in international form as +380671234567,
  // while 12345 is too short for a phone number and is dropped, so a single row is expected.
  main->LogSMS(1, 77, "Замовлення готове", "0671234567, 12345");
  fb::Transaction read(db_, fb::TransactionParams::ReadCommitted());
  fb::Statement rows(read, "select sms_number from s_logsms where sms_docid = 77");
  rows.Execute();
  ASSERT_TRUE(rows.Fetch());
  EXPECT_EQ(rows.Get(0).AsString(), "+380671234567");
  EXPECT_FALSE(rows.Fetch());
  rows.Close();
  // A message the queue cannot take is left out: the caller's work goes on.
  EXPECT_NO_THROW(main->LogSMS(1, 78, std::string(2000, 'x'), "0671234567"));
  // The same transaction serves for both queries, as read committed lets it see rows committed
  // after it began.
  fb::Statement refused(read, "select count(*) from s_logsms where sms_docid = 78");
  refused.Execute();
  ASSERT_TRUE(refused.Fetch());
  EXPECT_EQ(refused.Get(0).AsInt64(), 0);

  QWidget first, second;
  // Dialogs form a stack: the last one added is on top, and DelDialog uncovers the one before it.
  main->AddDialog(&first);
  main->AddDialog(&second);
  EXPECT_EQ(main->TopDialog(), &second);
  main->DelDialog();
  EXPECT_EQ(main->TopDialog(), &first);
  // The document id comes as text, and one that is no number is refused with an exception instead
  // of being read as 0.
  EXPECT_THROW(main->ShowDocument("x1"), base::ConvertError);

  // The keypad types digits while the main window lives.
  QLineEdit edit;
  // With NumLock off, the keypad's 1 key sends End with the keypad modifier. The edit has no link
  // to the main window, so the translation must act on the application as a whole.
  QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::KeypadModifier);
  QCoreApplication::sendEvent(&edit, &end);
  EXPECT_EQ(edit.text(), QStringLiteral("1"));
}

}  // namespace
}  // namespace common
