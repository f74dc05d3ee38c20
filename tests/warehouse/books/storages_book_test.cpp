/*
 * Checks the storages window, where one grid lists storages and a second dataset holds the
 * workplaces of the current storage. Tests open the window through OpenBook, edit its datasets the
 * way a grid would, and compare the outcome with SQL queries. Moving to another storage changes
 * the workplaces shown, so a test has to stand on the right storage before it touches them. Rows
 * prepared by SQL must be in place before the window is opened.
 */
#include <QAbstractItemModel>

#include <gtest/gtest.h>

#include "fb/transaction.h"
#include "gui/app/mdi_area.h"
#include "gui/grid/data_grid.h"
#include "program_window_test.h"
#include "warehouse/books/storages_book.h"

namespace warehouse {
namespace {

class StoragesBookTest : public common::ProgramWindowTest {
 protected:
  TfrmRStorages* OpenBook() {
    auto* book = new TfrmRStorages;
    main_->MdiArea()->AddChild(book);
    return book;
  }

  void Execute(const char* sql) {
    fb::Transaction transaction(db_, fb::TransactionParams::WriteReadCommitted());
    transaction.ExecuteImmediate(sql);
    transaction.Commit();
  }

  // The text a grid shows in a column of the dataset's current row.
  static QString ShownText(gui::DataGrid& grid, data::DataSet& dataset, const char* field) {
    const int column = grid.ColumnIndex(QString::fromLatin1(field));
    EXPECT_GE(column, 0) << field;
    const QModelIndex source = grid.source_model()->index(dataset.RecNo(), column);
    return grid.CellText(grid.proxy()->mapFromSource(source).row(), column);
  }
};

TEST_F(StoragesBookTest, ListsStoragesWithTheirResponsibleAndTheWorkplacesOfTheCurrentOne) {
  // Worker 99 does not exist: the storage keeps the id but shows no name.
  Execute("update r_storages set answerer = 99 where id = 2");
  TfrmRStorages* book = OpenBook();
  EXPECT_EQ(book->DocumentType, TfrmRStorages::kDocumentType);
  data::SqlDataSet& storages = book->fdsStorages();
  data::SqlDataSet& desks = book->fdsCachedesks();
  ASSERT_EQ(storages.RecordCount(), 2);

  ASSERT_TRUE(storages.Locate("ID", 1));
  EXPECT_EQ(ShownText(*book->egrStorages(), storages, "L_ANSWERER"), QStringLiteral("Мельник Оксана"));
  EXPECT_EQ(desks.RecordCount(), 4) << "the workplaces follow the storage";

  ASSERT_TRUE(storages.Locate("ID", 2));
  // An id with no matching worker gives an empty text, while the stored 99 is kept and not
  // cleared.
  EXPECT_EQ(ShownText(*book->egrStorages(), storages, "L_ANSWERER"), QString());
  EXPECT_EQ(storages.FieldByName("ANSWERER").AsInteger(), 99);
  EXPECT_EQ(desks.RecordCount(), 0);
}

TEST_F(StoragesBookTest, NewStorageWithAResponsibleAndAWorkplaceIsStoredAtOnce) {
  TfrmRStorages* book = OpenBook();
  data::SqlDataSet& storages = book->fdsStorages();
  data::SqlDataSet& desks = book->fdsCachedesks();

  storages.Append();
  // The id is already there before Post, so it can be used while the new row is still being filled
  // in.
  EXPECT_EQ(storages.FieldByName("ID").AsInteger(), 3) << "the id is taken when the row is made";
  storages.FieldByName("NAME").SetAsString("Кіоск на ринку");
  storages.FieldByName("ALIAS").SetAsString("КІОСК");
  storages.FieldByName("PHONE").SetAsString("+380501234567");
  // The responsible worker is chosen by name in the grid.
  gui::DataGrid& grid = *book->egrStorages();
  const int lookup = grid.ColumnIndex(QStringLiteral("L_ANSWERER"));
  ASSERT_GE(lookup, 0);
  // pick_items and pick_keys run in parallel: the position of a name in the first gives the
  // worker's id in the second. A name not found gives -1, which the assertion stops before it is
  // used as an index.
  const int petro = static_cast<int>(grid.Column(lookup).pick_items.indexOf(QStringLiteral("Коваль Петро")));
  ASSERT_GE(petro, 0);
  // The lookup field is given the key, not the name. After Post the id 3 is in the answerer
  // column, and the grid shows the name again.
  storages.FieldByName("L_ANSWERER").SetAsString(grid.Column(lookup).pick_keys[petro].toStdString());
  storages.Post();
  EXPECT_EQ(Rows("select id, name, alias, phone, answerer from r_storages where id = 3"),
            (std::vector<std::string>{"3|Кіоск на ринку|КІОСК|+380501234567|3"}));
  EXPECT_EQ(ShownText(grid, storages, "L_ANSWERER"), QStringLiteral("Коваль Петро"));

  // A workplace added under it belongs to it without its id being typed.
  EXPECT_EQ(desks.RecordCount(), 0);
  // The new storage is still the current one, so the workplace is stored with storage_id 3,
  // although the test sets just its name.
  desks.Append();
  desks.FieldByName("NAME").SetAsString("Каса кіоску");
  desks.Post();
  EXPECT_EQ(Rows("select id, name, storage_id from r_cachedesks where storage_id = 3"),
            (std::vector<std::string>{"5|Каса кіоску|3"}));

  // The workplace edited and the storage renamed; both reach the database at once.
  desks.Edit();
  desks.FieldByName("NAME").SetAsString("Каса 3");
  desks.Post();
  storages.Edit();
  storages.FieldByName("ADDRESS").SetAsString("Ринок, павільйон 7");
  storages.Post();
  // The join returns both edits in one row, which also shows that the workplace still hangs on
  // storage 3.
  EXPECT_EQ(Rows("select s.address, c.name from r_storages s join r_cachedesks c on c.storage_id = s.id "
                 "where s.id = 3"),
            (std::vector<std::string>{"Ринок, павільйон 7|Каса 3"}));
}

TEST_F(StoragesBookTest, StorageWithWorkplacesCannotBeDeletedUntilTheyAreGone) {
  TfrmRStorages* book = OpenBook();
  data::SqlDataSet& storages = book->fdsStorages();
  data::SqlDataSet& desks = book->fdsCachedesks();
  storages.Append();
  storages.FieldByName("NAME").SetAsString("Тимчасовий склад");
  storages.Post();
  desks.Append();
  desks.FieldByName("NAME").SetAsString("Каса");
  desks.Post();

  // The delete is refused while a workplace refers to the storage, and the row must still be in
  // the table afterwards.
  EXPECT_ANY_THROW(storages.Delete());
  EXPECT_EQ(Rows("select count(*) from r_storages where name = 'Тимчасовий склад'"),
            (std::vector<std::string>{"1"}));

  // The workplace goes first, which clears the way for the storage. Neither dataset is positioned
  // again, so the refused delete must have left both on the same rows.
  desks.Delete();
  storages.Delete();
  EXPECT_EQ(Rows("select count(*) from r_storages where name = 'Тимчасовий склад'"),
            (std::vector<std::string>{"0"}));
  // Counts by name over the whole table, so it also relies on no other workplace being called just
  // "Каса".
  EXPECT_EQ(Rows("select count(*) from r_cachedesks where name = 'Каса'"), (std::vector<std::string>{"0"}));
}

}  // namespace
}  // namespace warehouse
