/*
 * Drives the application object and the program's own widgets through real events and checks what
 * a user or caller would observe: geometry, pixels, selected keys, emitted signals and texts. The
 * application tests rely on the one Application instance created for the whole run, so a policy
 * set there must be taken off again. Widget tests build their own objects and mostly use
 * QSignalSpy or direct getters to see the outcome.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QLocale>
#include <QPushButton>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <atomic>
#include <thread>

#include "gui/widgets/align_container.h"
#include "gui/app/application.h"
#include "gui/widgets/code_editor.h"
#include "gui/widgets/editors.h"
#include "gui/keys/hot_keys.h"
#include "gui/app/mdi_area.h"
#include "gui/app/status_bar.h"

namespace gui {
namespace {

struct Refusal : std::runtime_error {
  Refusal() : std::runtime_error("refused") {}
};

// Runs the given function from inside event(), so whatever it throws leaves through Qt's event
// delivery, just as an exception from a real handler would.
class Thrower : public QObject {
 public:
  explicit Thrower(std::function<void()> raise) : raise_(std::move(raise)) {}
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) {
      raise_();
    }
    return QObject::event(event);
  }

 private:
  std::function<void()> raise_;
};

TEST(ApplicationTest, ExceptionsFromHandlersReachThePolicy) {
  Application* app = Application::Instance();
  ASSERT_NE(app, nullptr);
  std::vector<std::string> seen;
  app->SetExceptionPolicy([&seen](std::exception_ptr error) {
    try {
      // Rethrowing is how the policy learns the type. Refusal derives from std::exception, so its
      // handler must come first; otherwise "refused" would be recorded instead of "refusal".
      std::rethrow_exception(error);
    } catch (const Refusal&) {
      seen.push_back("refusal");
    } catch (const std::exception& e) {
      seen.push_back(e.what());
    }
  });
  Thrower failing([] { throw std::runtime_error("lost connection"); });
  Thrower aborting([] { throw Refusal(); });
  QEvent e1(QEvent::User);
  QEvent e2(QEvent::User);
  QCoreApplication::sendEvent(&failing, &e1);
  QCoreApplication::sendEvent(&aborting, &e2);
  // The policy holds a reference to the local vector, so it must be removed before the test
  // returns. sendEvent is synchronous, so both errors have been handled by now.
  app->SetExceptionPolicy({});
  EXPECT_EQ(seen, (std::vector<std::string>{"lost connection", "refusal"}));
}

TEST(ApplicationTest, QtsOwnTextsAreUkrainian) {
  QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  // The button text may contain a mnemonic marker, which is stripped before comparing.
  EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Скасувати"));
  // QLocale::monthName gives the form used inside a date, hence the genitive "березня".
  EXPECT_EQ(QLocale().monthName(3), QStringLiteral("березня"));
}

TEST(ApplicationTest, WorkerHandsWorkToTheMainThread) {
  std::atomic<bool> done = false;
  std::thread::id ran_on;
  std::thread worker([&] {
    RunOnMainThreadAndWait([&] { ran_on = std::this_thread::get_id(); });
    done = true;
  });
  QObject guard;
  // The worker waits until the main thread has run its function, so the main thread must process
  // events before it joins. Joining first would leave the two threads waiting for each other.
  ProcessEventsWhile([&] { return !done; }, 5000, &guard);
  worker.join();
  EXPECT_TRUE(done);
  // Reading the plain thread id is sound here because join has already ordered the worker's
  // actions before it.
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

// A form that may refuse to close (unsaved data).
class Form : public QWidget {
 public:
  bool refuse = false;

 protected:
  // A close event starts out accepted, so doing nothing lets the form close and only a refusal
  // needs a call.
  void closeEvent(QCloseEvent* event) override {
    if (refuse) {
      event->ignore();
    }
  }
};

TEST(MdiAreaTest, ChildrenOpenMaximisedAndOnlyAnAcceptedCloseIsAnnounced) {
  MdiArea area;
  area.resize(800, 600);
  area.show();
  QSignalSpy closed(&area, &MdiArea::FormClosed);
  auto* first = new Form;
  auto* second = new Form;
  area.AddChild(first);
  area.AddChild(second);
  EXPECT_TRUE(area.activeSubWindow()->isMaximized());
  EXPECT_EQ(area.ActiveForm(), second);

  // A refused close must leave no trace: no FormClosed signal, and both forms still listed.
  second->refuse = true;
  area.CloseActive();
  EXPECT_EQ(closed.count(), 0);
  EXPECT_EQ(area.Forms().size(), 2);

  second->refuse = false;
  area.CloseActive();
  // Objects released with deleteLater are destroyed only when their event is delivered. No event
  // loop runs here, so the deletions are delivered by hand before the list of forms is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(closed.count(), 1);
  EXPECT_EQ(area.Forms(), QList<QWidget*>{first});
  EXPECT_EQ(area.ActiveForm(), first);
  // The form that becomes active after a close must be maximised too, not only a newly added one.
  EXPECT_TRUE(area.activeSubWindow()->isMaximized());
}

// Each docked child cuts its strip from what the earlier ones left of 400x300. The top takes 50,
// leaving 250 in height; the left takes 100 of the width, leaving 300; the bottom takes 30 at y =
// 270. The client gets the remaining 300x220 at (100, 50).
TEST(AlignContainerTest, DockedChildrenTakeTheirSidesInOrderAndTheClientTheRest) {
  AlignContainer panel;
  panel.resize(400, 300);
  auto* top = new QWidget;
  auto* left = new QWidget;
  auto* bottom = new QWidget;
  auto* client = new QWidget;
  panel.AddChild(top, Align::kTop, 50);
  panel.AddChild(left, Align::kLeft, 100);
  panel.AddChild(bottom, Align::kBottom, 30);
  panel.AddChild(client, Align::kClient);
  panel.show();
  EXPECT_EQ(top->geometry(), QRect(0, 0, 400, 50));
  EXPECT_EQ(left->geometry(), QRect(0, 50, 100, 250));
  // The bottom child came after the left one: it spans only what the left one left free.
  EXPECT_EQ(bottom->geometry(), QRect(100, 270, 300, 30));
  EXPECT_EQ(client->geometry(), QRect(100, 50, 300, 220));

  // The options panel: closed to 1 pixel, a click opens it, a click on its first column closes it.
  panel.SetCollapsible(left, 172);
  panel.SetDockedSize(left, 1);
  // At a width of 1 the only column left to click is x = 0, and the click restores the 172 given
  // to SetCollapsible.
  QTest::mouseClick(left, Qt::LeftButton, {}, QPoint(0, 10));
  EXPECT_EQ(panel.DockedSize(left), 172);
  // A click well inside the open panel must not close it, or its contents could not be used.
  QTest::mouseClick(left, Qt::LeftButton, {}, QPoint(50, 10));
  EXPECT_EQ(panel.DockedSize(left), 172);
  // x = 1 still counts as the first column. After closing, the client moves up to the one
  // remaining pixel.
  QTest::mouseClick(left, Qt::LeftButton, {}, QPoint(1, 10));
  EXPECT_EQ(panel.DockedSize(left), 1);
  EXPECT_EQ(client->geometry().left(), 1);
}

TEST(StatusBarTest, PercentPanelDrawsABarOfThatManyPixels) {
  StatusBar bar;
  bar.resize(800, 22);
  bar.show();
  // The message panel takes what the other panels leave: 800 - 330 = 470 pixels.
  EXPECT_EQ(bar.PanelWidth(StatusBar::kMessagePanel), 800 - 330);
  const QRect panel = bar.PanelRect(StatusBar::kPercentPanel);
  // Renders the bar into an image and counts pure blue pixels along one line through the middle of
  // the percent panel. QRect::right() is the last column inside the rectangle, hence the inclusive
  // bound.
  const auto blue_pixels = [&] {
    const QImage image = bar.grab().toImage();
    int count = 0;
    for (int x = panel.left(); x <= panel.right(); ++x) {
      count += QColor(image.pixel(x, panel.center().y())) == QColor(Qt::blue) ? 1 : 0;
    }
    return count;
  };
  bar.DrawStatusPercent(0);
  EXPECT_EQ(blue_pixels(), 0);
  bar.DrawStatusPercent(30);
  // One percent is one pixel of bar, so 30 gives exactly 30 blue pixels.
  EXPECT_EQ(blue_pixels(), 30);
  // Past 48 the number itself sits on blue.
  bar.DrawStatusPercent(49);
  EXPECT_GT(blue_pixels(), 49);
}

TEST(EditorsTest, LookupComboStandsForTheKeyOfTheShownRow) {
  LookupCombo combo;
  combo.SetItems({{10, QStringLiteral("ТОВ Альфа")}, {20, QStringLiteral("ФОП Бета")}});
  // Filling the list selects nothing, so there is no key until one is set.
  EXPECT_FALSE(combo.Key().isValid());
  QSignalSpy changed(&combo, &LookupCombo::KeyChanged);
  EXPECT_TRUE(combo.SetKey(20));
  EXPECT_EQ(combo.currentText(), QStringLiteral("ФОП Бета"));
  EXPECT_EQ(combo.Key().toInt(), 20);
  EXPECT_EQ(changed.count(), 1);
  // An unknown key is reported as false and also drops the earlier choice: Key() no longer returns
  // 20.
  EXPECT_FALSE(combo.SetKey(30));
  EXPECT_FALSE(combo.Key().isValid());
}

TEST(EditorsTest, SortedCheckListKeepsItemDataThroughSorting) {
  SortedCheckList list;
  list.AddItem(QStringLiteral("Назва"), 2, true);
  list.AddItem(QStringLiteral("ІД товару"), 0, true);
  list.AddItem(QStringLiteral("Ціна"), 5, false);
  // The predicate replaces the earlier check marks in both directions: the "ІД" item loses its
  // mark, and "Ціна", added unchecked, gains one.
  list.CheckWhere([](const QString& text, int) { return !text.toUpper().contains(QStringLiteral("ІД")); });
  const auto checked = list.CheckedItems();
  ASSERT_EQ(checked.size(), 2u);
  EXPECT_EQ(checked[0], std::make_pair(QStringLiteral("Назва"), 2));
  EXPECT_EQ(checked[1], std::make_pair(QStringLiteral("Ціна"), 5));
  // "ІД товару" was added second but is listed first, because І sorts before Н and Ц. The numbers
  // 2 and 5 above still belong to their own texts, so data moves along with its item.
  EXPECT_EQ(list.item(0)->text(), QStringLiteral("ІД товару"));
}

TEST(EditorsTest, DateEditReportsTheCalendarClosing) {
  DateEdit edit;
  edit.show();
  QSignalSpy closed(&edit, &DateEdit::CalendarClosed);
  // The calendar sits inside a popup window, and hiding that window is what counts as closing.
  QWidget* popup = edit.calendarWidget()->window();
  popup->show();
  EXPECT_EQ(closed.count(), 0);
  popup->hide();
  EXPECT_EQ(closed.count(), 1);
}

TEST(EditorsTest, ImageBoxShowsTheErrorTextForUnreadableData) {
  ImageBox box;
  EXPECT_FALSE(box.LoadFromData(QByteArray("not a picture"), QStringLiteral("Фото пошкоджене")));
  EXPECT_EQ(box.error_text(), QStringLiteral("Фото пошкоджене"));
  QImage image(4, 2, QImage::Format_RGB32);
  image.fill(Qt::red);
  // The valid picture is encoded in memory, so the test needs no image file.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  EXPECT_TRUE(box.LoadFromData(png, QStringLiteral("x")));
  // A successful load must clear the message left by the failed one.
  EXPECT_TRUE(box.error_text().isEmpty());
  EXPECT_EQ(box.image().size(), QSize(4, 2));
}

TEST(MdiAreaTest, ChildHotKeysActBeforeTheMainWindowOnes) {
  QWidget main_window;
  auto* layout = new QVBoxLayout(&main_window);
  auto* area = new MdiArea;
  layout->addWidget(area);
  HotKeys main_keys(&main_window);
  int main_f5 = 0;
  main_keys.Bind(QKeyCombination(Qt::Key_F5), [&] { ++main_f5; });
  main_window.resize(800, 600);
  main_window.show();

  auto* form = new QWidget;
  auto* edit = new QLineEdit(form);
  auto* keys = new HotKeys(form);
  int child_f5 = 0;
  keys->Bind(QKeyCombination(Qt::Key_F5), [&] { ++child_f5; });
  // The parent is looked up when the key is pressed, not when it is bound: at this point the form
  // has none, and AddChild places it in a sub-window later. Closing that sub-window is what makes
  // the area emit FormClosed.
  keys->Bind(Qt::CTRL | Qt::Key_W, [form] { form->parentWidget()->close(); });
  area->AddChild(form);
  QSignalSpy closed(area, &MdiArea::FormClosed);

  QTest::keyClick(edit, Qt::Key_F5);
  EXPECT_EQ(child_f5, 1);
  // Zero here shows that the child's binding consumed the key; the main window binds F5 as well
  // and would otherwise have counted it.
  EXPECT_EQ(main_f5, 0);
  QTest::keyClick(edit, Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(closed.count(), 1);
}

TEST(EditorsTest, CodeEditorSwitchesLanguagesKeepingItsText) {
  CodeEditor editor;
  editor.setText(QStringLiteral("import:\n  url: http://127.0.0.1\n"));
  for (const auto language : {CodeEditor::Language::kYaml, CodeEditor::Language::kSql,
                              CodeEditor::Language::kPlain, CodeEditor::Language::kJson}) {
    editor.SetLanguage(language);
    editor.SetCompletionWords({QStringLiteral("import"), QStringLiteral("mapping")});
    // Plain text is the one language without a lexer. It comes third in the loop, so the editor is
    // also checked when switching away from having none, and completion words are set in that
    // state too.
    EXPECT_EQ(editor.lexer() == nullptr, language == CodeEditor::Language::kPlain);
  }
  EXPECT_EQ(editor.text(), QStringLiteral("import:\n  url: http://127.0.0.1\n"));
}

}  // namespace
}  // namespace gui
