/*
 * Checks a window that shows check heads and their lines side by side, using a small subclass that
 * supplies the two queries and records head moves. The fixture puts it into the main window's MDI
 * area, after which the first head is expected to be current. The tests then move or reread the
 * data sets and compare the current ids, the row counts and the recorded moves.
 */
#include <QSplitter>
#include <vector>

#include <gtest/gtest.h>

#include "common/ui/mdi/head_lines_window.h"
#include "fb/transaction.h"
#include "gui/app/mdi_area.h"
#include "gui/grid/data_grid.h"
#include "gui/widgets/align_container.h"
#include "program_window_test.h"

namespace common {
namespace {

// The demo shop's checks of December 2026: check 1 has two lines, check 2 one.
class TestHeadLines : public TfrmHeadLines {
 public:
  TestHeadLines() : TfrmHeadLines(QStringLiteral("TfrmTestHeadLines"), QStringLiteral("frmTestHeadLines")) {
    // The lines query takes :ID from the id column of the current head, so the heads must select
    // it.
    fdsHeaders().SetSelectSql("select id, number from out_check where doc_date >= '2026-12-01' order by id");
    fdsContents().SetSelectSql(
        "select id, check_id, amount from out_checkbody where check_id = :ID order by id");
    auto* split = new QSplitter;
    split->addWidget(edbHeaders());
    split->addWidget(edbContents());
    MainPanel()->AddChild(split, gui::Align::kClient);
    FormCreate();
  }
  // Heads are opened before listening starts, so the first positioning is not recorded in heard.
  void InitChild() override {
    DocumentType = 3;
    TfrmHeadLines::InitChild();
    fdsHeaders().Open();
    AttachModels();
    ListenToHeads();
  }
  void HeadsScrolled() override { heard.push_back(HeadID()); }

  using TfrmHeadLines::RereadHeadsAndLines;
  std::vector<int> heard;
};

class HeadLinesWindowTest : public ProgramWindowTest {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    window_ = new TestHeadLines;
    main_->MdiArea()->AddChild(window_);
  }

  TestHeadLines* window_ = nullptr;
};

TEST_F(HeadLinesWindowTest, TheLinesFollowTheHeadAndEveryMoveIsHeard) {
  ASSERT_EQ(window_->HeadID(), 1);
  EXPECT_EQ(window_->fdsContents().RecordCount(), 2);
  EXPECT_NE(window_->edbHeaders()->source_model(), nullptr);
  EXPECT_NE(window_->edbContents()->source_model(), nullptr);
  EXPECT_TRUE(window_->heard.empty()) << "the opening came before the listening";

  window_->fdsHeaders().Next();
  window_->fdsHeaders().Next();  // already the last: no move
  window_->fdsHeaders().First();
  // The moves go 1 to 2, stay at 2, then back to 1, which is two entries and not three.
  EXPECT_EQ(window_->heard, (std::vector<int>{2, 1}));
  EXPECT_EQ(window_->fdsContents().RecordCount(), 2);

  window_->fdsContents().Close();
  EXPECT_EQ(window_->LineID(), 0);
}

TEST_F(HeadLinesWindowTest, ARereadKeepsTheHeadAndTheLineAndShowsNewRows) {
  // Starting from the last line matters: a reread that fell back to the first line would otherwise
  // pass unnoticed.
  window_->fdsContents().Last();
  const int line = window_->LineID();
  ASSERT_NE(line, 0);
  {
    fb::Transaction tx(db_);
    tx.Start();
    db_.ExecuteImmediate(tx,
                         "insert into out_check (int_contragent, doc_date, doc_time, operator, storage, "
                         "cachedesk, pay_form) values (1, '2026-12-02', '09:00:00', 2, 1, 1, 1)");
    tx.Commit();
  }
  window_->RereadHeadsAndLines();
  EXPECT_EQ(window_->HeadID(), 1);
  EXPECT_EQ(window_->LineID(), line);
  // Two demo checks and the one just committed, whose date falls inside the heads query.
  EXPECT_EQ(window_->fdsHeaders().RecordCount(), 3);
}

}  // namespace
}  // namespace common
