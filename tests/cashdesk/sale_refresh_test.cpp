// What the sale window reads again after a line's post and after other workstations' changes: the
// posted line, the stock slots of its goods and the heads that changed, never the whole check or the
// whole day's list, and still all that another workstation changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "page_fetches.h"
#include "sale_check_fixture.h"

namespace cashdesk {
namespace {

class SaleRefreshTest : public SaleCheckTest {
 protected:
  // A scanned line, and the event of its post as the other desks' windows get it.
  void SellLine() {
    Scan(QString::fromLatin1(kMilk));
    window_->ProcessEvent(QStringLiteral("out_check_changed"), 1);
  }
  // Page fetches of the window's attachment, on average, for each of `count` lines.
  std::int64_t LineFetches(int count) {
    const std::int64_t all = testsupport::PageFetchesOf(main_->fdbMain(), [&] {
      for (int i = 0; i < count; ++i) {
        SellLine();
      }
    });
    return all / count;
  }
  // A new check of three lines, closed.
  std::int64_t CheckFetches() {
    return testsupport::PageFetchesOf(main_->fdbMain(), [&] {
      window_->CreateNewCheck();
      for (int i = 0; i < 3; ++i) {
        SellLine();
      }
      window_->BottomPanel().edtPayed()->setText(QStringLiteral("1000"));
      window_->PayedTyped(QStringLiteral("1000"));
      window_->CloseCheckAsUser(kCashier);
      EXPECT_FALSE(window_->CheckIsOpen());
    });
  }
  // A new check of the desk with a line of milk, as another workstation of the desk posts it.
  std::string OtherWorkstationsCheck() {
    const std::string id = Row("select gen_id(gen_out_check_id, 1) from rdb$database");
    Exec({"insert into vw_out_check (id, storage, cachedesk, int_contragent, operator) values (" + id + ", " +
              std::to_string(main_->StorageID()) + ", " + std::to_string(main_->CachedeskID()) + ", 1, 2)",
          "insert into vw_out_checkbody (check_id, tovar_code, amount) values (" + id + ", '" + kMilk +
              "', 1)"});
    return id;
  }
  bool Listed(const std::string& id) {
    const data::SqlDataSet& heads = window_->fdsHeaders();
    for (int row = 0; row < heads.RecordCount(); ++row) {
      if (heads.ValueAt(row, heads.FieldByName("ID").index()).AsString() == id) {
        return true;
      }
    }
    return false;
  }
  std::string Listed(const std::string& id, const char* field) {
    const data::SqlDataSet& heads = window_->fdsHeaders();
    for (int row = 0; row < heads.RecordCount(); ++row) {
      if (heads.ValueAt(row, heads.FieldByName("ID").index()).AsString() == id) {
        return heads.ValueAt(row, heads.FieldByName(field).index()).AsString();
      }
    }
    return "<not listed>";
  }
  // "id price sum percent" of each line of the current check: as the window shows them, and as the
  // database holds them.
  std::vector<std::string> LinesShown() {
    const data::SqlDataSet& lines = window_->fdsContents();
    std::vector<std::string> shown;
    for (int row = 0; row < lines.RecordCount(); ++row) {
      std::string line;
      for (const char* field : kLineFields) {
        line += lines.ValueAt(row, lines.FieldByName(field).index()).AsString() + " ";
      }
      shown.push_back(line);
    }
    return shown;
  }
  std::vector<std::string> LinesInDatabase() {
    fb::Transaction read(db_, fb::TransactionParams::ReadCommitted());
    read.Start();
    fb::Statement lines(read,
                        "select id, sll_price, sll_summ, percreduce from vw_out_checkbody where check_id = " +
                            std::to_string(window_->CheckID()) + " and deleted = 0 order by paper_pos, id");
    lines.Execute();
    std::vector<std::string> held;
    while (lines.Fetch()) {
      std::string line;
      for (std::size_t field = 0; field < std::size(kLineFields); ++field) {
        line += lines.Get(field).AsString() + " ";
      }
      held.push_back(line);
    }
    lines.Close();
    read.Commit();
    return held;
  }
  static constexpr const char* kLineFields[] = {"ID", "SLL_PRICE", "SLL_SUMM", "PERCREDUCE"};

  // That many closed checks of the desk today, of one line each, as other days' work left them.
  void FillTheDay(int checks) {
    Exec(
        {"execute block as declare i integer = 0; declare id integer; begin while (i < " +
         std::to_string(checks) +
         ") do begin id = gen_id(gen_out_check_id, 1); insert into vw_out_check (id, storage, cachedesk, "
         "int_contragent, operator) values (:id, " +
         std::to_string(main_->StorageID()) + ", " + std::to_string(main_->CachedeskID()) +
         ", 1, 2); insert into vw_out_checkbody (check_id, tovar_code, amount) values (:id, '" + kMilk +
         "', 1); update out_check set pay_summ = sll_summ, commited = 1 where id = :id; i = i + 1; end end"});
  }
};

TEST_F(SaleRefreshTest, ALineAndACheckCostTheSameOnALongCheckAndOnABusyDay) {
  Exec({"update r_tovar set divisible = 1 where id = 1"});
  window_->CreateNewCheck();
  SellLine();  // the first statements warm the metadata and the page cache
  const std::int64_t early_line = LineFetches(5);
  for (int i = 0; i < 100; ++i) {
    SellLine();
  }
  const std::int64_t late_line = LineFetches(5);
  EXPECT_LE(late_line, 2 * early_line)
      << "a line at the 7th line: " << early_line << " fetches, at the 107th " << late_line;

  CheckFetches();
  const std::int64_t early_check = CheckFetches();
  FillTheDay(200);
  window_->ReloadForm();
  ASSERT_GE(window_->fdsHeaders().RecordCount(), 200);
  CheckFetches();
  const std::int64_t late_check = CheckFetches();
  EXPECT_LE(late_check, 2 * early_check)
      << "a check of three lines on a day of 3 checks: " << early_check << " fetches, of 203: " << late_check;
}

// The window reads a check's lines again only when the database stamped the head for changing more of
// them than a post wrote: whatever the triggers spread over the lines, the window shows it.
TEST_F(SaleRefreshTest, TheLinesShownAreTheDatabasesWhateverThePostsSpreadOverThem) {
  Exec({"update r_contragents set code_ean8 = '174' where id = 17"});  // 7 % on milk, 5 % on coffee
  window_->CreateNewCheck();
  const std::string check = std::to_string(window_->CheckID());
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"lines of a check without a buyer",
       [&] {
         SellLine();
         Scan(QStringLiteral("2000000000039"));
         Scan(QStringLiteral("2000000000022"));
       }},
      {"the buyer's card", [&] { Scan(Internal("07", 174)); }},
      {"a line of the buyer's", [&] { SellLine(); }},
      {"a reduction in money", [&] { window_->ReduceBySumm(base::Currency(20)); }},
      {"a line after it", [&] { Scan(QStringLiteral("2000000000039")); }},
      {"a reduction in per cent", [&] { window_->ReduceByPercent(10); }},
      {"a line after it", [&] { SellLine(); }},
      {"the same buyer's card again", [&] { Scan(Internal("07", 174)); }},
      {"another workstation's reduction",
       [&] {
         Exec({"update vw_out_check set avgreduce = 3, rdc_summ = null where id = " + check});
         window_->ProcessEvent(QStringLiteral("out_check_changed"), 1);
       }},
  };
  for (const auto& [what, step] : steps) {
    step();
    EXPECT_EQ(LinesShown(), LinesInDatabase()) << "after " << what;
  }
  EXPECT_NE(Row("select lines_stamp from out_check where id = " + check), "0");
}

// A post on a check with a buyer, a reduction in per cent, or the accounting method that finds a line
// again by its position costs as much at the 300th line as at the 10th: the triggers price the posted
// line alone and move no stamp, so nothing else is read again.
TEST_F(SaleRefreshTest, ALineOfACheckWithABuyerOrAReductionCostsTheSameAtTheThreeHundredthLine) {
  Exec({"update r_tovar set divisible = 1 where id = 1",
        "update r_contragents set code_ean8 = '174' where id = 17",
        "insert into s_settings (key_name, key_value) values ('PREFER_FIFO_PRICE', '1')"});
  main_->ReloadSettings();
  ASSERT_EQ(main_->AccountingMethod(), 1);
  const std::pair<const char*, std::function<void()>> kinds[] = {
      {"a buyer's card", [&] { Scan(Internal("07", 174)); }},
      {"a reduction in per cent", [&] { window_->ReduceByPercent(5); }},
  };
  for (const auto& [what, make] : kinds) {
    window_->CreateNewCheck();
    SellLine();
    make();
    for (int i = 0; i < 8; ++i) {
      SellLine();
    }
    const std::int64_t tenth = LineFetches(5);
    for (int i = 0; i < 286; ++i) {
      SellLine();
    }
    const std::int64_t three_hundredth = LineFetches(5);
    EXPECT_LE(three_hundredth * 10, tenth * 11)
        << what << ": a line at the 10th line: " << tenth << " fetches, at the 300th " << three_hundredth;
  }
}

// Checks another workstation of the desk made, changed and deleted show as a whole re-read of the list
// would show them, the current check's lines too, and so does a change that commits after a later one
// was read.
TEST_F(SaleRefreshTest, TheListShowsWhatOtherWorkstationsChanged) {
  window_->CreateNewCheck();
  SellLine();
  const std::string own = std::to_string(window_->CheckID());
  const std::string changed = OtherWorkstationsCheck();
  const std::string late = OtherWorkstationsCheck();
  window_->ProcessEvent(QStringLiteral("out_check_created"), 1);
  ASSERT_TRUE(Listed(changed));
  window_->fdsHeaders().Locate("ID", fb::Value(std::stoi(own)));

  const std::string added = OtherWorkstationsCheck();
  const std::string deleted = OtherWorkstationsCheck();
  Exec({"update vw_out_check set note = 'Відкладено' where id = " + changed,
        "delete from vw_out_check where id = " + deleted,
        "update vw_out_checkbody set amount = 4 where check_id = " + own});
  // Stamped first, committed last.
  fb::Transaction slow(db_, fb::TransactionParams::WriteReadCommitted());
  slow.ExecuteImmediate("update vw_out_check set note = 'Пізно' where id = " + late);
  Exec({"update vw_out_check set number = 'K-7' where id = " + changed});
  window_->ProcessEvent(QStringLiteral("out_check_changed"), 1);
  slow.Commit();
  window_->ProcessEvent(QStringLiteral("out_check_changed"), 1);

  EXPECT_EQ(window_->CheckID(), std::stoi(own)) << "the current check stays";
  EXPECT_EQ(window_->fdsContents().FieldByName("AMOUNT").AsFloat(), 4) << "its line changed elsewhere";
  EXPECT_EQ(window_->HeadValue("SLL_SUMM").AsString(), "154.00");
  EXPECT_EQ(Listed(changed, "NOTE"), "Відкладено");
  EXPECT_EQ(Listed(changed, "NUMBER"), "K-7");
  EXPECT_EQ(Listed(late, "NOTE"), "Пізно");
  EXPECT_TRUE(Listed(added));
  EXPECT_FALSE(Listed(deleted)) << "a deleted check leaves the list";
  // As the whole list read again has it, in its order.
  std::vector<std::string> shown;
  for (int row = 0; row < window_->fdsHeaders().RecordCount(); ++row) {
    shown.push_back(window_->fdsHeaders().ValueAt(row, 0).AsString() + " " +
                    Listed(window_->fdsHeaders().ValueAt(row, 0).AsString(), "SLL_SUMM"));
  }
  window_->ReloadForm();
  std::vector<std::string> read_whole;
  for (int row = 0; row < window_->fdsHeaders().RecordCount(); ++row) {
    read_whole.push_back(window_->fdsHeaders().ValueAt(row, 0).AsString() + " " +
                         Listed(window_->fdsHeaders().ValueAt(row, 0).AsString(), "SLL_SUMM"));
  }
  EXPECT_EQ(shown, read_whole);
}

}  // namespace
}  // namespace cashdesk
