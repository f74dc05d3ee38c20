/*
 * Drives a DataGrid over a small QStandardItemModel and checks what it shows, sums, sorts, exports
 * and stores. The tests share one fixture, which fills the model from kRows, gives the grid the
 * settings from Columns() and shows it. Two row numberings meet here: CellText and proxy indexes
 * count rows as shown, while CurrentRow, SelectedRows and model_.index count rows of the model,
 * and they differ once a sort or filter is on. Cell editors commit through the event loop, so
 * tests that press Enter run processEvents before they look at the model.
 */
#include "gui/grid/data_grid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "gui/grid/grid_export.h"
#include "gui/grid/grid_header.h"
#include "gui/grid/grid_menu.h"
#include "gui/grid/grid_view.h"
#include "gui/app/prompter.h"

namespace gui {
namespace {

// The order is shared by the name and title arrays in Columns() and by the value list in SetUp;
// kColumns must stay last because it serves as the count.
enum Col { kName, kAmount, kPrice, kCode, kDone, kType, kColumns };

struct Goods {
  const char* name;
  double amount;
  double price;
  qlonglong code;
  bool done;
  const char* type;
};

// The values are picked for the expectations below: amounts add up to 18.5 and prices to 322.75,
// two amounts are equal to give a sort tie, and two names hold a semicolon or quotes that CSV has
// to escape.
constexpr Goods kRows[] = {
    {"Хліб", 10, 12.5, 2000000000017, true, "1"},     //
    {"Молоко", 3, 30.25, 2000000000024, false, "2"},  //
    {"Сир; твердий", 2.5, 200, 2000000000031, false, "1"},
    {"Масло \"Селянське\"", 3, 80, 2000000000048, true, "3"},
};

std::vector<GridColumn> Columns() {
  std::vector<GridColumn> c(kColumns);
  const char* names[] = {"NAME", "AMOUNT", "PRICE", "TOVAR_CODE", "DONE", "TTYPE"};
  const char* titles[] = {"Назва", "Кількість", "Ціна", "Код", "Готово", "Тип"};
  for (int i = 0; i < kColumns; ++i) {
    c[i].field_name = QString::fromUtf8(names[i]);
    c[i].title = QString::fromUtf8(titles[i]);
  }
  // The code column is marked numeric as well, so its empty footer cell comes from the sum
  // exclusions and not from its type.
  c[kAmount].numeric = c[kPrice].numeric = c[kCode].numeric = true;
  c[kAmount].decimals = 3;
  c[kDone].check_box = true;
  // Keys and items pair up by position: a stored "2" is shown as "Послуга".
  c[kType].pick_keys = {"1", "2", "3"};
  c[kType].pick_items = {QStringLiteral("Товар"), QStringLiteral("Послуга"), QStringLiteral("Архів")};
  return c;
}

class DataGridTest : public testing::Test {
 protected:
  void SetUp() override {
    model_.setColumnCount(kColumns);
    for (const Goods& g : kRows) {
      QList<QStandardItem*> items;
      // The values keep their own types, so amounts and prices reach the grid as numbers and not
      // as text. Their order has to match Col.
      for (const QVariant& v : {QVariant(QString::fromUtf8(g.name)), QVariant(g.amount), QVariant(g.price),
                                QVariant(g.code), QVariant(g.done), QVariant(QString::fromUtf8(g.type))}) {
        auto* item = new QStandardItem;
        item->setData(v, Qt::EditRole);
        items << item;
      }
      model_.appendRow(items);
    }
    // The title menu builds the names of its actions from this object name.
    grid_.setObjectName(QStringLiteral("grdMain"));
    grid_.SetModel(&model_, Columns());
    grid_.resize(700, 300);
    grid_.show();
  }

  // Names in the order shown, so that one comparison checks both which rows pass and how they are
  // sorted.
  QStringList ShownNames() const {
    QStringList names;
    for (int row = 0; row < grid_.RowCount(); ++row) {
      names << grid_.CellText(row, kName);
    }
    return names;
  }

  // Declared before the grid, so it is destroyed after it and the grid does not outlive its model.
  QStandardItemModel model_;
  DataGrid grid_;
};

TEST_F(DataGridTest, FilterRowFiltersAtOnceAndHidingItClearsTheConditions) {
  grid_.SetFilterRowVisible(true);
  // Plain text matches a part of the shown text in either case; an operator compares numbers. For
  // example "<>3" drops both rows with amount 3 and leaves 10 and 2.5, and "=30,25" finds 30.25
  // with a comma as the separator.
  const struct {
    int column;
    const char* condition;
    QStringList expected;
  } cases[] = {
      {kName, "мол", {QStringLiteral("Молоко")}},
      {kName, "СИР", {QStringLiteral("Сир; твердий")}},
      {kAmount,
       ">=3",
       {QStringLiteral("Хліб"), QStringLiteral("Молоко"), QStringLiteral("Масло \"Селянське\"")}},
      {kAmount, "<3", {QStringLiteral("Сир; твердий")}},
      {kPrice, "=30,25", {QStringLiteral("Молоко")}},
      {kAmount, "<>3", {QStringLiteral("Хліб"), QStringLiteral("Сир; твердий")}},
      {kType, "архів", {QStringLiteral("Масло \"Селянське\"")}},  // the shown text of a pick list
      {kName, "нема", {}},
  };
  for (const auto& c : cases) {
    // Typed into the editor under the title, as a user would.
    QLineEdit* editor = grid_.view()->grid_header()->FilterEditor(c.column);
    ASSERT_NE(editor, nullptr);
    // No event loop runs between this and the check, so the filter has to take effect within the
    // call.
    editor->setText(QString::fromUtf8(c.condition));
    EXPECT_EQ(ShownNames(), c.expected) << c.condition;
    // Without this the condition would still hold during the next case, which may be on another
    // column, and the two would combine.
    editor->clear();
  }
  // The editors stay over their columns when the grid scrolls sideways.
  grid_.resize(250, 300);
  // A 200 pixel column in a 250 pixel grid leaves too little room for the others, which gives the
  // horizontal scroll bar a range to move in.
  grid_.SetColumnWidth(kName, 200);
  QCoreApplication::processEvents();
  grid_.view()->horizontalScrollBar()->setValue(grid_.view()->horizontalScrollBar()->maximum());
  QHeaderView* header = grid_.view()->horizontalHeader();
  // Makes sure the grid did scroll; otherwise the position check below would prove nothing.
  ASSERT_LT(header->sectionViewportPosition(kName), 0);
  EXPECT_EQ(grid_.view()->grid_header()->FilterEditor(kType)->x(),
            header->sectionViewportPosition(kType) + 1);
  grid_.resize(700, 300);

  grid_.SetColumnFilter(kName, QStringLiteral("хліб"));
  grid_.SetColumnFilter(kAmount, QStringLiteral(">5"));
  EXPECT_EQ(grid_.RowCount(), 1);
  // Hiding the row must drop both conditions, since the user could no longer see why rows are
  // missing.
  grid_.SetFilterRowVisible(false);
  EXPECT_EQ(grid_.RowCount(), 4);
  EXPECT_TRUE(grid_.ColumnFilter(kName).isEmpty());
}

TEST_F(DataGridTest, SearchPanelKeepsRowsHoldingTheTextInAVisibleColumn) {
  grid_.SetSearchPanelVisible(true);
  // The model holds "2" here; the match is against the pick list text, in either case.
  grid_.search_editor()->setText(QStringLiteral("послуга"));
  EXPECT_EQ(ShownNames(), QStringList{QStringLiteral("Молоко")});
  // "Послуга" occurs in no other column, so hiding this one leaves no row to show.
  grid_.SetColumnVisible(kType, false);
  EXPECT_EQ(grid_.RowCount(), 0);
  grid_.SetSearchPanelVisible(false);
  EXPECT_EQ(grid_.RowCount(), 4);
}

TEST_F(DataGridTest, FooterSumsNumericColumnsExceptCodesAndFollowsFilterAndEdits) {
  EXPECT_TRUE(grid_.FooterText(kAmount).isEmpty());
  grid_.SetFooterVisible(true);
  const QLocale locale;
  // 10 + 3 + 2.5 + 3, with the three decimals set for this column; the price column below is shown
  // with two.
  EXPECT_EQ(grid_.FooterText(kAmount), locale.toString(18.5, 'f', 3));
  EXPECT_EQ(grid_.FooterText(kPrice), locale.toString(322.75, 'f', 2));
  EXPECT_TRUE(grid_.FooterText(kCode).isEmpty());
  EXPECT_TRUE(grid_.FooterText(kName).isEmpty());

  grid_.SetColumnFilter(kAmount, QStringLiteral(">2.5"));
  // The condition is strict: 2.5 itself drops out, leaving 10 + 3 + 3.
  EXPECT_EQ(grid_.FooterText(kAmount), locale.toString(16.0, 'f', 3));
  grid_.SetColumnFilter(kAmount, {});

  // Off, a change, on again: the sums are those of the data now.
  grid_.SetFooterVisible(false);
  // Changed while the footer is off, so a total kept from before would still say 18.5 instead of
  // 100 + 3 + 2.5 + 3.
  model_.setData(model_.index(0, kAmount), 100.0);
  grid_.SetFooterVisible(true);
  EXPECT_EQ(grid_.FooterText(kAmount), locale.toString(108.5, 'f', 3));
  // Edits while shown count at once.
  model_.setData(model_.index(1, kAmount), 0.0);
  EXPECT_EQ(grid_.FooterText(kAmount), locale.toString(105.5, 'f', 3));

  // With an empty exclusion list the code column is summed like other numeric ones.
  grid_.SetSumExclusions({});
  EXPECT_FALSE(grid_.FooterText(kCode).isEmpty());
}

TEST_F(DataGridTest, TitleClicksSortByOneOrSeveralColumns) {
  // Clicks just inside the left edge of a title. The event goes to the viewport, since that is the
  // widget of a header view that receives the mouse.
  const auto click = [this](int column, Qt::KeyboardModifiers modifiers) {
    QHeaderView* header = grid_.view()->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + 5, 5);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers, at);
  };
  // The first click sorts ascending (12.5, 30.25, 80, 200), the second on the same title turns it
  // round.
  click(kPrice, Qt::NoModifier);
  EXPECT_EQ(ShownNames(),
            (QStringList{QStringLiteral("Хліб"), QStringLiteral("Молоко"),
                         QStringLiteral("Масло \"Селянське\""), QStringLiteral("Сир; твердий")}));
  click(kPrice, Qt::NoModifier);
  EXPECT_EQ(ShownNames().first(), QStringLiteral("Сир; твердий"));

  // Amount ascending, then name descending among equal amounts.
  click(kAmount, Qt::NoModifier);
  // The first Ctrl click adds the name as a second key, ascending; the next one flips that key and
  // leaves the amount key as it is.
  click(kName, Qt::ControlModifier);
  click(kName, Qt::ControlModifier);
  EXPECT_EQ(grid_.SortKeys(), (std::vector<GridSortKey>{{kAmount, true}, {kName, false}}));
  // Молоко and Масло both have amount 3, so the descending name decides between them.
  EXPECT_EQ(ShownNames(), (QStringList{QStringLiteral("Сир; твердий"), QStringLiteral("Молоко"),
                                       QStringLiteral("Масло \"Селянське\""), QStringLiteral("Хліб")}));
  // The current record stays the same record across a sort, and so does its mark.
  grid_.SetCurrentRow(3);
  grid_.SetSortKeys({});
  EXPECT_EQ(grid_.CurrentRow(), 3);
  EXPECT_EQ(grid_.proxy()->headerData(3, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("▸"));
  EXPECT_TRUE(grid_.proxy()->headerData(0, Qt::Vertical, Qt::DisplayRole).toString().isEmpty());
  EXPECT_EQ(ShownNames().first(), QStringLiteral("Хліб"));

  // Selected records are reported by their model rows, whatever the order shown.
  grid_.SetMultiSelect(true);
  grid_.SetSortKeys({{kPrice, false}});  // Сир, Масло, Молоко, Хліб
  auto* selection = grid_.view()->selectionModel();
  // Drops what the current row may have left selected, so that the result holds just the two rows
  // picked here.
  selection->clearSelection();
  for (const int shown : {0, 3}) {
    selection->select(grid_.proxy()->index(shown, kName),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // Shown row 0 is Сир, model row 2, and shown row 3 is Хліб, model row 0; the result comes in
  // ascending model order.
  EXPECT_EQ(grid_.SelectedRows(), (std::vector<int>{0, 2}));
}

TEST_F(DataGridTest, LayoutRoundTripsThroughAFreshGrid) {
  grid_.SetColumnTitle(kPrice, QStringLiteral("Ціна продажу"));
  grid_.SetColumnWidth(kName, 210);
  grid_.SetColumnVisible(kCode, false);
  // Moving the price to the front pushes the name to place 1. The saved columns stay indexed by
  // model column and carry the place in their order field.
  grid_.SetColumnOrder(kPrice, 0);
  grid_.SetFilterRowVisible(true);
  const GridLayout saved = grid_.Layout();

  ASSERT_EQ(saved.columns.size(), static_cast<std::size_t>(kColumns));
  EXPECT_EQ(saved.columns[kPrice].order, 0);
  EXPECT_EQ(saved.columns[kName].order, 1);
  EXPECT_EQ(saved.columns[kName].width, 210);
  EXPECT_FALSE(saved.columns[kCode].visible);
  EXPECT_TRUE(saved.filter_visible);

  DataGrid other;
  other.SetModel(&model_, Columns());
  other.show();
  // The second grid has its own default settings, so equal layouts mean that everything saved was
  // also applied.
  other.ApplyLayout(saved);
  EXPECT_EQ(other.Layout(), saved);
  EXPECT_EQ(other.ShownColumns(), (std::vector<int>{kPrice, kName, kAmount, kDone, kType}));

  // A layout naming fewer columns, in a shuffled order, leaves the rest alone.
  GridLayout partial;
  // Columns are matched by field name, not by position: TTYPE comes first here though it is the
  // last model column.
  partial.columns = {{"TTYPE", "T", 40, true, 0}, {"NAME", "N", 90, true, 1}};
  other.ApplyLayout(partial);
  EXPECT_EQ(other.ShownColumns().front(), kType);
  EXPECT_EQ(other.ColumnTitle(kName), QStringLiteral("N"));
  EXPECT_EQ(other.ColumnTitle(kAmount), QStringLiteral("Кількість"));
  // The partial layout leaves filter_visible at its default, and applying it turns off the row
  // that the full layout had shown.
  EXPECT_FALSE(other.FilterRowVisible());
}

TEST_F(DataGridTest, CsvExportHoldsTheGridAsShown) {
  grid_.SetColumnVisible(kCode, false);
  grid_.SetColumnVisible(kDone, false);
  grid_.SetColumnOrder(kType, 1);
  grid_.SetColumnFilter(kAmount, QStringLiteral("<10"));
  grid_.SetFooterVisible(true);
  // Cells as the model shows them, the footer as the grid formats it.
  const QString shown = GridToCsv(grid_);
  // The filter drops Хліб, whose amount is 10. A cell holding the separator or a quote is put in
  // quotes, with inner quotes doubled, and the footer line is empty under the two text columns.
  const QString expected =
      QStringLiteral(
          "Назва;Тип;Кількість;Ціна\r\n"
          "Молоко;Послуга;3;30.25\r\n"
          "\"Сир; твердий\";Товар;2.5;200\r\n"
          "\"Масло \"\"Селянське\"\"\";Архів;3;80\r\n") +
      QStringLiteral(";;%1;%2\r\n").arg(grid_.FooterText(kAmount), grid_.FooterText(kPrice));
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(grid_.FooterText(kAmount), QLocale().toString(8.5, 'f', 3));

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("export.csv"));
  ExportGridCsv(grid_, path);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The file starts with the UTF-8 byte order mark, which GridToCsv does not return. It is opened
  // without text mode so that the line ends compare byte for byte.
  EXPECT_EQ(file.readAll(), QByteArray("\xEF\xBB\xBF") + shown.toUtf8());

  // The folder "missing" does not exist, so the file cannot be opened for writing.
  EXPECT_THROW(ExportGridCsv(grid_, dir.filePath(QStringLiteral("missing/export.csv"))), std::runtime_error);
}

TEST_F(DataGridTest, TitleMenuItemsAreNamedAndExportAsksForAFileName) {
  SetupGridMenu(grid_, {});
  const QList<QAction*> actions = grid_.TitleMenu()->actions();
  ASSERT_EQ(actions.size(), 7);
  for (int i = 0; i < actions.size(); ++i) {
    // The grid's object name plus the position, so "grdMain_0" to "grdMain_6"; inserting an item
    // would rename those after it.
    EXPECT_EQ(actions[i]->objectName(), QStringLiteral("grdMain_%1").arg(i));
  }
  // The column chooser's window key stands beside it.
  EXPECT_EQ(actions[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
  // With this context the key works for the widget holding the action and not for the whole
  // window.
  EXPECT_EQ(actions[0]->shortcutContext(), Qt::WidgetShortcut);
  actions[1]->trigger();
  EXPECT_TRUE(grid_.FilterRowVisible());
  actions[4]->trigger();
  EXPECT_TRUE(grid_.FooterVisible());

  QTemporaryDir dir;
  auto prompter = std::make_shared<ScriptedPrompter>();
  const auto previous = SetPrompter(prompter);
  // Answers are taken in the order queued: the name goes to actions[6], triggered first, and the
  // empty one to actions[5], which counts as a cancel.
  prompter->Queue(std::optional<QString>(dir.filePath(QStringLiteral("out.txt"))));
  prompter->Queue(std::optional<QString>());
  actions[6]->trigger();
  actions[5]->trigger();  // cancelled: nothing written
  SetPrompter(previous);

  ASSERT_EQ(prompter->asked().size(), 2u);
  EXPECT_EQ(prompter->asked()[0].file.filter, QStringLiteral("Прості веб-сторінки (*.htm)|*.htm"));
  EXPECT_TRUE(prompter->asked()[0].file.file_name.startsWith(QStringLiteral("Експорт ")));
  // The name answered was "out.txt"; the export replaces the extension with its own.
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("out.htm"))));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.htm")});
}

TEST_F(DataGridTest, PickListCellShowsTextAndStoresKey) {
  EXPECT_EQ(grid_.CellText(1, kType), QStringLiteral("Послуга"));
  GridView* view = grid_.view();
  const QModelIndex cell = grid_.proxy()->index(1, kType);
  view->setCurrentIndex(cell);
  view->edit(cell);
  // indexWidget gives back the open editor of a cell, and null when there is none.
  auto* combo = qobject_cast<QComboBox*>(view->indexWidget(cell));
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->currentText(), QStringLiteral("Послуга"));
  // The third item, whose key is "3"; the key is what must reach the model.
  combo->setCurrentIndex(2);
  QTest::keyClick(combo, Qt::Key_Return);
  QCoreApplication::processEvents();  // the view commits queued
  EXPECT_EQ(model_.index(1, kType).data(Qt::EditRole).toString(), QStringLiteral("3"));
  EXPECT_EQ(grid_.CellText(1, kType), QStringLiteral("Архів"));
}

TEST_F(DataGridTest, EllipsisButtonReportsTheRecordAndEnterMovesOn) {
  grid_.UpdateColumn(kName, [](GridColumn& c) { c.ellipsis = true; });
  grid_.SetSortKeys({{kPrice, false}});  // shown row 0 is model row 2
  QSignalSpy spy(&grid_, &DataGrid::EllipsisClicked);
  GridView* view = grid_.view();
  const QModelIndex cell = grid_.proxy()->index(0, kName);
  view->setCurrentIndex(cell);
  view->edit(cell);
  auto* button = view->findChild<QToolButton*>(QStringLiteral("ellipsis"));
  ASSERT_NE(button, nullptr);
  button->click();
  ASSERT_EQ(spy.count(), 1);
  // The signal carries the model row, 2, and not the shown row 0 that was clicked.
  EXPECT_EQ(spy[0][0].toInt(), 2);
  EXPECT_EQ(spy[0][1].toInt(), kName);

  // Typed text is stored by Enter, which then moves to the next cell.
  auto* line = view->indexWidget(cell)->findChild<QLineEdit*>();
  ASSERT_NE(line, nullptr);
  line->setText(QStringLiteral("Бринза"));
  QTest::keyClick(line, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(model_.index(2, kName).data().toString(), QStringLiteral("Бринза"));
  EXPECT_EQ(view->currentIndex(), grid_.proxy()->index(0, kAmount));
}

TEST_F(DataGridTest, CheckBoxColumnTogglesTheValueAndReadOnlyRefusesEdits) {
  const QModelIndex cell = grid_.proxy()->index(1, kDone);
  EXPECT_EQ(cell.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
  EXPECT_TRUE(grid_.CellText(1, kDone).isEmpty());
  // Setting the check state on the proxy has to arrive in the model as a boolean under the edit
  // role.
  ASSERT_TRUE(grid_.proxy()->setData(cell, Qt::Checked, Qt::CheckStateRole));
  EXPECT_TRUE(model_.index(1, kDone).data(Qt::EditRole).toBool());

  grid_.UpdateColumn(kDone, [](GridColumn& c) { c.read_only = true; });
  EXPECT_FALSE(grid_.proxy()->flags(grid_.proxy()->index(1, kDone)) & Qt::ItemIsUserCheckable);
  grid_.SetReadOnly(true);
  // Typing in a read-only grid searches the current column instead.
  grid_.view()->setCurrentIndex(grid_.proxy()->index(3, kName));
  // The key code says A while the text is Cyrillic, so a match shows that the search goes by the
  // text.
  QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("м"));
  QApplication::sendEvent(grid_.view(), &letter);
  EXPECT_EQ(grid_.CurrentRow(), 1);  // from the row after the current one, round to the top
  grid_.view()->setCurrentIndex(grid_.proxy()->index(0, kName));
  QTest::keyClicks(grid_.view(), QStringLiteral("x"));
  // No editor opened, and "x" begins no name either, so the cell keeps its value.
  EXPECT_EQ(grid_.view()->indexWidget(grid_.proxy()->index(0, kName)), nullptr);
  EXPECT_EQ(model_.index(0, kName).data().toString(), QStringLiteral("Хліб"));
}

TEST_F(DataGridTest, DecimalKeyBecomesTheLocaleSeparatorInNumberColumns) {
  const QLocale previous;
  // Ukrainian writes decimals with a comma, which makes the replaced key visible. It is set before
  // the editors open and the earlier default is put back at the end.
  QLocale::setDefault(QLocale(QLocale::Ukrainian, QLocale::Ukraine));
  GridView* view = grid_.view();
  for (const int column : {kName, kAmount}) {
    const QModelIndex cell = grid_.proxy()->index(0, column);
    view->setCurrentIndex(cell);
    view->edit(cell);
    QWidget* editor = view->indexWidget(cell);
    ASSERT_NE(editor, nullptr);
    // The editor is either a line itself or a widget that holds one, such as a spin box.
    QLineEdit* line =
        qobject_cast<QLineEdit*>(editor) ? qobject_cast<QLineEdit*>(editor) : editor->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    line->selectAll();
    // Keys go to the editor as the view hands them over (a spin box passes them to its line).
    QTest::keyClicks(editor, QStringLiteral("1.5"));
    EXPECT_EQ(line->text(), column == kName ? QStringLiteral("1.5") : QStringLiteral("1,5")) << column;
    // Esc leaves the model as it was.
    QTest::keyClick(line, Qt::Key_Escape);
  }
  QLocale::setDefault(previous);
}

}  // namespace
}  // namespace gui
