// The diagram editor's window as a designer uses it: a table and a link drawn with the tools, undone
// and redone, the model saved and read back, and closing with unsaved changes asked about.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "dbmodel/editor/model_editor_window.h"
#include "dbmodel/model/link.h"
#include "dbmodel/model/model_file.h"

namespace dbm::editor {
namespace {

// The object list mixes tables, notes, shapes and links, so the type of each is tested; the
// comparison adds 1 for a link and 0 for anything else.
std::size_t Links(TDocument& doc) {
  std::size_t links = 0;
  for (auto* object : doc.Objects().Items()) {
    links += dynamic_cast<TLink*>(object) != nullptr;
  }
  return links;
}

// Takes model units and turns them into pixels, so tests need not know the scale or scroll
// position. The events go to the viewport, the widget of a Qt scroll area that receives the mouse.
void Click(TCaseEditor& editor, const TModelPoint& at) {
  const QPoint pixel = editor.DocumentToScreen(at);
  QTest::mousePress(editor.viewport(), Qt::LeftButton, {}, pixel);
  QTest::mouseRelease(editor.viewport(), Qt::LeftButton, {}, pixel);
}

// The move between press and release matters: without it the editor would get a press in one place
// and a release in another, with no drag between them.
void Drag(TCaseEditor& editor, const TModelPoint& from, const TModelPoint& to) {
  QTest::mousePress(editor.viewport(), Qt::LeftButton, {}, editor.DocumentToScreen(from));
  QTest::mouseMove(editor.viewport(), editor.DocumentToScreen(to));
  QTest::mouseRelease(editor.viewport(), Qt::LeftButton, {}, editor.DocumentToScreen(to));
}

TEST(ModelEditorWindow, ATableAndALinkAreDrawnUndoneRedoneAndSaved) {
  const QTemporaryDir dir;
  TModelEditorWindow window;
  window.ShowSample();
  window.show();
  // Mouse positions depend on the laid-out viewport, so the test waits until the window is really
  // on the screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  TDocument& doc = window.Editor().Document();
  // The sample's own tables and links are counted first, and later checks are relative to them, so
  // the sample may change without breaking the test.
  const std::size_t tables = doc.GetTableList().size();
  const std::size_t links = Links(doc);
  EXPECT_FALSE(window.windowTitle().startsWith('*'));

  window.Action("actTable")->trigger();
  Click(window.Editor(), {800, 520});
  ASSERT_EQ(doc.GetTableList().size(), tables + 1);
  // A drawing tool serves for one object and then gives way to selection, which is why each
  // further drawing triggers its action again.
  EXPECT_EQ(window.Editor().Mode(), EditorMode::kSelect);
  window.Action("actLink")->trigger();
  Drag(window.Editor(), {800, 520}, {150, 110});  // from the new table to GOODS
  ASSERT_EQ(Links(doc), links + 1);
  EXPECT_TRUE(window.windowTitle().startsWith('*'));

  // Each drawing is one step, and steps are undone last first: the link goes, then the table. Redo
  // brings them back the other way round, since the link needs its table.
  window.Action("actUndo")->trigger();
  EXPECT_EQ(Links(doc), links);
  window.Action("actUndo")->trigger();
  EXPECT_EQ(doc.GetTableList().size(), tables);
  window.Action("actRedo")->trigger();
  EXPECT_EQ(doc.GetTableList().size(), tables + 1);
  window.Action("actRedo")->trigger();
  EXPECT_EQ(Links(doc), links + 1) << "the link joins the table that came back";
  EXPECT_FALSE(window.Editor().Redo()) << "nothing more to redo";

  const QString file = dir.filePath("shop.mdl");
  ASSERT_TRUE(window.SaveAs(file));
  // The leading asterisk marks unsaved changes; saving removes it, and the file name then opens
  // the title.
  EXPECT_FALSE(window.windowTitle().startsWith('*'));
  EXPECT_TRUE(window.windowTitle().startsWith("shop.mdl"));
  TModelEditorWindow reopened;
  ASSERT_TRUE(reopened.Open(file));
  EXPECT_EQ(reopened.Editor().Document().GetTableList().size(), tables + 1);
  EXPECT_EQ(Links(reopened.Editor().Document()), links + 1);

  // A new change forgets what was undone.
  window.Action("actUndo")->trigger();
  // The undo just triggered found no step to take back, so it left none to redo either.
  EXPECT_FALSE(window.Editor().Document().CanRedo()) << "saving starts a new history";
  window.Action("actTable")->trigger();
  Click(window.Editor(), {900, 650});
  window.Action("actUndo")->trigger();
  window.Action("actTable")->trigger();
  Click(window.Editor(), {1000, 650});
  // The table drawn at (900, 650) was undone, and drawing another at (1000, 650) dropped it from
  // the steps that can be redone.
  EXPECT_FALSE(window.Editor().Redo());

  // Unsaved changes: Cancel keeps the window, Discard closes it.
  int asked = 0;
  QMessageBox::StandardButton answer = QMessageBox::Cancel;
  // The hook answers in place of a message box, which would wait for a user. It captures the
  // answer by reference, so changing the variable below changes the next reply.
  window.AskToSave = [&] {
    ++asked;
    return answer;
  };
  // The table drawn last is not saved, so closing has to ask. Cancel makes close() return false
  // and the window stays usable for the second try.
  EXPECT_FALSE(window.close());
  EXPECT_EQ(asked, 1);
  answer = QMessageBox::Discard;
  EXPECT_TRUE(window.close());
}

// A file that is no model, or a damaged one, is refused aloud: the model shown and its file stay, so a
// later save cannot write over the refused file.
TEST(ModelEditorWindow, AFileThatIsNoModelIsRefusedAndKeepsTheShownModel) {
  const QTemporaryDir dir;
  TModelEditorWindow window;
  window.ShowSample();
  QStringList said;
  window.ShowError = [&](const QString& text) { said << text; };
  // An empty name is what a file dialog gives when it is cancelled, so Save further down gets no
  // file to write.
  window.AskSaveFile = [] { return QString(); };
  const std::size_t tables = window.Editor().Document().GetTableList().size();
  const QString title = window.windowTitle();

  const QString text = dir.filePath("hostname");
  {
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("vm\n");
  }
  TDocument every;
  every.SetSize(800, 600);
  const std::string model = WriteModel(every);
  const QString cut = dir.filePath("cut.mdl");
  {
    QFile file(cut);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first half starts like a proper model, but its outer record claims more bytes than are
    // left.
    file.write(model.data(), static_cast<qint64>(model.size() / 2));
  }
  for (const QString& refused : {text, cut, dir.filePath("missing.mdl")}) {
    SCOPED_TRACE(refused.toStdString());
    // Clearing the list on each round lets the next check demand exactly one message per refused
    // file.
    said.clear();
    EXPECT_FALSE(window.Open(refused));
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said.front().startsWith(QStringLiteral("Модель не прочитано"))) << said.front().toStdString();
    // The sample has no file of its own, so the name must still be empty; a refused path kept here
    // would become the target of the next save.
    EXPECT_TRUE(window.FileName().isEmpty());
    EXPECT_EQ(window.windowTitle(), title);
  }
  EXPECT_EQ(window.Editor().Document().GetTableList().size(), tables) << "a cut file leaves no half model";
  EXPECT_FALSE(window.Save()) << "no file to save to";
  QFile file(text);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("vm\n"));
}

// The editor speaks Ukrainian, as the other programs do.
TEST(ModelEditorWindow, ItsToolsAndTitleAreInUkrainian) {
  TModelEditorWindow window;
  window.ShowSample();
  // Looks for one character from U+0400 to U+04FF, the Cyrillic block of Unicode. A single letter
  // is enough, so texts that also hold Latin names pass.
  const auto cyrillic = [](const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x400 && c.unicode() < 0x500; });
  };
  for (QAction* action : window.findChild<QToolBar*>()->actions()) {
    // Separators are actions too, but they carry no text to check.
    if (!action->isSeparator()) {
      EXPECT_TRUE(cyrillic(action->text())) << action->text().toStdString();
    }
  }
  EXPECT_TRUE(cyrillic(window.windowTitle()));
}

}  // namespace
}  // namespace dbm::editor
