/*
 * Drives the template designer and the preview window as a user would: by mouse, by typed
 * properties, through the palette and its dialogs, and by closing with changes unsaved. Most
 * designer tests start from the small template in kXml, change it and look at the model; several
 * also load the editor's text again and expect the same template. Xml() is the saved state and
 * follows only a successful save. Questions to the user are answered by a scripted prompter, whose
 * answers have to be queued before the step that asks.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGraphicsView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>

#include "gui/app/prompter.h"
#include "gui/widgets/code_editor.h"
#include "report/template_xml.h"
#include "report/ui/component_editors.h"
#include "report/ui/preview_window.h"
#include "report/ui/template_designer.h"

namespace report {
namespace {

// With 10 mm margins the title band starts 10 mm down the page and the master band at 30 mm. Each
// band holds one text, and only the first has a name; the positions in the tests below are worked
// out from these numbers.
constexpr const char* kXml = R"(<report version="1"><page margins="10">
  <band type="title" height="20"><text name="Title" left="0" top="0" width="100" height="8">Накладна</text></band>
  <band type="master" dataset="frdDetail" height="6"><text left="0" top="0" width="90" height="6">[frdDetail.NAME]</text></band>
</page></report>)";

void ProcessEvents() {
  // Several passes, because handling one event can post another that a single pass might leave
  // waiting.
  for (int i = 0; i < 5; ++i)
    QCoreApplication::processEvents();
}

TEST(TemplateDesignerTest, MovingResizingAndPropertiesRewriteTheXml) {
  TemplateDesigner designer(kXml, QStringLiteral("Накладна"));
  // The three numbers are page, band and object, each counted from 0.
  designer.Select({0, 0, 0});
  ASSERT_EQ(designer.Properties()->rowCount(), 6);
  // The left edge comes out at 12.5 and not 12.3, which fits a half-millimetre grid. The resize
  // adds to the size: 100 - 20 = 80 wide, 8 + 2 = 10 high.
  designer.MoveSelected(12.3, 4);
  designer.ResizeSelected(-20, 2);
  ProcessEvents();
  const Rect& moved = designer.Model().pages[0].bands[0].objects[0].bounds;
  EXPECT_EQ(moved, (Rect{12.5, 4, 80, 10}));
  // The text beside the drawing follows and reads back as the same template.
  EXPECT_EQ(LoadTemplate(designer.Editor()->text().toStdString()), designer.Model());

  // Row 5 of the table is the object's text, and column 1 holds the values. Setting the item
  // reports a change just as typing into the cell does.
  designer.Properties()->item(5, 1)->setText(QStringLiteral("Видаткова накладна"));
  ProcessEvents();
  EXPECT_NE(designer.Editor()->text().indexOf(QStringLiteral("Видаткова накладна")), -1);
  // Up to here only the model and the editor have changed; Xml() takes the new text with the save.
  ASSERT_TRUE(designer.Save());
  EXPECT_NE(designer.Xml().find("Видаткова накладна"), std::string::npos);
}

TEST(TemplateDesignerTest, DraggingAnObjectWithTheMouseMovesIt) {
  TemplateDesigner designer(kXml, QString());
  designer.show();
  // The view has its final size and scale only once the window is shown, and the mouse positions
  // are worked out from them.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&designer));
  auto* view = designer.findChild<QGraphicsView*>(QStringLiteral("gvPage"));
  // The title object's middle, 4 px per millimetre, 10 mm margins.
  const QPoint start = view->mapFromScene(QPointF((10 + 50) * 4.0, (10 + 4) * 4.0));
  QTest::mousePress(view->viewport(), Qt::LeftButton, {}, start);
  QTest::mouseMove(view->viewport(), start + QPoint(40, 0));
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, start + QPoint(40, 0));
  ProcessEvents();
  EXPECT_EQ(designer.Selected(), (TemplateDesigner::ObjectRef{0, 0, 0}));
  // 40 pixels on screen, divided by the view's scale and by 4 pixels per millimetre: 10 mm at
  // scale 1. The tolerance leaves room for the grid and for rounding to whole pixels.
  EXPECT_NEAR(designer.Model().pages[0].bands[0].objects[0].bounds.left, 40 / 4.0 / view->transform().m11(),
              0.6);
}

// A field dragged over the next band stayed in its own band with a top below it, saved without a word
// and printed over the lines: a dropped object belongs to the band it is dropped on, and a drop beside
// every band is refused.
TEST(TemplateDesignerTest, AnObjectDroppedOnAnotherBandMovesIntoIt) {
  TemplateDesigner designer(kXml, QString());
  designer.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&designer));
  auto* view = designer.findChild<QGraphicsView*>(QStringLiteral("gvPage"));
  // Takes positions in millimetres from the corner of the sheet, margins included, and multiplies
  // them by 4 to get the scene's units. The stop halfway gives the view a movement before it
  // reaches the target.
  const auto drag = [&](QPointF from_mm, QPointF to_mm) {
    const QPoint from = view->mapFromScene(from_mm * 4.0);
    const QPoint to = view->mapFromScene(to_mm * 4.0);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view->viewport(), (from + to) / 2);
    QTest::mouseMove(view->viewport(), to);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
    ProcessEvents();
  };
  // The title's text (10 mm margins: the title band spans 10-30 mm, the master band 30-36 mm), taken
  // by its middle and let go over the master band.
  drag({60, 14}, {60, 32});
  const Page& page = designer.Model().pages[0];
  ASSERT_EQ(page.bands[0].objects.size(), 0u);
  ASSERT_EQ(page.bands[1].objects.size(), 2u);
  // The dropped object goes to the end of its new band, behind the text already there, so its
  // index is 1 and the selection follows it to {0, 1, 1}.
  const ReportObject& moved = page.bands[1].objects.back();
  EXPECT_EQ(moved.name, "Title");
  // The drag goes down 18 mm, which takes the text's top edge from 10 to 28 mm on the sheet. That
  // is 2 mm above the master band, so the top has to be brought back to 0 or more.
  EXPECT_GE(moved.bounds.top, 0);
  EXPECT_LE(moved.bounds.top, page.bands[1].height);
  EXPECT_EQ(designer.Selected(), (TemplateDesigner::ObjectRef{0, 1, 1}));
  EXPECT_EQ(LoadTemplate(designer.Editor()->text().toStdString()), designer.Model());

  // Let go below every band: nothing moves.
  const Template before = designer.Model();
  drag({60, 32}, {60, 120});
  // 120 mm is far below the master band, which ends at 36 mm. The whole template is compared, so
  // neither the position nor the order of objects may change.
  EXPECT_EQ(designer.Model(), before);
}

// A place typed in the properties keeps the object in its band, as a drop and the keys do.
TEST(TemplateDesignerTest, APlaceTypedInThePropertiesStaysInTheBand) {
  // Row 1 is the left edge and row 2 the top. A top of 80,5 is held at 20 - 8 = 12, the lowest
  // place where the text still fits, and negative values are held at 0. Both comma and point are
  // taken as the decimal sign.
  struct Case {
    int row;
    const char* typed;
    Rect expected;
  };
  // The title band is 20 mm high, its text 100 by 8 mm at 0, 0.
  for (const Case& c : {Case{2, "80,5", {0, 12, 100, 8}}, Case{2, "-3", {0, 0, 100, 8}},
                        Case{1, "-7.5", {0, 0, 100, 8}}, Case{2, "4,5", {0, 4.5, 100, 8}}}) {
    SCOPED_TRACE(c.typed);
    // A new designer for each case, so that one case's place is not the start of the next.
    TemplateDesigner designer(kXml, QString());
    designer.Select({0, 0, 0});
    designer.Properties()->item(c.row, 1)->setText(QString::fromUtf8(c.typed));
    ProcessEvents();
    EXPECT_EQ(designer.Model().pages[0].bands[0].objects[0].bounds, c.expected);
  }
}

// Esc, Cancel or the window's close with unsaved changes asks first: Yes saves, No drops them, Cancel
// stays in the designer. Without changes nothing is asked.
TEST(TemplateDesignerTest, LeavingWithUnsavedChangesAsksFirst) {
  auto prompter = std::make_shared<gui::ScriptedPrompter>();
  // The prompter is shared by the whole program, so the one in place before is kept and put back
  // at the end.
  const auto previous = gui::SetPrompter(prompter);
  {
    TemplateDesigner designer(kXml, QStringLiteral("Накладна"));
    designer.show();
    // Nothing has been changed, so the designer closes without a question, although no answer is
    // queued.
    designer.reject();
    EXPECT_TRUE(prompter->asked().empty());
    EXPECT_EQ(designer.result(), QDialog::Rejected);
  }
  struct Case {
    gui::Answer answer;
    bool open_after;
    int result;
    bool saved;
  };
  // Cancel leaves the window open and the result untouched; No closes it as rejected; Yes saves
  // and closes it as accepted.
  for (const Case& c :
       {Case{gui::Answer::kCancel, true, -1, false}, Case{gui::Answer::kNo, false, QDialog::Rejected, false},
        Case{gui::Answer::kYes, false, QDialog::Accepted, true}}) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    TemplateDesigner designer(kXml, QStringLiteral("Накладна"));
    // -1 is neither Rejected (0) nor Accepted (1), so it shows whether the close set a result at
    // all.
    designer.setResult(-1);
    designer.show();
    designer.Select({0, 0, 0});
    designer.MoveSelected(5, 2);
    ProcessEvents();
    // One prompter collects the questions of all cases, so each case checks that exactly one was
    // added.
    const std::size_t asked = prompter->asked().size();
    prompter->Queue(c.answer);
    designer.reject();
    ASSERT_EQ(prompter->asked().size(), asked + 1);
    EXPECT_TRUE(prompter->asked().back().question.text.contains(QStringLiteral("«Накладна»")));
    EXPECT_EQ(designer.isVisible(), c.open_after);
    EXPECT_EQ(designer.result(), c.result);
    // Xml() still equals the starting text unless the change was saved.
    EXPECT_EQ(designer.Xml() != kXml, c.saved);
  }
  gui::SetPrompter(previous);
}

// Runs `open`, which shows a modal dialog of the kind, and answers it with `answer`, then OK.
template <typename Dialog>
void AnswerDialog(const std::function<void()>& open, const std::function<void(Dialog&)>& answer) {
  bool answered = false;
  // Has to be set before open(), which doesn't return while the modal dialog is up. The timer
  // fires inside the dialog's own event loop, when the dialog is the active modal window.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    // Leaves only this lambda; answered then stays false and the check after open() fails as well.
    ASSERT_NE(dialog, nullptr);
    answer(*dialog);
    answered = true;
    dialog->accept();
  });
  open();
  // Also catches an open() that returned without showing a dialog.
  EXPECT_TRUE(answered);
}

template <typename Widget>
Widget* Child(QWidget& parent, const char* name) {
  // Searches the children at every depth. A missing one is reported by name, and the null pointer
  // goes back to the caller.
  auto* child = parent.findChild<Widget*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

TEST(TemplateDesignerTest, ThePaletteAddsDatabasesAndQueriesEditedInTheirDialogs) {
  auto prompter = std::make_shared<gui::ScriptedPrompter>();
  const auto previous = gui::SetPrompter(prompter);
  TemplateDesigner designer(kXml, QString());
  auto* category = Child<QToolButton>(*designer.Palette(), "btnQVS");
  EXPECT_EQ(category->toolTip(), QStringLiteral("QVSComponents"));
  QAction* add_database = Child<QAction>(*designer.Palette(), "actQVSDatabase");
  QAction* add_query = Child<QAction>(*designer.Palette(), "actQVSQuery");
  EXPECT_EQ(add_database->toolTip(), QStringLiteral("QVSDatabase"));
  EXPECT_EQ(add_query->toolTip(), QStringLiteral("QVSQuery"));
  category->click();  // the category folds its entries away and opens them again
  EXPECT_FALSE(add_query->isVisible());
  category->click();

  // The database file comes from the file dialog, which starts in the current folder.
  prompter->Queue(std::optional<QString>(QStringLiteral("/data/shop.fdb")));
  // The click on the file button asks the prompter, so its path had to be queued before the dialog
  // opens.
  AnswerDialog<DatabaseEditor>(
      [&] { add_database->trigger(); },
      [](DatabaseEditor& editor) {
        Child<QPushButton>(editor, "btnDatabaseName")->click();
        Child<QCheckBox>(editor, "chkAutoFillParams")->setChecked(true);
        Child<QPlainTextEdit>(editor, "memParams")->setPlainText("user_name=KASA\n\nlc_ctype=UTF8");
      });
  ASSERT_EQ(prompter->asked().size(), 1u);
  const gui::FileQuestion& asked = prompter->asked()[0].file;
  EXPECT_EQ(asked.directory, QDir::currentPath());
  EXPECT_NE(asked.filter.indexOf(QStringLiteral("(*.gdb)|*.gdb|Firebird database (*.fdb)|*.fdb|")), -1)
      << asked.filter.toStdString();
  ASSERT_EQ(designer.Model().databases.size(), 1u);
  const DatabaseComponent& database = designer.Model().databases[0];
  EXPECT_EQ(database.name, "QVSDatabase1");
  EXPECT_EQ(database.database_name, "/data/shop.fdb");
  EXPECT_TRUE(database.auto_fill_params);
  // The blank line between the two parameters is dropped.
  EXPECT_EQ(database.params, (std::vector<std::string>{"user_name=KASA", "lc_ctype=UTF8"}));

  // A new query reads the template's database; its parameters follow the markers of its text.
  AnswerDialog<QueryEditor>(
      [&] { add_query->trigger(); },
      [](QueryEditor& editor) {
        // The only database of the template is already chosen when the editor opens.
        EXPECT_EQ(Child<QComboBox>(editor, "cmbDatabase")->currentText(), QStringLiteral("QVSDatabase1"));
        Child<gui::CodeEditor>(editor, "edtSQL")
            ->setText(QStringLiteral("SELECT * FROM CHECKS WHERE CUST = :CustId AND D > :Since"));
        // The two rows come from the markers :CustId and :Since, so the table can be filled only
        // after the text is set. Ticking column 1 makes a parameter a date, and column 2 holds its
        // value.
        auto* params = Child<QTableWidget>(editor, "tblParams");
        ASSERT_EQ(params->rowCount(), 2);
        params->item(0, 2)->setText(QStringLiteral("[CustVar]"));
        params->item(1, 1)->setCheckState(Qt::Checked);
      });
  ASSERT_EQ(designer.Model().queries.size(), 1u);
  const QueryComponent& query = designer.Model().queries[0];
  EXPECT_EQ(query.database, "QVSDatabase1");
  // The marker left unticked stays a text parameter, and the one without a value keeps an empty
  // string.
  EXPECT_EQ(query.params, (std::vector<QueryParam>{{"CustId", QueryParamType::kText, "[CustVar]"},
                                                   {"Since", QueryParamType::kDate, ""}}));

  // Renamed, the database keeps its query; the list and the text follow.
  AnswerDialog<DatabaseEditor>(
      [&] { designer.EditComponent(0); },
      [](DatabaseEditor& editor) { Child<QLineEdit>(editor, "edtName")->setText("Shop"); });
  // The query refers to its database by name, so renaming the component has to rewrite that
  // reference too.
  EXPECT_EQ(designer.Model().queries[0].database, "Shop");
  ASSERT_EQ(designer.Components()->count(), 2);
  // Databases come before queries in the list: item 0 is the renamed database, item 1 the query.
  EXPECT_EQ(designer.Components()->item(1)->text(), QStringLiteral("QVSQuery: QVSQuery1 (Shop)"));
  EXPECT_EQ(LoadTemplate(designer.Editor()->text().toStdString()), designer.Model());
  gui::SetPrompter(previous);
}

TEST(TemplateDesignerTest, InvalidTextIsNeverSaved) {
  auto prompter = std::make_shared<gui::ScriptedPrompter>();
  const auto previous = gui::SetPrompter(prompter);
  TemplateDesigner designer(kXml, QString());
  // The text is well-formed XML, but its band type is unknown, so it is the template's loader that
  // has to refuse it.
  designer.Editor()->setText(
      QStringLiteral("<report version=\"1\"><page><band type=\"nonsense\"/></page></report>"));
  prompter->Queue(gui::Answer::kOk);
  EXPECT_FALSE(designer.Save());
  EXPECT_FALSE(designer.ErrorText().isEmpty());
  // The refused text stays out of the saved state, which still holds the template the designer was
  // opened with.
  EXPECT_EQ(designer.Xml(), kXml);
  ASSERT_EQ(prompter->asked().size(), 1u);
  EXPECT_TRUE(prompter->asked()[0].question.text.startsWith(QStringLiteral("Шаблон не збережено")));
  gui::SetPrompter(previous);
}

TEST(TemplateDesignerTest, NewTemplatesStartOnAnEmptyA4Page) {
  // The starting text for new templates has to load like any other: one A4 sheet upright, 210 by
  // 297 mm, without bands.
  const Template fresh = LoadTemplate(kNewTemplateXml);
  ASSERT_EQ(fresh.pages.size(), 1u);
  EXPECT_EQ(fresh.pages[0].PaperWidth(), 210);
  EXPECT_EQ(fresh.pages[0].PaperHeight(), 297);
  EXPECT_EQ(fresh.pages[0].margin_left, 10);
  EXPECT_TRUE(fresh.pages[0].bands.empty());
}

TEST(PreviewWindowTest, PagesZoomAndSearch) {
  PreparedReport report;
  for (int p = 0; p < 3; ++p) {
    PreparedPage page;
    page.items.push_back(TextItem{10, 10, 100, 6, "Сторінка " + std::to_string(p + 1), Font{}});
    report.pages.push_back(page);
  }
  // Only the third page has this text, so finding it has to bring the preview there from the
  // first.
  report.pages[2].items.push_back(TextItem{10, 200, 100, 6, "Разом до сплати", Font{}});
  PreviewWindow preview(report, QStringLiteral("Звіт"));
  preview.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
  EXPECT_EQ(preview.PageCount(), 3);
  EXPECT_EQ(preview.CurrentPage(), 0);
  // Pages are counted from 0, so this is the third.
  preview.GoToPage(2);
  EXPECT_EQ(preview.CurrentPage(), 2);
  preview.SetZoom(2);
  // A change of zoom keeps the page that was in view.
  EXPECT_EQ(preview.CurrentPage(), 2);
  EXPECT_DOUBLE_EQ(preview.Zoom(), 2);
  preview.GoToPage(0);
  // The search ignores case, in Cyrillic too: the page says "Разом".
  EXPECT_TRUE(preview.FindNext(QStringLiteral("разом")));
  EXPECT_EQ(preview.CurrentPage(), 2);
  EXPECT_FALSE(preview.FindNext(QStringLiteral("немає такого")));
  int printed = 0;
  // The handler takes the place of real printing and gets the whole report, all three pages,
  // whichever one is in view.
  preview.SetPrintHandler([&](const PreparedReport& r) { printed = static_cast<int>(r.pages.size()); });
  QTest::keyClick(&preview, Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(printed, 3);
}

}  // namespace
}  // namespace report
