/*
 * Checks the Qt item models that show a dataset or an in-memory tree to views. Tests change one
 * side and look at the other: edits and moves through the model must reach the data, and changes
 * of the data must come out as the matching Qt signals, recorded by QSignalSpy. One test also lets
 * a real timer drive a delayed detail through the Qt event loop.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "data/mem_tree.h"
#include "group_tree.h"
#include "gui/grid/dataset_model.h"
#include "gui/app/timer_scheduler.h"
#include "gui/grid/tree_model.h"
#include "shop_fixture.h"

namespace {

// Qt allows one application object per process, so every test shares this static one. It keeps
// references to argc and argv, which therefore must be static as well.
QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "data_model_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

class ModelTest : public ShopTest {
 protected:
  void SetUp() override {
    App();
    ShopTest::SetUp();
    Bind(goods_);
    goods_.SetSelectSql("select id, name, price from goods order by id");
    goods_.SetUpdateTable("GOODS", {"ID"});
    goods_.set_auto_commit(true);
    goods_.Open();
    // Built after Open, so the model starts with three rows and the tester examines a filled
    // model.
    model_ = std::make_unique<gui::DataSetModel>(goods_);
    // The tester checks the model's structure and signals as they happen; in Warning mode it logs
    // a violation and does not abort.
    tester_ = std::make_unique<QAbstractItemModelTester>(
        model_.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
  }

  // Members are destroyed in reverse order: the tester goes before the model it watches, and the
  // model before the dataset it refers to.
  data::SqlDataSet goods_{"fdsGoods"};
  std::unique_ptr<gui::DataSetModel> model_;
  std::unique_ptr<QAbstractItemModelTester> tester_;
};

TEST_F(ModelTest, ShowsFieldsAndFormats) {
  goods_.FieldByName("NAME").set_display_label("Назва");
  goods_.FieldByName("PRICE").set_display_format("0.00");
  EXPECT_EQ(model_->rowCount(), 3);
  EXPECT_EQ(model_->columnCount(), 3);
  EXPECT_EQ(model_->headerData(1, Qt::Horizontal).toString(), QString("Назва"));
  EXPECT_EQ(model_->headerData(1, Qt::Horizontal, gui::kFieldNameRole).toString(), QString("NAME"));
  EXPECT_EQ(model_->data(model_->index(0, 1)).toString(), QString("Мило"));
  // The display text follows the format, with a comma as decimal separator, while kValueRole gives
  // the plain number 12.5.
  EXPECT_EQ(model_->data(model_->index(0, 2)).toString(), QString("12,50"));
  EXPECT_DOUBLE_EQ(model_->data(model_->index(0, 2), gui::kValueRole).toDouble(), 12.5);
  // Row 7 lies outside the three rows, so index() yields an invalid index and data() an empty
  // variant.
  EXPECT_FALSE(model_->data(model_->index(7, 1)).isValid());
}

TEST_F(ModelTest, SignalsFollowPostInsertDeleteAndRefresh) {
  QSignalSpy changed(model_.get(), &QAbstractItemModel::dataChanged);
  QSignalSpy inserted(model_.get(), &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(model_.get(), &QAbstractItemModel::rowsRemoved);
  QSignalSpy reset(model_.get(), &QAbstractItemModel::modelReset);

  // An edit through the model is posted when the cursor moves on.
  ASSERT_TRUE(model_->setData(model_->index(1, 1), QString("Батон")));
  model_->setCurrentRow(2);
  EXPECT_EQ(Committed("select name from goods where id = 2")->AsString(), "Батон");
  ASSERT_FALSE(changed.isEmpty());
  EXPECT_EQ(changed.last().at(0).value<QModelIndex>().row(), 1);

  goods_.Append();
  ASSERT_EQ(inserted.count(), 1);
  // Argument 1 of rowsInserted is the first new row: after rows 0 to 2 the appended one is row 3.
  EXPECT_EQ(inserted.last().at(1).toInt(), 3);
  goods_.FieldByName("ID").SetAsInteger(4);
  goods_.FieldByName("NAME").SetAsString("Олія");
  // Drops the signals from filling in the fields, so that the count below covers the post alone.
  changed.clear();
  goods_.Post();
  EXPECT_EQ(changed.count(), 1) << "one row repainted after the post";
  EXPECT_EQ(model_->rowCount(), 4);

  goods_.First();
  goods_.Delete();
  ASSERT_EQ(removed.count(), 1);
  EXPECT_EQ(removed.last().at(1).toInt(), 0);
  EXPECT_EQ(model_->rowCount(), 3);

  // The change bypasses the dataset, so the model shows it only after Refresh rereads the current
  // row. That repaints one row, whereas FullRefresh below resets the whole model.
  db_.Execute({"update goods set name = 'Сіль морська' where id = 3"});
  ASSERT_TRUE(goods_.Locate("ID", 3));
  changed.clear();
  goods_.Refresh();
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(model_->data(model_->index(goods_.RecNo(), 1)).toString(), QString("Сіль морська"));

  reset.clear();
  goods_.FullRefresh();
  EXPECT_EQ(reset.count(), 1);
  EXPECT_EQ(model_->rowCount(), 3);
}

TEST_F(ModelTest, CurrentRowFollowsTheDatasetAndTheView) {
  QSignalSpy current(model_.get(), &gui::DataSetModel::currentRowChanged);
  goods_.Next();
  ASSERT_EQ(current.count(), 1);
  EXPECT_EQ(current.last().at(0).toInt(), 1);
  model_->setCurrentRow(2);
  EXPECT_EQ(goods_.RecNo(), 2);
  EXPECT_EQ(current.last().at(0).toInt(), 2);
  model_->setCurrentRow(2);
  // Next and the first setCurrentRow(2) gave one signal each; the repeated call adds none.
  EXPECT_EQ(current.count(), 2) << "no signal without a move";
}

TEST_F(ModelTest, DisabledControlsSilenceTheModelUntilEnabled) {
  QSignalSpy changed(model_.get(), &QAbstractItemModel::dataChanged);
  QSignalSpy reset(model_.get(), &QAbstractItemModel::modelReset);
  goods_.DisableControls();
  goods_.Edit();
  goods_.FieldByName("NAME").SetAsString("x");
  goods_.Post();
  goods_.Append();
  goods_.Cancel();
  EXPECT_EQ(changed.count(), 0);
  // What happened while controls were disabled is not replayed: a single reset makes views read
  // everything again.
  goods_.EnableControls();
  EXPECT_EQ(reset.count(), 1);
}

TEST_F(ModelTest, TimerSchedulerDrivesADelayedDetail) {
  data::SqlDataSet docs;
  Bind(docs);
  docs.SetSelectSql("select doc_number from docs where cagent_id = :ID");
  data::SqlDataSet cagents;
  Bind(cagents);
  cagents.SetSelectSql("select id from cagents order by id");
  gui::TimerScheduler scheduler;
  docs.SetMaster(&cagents, {.wait_end_of_scroll = true, .delay = std::chrono::milliseconds(20)}, &scheduler);
  cagents.Open();
  EXPECT_EQ(docs.RecordCount(), 2);
  cagents.Next();
  EXPECT_EQ(docs.RecordCount(), 2);
  // The macro runs the event loop while it waits, which lets the 20 ms timer fire and the detail
  // reopen with Beta's one document.
  QTRY_COMPARE_WITH_TIMEOUT(docs.RecordCount(), 1, 5000);
}

TEST(TreeModelTest, TreeModelFollowsTheTree) {
  App();
  data::MemTree tree;
  OpenGroupTree(tree);
  gui::TreeModel model(tree);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
  // Each entry is a key, its parent's key and a name; -1 marks the root. So 7 and 17 hang under 0,
  // and 18 under 17.
  AppendGroups(tree, {{0, -1, "Всі"}, {7, 0, "Побут"}, {17, 0, "Їжа"}, {18, 17, "Хліб"}});
  ASSERT_EQ(model.rowCount(), 1);
  const QModelIndex root = model.index(0, 0);
  ASSERT_EQ(model.rowCount(root), 2);
  // Column 2 holds the name, while the parent indexes used below are in column 0.
  const QModelIndex food = model.index(1, 2, root);
  EXPECT_EQ(model.data(food).toString(), QString("Їжа"));
  const QModelIndex bread = model.index(0, 0, model.index(1, 0, root));
  EXPECT_EQ(model.parent(bread), model.index(1, 0, root));

  QSignalSpy current(&model, &gui::TreeModel::currentIndexChanged);
  model.setCurrentIndex(bread);
  EXPECT_EQ(tree.FieldByName("ONAME").AsString(), "Хліб");
  // Moving the tree's own cursor must also be announced by the model: key 7 is the root's first
  // child.
  ASSERT_TRUE(tree.LocateKey(7));
  EXPECT_EQ(current.last().at(0).value<QModelIndex>(), model.index(0, 0, root));

  QSignalSpy expansion(&model, &gui::TreeModel::expansionChanged);
  model.setExpanded(root, true);
  EXPECT_TRUE(model.isExpanded(root));
  EXPECT_EQ(expansion.count(), 1);

  // Moving a node to another parent rebuilds the model.
  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
  ASSERT_TRUE(tree.LocateKey(18));
  tree.Edit();
  tree.FieldByName("OPARENT").SetAsInteger(7);
  tree.Post();
  EXPECT_GE(reset.count(), 1);
  // Node 18 now sits under 7 in row 0, and 17 in row 1 has no children left.
  EXPECT_EQ(model.rowCount(model.index(0, 0, root)), 1);
  EXPECT_EQ(model.rowCount(model.index(1, 0, root)), 0);
}

}  // namespace
