/*
 * Tests of the windows the shop programs share: stored layouts, keyboard and scanner handling, the
 * quick filter, the column chooser, the login dialog and configuration generation. Database tests
 * save a settings block first, then create the main window, then build dialogs with it as parent,
 * because the dialogs take their layout from what was stored. Input goes in as Qt key and mouse
 * events or as direct ScanInput calls, and results are read from the widgets, from the dialog's
 * records and from the database. Questions to the user are answered by a prompter whose replies
 * must be queued before the key press that asks. The remaining tests need no fixture, since they
 * work on a plain function or a dialog without a parent.
 */
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "base/numbers/string_convert.h"
#include "base/text/codepage.h"
#include "common/core/shop/scan_route.h"
#include "common/ui/windows/dialog_base.h"
#include "common/ui/windows/login_dialog.h"
#include "common/ui/windows/mng_columns_dialog.h"
#include "common/ui/windows/plural.h"
#include "data/sql_dataset.h"
#include "gui/app/prompter.h"
#include "gui/app/status_bar.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/grid/grid_view.h"
#include "gui/widgets/align_container.h"
#include "gui/widgets/editors.h"
#include "program_test.h"
#include "shop_database.h"
#include "test_main_window.h"

namespace common {
namespace {

// A scanned code that begins with these eight characters is taken for a document: two digits of
// type follow, then the id. So this prefix with "0215" means type 2, id 15.
constexpr const char* kUuid8 = "e2c9a3f5";  // of the demo database

// The stored layout of the test dialog: every field the user sees is shown.
constexpr const char* kStoragesLayout =
    "TdlgTestStorages:\n"
    "  Title: Склади\n"
    "  grdStorages:\n"
    "    NAME: {Title: Назва, Width: 100, Order: 1, Visible: true}\n"
    "    ALIAS: {Title: Скорочення, Width: 80, Order: 2, Visible: true}\n"
    "    DELETED: {Title: Вилучено, Width: 60, Order: 3, Visible: true}\n";

// A dialog over the storages as the programs build theirs: docked panels in pnlMain, a bound grid and
// a grid the dialog handles itself (tag 1). It records what reaches its virtual slots.
class TdlgTestStorages : public TfrmParentDlg {
 public:
  // own_grid stays null unless with_own_grid is true, so only a test that passes true may touch
  // it.
  explicit TdlgTestStorages(QWidget* parent = nullptr, bool with_own_grid = false)
      : TfrmParentDlg(QStringLiteral("TdlgTestStorages"), QStringLiteral("dlgTestStorages"), parent) {
    setWindowTitle(QStringLiteral("Склади"));
    auto* main_panel = new gui::AlignContainer(this);
    main_panel->setObjectName(QStringLiteral("pnlMain"));
    auto* top = new QWidget;
    top->setObjectName(QStringLiteral("pnlTop"));
    auto* left = new QWidget;
    left->setObjectName(QStringLiteral("pnlLeft"));
    grid = new gui::DataGrid;
    grid->setObjectName(QStringLiteral("grdStorages"));
    // 40 and 120 are only the starting sizes. An Aligns node in the layout replaces them, as the
    // layout test shows with 25 and 130.
    main_panel->AddChild(top, gui::Align::kTop, 40);
    main_panel->AddChild(left, gui::Align::kLeft, 120);
    main_panel->AddChild(grid, gui::Align::kClient);
    if (with_own_grid) {
      own_grid = new gui::DataGrid(left);
      own_grid->setObjectName(QStringLiteral("grdOwn"));
      // The tag keeps the base dialog from treating this grid as a list to pick from: Enter or a
      // double click in it neither runs OK nor closes the dialog.
      own_grid->setProperty("tag", 1);
    }
    ContentLayout()->addWidget(main_panel);

    // The order matters. The dataset is given its select and registered before FormCreate, and
    // opened before the fields are looked up, because the fields come from the columns of the
    // select.
    storages.SetSelectSql("select id, name, alias, deleted from r_storages order by id");
    RegisterDataSet(storages);
    FormCreate();
    storages.Open();
    // Hiding the field itself is stronger than hiding its column: ID is neither written to the
    // saved layout nor offered in the column chooser.
    storages.FieldByName("ID").set_visible(false);
    // The tag marks the default columns: NAME and ALIAS carry 1 and are offered as defaults by the
    // chooser, DELETED carries 0 and is not. Only the first entry spells out std::tuple, because
    // the element type is deduced from it and the other entries convert to it.
    for (const auto& [field, label, tag] :
         {std::tuple{"NAME", "Назва", 1}, {"ALIAS", "Скорочення", 1}, {"DELETED", "Вилучено", 0}}) {
      storages.FieldByName(field).set_display_label(label);
      storages.FieldByName(field).set_tag(tag);
    }
    grid->SetModel(&model);
    if (own_grid != nullptr) {
      own_grid->SetModel(&own_model);
    }
  }

  // Counts the call and then passes it on, so a test can tell closing through OK from closing some
  // other way while the dialog still behaves as usual.
  void btnOKClick() override {
    ++ok_clicks;
    TfrmParentDlg::btnOKClick();
  }
  // The three recorders replace the base handling and do not call it, so a routed code leaves
  // nothing behind but one line in routed. Type 2 with id 15 becomes "document 2/15".
  void OpenScannedDocument(int doc_type, int doc_id) override {
    routed.push_back("document " + std::to_string(doc_type) + "/" + std::to_string(doc_id));
  }
  void ScanBarcode(const QString& code) override { routed.push_back("barcode " + code.toStdString()); }
  void ScanOtherCode(const QString& code) override { routed.push_back("other " + code.toStdString()); }

  // Declared before the two models built on it. Members are constructed in this order and
  // destroyed in reverse, so the dataset outlives both models.
  data::SqlDataSet storages{"fdsStorages"};
  gui::DataSetModel model{storages};
  gui::DataSetModel own_model{storages};
  gui::DataGrid* grid;
  gui::DataGrid* own_grid = nullptr;
  int ok_clicks = 0;
  std::vector<std::string> routed;
};

// Adds settings storage to the program fixture. Saving and loading use the same program name,
// which must stay equal in both helpers or Block would not find what SaveBlock wrote.
class WindowsTest : public ProgramTest {
 protected:
  // The layout is stored before FormCreate so that the program finds it on starting. Keep the
  // returned window in a variable declared before any dialog that has it as parent: the dialog on
  // the stack is then destroyed first, and the parent does not try to delete it.
  std::unique_ptr<TestMain> Start(std::vector<std::string> arguments = {},
                                  const char* layout = kStoragesLayout) {
    SaveBlock("default", "", layout);
    auto main = std::make_unique<TestMain>(Place(std::move(arguments)));
    main->FormCreate();
    return main;
  }
  // The content replaces the whole block of that name and param. Start uses name "default" with an
  // empty param for the layout.
  void SaveBlock(const char* name, const char* param, const std::string& content) {
    TSettingsBlocks(db_, {}).Save("app_tarvo", name, param, content);
  }
  std::string Block(const char* name, const char* param) {
    return TSettingsBlocks(db_, {}).Load("app_tarvo", name, param);
  }
};

// Shows the dialog as the active window with the focus in its grid.
void Activate(TdlgTestStorages& dialog) {
  dialog.show();
  // Makes the dialog active explicitly, so the focus does not depend on the window system. The
  // focus goes to the inner view, since that is the widget the tests send their keys to.
  QApplication::setActiveWindow(&dialog);
  dialog.grid->view()->setFocus();
}

// Gathers what a layout stores for a column, so one comparison covers all four values. The tests
// fill it by position: title, width, visible, order.
struct ColumnState {
  QString title;
  int width;
  bool visible;
  int order;
  bool operator==(const ColumnState&) const = default;
};

// The column is found by field name, so the answer does not depend on where the column stands on
// the screen.
ColumnState StateOf(const gui::DataGrid& grid, const char* field) {
  const int column = grid.ColumnIndex(QString::fromLatin1(field));
  return {grid.ColumnTitle(column), grid.ColumnWidth(column), grid.ColumnVisible(column),
          grid.ColumnOrder(column)};
}

// Takes one dialog through load, change, save, reload and the read-only case. Each part starts
// from the state the one before it left, so the parts cannot be reordered.
TEST_F(WindowsTest, LayoutIsLoadedAndSavedUnderTheClassName) {
  // NAME has no node: its column is hidden. DELETED comes first, ALIAS second.
  const auto main = Start({},
                          "TdlgTestStorages:\n"
                          "  Title: Склади магазину\n"
                          "  Readonly: false\n"
                          "  Aligns: {Height: 25, Width: 130}\n"
                          "  grdStorages:\n"
                          "    VisibleFilter: true\n"
                          "    VisibleSearch: false\n"
                          "    ALIAS: {Title: Коротко, Width: 90, Order: 2, Visible: true}\n"
                          "    DELETED: {Title: Вил., Width: 60, Order: 1, Visible: true}\n");
  TdlgTestStorages dialog(main.get());
  dialog.LoadSettings();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Склади магазину"));
  EXPECT_TRUE(dialog.grid->FilterRowVisible());
  EXPECT_EQ(StateOf(*dialog.grid, "ALIAS"), (ColumnState{QStringLiteral("Коротко"), 90, true, 2}));
  EXPECT_EQ(StateOf(*dialog.grid, "DELETED"), (ColumnState{QStringLiteral("Вил."), 60, true, 1}));
  EXPECT_FALSE(StateOf(*dialog.grid, "NAME").visible);
  // ID has no node in the layout either, but here the field itself is already hidden.
  EXPECT_FALSE(StateOf(*dialog.grid, "ID").visible);
  // Aligns gives the top panel its height and the left one its width.
  auto* panel = dialog.findChild<gui::AlignContainer*>(QStringLiteral("pnlMain"));
  EXPECT_EQ(panel->DockedSize(dialog.findChild<QWidget*>(QStringLiteral("pnlTop"))), 25);
  EXPECT_EQ(panel->DockedSize(dialog.findChild<QWidget*>(QStringLiteral("pnlLeft"))), 130);

  // Columns as narrow as a user can drag them.
  dialog.grid->view()->horizontalHeader()->setMinimumSectionSize(1);
  // Made visible first, so that a false Visible in the saved tree can only come from the narrow
  // width set next.
  dialog.grid->SetColumnVisible(dialog.grid->ColumnIndex(QStringLiteral("NAME")), true);
  dialog.grid->SetColumnWidth(dialog.grid->ColumnIndex(QStringLiteral("NAME")), 10);  // too narrow to find
  // 14 and 15 lie on either side of the limit: 14 is saved as width 50, while 15 is saved as it
  // is.
  dialog.grid->SetColumnWidth(dialog.grid->ColumnIndex(QStringLiteral("ALIAS")), 14);
  dialog.grid->SetColumnWidth(dialog.grid->ColumnIndex(QStringLiteral("DELETED")), 15);
  dialog.grid->SetSearchPanelVisible(true);
  panel->SetDockedSize(dialog.findChild<QWidget*>(QStringLiteral("pnlTop")), 33);
  panel->SetDockedSize(dialog.findChild<QWidget*>(QStringLiteral("pnlLeft")), 77);
  dialog.SaveSettings();
  // The test uses this node as a live handle on the dialog's settings, not as a snapshot: Readonly
  // is set through it further down and must reach the next SaveSettings.
  const TSettingsNode saved = dialog.FormSettings();
  EXPECT_EQ(saved.NodeByPath("grdStorages").GetBool("VisibleSearch"), true);
  EXPECT_EQ(saved.NodeByPath("grdStorages.NAME.Visible").AsBool(), false);
  // The width of 10 is not kept. The column is saved as hidden with width 50, so it has a usable
  // size when the user shows it again.
  EXPECT_EQ(saved.NodeByPath("grdStorages.NAME.Width").AsInt(), 50);
  EXPECT_EQ(saved.NodeByPath("grdStorages.ALIAS.Width").AsInt(), 50);
  EXPECT_EQ(saved.NodeByPath("grdStorages.DELETED.Width").AsInt(), 15);
  EXPECT_EQ(saved.NodeByPath("grdStorages.DELETED.Visible").AsBool(), true);
  EXPECT_FALSE(saved.NodeByPath("grdStorages").Contains("ID"));
  EXPECT_EQ(saved.GetIntByPath("Aligns.Height"), 33);
  EXPECT_EQ(saved.GetIntByPath("Aligns.Width"), 77);

  // The saved layout loads back to what was saved.
  dialog.grid->SetColumnOrder(dialog.grid->ColumnIndex(QStringLiteral("ALIAS")), 0);
  // ALIAS was just moved to the front, so finding it second again proves that the load restores
  // the order and does not merely leave the grid as it was.
  dialog.LoadSettings();
  EXPECT_EQ(StateOf(*dialog.grid, "DELETED"), (ColumnState{QStringLiteral("Вил."), 15, true, 1}));
  EXPECT_EQ(StateOf(*dialog.grid, "ALIAS").order, 2);
  EXPECT_FALSE(StateOf(*dialog.grid, "NAME").visible);

  // A read-only layout is applied but never written back.
  saved.SetValue("Readonly", true);
  // 99 exists only on the screen. With Readonly set, the save must leave the 15 written earlier.
  dialog.grid->SetColumnWidth(dialog.grid->ColumnIndex(QStringLiteral("DELETED")), 99);
  dialog.SaveSettings();
  EXPECT_EQ(saved.NodeByPath("grdStorages.DELETED.Width").AsInt(), 15);
}

// A window whose dataset is opened by its first layout load.
class TfrmTestStock : public TfrmParentBase {
 public:
  // Unlike the storages dialog, this constructor does not open its dataset. It only registers it,
  // and the test finds it active after LoadSettings.
  TfrmTestStock() : TfrmParentBase(QStringLiteral("TfrmTestStock"), QStringLiteral("frmTestStock")) {
    auto* grid = new gui::DataGrid(this);
    grid->setObjectName(QStringLiteral("grdStock"));
    stock.SetSelectSql("select tovar_code, tovar_amount from m_tovar_agg order by id");
    RegisterDataSet(stock);
    FormCreate();
    grid->SetModel(&model);
  }
  data::SqlDataSet stock{"fdsStock"};
  gui::DataSetModel model{stock};
};

TEST_F(WindowsTest, AmountFieldsTakeTheAmountFormat) {
  // The format stands under Behaviour, outside any window's node, so it applies to a window that
  // has no layout of its own.
  const auto main = Start({}, "Behaviour:\n  screen: {amountformat: \"0.000\"}\n");
  TfrmTestStock window;
  window.LoadSettings();
  ASSERT_TRUE(window.stock.Active());
  EXPECT_EQ(window.stock.FieldByName("TOVAR_AMOUNT").display_format(), "0.000");
  EXPECT_EQ(window.stock.FieldByName("TOVAR_AMOUNT").edit_format(), "0.000");
  // The code column comes from the same select and keeps an empty format, so the amount format is
  // not simply put on every field.
  EXPECT_EQ(window.stock.FieldByName("TOVAR_CODE").display_format(), "");
}

TEST_F(WindowsTest, LayoutWithoutCurrentLayerIsLeftAlone) {
  // With this argument the stored layout is not used, although Start has saved one as usual.
  const auto main = Start({"genconfig"});
  TdlgTestStorages dialog(main.get());
  dialog.LoadSettings();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Склади"));
  EXPECT_TRUE(StateOf(*dialog.grid, "NAME").visible);
  // This is the check that decides: the title is the same in the stored layout and in the
  // constructor, so the title alone could not show which of them was used.
  EXPECT_TRUE(dialog.FormSettings().IsNil());
}

TEST_F(WindowsTest, ScannedCodesAreRouted) {
  const auto main = Start();
  TdlgTestStorages dialog(main.get());
  const std::string uuid8 = kUuid8;
  // Without the prefix, only the length and the characters count. Digits alone of length 8, 11 or
  // 13 go to ScanBarcode; 5, 9 or 14 digits go to ScanOtherCode, and so does any code here with
  // letters, even one of 8 characters.
  const struct {
    std::string code;
    const char* routed;
  } cases[] = {
      {uuid8 + "0215", "document 2/15"},
      {testsupport::DemoStaffCard(uuid8, 2), "document 13/2"},
      {"4820000000017", "barcode 4820000000017"},
      {"48200000", "barcode 48200000"},
      {"48200000001", "barcode 48200000001"},
      {"48200", "other 48200"},
      {"48200000000170", "other 48200000000170"},
      {"482000000", "other 482000000"},
      {"ABCDEFGH", "other ABCDEFGH"},
      {"SN-0042-X", "other SN-0042-X"},
  };
  for (const auto& c : cases) {
    dialog.routed.clear();
    dialog.ScanInput(QString::fromStdString(c.code));
    // Each code must take exactly one route. The assertion stops the test here, so the index 0
    // below is valid.
    ASSERT_EQ(dialog.routed.size(), 1u) << c.code;
    EXPECT_EQ(dialog.routed[0], c.routed) << c.code;
  }
  // The panel shows the last code scanned, so this value must match the last row of the table
  // above.
  EXPECT_EQ(main->StatusBar()->PanelText(gui::StatusBar::kScannerPanel), QStringLiteral("SN-0042-X"));
  // Ctrl+B takes a typed code the same way.
  dialog.routed.clear();
  // The question is asked while the key press is being handled, so its answer has to be in the
  // queue before keyClick.
  prompter_->Queue(std::optional<QString>(QString::fromStdString(uuid8 + "0715")));
  QTest::keyClick(dialog.grid->view(), Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(dialog.routed, (std::vector<std::string>{"document 7/15"}));
  // ... but a staff card only when scanned: its code printed on the card is no proof of holding it.
  dialog.routed.clear();
  prompter_->Queue(std::optional<QString>(QString::fromStdString(testsupport::DemoStaffCard(uuid8, 2))));
  QTest::keyClick(dialog.grid->view(), Qt::Key_B, Qt::ControlModifier);
  EXPECT_TRUE(dialog.routed.empty());
  // A card's tail: the worker id, then the secret of 16 digits.
  const TScanRoute card = RouteScannedCode(uuid8 + "13" + "125" + "0123456789012345", uuid8);
  // The tail has no separator and is split from the right: of "125" and 16 more digits, the last
  // 16 are the secret and the rest is the id. A tail of just "125" is all id, with an empty
  // secret.
  EXPECT_EQ(card.doc_id, 125);
  EXPECT_EQ(card.card_secret, "0123456789012345");
  EXPECT_EQ(RouteScannedCode(uuid8 + "13" + "125", uuid8).card_secret, "");
  // Once the prefix matches, a malformed rest is an error and does not fall back to another kind
  // of code. The cases are a letter in the type, no id, a sign in the id, and 13 digits, which are
  // too few to hold a secret and too large for a 32-bit id.
  for (const std::string& bad :
       {uuid8 + "x215", uuid8 + "02", uuid8 + "02-5", uuid8 + "13" + "0123456789012"}) {
    EXPECT_THROW(RouteScannedCode(bad, uuid8), base::ConvertError) << bad;
  }
  // Without a known prefix nothing is taken for a document.
  EXPECT_EQ(RouteScannedCode("0215", "").kind, TScanRoute::Kind::kOther);
}

TEST(QuickFilterTest, GroupsAndTextWithoutRegardToCase) {
  // The last flag of the filter turns the comparison round. With false the field must contain the
  // filter's text; with true the filter's text must contain the field, so "Молоко 2,5% 900 г"
  // accepts "молоко". Groups are matched between the tildes, so 7 is found in "~1~7~12~" but not
  // in "~1~17~". Group and text must both match, and a missing group path skips the group test.
  const struct {
    TQuickFilter filter;
    std::optional<std::string> group_path;
    const char* field_text;
    bool accepted;
  } cases[] = {
      {{"", "", "", false}, std::nullopt, "будь-що", true},
      {{"", "NAME", "молоко", false}, std::nullopt, "Молоко 2,5%", true},
      {{"", "NAME", "КАВА", false}, std::nullopt, "Молоко 2,5%", false},
      {{"", "NAME", "Молоко 2,5% 900 г", true}, std::nullopt, "молоко", true},
      {{"", "NAME", "хліб", true}, std::nullopt, "молоко", false},
      {{"7", "", "", false}, "~1~7~12~", "", true},
      {{"7", "", "", false}, "~1~17~", "", false},
      {{"7", "", "", false}, std::nullopt, "", true},  // a dataset without GROUP_PATH
      {{"7", "NAME", "мол", false}, "~7~", "Молоко", true},
      {{"7", "NAME", "мол", false}, "~8~", "Молоко", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.filter.Accepts(c.group_path, c.field_text), c.accepted)
        << c.filter.groups << "/" << c.filter.text << "/" << c.field_text;
  }
}

TEST_F(WindowsTest, QuickFilterOnTheFocusedGrid) {
  const auto main = Start();
  TdlgTestStorages dialog(main.get());
  Activate(dialog);
  // The filter takes its field from the current column. Column 0 is the hidden ID, so index 1 is
  // NAME.
  dialog.grid->view()->setCurrentIndex(dialog.grid->view()->model()->index(0, 1));
  prompter_->Queue(std::optional<QString>(QStringLiteral("клад")));
  QTest::keyClick(dialog.grid->view(), Qt::Key_T, Qt::ControlModifier);
  EXPECT_EQ(dialog.storages.RecordCount(), 1);
  EXPECT_EQ(dialog.QuickFilter().field, "NAME");
  // An invalid value means the header has no colour of its own; a filtered column's title is red.
  const auto title_colour = [&](int column) {
    return dialog.grid->view()->model()->headerData(column, Qt::Horizontal, Qt::ForegroundRole);
  };
  EXPECT_EQ(title_colour(1).value<QColor>(), QColor(Qt::red));
  EXPECT_FALSE(title_colour(2).isValid());
  // Ctrl+R drops the filter: both records are back and the title loses its colour.
  QTest::keyClick(dialog.grid->view(), Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(dialog.storages.RecordCount(), 2);
  EXPECT_TRUE(dialog.QuickFilter().field.empty());
  EXPECT_FALSE(title_colour(1).isValid());
  // The one queued answer was really taken, so Ctrl+T did ask for the text.
  EXPECT_TRUE(prompter_->AllUsed());
}

TEST_F(WindowsTest, CtrlEnterClosesAtOnceDoubleClickRunsOk) {
  const auto main = Start();
  TdlgTestStorages dialog(main.get(), true);
  // The cell is in column 1 because the hidden ID column has no visible rectangle. The events go
  // to the viewport, since visualRect gives its coordinates there. The plain click comes first, as
  // in a real double click, and makes the cell current.
  const auto double_click = [&](gui::DataGrid* grid) {
    QWidget* viewport = grid->view()->viewport();
    const QRect cell = grid->view()->visualRect(grid->view()->model()->index(0, 1));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, cell.center());
  };
  // closed and ok_clicks are separate because Ctrl+Enter accepts the dialog without running
  // btnOKClick, while Enter or a double click in the bound grid runs it. The keypad Enter is a
  // different key in Qt, so it has rows of its own.
  const struct {
    const char* what;
    std::function<void()> act;
    bool closed;
    int ok_clicks;
  } cases[] = {
      {"Ctrl+Enter", [&] { QTest::keyClick(dialog.grid->view(), Qt::Key_Return, Qt::ControlModifier); }, true,
       0},
      {"Ctrl+keypad Enter",
       [&] { QTest::keyClick(dialog.grid->view(), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier); },
       true, 0},
      {"double click in the bound grid", [&] { double_click(dialog.grid); }, true, 1},
      {"double click in a grid of its own", [&] { double_click(dialog.own_grid); }, false, 0},
      {"OK button", [&] { QTest::mouseClick(dialog.btnOK(), Qt::LeftButton); }, true, 1},
      {"Cancel button", [&] { QTest::mouseClick(dialog.btnCancel(), Qt::LeftButton); }, true, 0},
      {"Esc", [&] { QTest::keyClick(dialog.grid->view(), Qt::Key_Escape); }, true, 0},
      {"Enter in the bound grid", [&] { QTest::keyClick(dialog.grid->view(), Qt::Key_Return); }, true, 1},
      {"keypad Enter in the bound grid",
       [&] { QTest::keyClick(dialog.grid->view(), Qt::Key_Enter, Qt::KeypadModifier); }, true, 1},
      {"Enter in a grid of its own", [&] { QTest::keyClick(dialog.own_grid->view(), Qt::Key_Return); }, false,
       0},
  };
  for (const auto& c : cases) {
    dialog.ok_clicks = 0;
    // -1 is neither Accepted nor Rejected, so a result left by the previous case cannot pass for
    // this one.
    dialog.setResult(-1);
    Activate(dialog);
    EXPECT_EQ(main->TopDialog(), &dialog) << c.what;
    c.act();
    EXPECT_EQ(dialog.isVisible(), !c.closed) << c.what;
    EXPECT_EQ(dialog.ok_clicks, c.ok_clicks) << c.what;
    if (c.closed) {
      // The expected result is worked out from the row: Accepted if OK ran or if the label begins
      // with "Ctrl". The labels are therefore part of the check, and a new Ctrl row must keep that
      // beginning.
      EXPECT_EQ(dialog.result(), c.ok_clicks > 0 || std::string(c.what).starts_with("Ctrl")
                                     ? QDialog::Accepted
                                     : QDialog::Rejected)
          << c.what;
      EXPECT_EQ(main->TopDialog(), nullptr) << c.what;
    }
    // Some cases leave the dialog open. Hiding it lets the next Activate show it afresh.
    dialog.hide();
  }

  EXPECT_EQ(dialog.btnOK()->text(), QStringLiteral("Застосувати"));
  EXPECT_EQ(dialog.btnCancel()->text(), QStringLiteral("Відмінити"));

  // A window that is not a dialog stays on Esc.
  TfrmParentBase window(QStringLiteral("TfrmTestWindow"), QStringLiteral("frmTestWindow"));
  auto* edit = new QLineEdit(&window);
  window.show();
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_TRUE(window.isVisible());
}

TEST_F(WindowsTest, DialogsOpenOverTheCentreOfTheirOwnerEachTime) {
  const auto main = Start();
  main->setGeometry(40, 30, 900, 600);
  main->show();
  TdlgTestStorages dialog(main.get());
  // The same dialog is shown for both positions, so a position worked out only on the first
  // showing would fail on the second.
  for (const QPoint& owner_at : {QPoint(40, 30), QPoint(300, 200)}) {
    main->move(owner_at);
    dialog.show();
    // One centre is taken without the window frame and the other with it, so a few pixels of
    // difference are allowed.
    const QPoint offset = dialog.geometry().center() - main->frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 6) << owner_at.x();
    dialog.hide();
  }
}

TEST(ColumnChooserTest, QuickSelectionButtons) {
  TdlgMngColumns chooser;
  chooser.VisibleColumns() = {{QStringLiteral("Назва"), 1}, {QStringLiteral("ІД товару"), 0}};
  chooser.UnvisibleColumns() = {{QStringLiteral("Код"), 2}, {QStringLiteral("ід складу"), 3}};
  chooser.show();
  // Returns the column numbers in the order of the list, which is by caption. The full list here
  // reads 3, 0, 2, 1.
  const auto checked = [&] {
    std::vector<int> columns;
    for (const auto& [caption, column] : chooser.clbColumns()->CheckedItems()) {
      columns.push_back(column);
    }
    return columns;
  };
  // Sorted by caption in Ukrainian order, case aside; the visible columns start checked.
  EXPECT_EQ(chooser.clbColumns()->item(0)->text(), QStringLiteral("ід складу"));
  EXPECT_EQ(chooser.clbColumns()->item(1)->text(), QStringLiteral("ІД товару"));
  EXPECT_EQ(checked(), (std::vector<int>{0, 1}));
  // The rows run on the same dialog, each starting from the checks the one before it left.
  // btnUncheckID also checks the other columns: from 0 and 1 it goes to 2 and 1, dropping "ІД
  // товару" and adding "Код". The defaults come back in list order, so 2 and 3 are expected as 3,
  // 2.
  const struct {
    const char* button;
    std::vector<std::pair<QString, int>> defaults;
    std::vector<int> checked;
  } cases[] = {
      {"btnUncheckID", {}, {2, 1}},
      {"btnSelAll", {}, {3, 0, 2, 1}},
      {"btnSelDefaults", {{QStringLiteral("Код"), 2}, {QStringLiteral("ід складу"), 3}}, {3, 2}},
      {"btnSelDefaults", {}, {}},
      {"btnUncheckAll", {}, {}},
  };
  for (const auto& c : cases) {
    chooser.DefaultColumns() = c.defaults;
    QTest::mouseClick(chooser.findChild<QPushButton*>(QString::fromLatin1(c.button)), Qt::LeftButton);
    EXPECT_EQ(checked(), c.checked) << c.button;
  }
  chooser.clbColumns()->CheckWhere([](const QString&, int column) { return column == 3; });
  QTest::mouseClick(chooser.btnOK(), Qt::LeftButton);
  // VisibleColumns is the result as well as the input: OK replaces the list given at the start
  // with the columns left checked.
  EXPECT_EQ(chooser.VisibleColumns(), (TColumnList{{QStringLiteral("ід складу"), 3}}));
}

TEST_F(WindowsTest, ColumnChooserShowsWhatIsLeftChecked) {
  const auto main = Start();
  // Created with the main window as parent and never shown by the test itself; Ctrl+D in the
  // storages dialog is what brings it up.
  TdlgMngColumns chooser(main.get());
  TdlgTestStorages dialog(main.get());
  Activate(dialog);
  TColumnList offered_visible, offered_defaults;
  // keyClick does not return until the chooser is closed, so the user's actions are scheduled
  // beforehand and run from the chooser's event loop. The variables captured by reference are
  // still alive then.
  QTimer::singleShot(0, [&] {
    offered_visible = chooser.VisibleColumns();
    offered_defaults = chooser.DefaultColumns();
    chooser.btnUncheckAllClick();
    chooser.clbColumns()->CheckWhere(
        [](const QString& text, int) { return text == QStringLiteral("Вилучено"); });
    QTest::mouseClick(chooser.btnOK(), Qt::LeftButton);
  });
  QTest::keyClick(dialog.grid->view(), Qt::Key_D, Qt::ControlModifier);
  // The program's chooser was used; the field kept hidden (ID) was not offered.
  EXPECT_EQ(offered_visible.size(), 3u);
  // The numbers are columns of the model, where the hidden ID is 0, NAME is 1 and ALIAS is 2.
  EXPECT_EQ(offered_defaults, (TColumnList{{QStringLiteral("Назва"), 1}, {QStringLiteral("Скорочення"), 2}}));
  EXPECT_FALSE(StateOf(*dialog.grid, "NAME").visible);
  EXPECT_FALSE(StateOf(*dialog.grid, "ALIAS").visible);
  EXPECT_TRUE(StateOf(*dialog.grid, "DELETED").visible);
  EXPECT_FALSE(StateOf(*dialog.grid, "ID").visible);
}

TEST_F(WindowsTest, LoginWithPasswordAndStaffCard) {
  const auto main = Start();
  TdlgLogin login(main.get());
  // keyClicks adds to what the field already holds, so this relies on show clearing the password.
  // The user name is replaced whole.
  const auto log_in = [&](const QString& user, const QString& password) {
    login.show();
    login.edtUsername()->setText(user);
    QTest::keyClicks(login.edtPassword(), password);
    QTest::mouseClick(login.btnOK(), Qt::LeftButton);
  };
  const struct {
    const char* user;
    const char* password;
    int id;
    int rights;
  } passwords[] = {
      {"oksana", "kasa-2024", 2, 3},
      {"oksana", "kasa-2025", -1, 0},
      {"nobody", "kasa-2024", -1, 0},
  };
  for (const auto& c : passwords) {
    log_in(QString::fromLatin1(c.user), QString::fromLatin1(c.password));
    EXPECT_FALSE(login.isVisible()) << c.password;
    // A refused password closes the dialog as accepted too. A caller must look at UserID, where -1
    // means that nobody is logged in.
    EXPECT_EQ(login.result(), QDialog::Accepted);
    EXPECT_EQ(login.UserID(), c.id) << c.password;
    EXPECT_EQ(login.UserRights(), c.rights) << c.password;
  }

  // Shown again: the user name stays, the password is cleared, OK waits for it, the focus is there.
  login.show();
  QApplication::setActiveWindow(&login);
  EXPECT_EQ(login.edtUsername()->text(), QStringLiteral("nobody"));
  EXPECT_TRUE(login.edtPassword()->text().isEmpty());
  EXPECT_FALSE(login.btnOK()->isEnabled());
  EXPECT_EQ(login.focusWidget(), login.edtPassword());
  QTest::keyClicks(login.edtPassword(), QStringLiteral("x"));
  EXPECT_TRUE(login.btnOK()->isEnabled());
  login.edtUsername()->clear();
  EXPECT_FALSE(login.btnOK()->isEnabled());

  // The demo's published password is warned about until the worker has another.
  log_in(QStringLiteral("oksana"), QStringLiteral("kasa-2024"));
  EXPECT_FALSE(main->DemoPasswordWarning()->isHidden());
  {
    // The transaction ends with its block, so the new password is committed before the next login
    // checks it.
    fb::Transaction transaction(db_, fb::TransactionParams::WriteReadCommitted());
    transaction.ExecuteImmediate("update r_workers set pass = 'kasa-2025-new' where id = 2");
    transaction.Commit();
  }
  log_in(QStringLiteral("oksana"), QStringLiteral("kasa-2025-new"));
  EXPECT_EQ(login.UserID(), 2);
  EXPECT_TRUE(main->DemoPasswordWarning()->isHidden());

  // Staff cards: a current worker's card, scanned, logs in. A card of an unknown or former worker, one
  // with a wrong secret, one of the id alone (a code anybody works out from the worker's id), another
  // document type, and any card typed in by hand through Ctrl+B change nothing and leave it open.
  {
    fb::Transaction transaction(db_, fb::TransactionParams::WriteReadCommitted());
    // A leaving date in the past turns worker 3 into a former one, for the second card below.
    transaction.ExecuteImmediate("update r_workers set work_to = '2020-01-01' where id = 3");
    transaction.Commit();
  }
  const std::string uuid8 = kUuid8;
  const std::string admin_card = testsupport::DemoStaffCard(uuid8, 1);
  // A dialog still waiting reports -1 for both id and rights, whereas a refused password gives -1
  // and 0. The card that logs in stands last, because the rows before it leave the dialog open for
  // the next one.
  const struct {
    std::string code;
    bool typed;
    bool closed;
    int id;
    int rights;
  } cards[] = {
      {testsupport::DemoStaffCard(uuid8, 99), false, false, -1, -1},
      {testsupport::DemoStaffCard(uuid8, 3), false, false, -1, -1},
      {admin_card.substr(0, admin_card.size() - 1) + "9", false, false, -1, -1},
      {uuid8 + "13" + "1", false, false, -1, -1},
      {uuid8 + "13" + "1", true, false, -1, -1},
      {admin_card, true, false, -1, -1},
      {uuid8 + "02" + "1", false, false, -1, -1},
      {admin_card, false, true, 1, 4},
  };
  for (const auto& c : cards) {
    // The message is set again for each card because closing the dialog clears it, which the last
    // check of the loop relies on.
    login.SetMessageInfo(QStringLiteral("Підтвердіть дію"));
    login.show();
    if (c.typed) {
      prompter_->Queue(std::optional<QString>(QString::fromStdString(c.code)));
      QTest::keyClick(login.edtUsername(), Qt::Key_B, Qt::ControlModifier);
    } else {
      login.ScanInput(QString::fromStdString(c.code));
    }
    EXPECT_EQ(!login.isVisible(), c.closed) << c.code << (c.typed ? " typed" : "");
    EXPECT_EQ(login.UserID(), c.id) << c.code;
    EXPECT_EQ(login.UserRights(), c.rights) << c.code;
    EXPECT_EQ(login.MessageInfo().isEmpty(), c.closed) << c.code;
  }
  EXPECT_TRUE(prompter_->AllUsed());
  // Cards of the id alone, printed before the cards had secrets, are taken while the setting allows
  // them, and still only when scanned.
  {
    fb::Transaction transaction(db_, fb::TransactionParams::WriteReadCommitted());
    // The program is not restarted after this insert: the same main window and login dialog must
    // honour the new setting.
    transaction.ExecuteImmediate(
        "insert into s_settings (key_name, key_value) values ('STAFF_CARDS_BY_ID', '1')");
    transaction.Commit();
  }
  login.show();
  prompter_->Queue(std::optional<QString>(QString::fromStdString(uuid8 + "131")));
  QTest::keyClick(login.edtUsername(), Qt::Key_B, Qt::ControlModifier);
  EXPECT_TRUE(login.isVisible());
  login.ScanInput(QString::fromStdString(uuid8 + "131"));
  EXPECT_FALSE(login.isVisible());
  EXPECT_EQ(login.UserRights(), 4);

  // Ctrl+Enter checks the login too: it never hands back the one before.
  login.show();
  // The login before this one succeeded with a card, so UserID must change to -1 and not keep that
  // worker.
  login.edtUsername()->setText(QStringLiteral("admin"));
  QTest::keyClicks(login.edtPassword(), QStringLiteral("wrong"));
  QTest::keyClick(login.edtPassword(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_FALSE(login.isVisible());
  EXPECT_EQ(login.UserID(), -1);
  // Looked at last, after every kind of login above has had the chance to write to the log.
  EXPECT_EQ(LogText().find("kasa-2024"), std::string::npos);
  EXPECT_EQ(LogText().find("pbkdf2"), std::string::npos);
}

TEST(LoginDialogTest, HeightFollowsTheMessage) {
  TdlgLogin login;
  login.SetMessageInfo(QString());
  EXPECT_EQ(login.height(), 160);
  EXPECT_TRUE(login.lblInfo()->isHidden());
  login.SetMessageInfo(QStringLiteral("Видалення документа.\nПотрібні права адміністратора."));
  // The text holds a line break, so its height must exceed one line of the font. The dialog grows
  // by exactly the label's height: a label of 30 would give 190.
  const int label_height = login.lblInfo()->heightForWidth(login.lblInfo()->width());
  EXPECT_GT(label_height, QFontMetrics(login.lblInfo()->font()).height());
  EXPECT_EQ(login.height(), 160 + label_height);
}

TEST_F(WindowsTest, GenconfigStoresTheDefaultTreeOfEveryWindow) {
  // Built directly and not through Start, so no layout is stored beforehand and the block read
  // below can only come from this run.
  TestMain main_window({program_dir_.path(), {"genconfig"}, program_dir_.path()});
  EXPECT_EQ(RunMainWindow(main_window,
                          [&] {
                            // Created with the main window as parent, which is how the generator
                            // reaches them and why nothing here deletes them.
                            new TdlgTestStorages(&main_window);
                            new TdlgMngColumns(&main_window);
                          }),
            0);
  // TORNEL_SOURCE_DIR has to be set in the environment of the test, since the path is built from
  // it.
  const std::filesystem::path golden =
      std::filesystem::path(std::getenv("TORNEL_SOURCE_DIR")) / "tests/common/data/genconfig_default.yaml";
  // Binary mode keeps the line ends as they are, because the comparison is exact. A changed
  // caption, width or column of TdlgTestStorages changes the stored tree, and this file has to
  // follow; a failure prints the whole tree.
  std::ifstream in(golden, std::ios::binary);
  const std::string expected(std::istreambuf_iterator<char>(in), {});
  const std::string stored = Block("default", "");
  EXPECT_EQ(stored, expected) << "stored tree:\n" << stored;
  EXPECT_NE(LogText().find("Providing defaults for dlgTestStorages"), std::string::npos);
}

TEST_F(WindowsTest, CtrlF2AsksBeforeGeneratingTheConfiguration) {
  const auto main = Start();
  TdlgTestStorages dialog(main.get());
  dialog.show();
  // With the answer No, the stored block must stay as it was and the program must not begin to
  // close.
  prompter_->Queue(gui::Answer::kNo);
  QTest::keyClick(dialog.grid->view(), Qt::Key_F2, Qt::ControlModifier);
  // at throws if no question was asked, so a shortcut that does nothing fails here.
  EXPECT_EQ(prompter_->asked().at(0).question.text,
            QStringLiteral("Ви справді хочете запустити формування конфігурації для програми Тест?"));
  EXPECT_EQ(Block("default", ""), kStoragesLayout);
  EXPECT_FALSE(main->Terminating());
}

TEST(PluralFormTest, TheNounFollowsTheNumber) {
  const QString one = QStringLiteral("одиниця"), few = QStringLiteral("одиниці"),
                many = QStringLiteral("одиниць");
  // The last digit decides, except that 11, 12 and 14 at the end take the third form: 21 gives
  // "одиниця" but 111 gives "одиниць". The sign is ignored, so -1 goes like 1, and the fractions
  // 2.5 and 0.5 take the second form.
  const std::pair<double, QString> cases[] = {
      {1, one},   {21, one},  {101, one}, {2, few},    {4, few},    {22, few}, {0, many},  {5, many},
      {11, many}, {12, many}, {14, many}, {111, many}, {112, many}, {-1, one}, {2.5, few}, {0.5, few},
  };
  for (const auto& [number, form] : cases) {
    EXPECT_EQ(PluralForm(number, one, few, many), form) << number;
  }
}

}  // namespace
}  // namespace common
