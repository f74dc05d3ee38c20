/*
 * Tests the goods book, the goods card with its photo and parameter tabs, and the dialogs for
 * groups and for find and replace. The card is driven alone or through the book, whose dialogs are
 * answered by a callback instead of a user. Changes made in the windows are checked with SQL
 * through Rows, and test files go into program_dir_. The tests rely on goods and groups that the
 * database holds at the start, such as goods 1 to 3 and group 5.
 */
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QImageWriter>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "common/ui/goods/goods_card.h"
#include "common/ui/goods/goods_history_dialog.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/goods/group_list_dialog.h"
#include "gui/app/mdi_area.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/grid_view.h"
#include "gui/widgets/editors.h"
#include "program_window_test.h"
#include "warehouse/books/find_replace_dialog.h"
#include "warehouse/books/goods_book.h"

namespace warehouse {
namespace {

constexpr int kCoffee = 3;  // "Кава мелена 250 г" in "Кава та чай"

// Holds the card, the group picker and the history dialog, which the book borrows as plain
// pointers. Several tests use card_ directly and never open the book.
class GoodsBookTest : public common::ProgramWindowTest {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    card_ = std::make_unique<common::TdlgAddTovar>(main_.get());
    group_picker_ = std::make_unique<common::TdlgSelOneGroup>(main_.get());
    history_ = std::make_unique<common::TdlgTovarHistory>(main_.get());
  }
  void TearDown() override {
    // Released in the reverse of the order in which they were made, before the base fixture is
    // taken down.
    history_.reset();
    group_picker_.reset();
    card_.reset();
    ProgramWindowTest::TearDown();
  }

  // Dialogs are answered by OK at once; `before_ok` fills them first.
  TfrmRTovar* OpenBook() {
    // before_ok_ is looked up when a dialog runs, so a test may set it after opening the book. A
    // form based on TfrmParentDlg also gets its OK handler called; another dialog is just
    // accepted.
    auto* book = new TfrmRTovar({card_.get(), group_picker_.get(), history_.get(), [this](QDialog& dialog) {
                                   if (before_ok_) {
                                     before_ok_(dialog);
                                   }
                                   if (auto* form = dynamic_cast<common::TfrmParentDlg*>(&dialog)) {
                                     form->btnOKClick();
                                   }
                                   return true;
                                 }});
    main_->MdiArea()->AddChild(book);
    // Rename scripts are written under the test's own program folder, where a test can read them
    // back.
    book->SetUndoFolder(program_dir_.path() / "undo");
    return book;
  }

  // Reads the names by row number in the order of the list, without moving to another record
  // itself.
  std::vector<std::string> ListedNames(TfrmRTovar& book) {
    std::vector<std::string> names;
    data::SqlDataSet& goods = book.fdsGroupTovar();
    for (int row = 0; row < goods.RecordCount(); ++row) {
      names.push_back(goods.ValueAt(row, goods.FieldByName("TOVAR_NAME").index()).AsString());
    }
    return names;
  }

  // Finds the list item by the group ID kept in its user data, since the row number says nothing
  // about the group. Returns nullptr when the group is not listed.
  QListWidgetItem* GroupItem(int group_id) const {
    for (int i = 0; i < card_->clbGroup()->count(); ++i) {
      if (card_->clbGroup()->item(i)->data(Qt::UserRole).toInt() == group_id) {
        return card_->clbGroup()->item(i);
      }
    }
    return nullptr;
  }

  std::unique_ptr<common::TdlgAddTovar> card_;
  std::unique_ptr<common::TdlgSelOneGroup> group_picker_;
  std::unique_ptr<common::TdlgTovarHistory> history_;
  std::function<void(QDialog&)> before_ok_;
};

// A wide picture whose EXIF orientation asks for a turn of 90 degrees clockwise.
QString TurnedPhoto(const std::filesystem::path& folder) {
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(Qt::red);
  const QString file = QString::fromStdString((folder / "turned.jpg").string());
  QImageWriter writer(file, "jpeg");
  // The pixels stay 40 by 20 and the turn is just noted in the file. A reader that honours the
  // note gets a picture of 20 by 40.
  writer.setTransformation(QImageIOHandler::TransformationRotate90);
  EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
  return file;
}

QSize StoredPhotoSize(const std::vector<std::string>& rows) {
  EXPECT_EQ(rows.size(), 1U);
  QImage image;
  // EXPECT_EQ does not stop the function, so an empty result is handled here: nothing is decoded
  // and the size comes back as 0 by 0, which fails the caller's comparison.
  image.loadFromData(QByteArray::fromStdString(rows.empty() ? std::string() : rows.front()), "JPEG");
  return image.size();
}

TEST_F(GoodsBookTest, NewGoodsFromTheCardGetsOneGroupTheTurnedPhotoAndACode) {
  card_->SetTovarID(0);
  card_->SetTovarName(QStringLiteral("Чай чорний 100 г"));
  card_->SetGroups({2, 4});
  EXPECT_EQ(card_->CheckedGroups(), (std::vector<int>{2, 4})) << "the caller may check several";
  // Changing the check state of an item counts as a click here. It clears 2 and 4, which SetGroups
  // had been allowed to check together.
  GroupItem(3)->setCheckState(Qt::Checked);
  EXPECT_EQ(card_->CheckedGroups(), (std::vector<int>{3})) << "a click keeps only the clicked group";

  card_->edcTType()->setCurrentIndex(5);  // currency
  EXPECT_TRUE(card_->edtMinAmount()->isReadOnly());
  // Going back to the first type must unlock the field again, so the lock follows the type and is
  // not left over from it.
  card_->edcTType()->setCurrentIndex(0);
  EXPECT_FALSE(card_->edtMinAmount()->isReadOnly());

  ASSERT_TRUE(card_->LoadPicture(TurnedPhoto(program_dir_.path())));
  card_->chbAutoCode()->setChecked(true);
  card_->btnOKClick();
  const std::string id = std::to_string(card_->TovarID());
  // A stored card takes over the new ID, which must lie above the goods already there; an ID still
  // at 0 would mean that nothing was saved.
  ASSERT_GT(card_->TovarID(), kCoffee);
  EXPECT_EQ(Rows("select group_id from c_grouptovar where tovar_id = " + id),
            (std::vector<std::string>{"3"}));
  // The stored picture is 20 by 40, so the turn was applied to the pixels before saving.
  EXPECT_EQ(StoredPhotoSize(Rows("select photo from r_tovar where id = " + id)), QSize(20, 40));
  // The automatic code is a row of its own in c_aggrtovar, and it has to begin with 2.
  EXPECT_EQ(Rows("select c.tovar_id from c_aggrtovar c where c.tovar_id = " + id +
                 " and c.tovar_code starting '2'"),
            (std::vector<std::string>{id}));
}

// A refused field keeps the card open with the reason shown, the cursor on that field and every
// other input as typed; nothing is stored.
TEST_F(GoodsBookTest, CardRefusesABadNumberOnItsFieldAndKeepsTheInput) {
  // Each case pairs a field with a text it refuses and the full message, which names the field's
  // caption and repeats the text. The day fields take whole numbers, so 2.5 is refused there.
  const struct {
    const char* field;
    const char* text;
    const char* message;
  } cases[] = {
      {"edtMinAmount", "abc", "Невірне число в полі «Мінімальна кількість на залишку»: abc"},
      {"edtOptAmount", "1,2,3", "Невірне число в полі «Оптимальна кількість на залишку»: 1,2,3"},
      {"edtTermGood", "7д", "Невірна кількість днів у полі «Типовий термін придатності, днів»: 7д"},
      {"edtTermWarn", "2.5", "Невірна кількість днів у полі «Нагадувати про закінчення терміну»: 2.5"},
  };
  const std::vector<std::string> before = Rows("select count(*) from r_tovar");
  for (const auto& c : cases) {
    card_->SetTovarID(0);
    // The card has to be on screen and active before the click, or the checks that it stays open
    // and where the cursor is would prove nothing.
    card_->show();
    QApplication::setActiveWindow(card_.get());
    card_->edtName()->setText(QStringLiteral("Чай зелений 50 г"));
    auto* field = card_->findChild<QLineEdit*>(QString::fromLatin1(c.field));
    ASSERT_NE(field, nullptr) << c.field;
    field->setText(QString::fromUtf8(c.text));
    prompter_->Queue(gui::Answer::kOk);
    // Clicks the real button, so the path from the button to the check is tested as well.
    card_->btnOK()->click();
    EXPECT_TRUE(card_->isVisible()) << c.field;
    ASSERT_FALSE(prompter_->asked().empty()) << c.field;
    EXPECT_EQ(prompter_->asked().back().question.text, QString::fromUtf8(c.message));
    EXPECT_EQ(prompter_->asked().back().question.kind, gui::MessageKind::kError);
    EXPECT_EQ(card_->focusWidget(), field) << c.field;
    EXPECT_EQ(field->text(), QString::fromUtf8(c.text));
    EXPECT_EQ(card_->edtName()->text(), QStringLiteral("Чай зелений 50 г"));
    // Closes the card by hand, because the refusal left it open and the next case starts with a
    // new item.
    card_->hide();
  }
  EXPECT_EQ(Rows("select count(*) from r_tovar"), before);
}

TEST_F(GoodsBookTest, CardWithoutGroupStoresTheFirstAndEditKeepsThePhoto) {
  card_->SetTovarID(0);
  card_->SetTovarName(QStringLiteral("Без групи"));
  card_->btnOKClick();
  // With no group checked, the card falls back on the first group in its list, so the goods item
  // does not end up outside the groups.
  EXPECT_EQ(
      Rows("select group_id from c_grouptovar where tovar_id = " + std::to_string(card_->TovarID())),
      (std::vector<std::string>{std::to_string(card_->clbGroup()->item(0)->data(Qt::UserRole).toInt())}));

  {
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    // A photo of a single byte cannot be a picture. It stands for stored data that the card is
    // unable to show.
    fb::Statement(write, "update r_tovar set photo = x'41' where id = 3").Execute();
    write.Commit();
  }
  card_->SetTovarID(kCoffee);
  EXPECT_FALSE(card_->HasPicture()) << "a one-byte photo shows nothing";
  EXPECT_TRUE(card_->imgPhoto()->error_text().isEmpty());
  EXPECT_FALSE(card_->chbAutoCode()->isEnabled());
  card_->edtName()->setText(QStringLiteral("Кава мелена 500 г"));
  card_->btnOKClick();
  // The name changes while the length of the photo stays 1: saving a card that shows no picture
  // must not wipe what is stored.
  EXPECT_EQ(Rows("select name, octet_length(photo) from r_tovar where id = 3"),
            (std::vector<std::string>{"Кава мелена 500 г|1"}));
  EXPECT_EQ(Rows("select group_id from c_grouptovar where tovar_id = 3"), (std::vector<std::string>{"4"}));
}

TEST_F(GoodsBookTest, BookListsTheGroupsGoodsAndRenamesWithAnUndoScript) {
  {
    // Adds goods whose name differs from goods 3 in the case of the first letter. The rename below
    // has to leave it alone, which shows that the search is case-sensitive.
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    fb::Statement(write,
                  "execute procedure insert_tovar(null, 'кава мелена 250 г', null, null, null, null, 1, 4)")
        .Execute();
    write.Commit();
  }
  TfrmRTovar* book = OpenBook();
  const std::vector<std::string> listed = ListedNames(*book);
  // Counts distinct goods, because an item that belongs to two groups has two rows in c_grouptovar
  // but is listed once.
  EXPECT_EQ(std::to_string(listed.size()), Rows("select count(distinct tovar_id) from c_grouptovar").front());
  EXPECT_NE(std::find(listed.begin(), listed.end(), "Кава мелена 250 г"), listed.end());
  EXPECT_TRUE(book->egrRTovar()->ColumnVisible(book->egrRTovar()->ColumnIndex(QStringLiteral("TOVAR_NAME"))))
      << "a configuration without the book's layout still shows the default columns";
  // An empty replacement is turned down: nothing is renamed and no script is written, so there is
  // no path to return.
  EXPECT_EQ(book->RenameGoods(QStringLiteral("Кава мелена 250"), QString()), std::nullopt);

  const std::optional<std::filesystem::path> undo =
      book->RenameGoods(QStringLiteral("Кава мелена 250"), QStringLiteral("Кофе мелена 250"));
  ASSERT_TRUE(undo);
  EXPECT_EQ(Rows("select name from r_tovar where id = 3"), (std::vector<std::string>{"Кофе мелена 250 г"}));
  EXPECT_EQ(Rows("select count(*) from r_tovar where name = 'кава мелена 250 г'"),
            (std::vector<std::string>{"1"}));
  // Opened in binary mode so that the line ends are compared as they were written, with both \r
  // and \n.
  std::ifstream in(*undo, std::ios::binary);
  // The script holds the new name as a comment and then the statement that puts the old name back,
  // found by ID.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            "-- 'Кофе мелена 250 г'\r\nupdate r_tovar set name = 'Кава мелена 250 г' where id = 3;\r\n");
}

TEST_F(GoodsBookTest, MovesSelectedGoodsAndArchivesOnDelete) {
  TfrmRTovar* book = OpenBook();
  ASSERT_GE(book->fdsGroupTovar().RecordCount(), 3);
  QItemSelectionModel* selection = book->egrRTovar()->view()->selectionModel();
  std::vector<std::string> moved;
  // The IDs are noted before the move, because the rows of the list may stand elsewhere after it.
  for (int row = 0; row < 3; ++row) {
    moved.push_back(
        book->fdsGroupTovar().ValueAt(row, book->fdsGroupTovar().FieldByName("TOVAR_ID").index()).AsString());
    // Select adds to what is already selected and Rows widens it to the whole row, so three rows
    // are selected at the end of the loop.
    selection->select(book->egrRTovar()->view()->model()->index(row, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  book->SetGroupToMove(5, QStringLiteral("Побутова хімія"));
  book->MoveGoods();
  EXPECT_EQ(book->lblMoveLog()->text(), QStringLiteral("3 товарів перенесено в групу 'Побутова хімія'"));
  for (const std::string& id : moved) {
    // One row with group 5 means that the item left its former group and was not merely added to
    // the new one.
    EXPECT_EQ(Rows("select group_id from c_grouptovar where tovar_id = " + id),
              (std::vector<std::string>{"5"}));
  }

  prompter_->Queue(gui::Answer::kYes);
  book->fdsGroupTovar().Locate("TOVAR_ID", kCoffee);
  book->DeleteTovar();
  // After the confirmed delete the item is still in r_tovar and its ttype is 3, the archive type.
  EXPECT_EQ(Rows("select ttype from r_tovar where id = 3"), (std::vector<std::string>{"3"}));
  EXPECT_TRUE(book->fdsGroupTovar().Locate("TOVAR_ID", kCoffee)) << "an archived goods item stays listed";
}

TEST_F(GoodsBookTest, FindReplaceDialogFeedsTheRename) {
  TfrmRTovar* book = OpenBook();
  // Set after the book was opened, which works because the callback reads before_ok_ late. The
  // cast leaves other dialogs untouched.
  before_ok_ = [](QDialog& dialog) {
    if (auto* find = dynamic_cast<TdlgFindReplace*>(&dialog)) {
      find->SetTextFind(QStringLiteral("Хліб"));
      find->SetTextReplace(QStringLiteral("Батон"));
    }
  };
  book->FindRename();
  EXPECT_EQ(Rows("select name from r_tovar where id = 2"), (std::vector<std::string>{"Батон житній 700 г"}));
  // The log line names the undo script, so the user can find it after a rename started from the
  // dialog.
  EXPECT_TRUE(book->lblMoveLog()->text().contains(QStringLiteral("undorename_")));
}

}  // namespace
}  // namespace warehouse

namespace warehouse {
namespace {

constexpr int kMilk = 1;  // in the dairy group: parameters 1 (every group), 2 (dairy), 3 (food)

TEST_F(GoodsBookTest, ParameterTabShowsStoresAndDeletesTheItemsParameters) {
  card_->SetTovarID(kMilk);
  common::TGoodsTagsTab& tab = *card_->tshTags();
  auto* country = qobject_cast<QComboBox*>(tab.TagControl(1));
  auto* fat = qobject_cast<QComboBox*>(tab.TagControl(2));
  auto* days = qobject_cast<QLineEdit*>(tab.TagControl(3));
  // qobject_cast gives nullptr for a control of another class, so this checks that the controls
  // exist and also that 1 and 2 are lists and 3 is a text field.
  ASSERT_TRUE(country && fat && days);
  EXPECT_EQ(country->currentText(), QStringLiteral("Україна"));
  EXPECT_EQ(fat->currentText(), QStringLiteral("2,5"));
  EXPECT_EQ(days->text(), QStringLiteral("7"));
  EXPECT_EQ(fat->y() - country->y(), common::TGoodsTagsTab::kRowHeight);

  // A choice is stored at once, whatever the card's OK or Cancel.
  country->setCurrentIndex(country->findText(QStringLiteral("Польща")));
  // The table keeps the key of the chosen value, 2, and not its text.
  EXPECT_EQ(Rows("select tag_value from cr_tovar_tags where tovar_id = 1 and tag_id = 1"),
            (std::vector<std::string>{"2"}));
  // The integer edit takes digits only, and drops Backspace too.
  days->setFocus();
  // Puts the cursor behind the 7 without selecting it, so that typed digits are added and do not
  // replace it.
  days->end(false);
  // Of the three keys just the 1 gets through, which turns 7 into 71. The Backspace after it is
  // dropped, so 71 stays.
  QTest::keyClicks(days, QStringLiteral("a-1"));
  QTest::keyClick(days, Qt::Key_Backspace);
  EXPECT_EQ(days->text(), QStringLiteral("71"));
  // The keys do not leave the field, so the signal that stores the value is sent by hand.
  Q_EMIT days->editingFinished();
  EXPECT_EQ(Rows("select tag_value from cr_tovar_tags where tovar_id = 1 and tag_id = 3"),
            (std::vector<std::string>{"71"}));

  // Deleting the middle row: the row below moves up into its place and the parameter is gone.
  const int fat_top = fat->y();
  // Both positions are taken before the delete, since the row below moves during it.
  const int days_top = days->y();
  prompter_->Queue(gui::Answer::kYes);
  tab.DeleteTagButtonClick(fat);
  // The card is not on screen in this test, so isVisible would be false in any case. isVisibleTo
  // tells whether the control itself was hidden.
  EXPECT_FALSE(fat->isVisibleTo(&tab));
  EXPECT_EQ(days->y(), days_top - fat->height() - 5);
  EXPECT_LT(days->y(), fat_top + fat->height());
  // The button removes the parameter itself from tag_names, not just its value for this item.
  EXPECT_EQ(Rows("select count(*) from tag_names where id = 2"), (std::vector<std::string>{"0"}));

  // A new item starts without the parameters of the one shown before.
  card_->SetTovarID(0);
  EXPECT_EQ(tab.TagControl(1), nullptr);
}

TEST_F(GoodsBookTest, PictureWatchShowsOnlyAPictureSavedAfterTheTabWasEntered) {
  const std::filesystem::path pictures = program_dir_.path() / "watched";
  std::filesystem::create_directories(pictures);
  QImage image(30, 10, QImage::Format_RGB32);
  image.fill(Qt::blue);
  ASSERT_TRUE(image.save(QString::fromStdString((pictures / "old.jpg").string()), "JPEG"));
  // Sets the file's time back an hour, so that it is clearly older than the moment the tab is
  // entered.
  std::filesystem::last_write_time(pictures / "old.jpg",
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  card_->SetPicturesFolder(pictures);
  card_->SetTovarID(kCoffee);
  // Switching to this tab sets the moment from which pictures count as new, so it must come after
  // old.jpg is written and before NEW.JPG.
  card_->pgcTovar()->setCurrentIndex(1);
  // Called directly, so the test does not have to wait for the watch to run.
  card_->WatchPictures();
  EXPECT_FALSE(card_->HasPicture()) << "only older files";

  // The upper-case extension checks that the watch finds pictures whatever the case of their file
  // names.
  ASSERT_TRUE(image.save(QString::fromStdString((pictures / "NEW.JPG").string()), "JPEG"));
  // Five seconds ahead keeps the file newer than the moment of entering even where file times are
  // coarse.
  std::filesystem::last_write_time(pictures / "NEW.JPG",
                                   std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
  card_->WatchPictures();
  ASSERT_TRUE(card_->HasPicture());
  EXPECT_EQ(card_->imgPhoto()->image().size(), QSize(30, 10));
  card_->btnOKClick();
  // coalesce turns a missing photo into 0, so the check holds for NULL as well as for an empty
  // value.
  EXPECT_EQ(Rows("select coalesce(octet_length(photo), 0) from r_tovar where id = 3"),
            (std::vector<std::string>{"0"}))
      << "a watched picture is shown, not stored";
}

}  // namespace
}  // namespace warehouse

namespace warehouse {
namespace {

std::filesystem::path WriteFile(const std::filesystem::path& path, const std::string& text) {
  // The stream is a temporary and is closed at the end of this statement, so the text is in the
  // file before the path is returned.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST_F(GoodsBookTest, JsonGoodsFileIsImportedIntoTheGroupShown) {
  TfrmRTovar* book = OpenBook();
  // The group that is current in the tree when the file is loaded receives the goods, hence group
  // 5 in the results.
  ASSERT_TRUE(book->mteGroupTree().Locate("OID", 5));
  const int listed = book->fdsGroupTovar().RecordCount();
  const std::filesystem::path file = WriteFile(program_dir_.path() / "coins.json", R"({
    "coins": [
      {"title": "Монета Дніпро", "features": "срібло", "country": "Україна", "year": 1996, "mint": "Київ"},
      {"title": "Монета Лев", "year": null}
    ],
    "other": [{"title": "не товар"}]
  })");
  book->LoadDocument(QString::fromStdString(file.string()));
  // Shows where the fields go: features to short_desc, country to sec_name with a fixed note
  // added, year to min_amount. A year that is null and fields that are absent leave NULL.
  EXPECT_EQ(Rows("select t.name, t.short_desc, t.sec_name, t.min_amount, t.ttype, g.group_id from r_tovar t "
                 "join c_grouptovar g on g.tovar_id = t.id where t.name starting 'Монета' order by t.name"),
            (std::vector<std::string>{
                "Монета Дніпро|срібло|Україна. Note added from an action.|1996.000|1|5",
                "Монета Лев|<null>|<null>|<null>|1|5",
            }));
  // Two and not three: the item in the "other" section is not imported. The query above could not
  // show that, as it looks for names that start with Монета.
  EXPECT_EQ(book->fdsGroupTovar().RecordCount(), listed + 2) << "the imported goods are listed in the group";

  // A section that is no array brings nothing; a failing record ends the import, and what came in
  // before it still joins the group.
  book->LoadDocument(QString::fromStdString(
      WriteFile(program_dir_.path() / "object.json", R"({"coins": {"title": "Монета Об'єкт"}})").string()));
  EXPECT_EQ(Rows("select count(*) from r_tovar where name starting 'Монета Об'"),
            (std::vector<std::string>{"0"}));
  // 300 characters do not fit the name column, so the second record fails after the first one has
  // been stored.
  const std::string too_long(300, 'x');
  EXPECT_ANY_THROW(book->LoadDocument(QString::fromStdString(
      WriteFile(program_dir_.path() / "bad.json",
                R"({"coins": [{"title": "Монета Перша"}, {"title": ")" + too_long + R"("}]})")
          .string())));
  EXPECT_EQ(Rows("select g.group_id from r_tovar t join c_grouptovar g on g.tovar_id = t.id "
                 "where t.name = 'Монета Перша'"),
            (std::vector<std::string>{"5"}));
}

}  // namespace
}  // namespace warehouse

namespace warehouse {
namespace {

TEST_F(GoodsBookTest, GroupListDialogChecksGivenGroupsAndHandsBackTheChosen) {
  {
    // A branch seven levels deep under the dairy group (level 2).
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    int parent = 2;
    for (int id = 101; id <= 105; ++id) {
      write.ExecuteImmediate("insert into r_groups (id, parent, name) values (" + std::to_string(id) + ", " +
                             std::to_string(parent) + ", 'Рівень " + std::to_string(id - 98) + "')");
      // Each new group becomes the parent of the next. Group 101 is on level 3 (101 - 98) and 105
      // on level 7.
      parent = id;
    }
    // The dialog reads the groups when it is made, so the branch has to be committed before that.
    write.Commit();
  }
  common::TdlgGroupList dialog(main_.get());
  QListWidget& list = *dialog.clbGroup();
  const auto text_of = [&](int group_id) {
    for (int i = 0; i < list.count(); ++i) {
      if (list.item(i)->data(Qt::UserRole).toInt() == group_id) {
        return list.item(i)->text();
      }
    }
    return QStringLiteral("<none>");
  };
  EXPECT_EQ(text_of(0), QStringLiteral("Усі товари"));
  EXPECT_EQ(text_of(1), QStringLiteral("   Продукти харчування"));
  // Three spaces stand for one level up to 15 spaces, which level 5 reaches. Levels 6 and 7
  // therefore start in the same column as level 5.
  EXPECT_EQ(text_of(103), QString(15, QLatin1Char(' ')) + QStringLiteral("Рівень 5"));
  EXPECT_EQ(text_of(104), QString(15, QLatin1Char(' ')) + QStringLiteral("Рівень 6"))
      << "deeper keeps the indent";
  EXPECT_EQ(text_of(105), QString(15, QLatin1Char(' ')) + QStringLiteral("Рівень 7"));

  EXPECT_TRUE(dialog.GroupList().empty()) << "nothing checked, nothing selected";
  // With no box checked, the dialog hands back the selected row instead.
  list.setCurrentRow(2);
  EXPECT_EQ(dialog.GroupList(), (std::vector<int>{list.item(2)->data(Qt::UserRole).toInt()}));

  list.item(1)->setCheckState(Qt::Checked);
  // 999 is no group in the list and is passed over without an error.
  dialog.SetGroupList({5, 0, 999});
  std::vector<int> expected;
  for (int i = 0; i < list.count(); ++i) {
    const int id = list.item(i)->data(Qt::UserRole).toInt();
    // Expects the box checked by hand in row 1 plus groups 5 and 0, collected from top to bottom.
    // The order 5, 0 given to SetGroupList has no effect, and row 2, selected earlier, no longer
    // counts by being selected.
    if (i == 1 || id == 5 || id == 0) {
      expected.push_back(id);
    }
  }
  EXPECT_EQ(list.item(0)->checkState(), Qt::Checked) << "the first group of the list given is the first item";
  EXPECT_EQ(dialog.GroupList(), expected) << "checks already set stay; the list order rules";
}

}  // namespace
}  // namespace warehouse
