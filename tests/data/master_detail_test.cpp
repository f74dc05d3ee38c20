/*
 * Runs a documents dataset as the detail of a counterparties dataset and checks when it reopens as
 * the master's cursor moves. The detail's :ID parameter is filled from the master's current row,
 * while SHOWDEL stays with the caller. Delayed cases use a manual scheduler, so time passes only
 * through Advance, and a counter fed by the detail's events shows how many reopens a scroll
 * caused.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "data/scheduler.h"
#include "shop_fixture.h"

namespace {

using namespace std::chrono_literals;

using Numbers = std::vector<std::string>;

class MasterDetailTest : public ShopTest {
 protected:
  void SetUp() override {
    ShopTest::SetUp();
    Bind(master_);
    master_.SetSelectSql("select id, name from cagents order by id");
    Bind(detail_);
    detail_.SetSelectSql(
        "select id, doc_number from docs where cagent_id = :ID and (deleted = 0 or :SHOWDEL = 1) order by "
        "id");
    detail_.SetParam("SHOWDEL", 0);
    // Counts only resets seen while the detail is open, so tests set the counter to zero after the
    // opening they do not want to measure.
    detail_.AddListener([this](const data::DataEvent& e) {
      if (e.kind == data::DataEvent::Kind::kReset && detail_.Active()) {
        ++reopened_;
      }
    });
  }

  std::vector<std::string> DocNumbers() {
    std::vector<std::string> numbers;
    // Reads by row number, so the detail's own cursor stays where it was.
    for (int row = 0; row < detail_.RecordCount(); ++row) {
      numbers.push_back(detail_.ValueAt(row, detail_.FieldByName("DOC_NUMBER").index()).AsString());
    }
    return numbers;
  }

  data::SqlDataSet master_{"fdsContragents"};
  data::SqlDataSet detail_{"fdsHeaders"};
  data::ManualScheduler scheduler_;
  int reopened_ = 0;
};

TEST_F(MasterDetailTest, DetailFollowsTheMasterAtOnce) {
  detail_.SetMaster(&master_);
  master_.Open();
  EXPECT_TRUE(detail_.Active()) << "opens with its master";
  EXPECT_EQ(DocNumbers(), (Numbers{"A-1", "A-2"}));
  master_.Next();
  EXPECT_EQ(DocNumbers(), (Numbers{"B-1"}));
  // The last counterparty is Delta, which has no documents at all.
  master_.Last();
  EXPECT_EQ(DocNumbers(), (Numbers{}));

  // Set while the master stands on Delta; the move back to Gamma then shows C-1, which is marked
  // deleted and needs SHOWDEL = 1.
  detail_.SetParam("SHOWDEL", 1);
  master_.Prior();
  EXPECT_EQ(DocNumbers(), (Numbers{"C-1"})) << "other parameters keep the caller's values";

  master_.Close();
  EXPECT_FALSE(detail_.Active());
}

TEST_F(MasterDetailTest, DelayedDetailWaitsForTheEndOfAScroll) {
  detail_.SetMaster(&master_, {.wait_end_of_scroll = true, .delay = 300ms}, &scheduler_);
  master_.Open();
  EXPECT_EQ(DocNumbers(), (Numbers{"A-1", "A-2"})) << "opening the master is no scroll";
  reopened_ = 0;

  master_.Next();
  scheduler_.Advance(200ms);
  master_.Next();  // still scrolling: the wait starts again
  scheduler_.Advance(200ms);
  EXPECT_EQ(DocNumbers(), (Numbers{"A-1", "A-2"}));
  EXPECT_EQ(reopened_, 0);
  // The second move came at 200 ms and restarted the 300 ms wait, so the reopen is due at 500 ms:
  // not yet at 400, done now.
  scheduler_.Advance(100ms);
  EXPECT_EQ(reopened_, 1) << "one reopen for the whole scroll";
  EXPECT_EQ(DocNumbers(), (Numbers{}));  // Gamma's only document is deleted

  master_.First();
  detail_.SetWaitEndMasterScroll(false);
  EXPECT_EQ(DocNumbers(), (Numbers{"A-1", "A-2"})) << "switching the wait off applies the pending move";
  master_.Next();
  EXPECT_EQ(DocNumbers(), (Numbers{"B-1"}));
  EXPECT_EQ(scheduler_.Pending(), 0u);
}

TEST_F(MasterDetailTest, MovingBackBeforeTheDelayDoesNotReopen) {
  detail_.SetMaster(&master_, {.wait_end_of_scroll = true}, &scheduler_);
  master_.Open();
  reopened_ = 0;
  master_.Next();
  // The master is back on the key the detail already shows, so the end of the wait finds nothing
  // to reload.
  master_.Prior();
  scheduler_.Advance(1s);
  EXPECT_EQ(reopened_, 0);
  EXPECT_EQ(scheduler_.Pending(), 0u);
}

TEST_F(MasterDetailTest, DetailKeepsItsSortAndPostsBeforeTheMasterMoves) {
  detail_.SetMaster(&master_);
  detail_.SetUpdateTable("DOCS", {"ID"});
  detail_.set_auto_commit(true);
  master_.Open();
  // The false asks for descending order. The cursor stays on document 10, now in the second row,
  // and that is the row edited below.
  detail_.SetSort({{"DOC_NUMBER", false}});
  EXPECT_EQ(DocNumbers(), (Numbers{"A-2", "A-1"}));
  detail_.Edit();
  detail_.FieldByName("DOC_NUMBER").SetAsString("A-9");
  // Leaving the master row posts the detail's open edit first; otherwise the reopen would lose
  // A-9.
  master_.Next();
  master_.Prior();
  EXPECT_EQ(DocNumbers(), (Numbers{"A-9", "A-2"}));
  EXPECT_EQ(Committed("select doc_number from docs where id = 10")->AsString(), "A-9");
}

TEST_F(MasterDetailTest, DestroyedMasterLeavesTheDetailAlone) {
  auto master = std::make_unique<data::SqlDataSet>();
  Bind(*master);
  master->SetSelectSql("select id from cagents");
  detail_.SetMaster(master.get(), {.wait_end_of_scroll = true}, &scheduler_);
  master->Open();
  master->Next();
  // The master goes away with a move still waiting, so the detail must drop both its pointer and
  // the scheduled reopen before time advances.
  master.reset();
  EXPECT_EQ(detail_.master(), nullptr);
  scheduler_.Advance(1s);
  EXPECT_EQ(scheduler_.Pending(), 0u);
}

}  // namespace
