/*
 * Checks the grids on live data sources: a DataGrid and a NavigatorBar over an SqlDataSet in an
 * embedded database, and a TreeGrid over a tree in memory. A typed value goes from the cell editor
 * through the proxy and DataSetModel into the dataset's row in edit, and reaches the table when
 * that row is posted, by the navigator, a move to another row or a handler. The dataset's cursor
 * and the grid's current cell follow each other in both directions. Tests that expect a message
 * install a ScriptedPrompter, let queued events run and then put the previous prompter back.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include "data/mem_tree.h"
#include "data/sql_dataset.h"
#include "fb/fb.h"
#include "fb_test.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/grid/grid_header.h"
#include "gui/grid/grid_view.h"
#include "gui/grid/tree_grid.h"
#include "gui/grid/tree_model.h"
#include "gui/widgets/navigator_bar.h"

namespace gui {
namespace {

// Goods in a real embedded database, shown through the dataset model.
class DataSetGridTest : public testsupport::FbTest {
 protected:
  void SetUp() override {
    db_.Execute({
        "create table goods (id integer not null primary key, name varchar(40), price numeric(18,4),"
        " weight double precision, tovar_code numeric(13,0), active boolean)",
    });
    // Prices are picked so that their order as numbers is the reverse of their order as text, and
    // so that the last decimals show in a sum. One weight is null for the sorting of empty values.
    db_.Execute({
        "insert into goods values (1, 'Мило', 100.0001, 0.5, 2000000000017, true)",
        "insert into goods values (2, 'Хліб', 20.0002, 1.25, 2000000000024, false)",
        "insert into goods values (3, 'Сіль', 3, null, 2000000000031, true)",
    });
    // Reading and writing use separate transactions; with auto commit on, a posted row becomes
    // visible to other transactions without a further call.
    goods_.set_transaction(&read_);
    goods_.set_update_transaction(&write_);
    goods_.set_auto_commit(true);
    goods_.SetSelectSql("select id, name, price, weight, tovar_code, active from goods order by id");
    goods_.SetUpdateTable("GOODS", {"ID"});
    goods_.Open();
    // Titles, formats and visibility are set on the fields, which the open dataset provides,
    // before SetModel lets the grid build its columns from them.
    goods_.FieldByName("NAME").set_display_label("Назва");
    goods_.FieldByName("PRICE").set_display_format("0.0000");
    goods_.FieldByName("ID").set_visible(false);
    grid_.SetModel(&model_);
    grid_.resize(800, 300);
    grid_.show();
  }

  // Looked up by name at each use, because column numbers change when the dataset is reopened with
  // other fields.
  int Col(const char* field) const { return grid_.ColumnIndex(QString::fromLatin1(field)); }

  // The order of these members matters: destruction runs backwards, so the grid goes before its
  // model, the model before the dataset, and the dataset before its transactions.
  fb::Transaction read_{db_.attachment(), fb::TransactionParams::ReadCommitted()};
  fb::Transaction write_{db_.attachment(), fb::TransactionParams::WriteReadCommitted()};
  data::SqlDataSet goods_{"fdsGoods"};
  DataSetModel model_{goods_};
  DataGrid grid_;
};

TEST_F(DataSetGridTest, ColumnsFollowTheFields) {
  // A hidden field still counts: ID is a column of the grid, just not a visible one.
  ASSERT_EQ(grid_.ColumnCount(), 6);
  EXPECT_EQ(grid_.ColumnTitle(Col("NAME")), QStringLiteral("Назва"));
  EXPECT_FALSE(grid_.ColumnVisible(Col("ID")));
  EXPECT_TRUE(grid_.Column(Col("PRICE")).numeric);
  EXPECT_TRUE(grid_.Column(Col("WEIGHT")).numeric);
  EXPECT_TRUE(grid_.Column(Col("ID")).integral);
  EXPECT_TRUE(grid_.Column(Col("ACTIVE")).check_box);
  EXPECT_EQ(grid_.proxy()->index(0, Col("ACTIVE")).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(grid_.proxy()->index(1, Col("ACTIVE")).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);

  // Reopened with other fields: the columns follow, the layout stays where it fits.
  grid_.SetColumnWidth(Col("NAME"), 222);
  goods_.Close();
  goods_.SetSelectSql("select name, price from goods order by id");
  goods_.Open();
  ASSERT_EQ(grid_.ColumnCount(), 2);
  // NAME moved from column 1 to column 0, so the width was kept by field name and not by position.
  EXPECT_EQ(grid_.ColumnWidth(Col("NAME")), 222);
  EXPECT_EQ(grid_.CellText(0, Col("NAME")), QStringLiteral("Мило"));
}

TEST_F(DataSetGridTest, FooterAddsScaledNumbersExactlyAndSkipsCodes) {
  // 100.0001 + 20.0002 + 3 gives 123.0003. The null weight is passed over and does not blank the
  // total of its column.
  grid_.SetFooterVisible(true);
  // The last digits show that the sum keeps the field's scale.
  const QString separator = QString::fromStdString(goods_.format_settings().decimal_separator);
  EXPECT_EQ(grid_.FooterText(Col("PRICE")), QStringLiteral("123") + separator + QStringLiteral("0003"));
  EXPECT_FALSE(grid_.FooterText(Col("WEIGHT")).isEmpty());
  EXPECT_TRUE(grid_.FooterText(Col("TOVAR_CODE")).isEmpty());
  EXPECT_TRUE(grid_.FooterText(Col("NAME")).isEmpty());
}

TEST_F(DataSetGridTest, FooterTotalBeyondTheColumnRangeDoesNotWrap) {
  // A numeric(18,4) is held as a 64-bit integer scaled by 10000, so each of these prices is 9 *
  // 10^18, just under the limit of about 9.22 * 10^18. Two of them no longer fit, and a wrapped
  // sum would turn negative.
  db_.Execute({"update goods set price = 900000000000000 where id < 3"});
  // The dataset holds the rows it has read, so it is reopened to pick up the change made by SQL.
  goods_.Close();
  goods_.Open();
  grid_.SetFooterVisible(true);
  const QString total = grid_.FooterText(Col("PRICE"));
  EXPECT_FALSE(total.startsWith(QLatin1Char('-'))) << total.toStdString();
  // Twice 900000000000000 plus the untouched price of 3.
  EXPECT_TRUE(total.startsWith(QStringLiteral("1800000000000003"))) << total.toStdString();
}

TEST_F(DataSetGridTest, SortsAndFiltersByValueNotByText) {
  // As text "3,0000" < "20,0002" < "100,0001" would sort the other way round.
  grid_.SetSortKeys({{Col("PRICE"), false}});
  EXPECT_EQ(grid_.CellText(0, Col("NAME")), QStringLiteral("Мило"));
  EXPECT_EQ(grid_.CellText(2, Col("NAME")), QStringLiteral("Сіль"));
  // The condition compares values too: 20.0002 and 100.0001 pass, 3 does not.
  grid_.SetColumnFilter(Col("PRICE"), QStringLiteral(">=20"));
  EXPECT_EQ(grid_.RowCount(), 2);
  // Empty values sort first.
  grid_.SetColumnFilter(Col("PRICE"), {});
  grid_.SetSortKeys({{Col("WEIGHT"), true}});
  EXPECT_EQ(grid_.CellText(0, Col("NAME")), QStringLiteral("Сіль"));
}

TEST_F(DataSetGridTest, GridRowAndDataSetCursorMoveTogetherThroughASort) {
  grid_.SetSortKeys({{Col("NAME"), true}});  // Мило, Сіль, Хліб
  // Shown row 1 is Сіль, the third record of the dataset, so the cursor can land on it only by way
  // of the sort mapping.
  grid_.view()->setCurrentIndex(grid_.proxy()->index(1, Col("NAME")));
  EXPECT_EQ(goods_.FieldByName("NAME").AsString(), "Сіль");
  // The other direction: the record with ID 2 is Хліб, shown last at row 2 but record 1 of the
  // dataset, which is what CurrentRow reports.
  goods_.Locate("ID", fb::Value(2));
  EXPECT_EQ(grid_.view()->currentIndex().row(), 2);
  EXPECT_EQ(grid_.CurrentRow(), 1);
}

// The cursor moved by the program lands on a shown cell, whatever column comes first: the arrows then
// move on from it.
TEST_F(DataSetGridTest, ArrowsMoveOnFromARowTheDataSetChose) {
  // The case needs a hidden first column: a current cell placed in column 0 would sit where the
  // user cannot see it.
  ASSERT_FALSE(grid_.ColumnVisible(0));
  goods_.Locate("ID", fb::Value(3));
  ASSERT_EQ(grid_.CurrentRow(), 2);
  EXPECT_FALSE(grid_.view()->isColumnHidden(grid_.view()->currentIndex().column()));
  // From record 2 up to record 1, whose ID is 2; the dataset has to follow the arrow.
  QTest::keyClick(grid_.view(), Qt::Key_Up);
  EXPECT_EQ(goods_.FieldByName("ID").AsInteger(), 2);
  // A column hidden under the cursor leaves the arrows working too.
  grid_.view()->setCurrentIndex(grid_.proxy()->index(1, Col("NAME")));
  // The current cell is now in a hidden column, yet Down must still get from record 1 to record 2.
  grid_.SetColumnVisible(Col("NAME"), false);
  QTest::keyClick(grid_.view(), Qt::Key_Down);
  EXPECT_EQ(goods_.FieldByName("ID").AsInteger(), 3);
}

// Columns start wide enough for their title and their widest value; a width the layout or the user
// gave stays whatever rows come.
TEST_F(DataSetGridTest, ColumnsStartWideEnoughForTheirTitleAndValues) {
  const QString long_title = QStringLiteral("Рекомендована ціна продажу");
  goods_.FieldByName("PRICE").set_display_label(long_title.toStdString());
  // A fresh grid, since grid_ worked out its widths in SetUp with the old label.
  DataGrid titled;
  titled.SetModel(&model_);
  const int price = titled.ColumnIndex(QStringLiteral("PRICE"));
  EXPECT_GE(titled.ColumnWidth(price),
            titled.view()->horizontalHeader()->fontMetrics().horizontalAdvance(long_title));
  // The tooltip carries the full title for when the column is later made narrower.
  EXPECT_EQ(titled.proxy()->headerData(price, Qt::Horizontal, Qt::ToolTipRole).toString(), long_title);

  const QString long_name = QStringLiteral("Шоколад чорний 70% какао");
  // Adds a row with the long name and reopens the dataset. Since the statement updates a row whose
  // key exists, it can run a second time.
  const auto reread = [this, &long_name] {
    db_.Execute({"update or insert into goods (id, name) values (4, '" + long_name.toStdString() + "')"});
    goods_.Close();
    goods_.Open();
  };
  // A default width is a starting point that wider content may exceed, so after the reread the
  // name column must have grown past 40.
  grid_.SetDefaultColumnWidth(Col("NAME"), 40);
  grid_.SetDefaultColumnWidth(Col("WEIGHT"), 40);
  reread();
  EXPECT_GE(grid_.ColumnWidth(Col("NAME")), grid_.view()->fontMetrics().horizontalAdvance(long_name));

  // From here both widths count as chosen, one set by the program and one by resizing the header
  // section as a drag does. The same reread must now leave 50 and 45 alone.
  grid_.SetColumnWidth(Col("NAME"), 50);
  grid_.view()->horizontalHeader()->resizeSection(Col("WEIGHT"), 45);
  reread();
  EXPECT_EQ(grid_.ColumnWidth(Col("NAME")), 50);
  EXPECT_EQ(grid_.ColumnWidth(Col("WEIGHT")), 45);
}

TEST_F(DataSetGridTest, FilterRowTypedAfterASortFiltersTheColumnUnderTheText) {
  grid_.SetFilterRowVisible(true);
  grid_.SetColumnFilter(Col("NAME"), QStringLiteral("л"));
  GridHeader* header = grid_.view()->grid_header();
  // What the user clicks into is what lies over the column's filter cell.
  const auto editor_under = [&](int column) {
    const QPoint point(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                       header->height() - 4);
    return qobject_cast<QLineEdit*>(header->viewport()->childAt(point));
  };
  // Five pixels from the top is in the title and not in the filter cell, so this click sorts.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(Col("PRICE")) + 10, 5));
  ASSERT_EQ(grid_.SortKeys(), (std::vector<GridSortKey>{{Col("PRICE"), true}}));

  // After the sort each of these columns must have its own editor above it; a shifted one would
  // send the text to another column's condition.
  for (const char* field : {"NAME", "PRICE", "WEIGHT", "ACTIVE"}) {
    EXPECT_EQ(editor_under(Col(field)), header->FilterEditor(Col(field))) << field;
  }
  QLineEdit* price = editor_under(Col("PRICE"));
  ASSERT_NE(price, nullptr);
  QTest::keyClicks(price, QStringLiteral(">50"));
  // Мило and Хліб hold "л"; only Мило costs more than 50.
  EXPECT_EQ(grid_.RowCount(), 1);
  EXPECT_EQ(grid_.CellText(0, Col("NAME")), QStringLiteral("Мило"));
}

TEST_F(DataSetGridTest, NavigatorMovesThroughTheRowsAsShown) {
  NavigatorBar navigator;
  // Names go into a set, so equal sizes at the end mean that no two buttons share an icon.
  QSet<QString> icons;
  for (const QAction* action : navigator.actions()) {
    EXPECT_FALSE(action->icon().isNull()) << action->toolTip().toStdString();
    icons.insert(action->icon().name());
  }
  EXPECT_EQ(icons.size(), navigator.actions().size());

  navigator.SetDataSet(&goods_);
  // With the grid attached, the buttons step through the rows in shown order instead of the
  // dataset's order.
  navigator.SetGrid(&grid_);
  grid_.SetSortKeys({{Col("NAME"), false}});  // Хліб, Сіль, Мило
  grid_.SetCurrentShownRow(0);
  EXPECT_EQ(goods_.FieldByName("NAME").AsString(), "Хліб");
  // Хліб is the second record of the dataset but the first row shown, so the button goes by the
  // grid.
  EXPECT_FALSE(navigator.action(NavigatorBar::Button::kPrior)->isEnabled());

  navigator.action(NavigatorBar::Button::kNext)->trigger();
  EXPECT_EQ(goods_.FieldByName("NAME").AsString(), "Сіль");
  navigator.action(NavigatorBar::Button::kLast)->trigger();
  EXPECT_EQ(goods_.FieldByName("NAME").AsString(), "Мило");
  // Мило is the first record of the dataset, yet nothing is shown after it.
  EXPECT_FALSE(navigator.action(NavigatorBar::Button::kNext)->isEnabled());

  // A hidden row is skipped: Сіль costs 3.
  grid_.SetColumnFilter(Col("PRICE"), QStringLiteral(">10"));
  // From Мило one step back would be Сіль; the filter hides it, so the step lands on Хліб, now the
  // first row.
  navigator.action(NavigatorBar::Button::kPrior)->trigger();
  EXPECT_EQ(goods_.FieldByName("NAME").AsString(), "Хліб");
  EXPECT_FALSE(navigator.action(NavigatorBar::Button::kFirst)->isEnabled());
}

// In a document bar narrower than its buttons the navigator gave way first, and its "+" went behind
// the "»" of its overflow menu.
TEST(NavigatorBarTest, ASqueezedBarKeepsItsButtonsInSight) {
  // On the stack and parent of the widgets below, which it deletes with itself.
  QWidget bar;
  auto* layout = new QHBoxLayout(&bar);
  auto* navigator = new NavigatorBar(&bar);
  navigator->SetVisibleButtons({NavigatorBar::Button::kFirst, NavigatorBar::Button::kLast,
                                NavigatorBar::Button::kInsert, NavigatorBar::Button::kDelete,
                                NavigatorBar::Button::kPost, NavigatorBar::Button::kRefresh});
  layout->addWidget(navigator);
  layout->addWidget(new QPushButton(QStringLiteral("Усі товари постачальника за весь робочий період"), &bar));
  layout->addWidget(new QLabel(QStringLiteral("Період: від 01.03.2024 до 31.12.2026"), &bar), 1);
  // Exactly the smallest width the layout asks for, so the navigator is given no more than its own
  // minimum.
  bar.resize(bar.minimumSizeHint().width(), 40);
  bar.show();
  // Lets the layout and the tool bar settle; before that the buttons have no final visibility.
  QCoreApplication::processEvents();
  for (QAction* action : navigator->actions()) {
    // Buttons left out of SetVisibleButtons have invisible actions and are passed over. A button
    // pushed behind the overflow keeps a visible action but loses its visible widget, which is
    // what is tested.
    if (action->isVisible()) {
      const QWidget* button = navigator->widgetForAction(action);
      ASSERT_NE(button, nullptr);
      EXPECT_TRUE(button->isVisible()) << action->toolTip().toStdString() << " behind the overflow";
    }
  }
}

TEST_F(DataSetGridTest, ANavigatorOutlivesItsDataSet) {
  NavigatorBar navigator;
  {
    // Lives in the inner block, so it is destroyed while the navigator still exists.
    data::SqlDataSet goods{"fdsShortLived"};
    goods.set_transaction(&read_);
    goods.SetSelectSql("select id from goods order by id");
    goods.Open();
    navigator.SetDataSet(&goods);
    // Shows that the button was on while the dataset lived; otherwise finding it off later would
    // mean nothing.
    EXPECT_TRUE(navigator.action(NavigatorBar::Button::kNext)->isEnabled());
  }
  // The bar forgot the dataset: its buttons are off, and neither they nor its end touch it.
  navigator.UpdateButtons();
  EXPECT_FALSE(navigator.action(NavigatorBar::Button::kNext)->isEnabled());
}

TEST_F(DataSetGridTest, RefusedPostIsShownAndTheRowStaysInEdit) {
  auto prompter = std::make_shared<ScriptedPrompter>();
  const std::shared_ptr<Prompter> previous = SetPrompter(prompter);
  NavigatorBar navigator;
  navigator.SetDataSet(&goods_);
  navigator.show();
  // Clicks the button itself instead of triggering the action, so the path is the one the user
  // takes.
  const auto click = [&](NavigatorBar::Button button) {
    QTest::mouseClick(navigator.widgetForAction(navigator.action(button)), Qt::LeftButton);
  };
  click(NavigatorBar::Button::kInsert);
  goods_.FieldByName("NAME").SetAsString("Сода");  // ID, which may not be null, stays empty
  click(NavigatorBar::Button::kPost);
  // Put back before the assertions, because a failing ASSERT leaves the test at once and would
  // skip it.
  SetPrompter(previous);

  // One refusal must give one message, and its text must tell which field was missing.
  ASSERT_EQ(prompter->asked().size(), 1u);
  EXPECT_TRUE(prompter->asked()[0].question.text.contains(QStringLiteral("ID")))
      << prompter->asked()[0].question.text.toStdString();
  // The refused row keeps its typed name and the Post button stays on, so the user can fill in the
  // ID and try again.
  EXPECT_TRUE(goods_.IsEditing());
  EXPECT_EQ(goods_.FieldByName("NAME").AsString(), "Сода");
  EXPECT_TRUE(navigator.action(NavigatorBar::Button::kPost)->isEnabled());
  // Drops the unposted row before the fixture is torn down.
  goods_.Cancel();
}

TEST_F(DataSetGridTest, ARowThatCannotBePostedKeepsTheCursorWhenTheUserMovesOn) {
  // The grid knows nothing of this rule, so -5 is accepted in the cell and refused later by the
  // database.
  db_.Execute({"alter table goods add constraint goods_price_positive check (price > 0)"});
  auto prompter = std::make_shared<ScriptedPrompter>();
  const std::shared_ptr<Prompter> previous = SetPrompter(prompter);
  GridView* view = grid_.view();
  const QModelIndex cell = grid_.proxy()->index(1, Col("PRICE"));
  view->setCurrentIndex(cell);
  view->edit(cell);
  auto* line = qobject_cast<QLineEdit*>(view->indexWidget(cell));
  ASSERT_NE(line, nullptr);
  line->selectAll();
  QTest::keyClicks(line, QStringLiteral("-5"));
  // Enter moves the value into the row in edit; nothing is posted yet, which the assertion below
  // relies on.
  QTest::keyClick(line, Qt::Key_Return);
  QCoreApplication::processEvents();
  ASSERT_TRUE(goods_.IsEditing());
  // The user clicks another row: the post is refused, shown, and the edited row stays current.
  const QRect other = view->visualRect(grid_.proxy()->index(2, Col("NAME")));
  // Moving to another row is what makes the dataset post the edited one.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, other.center());
  QCoreApplication::processEvents();
  SetPrompter(previous);

  // Exactly one message: going back to the refused row must not try the post again.
  EXPECT_EQ(prompter->asked().size(), 1u);
  EXPECT_TRUE(goods_.IsEditing());
  // RecNo counts from 0, so this is the row with ID 2, where the edit began.
  EXPECT_EQ(goods_.RecNo(), 1);
  EXPECT_EQ(grid_.CurrentRow(), 1);
  goods_.Cancel();
}

TEST_F(DataSetGridTest, AValueRefusedInACellLeavesLaterEditsWorking) {
  auto prompter = std::make_shared<ScriptedPrompter>();
  prompter->Queue(Answer::kOk);
  const std::shared_ptr<Prompter> previous = SetPrompter(prompter);
  // Takes the place of the plain store for text typed into this field: it throws for "abc" and
  // passes other text on.
  goods_.FieldByName("NAME").on_set_text = [](data::Field& field, const std::string& text) {
    if (text == "abc") {
      throw std::runtime_error("Неправильна назва");
    }
    field.SetAsString(text);
  };
  GridView* view = grid_.view();
  const QModelIndex cell = grid_.proxy()->index(1, Col("NAME"));
  // Opens the editor, replaces its text and commits with Enter. A failing ASSERT in here leaves
  // the lambda and not the test.
  const auto type = [&](const QString& text) {
    view->setCurrentIndex(cell);
    view->edit(cell);
    auto* line = qobject_cast<QLineEdit*>(view->indexWidget(cell));
    ASSERT_NE(line, nullptr);
    line->selectAll();
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
    // The refusal is reported once the commit is over.
    QCoreApplication::processEvents();
    // The first pass runs the commit queued by Enter; a report queued by that commit needs another
    // one.
    QCoreApplication::processEvents();
  };
  type(QStringLiteral("abc"));
  EXPECT_EQ(prompter->asked().size(), 1u);
  // The refusal must not leave the editor or the view in a state that swallows the next value.
  type(QStringLiteral("Tea"));
  goods_.FieldByName("NAME").on_set_text = nullptr;
  SetPrompter(previous);

  EXPECT_EQ(goods_.FieldByName("NAME").AsString(), "Tea");
  goods_.Cancel();
}

// A value whose storing reopens the dataset (as a window that re-reads its lines after a change does)
// lets the view drop the editor while it is still committing it; the editor's own close and a later
// focus change then reached the view, which warned that the editor was not its own.
TEST_F(DataSetGridTest, AnEditorDroppedWhileItsValueIsStoredIsLetGo) {
  // Closing and reopening resets the model in the middle of the commit, so the view drops its
  // editor while the delegate is still using it.
  goods_.FieldByName("NAME").on_set_text = [this](data::Field& field, const std::string& text) {
    field.SetAsString(text);
    goods_.Post();
    goods_.Close();
    goods_.Open();
  };
  // Somewhere for the focus to go, away from the view and its editor.
  QLineEdit elsewhere(&grid_);
  elsewhere.show();
  GridView* view = grid_.view();
  struct Case {
    const char* typed;
    Qt::Key key;  // Qt::Key_unknown: the focus moves to another widget
  };
  // Three ways out of an editor: moving on with Tab, committing with Enter, and losing the focus.
  const Case cases[] = {{"Tea", Qt::Key_Tab}, {"Rice", Qt::Key_Return}, {"Salt", Qt::Key_unknown}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Fetched anew each time, as the reopening in the previous round made the old index invalid.
    // The select is ordered by ID, so row 1 is still the same record.
    const QModelIndex cell = grid_.proxy()->index(1, Col("NAME"));
    view->setFocus();
    view->setCurrentIndex(cell);
    view->edit(cell);
    auto* line = qobject_cast<QLineEdit*>(view->indexWidget(cell));
    ASSERT_NE(line, nullptr);
    line->setFocus();
    line->selectAll();
    QTest::keyClicks(line, QString::fromLatin1(c.typed));
    if (c.key != Qt::Key_unknown) {
      QTest::keyClick(line, c.key);
    }
    // For "Salt" this is what commits the value; for the other two it is the later focus change
    // that follows a commit already started.
    elsewhere.setFocus();
    QCoreApplication::processEvents();
    // A read committed transaction sees committed data, so the value found here was posted and not
    // just held in the dataset.
    fb::Transaction check(db_.attachment(), fb::TransactionParams::ReadCommitted());
    fb::Statement name(check, "select name from goods where id = 2");
    name.Execute();
    ASSERT_TRUE(name.Fetch());
    EXPECT_EQ(name.Get(0).AsString(), c.typed);
  }
  goods_.FieldByName("NAME").on_set_text = nullptr;
}

// Esc in an open cell editor drops what was typed; Esc again takes back the row's unposted changes
// and writes nothing.
TEST_F(DataSetGridTest, EscTakesBackTheCellAndThenTheRow) {
  GridView* view = grid_.view();
  const QModelIndex name = grid_.proxy()->index(1, Col("NAME"));
  const QModelIndex weight = grid_.proxy()->index(1, Col("WEIGHT"));
  // The last key decides: Enter stores the text in the row, Esc drops it.
  const auto type = [&](const QModelIndex& cell, const QString& text, Qt::Key last) {
    view->setCurrentIndex(cell);
    view->edit(cell);
    auto* line = qobject_cast<QLineEdit*>(view->indexWidget(cell));
    ASSERT_NE(line, nullptr);
    line->selectAll();
    QTest::keyClicks(line, text);
    QTest::keyClick(line, last);
    QCoreApplication::processEvents();
  };
  type(name, QStringLiteral("Baton"), Qt::Key_Return);
  ASSERT_TRUE(goods_.IsEditing());
  // This Esc goes to the open editor, so it takes back the 9 but not the name typed before it.
  type(weight, QStringLiteral("9"), Qt::Key_Escape);
  EXPECT_EQ(grid_.CellText(1, Col("NAME")), QStringLiteral("Baton"));
  EXPECT_DOUBLE_EQ(goods_.FieldByName("WEIGHT").AsFloat(), 1.25);

  // No editor is open now and the key goes to the view, which cancels the whole row.
  QTest::keyClick(view, Qt::Key_Escape);
  EXPECT_FALSE(goods_.IsEditing());
  EXPECT_EQ(grid_.CellText(1, Col("NAME")), QStringLiteral("Хліб"));
  fb::Transaction check(db_.attachment(), fb::TransactionParams::ReadCommitted());
  fb::Statement name_now(check, "select name from goods where id = 2");
  name_now.Execute();
  ASSERT_TRUE(name_now.Fetch());
  // The name in the table was not touched, neither by the typing nor by the cancel.
  EXPECT_EQ(name_now.Get(0).AsString(), "Хліб");
}

// Text a numeric column cannot hold is refused in the user's words, naming the column.
TEST_F(DataSetGridTest, ARefusedValueIsNamedInTheUsersWords) {
  auto prompter = std::make_shared<ScriptedPrompter>();
  prompter->Queue(Answer::kOk);
  const std::shared_ptr<Prompter> previous = SetPrompter(prompter);
  GridView* view = grid_.view();
  const QModelIndex cell = grid_.proxy()->index(0, Col("PRICE"));
  view->setCurrentIndex(cell);
  view->edit(cell);
  auto* line = qobject_cast<QLineEdit*>(view->indexWidget(cell));
  ASSERT_NE(line, nullptr);
  line->selectAll();
  // The editor lets letters in; the refusal comes when the value is stored in the field.
  QTest::keyClicks(line, QStringLiteral("abc"));
  QTest::keyClick(line, Qt::Key_Return);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  SetPrompter(previous);
  ASSERT_EQ(prompter->asked().size(), 1u);
  // SetUp gave PRICE no display label, so the message calls it by its field name.
  EXPECT_TRUE(prompter->asked()[0].question.text.startsWith(QStringLiteral("«abc» — не число. Поле «PRICE»")))
      << prompter->asked()[0].question.text.toStdString();
  // The refused text has not replaced the old price.
  EXPECT_DOUBLE_EQ(goods_.FieldByName("PRICE").AsFloat(), 100.0001);
  goods_.Cancel();
}

// Letters typed into a grid that is not edited find the row, in the column shown first when no
// cell is current; quick typing goes on with the same text, a pause starts a new one.
TEST_F(DataSetGridTest, TypingFindsTheRowByItsText) {
  // In a grid open for editing a letter would start an editor instead of a search.
  grid_.SetReadOnly(true);
  GridView* view = grid_.view();
  view->setFocus();
  const auto type = [view](const QString& letter) {
    // The event has no known key code, just its text, which is what the search has to use.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, letter);
    QCoreApplication::sendEvent(view, &press);
  };
  const auto current_name = [&] { return grid_.CellText(view->currentIndex().row(), Col("NAME")); };
  // A small letter finds a name that begins with a capital one.
  type(QStringLiteral("с"));
  EXPECT_EQ(current_name(), QStringLiteral("Сіль"));
  // Typed at once, so the text searched for is now "сі" and the same row still fits.
  type(QStringLiteral("і"));
  EXPECT_EQ(current_name(), QStringLiteral("Сіль"));
  // No cell was made current first. ID is hidden, so NAME is the first column shown and the one
  // searched.
  EXPECT_EQ(view->currentIndex().column(), Col("NAME"));
  // Waits a little longer than the keyboard input interval, so that the next letter starts a new
  // text; appended to "сі" it would find nothing.
  QTest::qWait(QApplication::keyboardInputInterval() + 50);
  type(QStringLiteral("М"));
  EXPECT_EQ(current_name(), QStringLiteral("Мило"));
}

TEST_F(DataSetGridTest, RecordCountSaysWhatIsShown) {
  QStringList texts;
  // The text is read inside the handler, so the last entry shows that the count is already up to
  // date when the signal comes.
  QObject::connect(&grid_, &DataGrid::ShownRowsChanged, [&] { texts << grid_.RecordCountText(); });
  EXPECT_EQ(grid_.RecordCountText(), QStringLiteral("Записів: 3"));
  grid_.SetColumnFilter(Col("PRICE"), QStringLiteral("<50"));
  // 20.0002 and 3 pass and 100.0001 does not; the total is named just when some rows are hidden.
  EXPECT_EQ(grid_.RecordCountText(), QStringLiteral("Записів: 2 з 3"));
  ASSERT_FALSE(texts.isEmpty());
  EXPECT_EQ(texts.last(), QStringLiteral("Записів: 2 з 3"));
}

TEST_F(DataSetGridTest, EditsTypedIntoTheGridArePostedByTheNavigator) {
  NavigatorBar navigator;
  navigator.SetDataSet(&goods_);
  // Nothing is in edit yet, so there is nothing to post.
  EXPECT_FALSE(navigator.action(NavigatorBar::Button::kPost)->isEnabled());

  GridView* view = grid_.view();
  const QModelIndex cell = grid_.proxy()->index(1, Col("PRICE"));
  view->setCurrentIndex(cell);
  view->edit(cell);
  auto* line = qobject_cast<QLineEdit*>(view->indexWidget(cell));
  ASSERT_NE(line, nullptr);
  line->selectAll();
  QTest::keyClicks(line, QStringLiteral("7.5"));
  QTest::keyClick(line, Qt::Key_Return);
  QCoreApplication::processEvents();

  // Enter in the cell put the row into edit, and the navigator noticed without being attached to
  // the grid.
  EXPECT_TRUE(goods_.IsEditing());
  ASSERT_TRUE(navigator.action(NavigatorBar::Button::kPost)->isEnabled());
  navigator.action(NavigatorBar::Button::kPost)->trigger();
  EXPECT_FALSE(goods_.IsEditing());
  EXPECT_FALSE(navigator.action(NavigatorBar::Button::kPost)->isEnabled());

  // Read through a second connection, which can see the price only if the post was also committed.
  fb::Attachment other = db_.Attach();
  fb::Transaction tx(other, fb::TransactionParams::ReadCommitted());
  fb::Statement st(tx, "select price from goods where id = 2");
  st.Execute();
  ASSERT_TRUE(st.Fetch());
  EXPECT_DOUBLE_EQ(st.Get(std::size_t{0}).AsDouble(), 7.5);
}

// A goods-group tree in memory.
class TreeGridTest : public testing::Test {
 protected:
  void SetUp() override {
    // The fields and the pair that links a node to its parent are defined before Open; the rows
    // are appended after it.
    tree_.AddFieldDef({"OID", data::FieldKind::kInteger});
    tree_.AddFieldDef({"OPARENT", data::FieldKind::kInteger});
    tree_.AddFieldDef({"ONAME", data::FieldKind::kString, 40});
    tree_.SetTreeFields("OID", "OPARENT");
    tree_.Open();
    const struct {
      int oid, parent;
      // A parent of 0 puts a node at the top. Record 0 holds record 1, which holds record 2, and
      // record 3 stands beside record 0 without children.
      const char* name;
    } rows[] = {{1, 0, "Продукти"}, {2, 1, "Молочні"}, {3, 2, "Сири"}, {4, 0, "Хімія"}};
    for (const auto& r : rows) {
      tree_.Append();
      tree_.FieldByName("OID").SetAsInteger(r.oid);
      tree_.FieldByName("OPARENT").SetAsInteger(r.parent);
      tree_.FieldByName("ONAME").SetAsString(r.name);
      tree_.Post();
    }
    grid_.SetTreeModel(&model_);
    grid_.ShowOnlyFields({QStringLiteral("ONAME")});
    grid_.show();
  }

  // Declared in the order tree, model, view, so that they are destroyed with the view first.
  data::MemTree tree_{"mteGroupTree"};
  TreeModel model_{tree_};
  TreeGrid grid_;
};

TEST_F(TreeGridTest, ExpandCollapseAndLocateFollowTheTree) {
  grid_.FullExpand();
  // Records count from 0, so this is Сири, the deepest node, whose parent is record 1.
  const QModelIndex cheese = model_.indexOfRecord(2);
  ASSERT_TRUE(cheese.isValid());
  EXPECT_TRUE(grid_.isExpanded(cheese.parent()));
  // Expanding in the view has to be carried over to the tree, which keeps its own state for each
  // record.
  EXPECT_TRUE(tree_.IsExpanded(1));

  grid_.FullCollapse();
  EXPECT_FALSE(grid_.isExpanded(model_.indexOfRecord(0)));
  EXPECT_FALSE(tree_.IsExpanded(0));

  // Locating a deep node opens its ancestors and makes it current.
  ASSERT_TRUE(grid_.LocateKey(3));
  // The current cell may be in the name column, while indexOfRecord is compared in column 0.
  EXPECT_EQ(grid_.currentIndex().siblingAtColumn(0), model_.indexOfRecord(2));
  EXPECT_TRUE(grid_.isExpanded(model_.indexOfRecord(0)));
  EXPECT_TRUE(grid_.isExpanded(model_.indexOfRecord(1)));
  EXPECT_EQ(tree_.FieldByName("ONAME").AsString(), "Сири");
  // A key that no node has is reported by the result.
  EXPECT_FALSE(grid_.LocateKey(99));

  // Collapsing in the view is kept by the tree.
  grid_.collapse(model_.indexOfRecord(0));
  EXPECT_FALSE(tree_.IsExpanded(0));
}

}  // namespace
}  // namespace gui
