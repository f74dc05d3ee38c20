/*
 * Drives the real child windows and dialogs inside a main window, then the HTTP download against a
 * small local server. A window test opens a TestChild through the MDI area, clicks its buttons and
 * compares three things: the widgets, the layout settings and the rows in the database. WithDialog
 * takes the action that opens a dialog and a callback that fills it in and closes it. The download
 * tests start a PictureService, pass its address to the fetchremote action or the getter, and
 * check both the reply and the requests the service saw.
 */
#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <functional>

#include <gtest/gtest.h>

#include "common/core/settings/start_options.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/mdi/mdi_child_base.h"
#include "common/ui/online/http_get.h"
#include "common/ui/windows/login_dialog.h"
#include "data/mem_table.h"
#include "fb/events.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "gui/app/mdi_area.h"
#include "gui/app/message_panel.h"
#include "gui/app/prompter.h"
#include "gui/grid/tree_grid.h"
#include "gui/widgets/align_container.h"
#include "gui/widgets/editors.h"
#include "net/http_request.h"
#include "program_window_test.h"
#include "shop_database.h"

namespace common {
namespace {

// The smallest usable child window: it supplies a document type and counts the notifications it
// gets. The name TfrmTestChild given to the base is also the key of its node in the layout
// settings.
class TestChild : public TfrmParentChild {
 public:
  explicit TestChild(int doc_type, const QString& title = QStringLiteral("Товарний чек"))
      : TfrmParentChild(QStringLiteral("TfrmTestChild"), QStringLiteral("frmTestChild")),
        doc_type_(doc_type) {
    // The title comes first because FormCreate quotes it when it refuses the window. FormCreate
    // has to run in this constructor's body: from the base's constructor a virtual call would not
    // reach the InitChild below, and doc_type_ would not be set yet.
    setWindowTitle(title);
    FormCreate();
  }
  void InitChild() override {
    // Set before the base's initialisation, since a window whose type is 0 is refused.
    DocumentType = doc_type_;
    TfrmParentChild::InitChild();
    LoadSettings();
  }
  void PeriodChanged() override { ++period_changes; }
  void IntCagentChanged() override { ++cagent_changes; }

  int period_changes = 0;
  int cagent_changes = 0;

 private:
  int doc_type_;
};

class ChildWindowTest : public ProgramWindowTest {
 protected:
  // The tests never delete the child themselves: it is handed to the MDI area, and closing it
  // there gets rid of it.
  TestChild* OpenChild() {
    auto* child = new TestChild(3);
    main_->MdiArea()->AddChild(child);
    return child;
  }

  // Returns the first row only, or an empty vector if there is none. The parameter id is always
  // bound, so the SQL has to contain :id even when the query does not need it.
  std::vector<std::string> Row(std::string_view sql, int id) {
    fb::Transaction read(db_, fb::TransactionParams::ReadCommitted());
    fb::Statement statement(read, sql);
    statement.SetParam("id", id);
    statement.Execute();
    std::vector<std::string> row;
    if (statement.Fetch()) {
      for (std::size_t i = 0; i < statement.ColumnCount(); ++i) {
        row.push_back(statement.IsNull(i) ? "<null>" : statement.Get(i).AsString());
      }
    }
    return row;
  }

  // Reads the tree's current record, so the result depends on the last LocateKey or on where a
  // button left the cursor.
  static int TreeValue(TfrmParentChild& child, const char* field) {
    return static_cast<int>(child.mteGroupTree().FieldByName(field).AsInteger());
  }
};

TEST_F(ChildWindowTest, InitChildReadsPeriodCounterpartyTreeAndDocumentName) {
  TestChild* child = OpenChild();
  EXPECT_EQ(child->StartDate(), QDate(2024, 3, 1));
  EXPECT_EQ(child->StopDate(), QDate(QDate::currentDate().year(), 12, 31));
  // Loading start and stop together counts as one change of period.
  EXPECT_EQ(child->period_changes, 1);
  EXPECT_EQ(child->DocumentName, "Товарний чек");
  // No layout describes the window yet: it keeps its own caption (and its window-bar button a text).
  EXPECT_EQ(child->windowTitle(), QStringLiteral("Товарний чек"));
  EXPECT_EQ(child->IntCagent(), 1);
  EXPECT_EQ(child->elcIntCagent()->currentText(), QStringLiteral("Затишок"));
  // The counterparty chosen during loading is not announced as a change.
  EXPECT_EQ(child->cagent_changes, 0);
  // The deleted group is not shown.
  EXPECT_EQ(std::to_string(child->mteGroupTree().RecordCount()),
            Row("select count(*) from r_groups where deleted = 0 and id <> :id", -1).at(0));
  EXPECT_EQ(child->MainPanel()->DockedSize(child->pnlOptions()), 0);
  EXPECT_TRUE(child->FullyLoaded());

  child->SetStartDate(QDate(2024, 4, 1));
  // A new start date alone announces nothing, while a new stop date does. Code that changes both
  // has to set the start first, so that PeriodChanged sees the finished period.
  EXPECT_EQ(child->period_changes, 1);
  child->SetStopDate(QDate(2024, 4, 30));
  EXPECT_EQ(child->period_changes, 2);
  EXPECT_TRUE(child->PeriodStr().startsWith(QStringLiteral("від ")));
  EXPECT_TRUE(child->PeriodStr().contains(QStringLiteral(" до ")));

  child->ShowOptions();
  EXPECT_EQ(child->MainPanel()->DockedSize(child->pnlOptions()), child->OptionsOpenWidth());
  child->ShowOptions();
  // Closed again, the panel keeps a width of 1 instead of the 0 it had before it was first opened.
  EXPECT_EQ(child->MainPanel()->DockedSize(child->pnlOptions()), 1);
}

TEST_F(ChildWindowTest, AWindowWithoutDocumentTypeIsRefused) {
  try {
    TestChild child(0, QStringLiteral("Звіт 'Продажі'"));
    FAIL();
  } catch (const std::logic_error& error) {
    // Quotes inside the title are doubled. The three at the end are the doubled closing quote of
    // the title and the outer quote of the message.
    EXPECT_EQ(std::string(error.what()), "Не задано тип документу у формі 'Звіт ''Продажі'''");
  }
}

TEST_F(ChildWindowTest, GroupButtonsChangeTheDatabaseAndTheTree) {
  TestChild* child = OpenChild();
  gui::TreeGrid& tree = *child->edbGroupTree();
  auto* add = child->findChild<QPushButton*>(QStringLiteral("btnAddNode"));
  auto* edit = child->findChild<QPushButton*>(QStringLiteral("btnEditNode"));
  auto* del = child->findChild<QPushButton*>(QStringLiteral("btnDelNode"));
  auto* move = child->findChild<QPushButton*>(QStringLiteral("btnRefreshNode"));

  // The buttons work on the current record of the tree, so group 2 becomes the parent of the new
  // group.
  ASSERT_TRUE(tree.LocateKey(2));
  WithDialog<TdlgAddGroup>([&] { add->click(); },
                           [](TdlgAddGroup& dialog) {
                             EXPECT_EQ(dialog.ParentID(), 2);
                             // Tags need a saved group to attach to. The new one has no row yet,
                             // so the button is off; in the edit dialog below it is on.
                             EXPECT_FALSE(dialog.btnAddTag()->isEnabled());
                             dialog.edtName()->setText(QStringLiteral("Сири"));
                             dialog.btnOK()->click();
                           });
  // After OK the cursor stands on the new group, which the following edit, move and delete rely
  // on.
  const int id = TreeValue(*child, "OID");
  EXPECT_GT(id, 6);
  EXPECT_EQ(TreeValue(*child, "OPARENT"), 2);
  EXPECT_EQ(Row("select parent, name, deleted from r_groups where id = :id", id),
            (std::vector<std::string>{"2", "Сири", "0"}));

  WithDialog<TdlgAddGroup>([&] { edit->click(); },
                           [](TdlgAddGroup& dialog) {
                             EXPECT_EQ(dialog.ParentName(), QStringLiteral("Молочні продукти"));
                             EXPECT_TRUE(dialog.btnAddTag()->isEnabled());
                             dialog.edtName()->setText(QStringLiteral("Сири тверді"));
                             dialog.btnOK()->click();
                           });
  EXPECT_EQ(child->mteGroupTree().FieldByName("ONAME").AsString(), "Сири тверді");
  EXPECT_EQ(Row("select name from r_groups where id = :id", id), std::vector<std::string>{"Сири тверді"});

  WithDialog<TdlgSelOneGroup>([&] { move->click(); },
                              [](TdlgSelOneGroup& dialog) {
                                dialog.SetGroupID(5);
                                dialog.btnOK()->click();
                              });
  EXPECT_EQ(Row("select parent from r_groups where id = :id", id), std::vector<std::string>{"5"});
  // The loaded tree no longer finds the group after the move. LoadGroupTree reads it again, now
  // under parent 5.
  EXPECT_FALSE(tree.LocateKey(id));
  child->LoadGroupTree();
  ASSERT_TRUE(tree.LocateKey(id));
  EXPECT_EQ(TreeValue(*child, "OPARENT"), 5);

  // The answer is queued before the click, because the question is asked while the click is being
  // handled. Cancel must leave the row as it was.
  prompter_->Queue(gui::Answer::kCancel);
  del->click();
  EXPECT_EQ(Row("select deleted from r_groups where id = :id", id), std::vector<std::string>{"0"});
  prompter_->Queue(gui::Answer::kOk);
  del->click();
  EXPECT_EQ(Row("select deleted from r_groups where id = :id", id), std::vector<std::string>{"1"});
  EXPECT_FALSE(tree.LocateKey(id));
  EXPECT_EQ(prompter_->asked().back().question.text,
            QStringLiteral("Ви справді хочете видалити категорію Сири тверді?"));
}

TEST_F(ChildWindowTest, PeriodIsWrittenInTheProgramsFormatWhateverTheProcessLocale) {
  // A default-constructed QLocale copies the current default, which is put back at the end.
  const QLocale previous;
  // The C locale writes dates in another form, so a period text that followed the process locale
  // would fail the comparison below.
  QLocale::setDefault(QLocale::c());
  TestChild* child = OpenChild();
  child->SetStartDate(QDate(2024, 1, 1));
  child->SetStopDate(QDate(2024, 12, 31));
  EXPECT_EQ(child->PeriodStr(), QStringLiteral("від 01.01.2024 до 31.12.2024"));
  // The default locale holds for the whole process and would leak into later tests. The check
  // above is an EXPECT, so this line is reached even if it fails.
  QLocale::setDefault(previous);
}

TEST_F(ChildWindowTest, DefaultTreeOfAChildHoldsItsOptionsPanel) {
  OpenChild();
  const std::unique_ptr<TAppSettings> tree = main_->BuildDefaultSettings();
  const TSettingsNode options = tree->Root().NodeByPath("TfrmTestChild.OptionsPanel");
  // The fallbacks 0 and false differ from the expected values, so a missing node fails the test
  // instead of passing by default.
  EXPECT_EQ(options.GetInt("Width", 0), 1);
  EXPECT_TRUE(options.Node("GroupsTree").GetBool("Expanded", false));
}

TEST_F(ChildWindowTest, CollapseKeepsItsStateEvenWithoutALayoutNode) {
  TestChild* child = OpenChild();
  auto* collapse = child->findChild<QPushButton*>(QStringLiteral("btnCollapse"));
  // Looks the path up afresh on each call, because the node does not exist until the first click
  // creates it.
  const auto expanded = [&] {
    return main_->CurrentSettings()
        ->Root()
        .NodeByPath("TfrmTestChild.OptionsPanel.GroupsTree")
        .GetBool("Expanded");
  };
  collapse->click();
  EXPECT_TRUE(expanded());
  ASSERT_TRUE(child->edbGroupTree()->LocateKey(2));
  // Group 2 is only the way in: what is checked is that its parent has been expanded.
  EXPECT_TRUE(
      child->mteGroupTree().IsExpanded(child->mteGroupTree().ParentOf(child->mteGroupTree().RecNo())));
  collapse->click();
  EXPECT_FALSE(expanded());
}

TEST_F(ChildWindowTest, FirstLayoutLoadOpensPanelExpandsTreeAndChoosesColours) {
  // The nodes are written before the window opens, since the layout is applied while the child is
  // being loaded.
  const TSettingsNode form = main_->CurrentSettings()->Root().AddOrSetMapping("TfrmTestChild");
  const TSettingsNode options = form.AddOrSetMapping("OptionsPanel");
  options.SetValue("Width", 200);
  options.AddOrSetMapping("GroupsTree").SetValue("Expanded", true);
  main_->CurrentSettings()
      ->Root()
      .AddOrSetMapping("Behaviour")
      .AddOrSetMapping("screen")
      .SetValue("highlightparentgroups", false);
  // Emptied first, so the list checked at the end can only have come from the second window.
  main_->SetConvertList({});

  form.SetValue("Title", "Чеки магазину");
  TestChild* child = OpenChild();
  EXPECT_EQ(child->windowTitle(), QStringLiteral("Чеки магазину"));
  EXPECT_EQ(child->MainPanel()->DockedSize(child->pnlOptions()), 200);
  EXPECT_FALSE(child->FHighlightParentGroups);
  data::MemTree& tree = child->mteGroupTree();
  ASSERT_TRUE(child->edbGroupTree()->LocateKey(1));
  EXPECT_TRUE(tree.IsExpanded(tree.RecNo()));
  // With highlighting off even a parent group is black. The styler reads the flag on each call, so
  // switching it below gives red without reloading the tree.
  EXPECT_EQ(child->edbGroupTree()->cell_styler()(tree.RecNo(), 0).foreground, QColor(Qt::black));
  child->FHighlightParentGroups = true;
  EXPECT_EQ(child->edbGroupTree()->cell_styler()(tree.RecNo(), 0).foreground, QColor(Qt::red));

  // The second window's activation hands its conversions to the main window.
  auto* second = new TestChild(1);
  // The conversions have to be set before AddChild, because the activation it causes passes them
  // on.
  second->SetConvertDocs({2, 11});
  main_->MdiArea()->AddChild(second);
  EXPECT_EQ(main_->ConvertList(), (std::vector<int>{2, 11}));
}

TEST_F(ChildWindowTest, CtrlWClosesTheWindowAndKeepsItsOptionsPanel) {
  // Creates the node that is to receive the panel's width on closing.
  main_->CurrentSettings()->Root().AddOrSetMapping("TfrmTestChild").AddOrSetMapping("OptionsPanel");
  TestChild* child = OpenChild();
  child->ShowOptions();
  // Remembered now, because the window no longer exists when the stored width is compared.
  const int open_width = child->OptionsOpenWidth();
  QKeyEvent key(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier);
  // Sent to the tree grid, not to the window: the shortcut has to work from a control inside it.
  QApplication::sendEvent(child->edbGroupTree(), &key);
  // A closed window is deleted through a posted event. Delivering it here finishes the deletion
  // without an event loop, and child must not be used after this.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(main_->MdiArea()->Forms().isEmpty());
  EXPECT_EQ(main_->CurrentSettings()->Root().NodeByPath("TfrmTestChild.OptionsPanel").GetInt("Width"),
            open_width);
}

// Keys typed right after the start, or once the options panel is closed, go to the window's own
// controls: a closed panel shows none of its boxes.
TEST_F(ChildWindowTest, TheFocusIsNeverInTheClosedOptionsPanel) {
  // OpenChild does not fit here: the line edit must be in the panel before the window is added, so
  // that it can receive the first focus.
  auto* child = new TestChild(3);
  auto* lines = new QLineEdit;
  lines->setObjectName(QStringLiteral("edtLines"));
  child->MainPanel()->AddChild(lines, gui::Align::kClient);
  main_->MdiArea()->AddChild(child);
  // The precondition of the test: below kClosedOptionsWidth the panel counts as closed.
  ASSERT_LT(child->MainPanel()->DockedSize(child->pnlOptions()), TfrmParentChild::kClosedOptionsWidth);
  main_->show();
  main_->activateWindow();
  // Qt reports no focus widget until one of the program's windows is active, so the checks below
  // would fail too early without this wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
  // Used only in failure messages, to name the control that holds the focus.
  const auto focus = [] {
    return QApplication::focusWidget() != nullptr ? QApplication::focusWidget()->objectName().toStdString()
                                                  : std::string("none");
  };
  EXPECT_EQ(QApplication::focusWidget(), lines) << focus();

  child->ShowOptions();
  child->edtStart()->setFocus();
  // Asks whether the focus is somewhere inside the panel, so an inner editor that takes it over
  // from the date box also counts.
  ASSERT_TRUE(child->pnlOptions()->isAncestorOf(QApplication::focusWidget())) << focus();
  child->ShowOptions();
  // Closing the panel must move the focus back to a control that can still be seen.
  EXPECT_EQ(QApplication::focusWidget(), lines) << focus();
}

TEST_F(ChildWindowTest, LockNeedsRightsThreeOrFour) {
  TestChild* child = OpenChild();
  // The listener has an attachment of its own and subscribes before the first attempt, so the
  // event cannot slip by.
  fb::EventQueue queue;
  fb::Attachment listener_db = shop_.Attach();
  fb::EventListener listener(listener_db, {"smarthost_lock"}, queue.Handler());
  const struct {
    const char* login;
    const char* password;
    bool locks;
  } cases[] = {{"petro", "sklad-2024", false}, {"oksana", "kasa-2024", true}};
  for (const auto& c : cases) {
    WithDialog<TdlgLogin>([&] { child->LockWorkplace(); },
                          [&](TdlgLogin& login) {
                            login.edtUsername()->setText(QString::fromUtf8(c.login));
                            login.edtPassword()->setText(QString::fromUtf8(c.password));
                            login.btnOK()->click();
                          });
    // An event that is expected gets up to five seconds to arrive. That none comes can only be
    // shown by waiting, so that case is kept to half a second.
    EXPECT_EQ(!queue.Wait(std::chrono::milliseconds(c.locks ? 5000 : 500)).empty(), c.locks) << c.login;
  }
}

TEST_F(ChildWindowTest, DatabaseMessageDoesNotHoldTheProgram) {
  TestChild* child = OpenChild();
  // The call returns with the panel still open. If it waited for an answer, the test would hang
  // here.
  child->ShowDBMessage(QStringLiteral("Оновлено ціни"));
  gui::MessagePanel* panel = child->MessagePanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->size(), QSize(500, 300));
  EXPECT_EQ(panel->TextMessage(), QStringLiteral("Оновлено ціни"));
  EXPECT_FALSE(panel->ok_button()->isEnabled());  // counting down while the program goes on
}

TEST_F(ChildWindowTest, GroupDialogShowsInheritedTagsAndAttachesNewOnes) {
  TdlgAddGroup dialog;
  // With -1 there is no group, so only the tag that applies everywhere is listed and nothing can
  // be attached. Group 2 adds two more tags.
  dialog.SetGroupID(-1);
  EXPECT_EQ(dialog.fdsGroupTags().RecordCount(), 1);
  EXPECT_FALSE(dialog.btnAddTag()->isEnabled());
  dialog.SetGroupID(2);
  EXPECT_EQ(dialog.fdsGroupTags().RecordCount(), 3);

  // A new parameter from the tag picker, attached to the group.
  WithDialog<TdlgSelTag>([&] { dialog.btnAddTag()->click(); },
                         [&](TdlgSelTag& picker) {
                           // The group is set on the shared add dialog before NewTag opens it, and
                           // its label then names that group.
                           SharedDialog<TdlgAddTag>(&picker).SetGroupID(2);
                           WithDialog<TdlgAddTag>([&] { picker.NewTag(); },
                                                  [](TdlgAddTag& add) {
                                                    EXPECT_EQ(
                                                        add.lblTovarGroup()->text(),
                                                        QStringLiteral("Група товарів: Молочні продукти"));
                                                    add.edtTagName()->setText(QStringLiteral("Виробник"));
                                                    add.btnOK()->click();
                                                  });
                           // When the inner dialog closes, the picker already stands on the new
                           // tag, so OK chooses it.
                           EXPECT_EQ(picker.fdsTags().FieldByName("NAME").AsString(), "Виробник");
                           picker.btnOK()->click();
                         });
  // The three tags from before plus the new one, which comes last and is therefore reached with
  // Last.
  EXPECT_EQ(dialog.fdsGroupTags().RecordCount(), 4);
  dialog.fdsGroupTags().Last();
  EXPECT_EQ(Row("select v.tag_value from tag_values v where v.tag_id = :id",
                static_cast<int>(dialog.fdsGroupTags().FieldByName("ID").AsInteger())),
            std::vector<std::string>{"Не вказано"});
}

TEST_F(ChildWindowTest, TagValuesAreEditedForTheirTag) {
  TdlgTagValues dialog;
  dialog.SetTagID(1);
  EXPECT_EQ(dialog.lblTagName()->text(), QStringLiteral("Країна виробництва"));
  data::SqlDataSet& values = dialog.fdsTagValues();
  EXPECT_EQ(values.RecordCount(), 3);
  // The test fills in the text only. The tag the value belongs to is supplied by the dialog, as
  // the last check shows.
  values.Append();
  values.FieldByName("TAG_VALUE").SetAsString("Чехія");
  // OK also posts the record that is still being edited.
  dialog.btnOKClick();
  EXPECT_EQ(values.RecordCount(), 4);
  // ValueStr and ValueID describe the current record, so the cursor is put on the new value first.
  ASSERT_TRUE(values.Locate("TAG_VALUE", fb::Value("Чехія")));
  EXPECT_EQ(dialog.ValueStr(), QStringLiteral("Чехія"));
  EXPECT_EQ(Row("select tag_id from tag_values where id = :id", dialog.ValueID()),
            std::vector<std::string>{"1"});
}

TEST_F(ChildWindowTest, PeriodDialogPresets) {
  TdlgCorPeriod dialog;
  // Fixes the day, so the expected periods do not depend on the clock.
  dialog.SetToday(QDate(2024, 3, 10));
  const struct {
    const char* button;
    QDate start, stop;
  } cases[] = {
      {"btnPeriod3", {2024, 2, 21}, {2024, 2, 29}},
      {"btnPeriod7", {2023, 10, 1}, {2023, 12, 31}},
  };
  for (const auto& c : cases) {
    auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(c.button));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->text().contains(QLatin1Char(' ')));
    button->click();
    // From 10 March 2024, btnPeriod3 gives the previous decade, 21-29 February, and btnPeriod7 the
    // previous quarter, October to December 2023.
    EXPECT_EQ(dialog.StartPeriod(), c.start) << c.button;
    EXPECT_EQ(dialog.StopPeriod(), c.stop) << c.button;
  }
}

// A picture service on the loopback: each path answers with its status, Location and body.
class PictureService {
 public:
  // How the body goes out: whole, as a Content-Length beyond the cap with the bytes never coming,
  // or as chunks without end until the client hangs up.
  enum class Sending { kWhole, kAnnouncedPastTheCap, kEndless };
  // An empty location means that no Location header is sent.
  struct Answer {
    int status;
    QByteArray location;
    QByteArray body;
    Sending sending = Sending::kWhole;
  };
  explicit PictureService(std::map<QByteArray, Answer> answers) : answers_(std::move(answers)) {
    // Without a port argument the system picks a free one, which base() then puts into the
    // address, so several services can run side by side.
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      QTcpSocket* socket = server_.nextPendingConnection();
      QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] { Reply(*socket); });
    });
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()); }
  std::vector<QByteArray> asked;
  int chunks_sent = 0;

 private:
  // Collects the request until its headers are complete, records the path, then answers in the way
  // its entry asks for. A path without an entry is recorded as well and gets a 404.
  void Reply(QTcpSocket& socket) {
    // One buffer serves all connections, so the service handles one request at a time. That is
    // enough for a client that follows its redirects in turn.
    request_ += socket.readAll();
    // The request may arrive in pieces, and the blank line marks the end of its headers. Until
    // then this waits for the next readyRead.
    if (!request_.contains("\r\n\r\n")) {
      return;
    }
    // A request line such as "GET /img/za.png HTTP/1.1" has the path as its second word. value(1)
    // gives an empty path instead of reading past the end if there is none.
    const QByteArray path = request_.split(' ').value(1);
    // Cleared before answering, so the next request starts with an empty buffer.
    request_.clear();
    asked.push_back(path);
    const auto found = answers_.find(path);
    const Answer answer = found != answers_.end() ? found->second : Answer{404, {}, {}};
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n";
    if (!answer.location.isEmpty()) {
      reply += "Location: " + answer.location + "\r\n";
    }
    switch (answer.sending) {
      case Sending::kWhole:
        reply += "Content-Length: " + QByteArray::number(answer.body.size()) +
                 "\r\nConnection: close\r\n\r\n" + answer.body;
        socket.write(reply);
        // disconnectFromHost closes the connection only after the waiting bytes have been sent.
        socket.disconnectFromHost();
        return;
      case Sending::kAnnouncedPastTheCap:
        // One byte over the cap is the smallest length that has to be refused. The connection
        // stays open afterwards, so a client that waited for the announced bytes would not get
        // them.
        reply += "Content-Length: " + QByteArray::number(static_cast<qint64>(net::kMaxHttpReplyBytes) + 1) +
                 "\r\n\r\n" + answer.body;
        socket.write(reply);
        return;
      case Sending::kEndless:
        socket.write(reply + "Transfer-Encoding: chunked\r\n\r\n");
        // The sent headers trigger the first chunk and each sent chunk the next. The chunk is
        // copied into the lambda because answer is gone by the time the signal comes.
        QObject::connect(&socket, &QTcpSocket::bytesWritten, [this, &socket, chunk = answer.body] {
          // Writes only when the previous chunk has left the buffer, so the data goes out at the
          // pace of the client and does not pile up in memory.
          if (socket.state() == QAbstractSocket::ConnectedState && socket.bytesToWrite() == 0) {
            // Chunk sizes are written in hexadecimal: 16384 bytes are announced as 4000.
            socket.write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
            ++chunks_sent;
          }
        });
        return;
    }
  }

  QTcpServer server_;
  QByteArray request_;
  std::map<QByteArray, Answer> answers_;
};

TEST(FetchRemoteOverHttp, FollowsTheServiceToThePicture) {
  // "South Africa" becomes the segment south-africa, whose redirect leads to the picture. The
  // entry for loop redirects to itself.
  PictureService service({{"/flags/south-africa/download", {302, "/img/za.png", {}}},
                          {"/img/za.png", {200, {}, "PNG-za"}},
                          {"/flags/loop/download", {302, "/flags/loop/download", {}}}});
  TFieldActionPlaces places;
  places.image_service = service.base() + "/flags";
  places.http_get = HttpGet;
  const TFieldAction fetch = ConfigureFieldActions(places).at("fetchremote");

  data::MemTable table;
  table.AddFieldDef({"PICTURE", data::FieldKind::kBlob, 0});
  table.Open();
  table.Append();
  fetch("South Africa", table.FieldByName("PICTURE"));
  EXPECT_EQ(table.FieldByName("PICTURE").Value(), fb::Value(fb::Bytes{"PNG-za"}));

  fetch("loop", table.FieldByName("PICTURE"));
  // Running out of redirects is not an exception: the field is emptied, even though it held the
  // first picture until now.
  EXPECT_TRUE(table.FieldByName("PICTURE").IsNull());
  // Two requests for the picture, then one for loop and one for each permitted redirect.
  EXPECT_EQ(service.asked.size(), 2u + 1u + net::kMaxHttpRedirects);
  table.Cancel();
}

TEST(FetchRemoteOverHttp, AReplyPastTheCapIsRefusedWhileItArrives) {
  const QByteArray chunk(16 * 1024, 'x');
  PictureService service({{"/endless", {200, {}, chunk, PictureService::Sending::kEndless}},
                          {"/announced", {200, {}, chunk, PictureService::Sending::kAnnouncedPastTheCap}}});
  // With chunks of 16 KB the fifth one passes this cap.
  constexpr std::size_t kCap = 64 * 1024;
  const THttpReply endless = HttpGetAtMost(service.base() + "/endless", kCap);
  // A refused reply counts as no reply at all: status 0 and no partial body, although the service
  // had sent 200.
  EXPECT_EQ(endless.status, 0);
  EXPECT_TRUE(endless.body.empty());
  EXPECT_NE(endless.error.find("більша за 64 КБ"), std::string::npos) << endless.error;
  // Taken no further than the read-ahead and the sockets' buffers hold, however the threads run.
  EXPECT_LT(static_cast<qint64>(service.chunks_sent) * chunk.size(), 64 * 1024 * 1024);

  // A length past the cap is refused as it is announced, before its bytes are waited for.
  const THttpReply announced = HttpGet(service.base() + "/announced");
  // HttpGet applies the general limit, net::kMaxHttpReplyBytes, in place of one given by the
  // caller.
  EXPECT_EQ(announced.status, 0);
  EXPECT_TRUE(announced.body.empty());
  EXPECT_NE(announced.error.find("більша за 32 МБ"), std::string::npos) << announced.error;
  EXPECT_NE(announced.error.find(service.base() + "/announced"), std::string::npos) << announced.error;
}

TEST(FetchRemoteOverHttp, ARedirectToAnotherServerIsNotFollowed) {
  // Both services run on the loopback address and differ only in their port, which is enough to
  // make another origin. This one is built first because the other needs its address for the
  // redirect.
  PictureService elsewhere({{"/za.png", {200, {}, "PNG-elsewhere"}}});
  PictureService service(
      {{"/flags/south-africa/download", {302, QByteArray(elsewhere.base().c_str()) + "/za.png", {}}}});
  TFieldActionPlaces places;
  places.image_service = service.base() + "/flags";
  places.http_get = HttpGet;
  const TFieldAction fetch = ConfigureFieldActions(places).at("fetchremote");

  data::MemTable table;
  table.AddFieldDef({"PICTURE", data::FieldKind::kBlob, 0});
  table.Open();
  table.Append();
  try {
    fetch("South Africa", table.FieldByName("PICTURE"));
    ADD_FAILURE() << "the redirect was taken silently";
  } catch (const std::runtime_error& error) {
    // The message has to name the refused target, so that the user can see where the service
    // pointed.
    EXPECT_NE(std::string(error.what()).find(elsewhere.base() + "/za.png"), std::string::npos)
        << error.what();
  }
  // The exception alone would not prove it: this shows that the other server was never contacted.
  EXPECT_TRUE(elsewhere.asked.empty());
  table.Cancel();
}

}  // namespace
}  // namespace common
